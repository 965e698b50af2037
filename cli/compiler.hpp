// Which compiler a question is about: the release calendar, the forms of
// COMPILER on the command line, and asking the compiler a build would use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "version_text.hpp"

namespace toolgate::cli {

// Days since 1970-01-01 of a calendar date, and back; any year, proleptic
// Gregorian.
std::int64_t day_number(std::int64_t year, unsigned month, unsigned day);
Date date_of(std::int64_t day);
// A real calendar day: month 1..12, day within that month.
bool is_real(Date d);

// The six-week calendar: stable 1.N comes out 42 x N days after 2015-05-14.
namespace calendar {
std::int64_t release_day(std::int64_t minor);
// The latest stable release out on `day` (negative before 1.0).
std::int64_t stable_on(std::int64_t day);
// Beta is one release ahead of stable, nightly two.
inline std::int64_t nightly_on(std::int64_t day) { return stable_on(day) + 2; }
}  // namespace calendar

// Today in UTC: SOURCE_DATE_EPOCH when it is set to whole seconds (for
// reproducible output), else the system clock.
std::int64_t today();

// COMPILER as written on the command line: what `rustc --version` or
// `rustc -vV` prints, `1.N`, `1.N.P`, `1.N.P-beta.K`, `nightly-YYYY-MM-DD`
// or `dev`. On failure, a message.
std::variant<Version, std::string> parse_compiler(std::string_view text, std::int64_t today);

// The compiler a build would use, `$RUSTC` or else `rustc` on PATH, asked
// with `-vV`. On failure, a message that says what is missing.
std::variant<Version, std::string> detect_compiler();

// `1.N` or `1.N.P` as in --msrv and rust-version: minor, and patch if written.
struct ReleaseArg {
  std::uint16_t minor = 0;
  std::optional<std::uint16_t> patch;
};
std::optional<ReleaseArg> parse_release_arg(std::string_view text);

}  // namespace toolgate::cli
