// Plain values the tool needs and that the library's host-free value layer is
// to hold: calendar days and the six-week release calendar, decimal digits,
// UTF-8, and where a byte lies by line and column. They live together in
// this one module so that the tool's copies fold into the library in one move.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "token.hpp"
#include "version.hpp"

namespace toolgate::cli {

// ---- calendar days ----------------------------------------------------------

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

// ---- decimal digits -----------------------------------------------------------

// Plain decimal digits, at most `max`.
std::optional<std::uint32_t> decimal(std::string_view s, std::uint32_t max);

// ---- UTF-8 ----------------------------------------------------------------------

// The first byte at which `text` is not UTF-8, if any.
using token::invalid_utf8;

// A byte that continues a sequence rather than starting a character.
inline bool utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U; }

// Invalid UTF-8 replaced by U+FFFD, so that JSON stays JSON.
std::string valid_utf8(std::string text);

// A file name as a terminal may show it: control characters (C0, DEL, C1,
// and the bidirectional overrides that reorder what a reader sees) as
// `\u{..}`, `\t` `\n` `\r`, a backslash as `\\`, a byte that is not UTF-8 as
// `\xFF`. Plain names come back as they are.
std::string escaped_name(std::string_view name);

// ---- lines and columns ------------------------------------------------------------

// 1-based line and column (in characters) of byte `at`.
struct LineCol {
  std::uint32_t line = 1;
  std::uint32_t column = 1;
};
LineCol line_col(std::string_view text, std::size_t at);

// Where the lines of a text begin, so that many places in one large file
// are found without reading it from the start each time.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text);
  LineCol at(std::size_t offset) const;
  // The byte of a 1-based line and column in characters; the end of the
  // line (or of the text) when the column lies past it.
  std::size_t offset(LineCol place) const;

 private:
  std::string_view text_;
  std::vector<std::size_t> starts_;
};

}  // namespace toolgate::cli
