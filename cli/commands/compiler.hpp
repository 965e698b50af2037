// Which compiler a question is about: the forms of COMPILER on the command
// line, asking the compiler a build would use, and release numbers as
// --msrv and rust-version write them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "version.hpp"
#include "version_text.hpp"

namespace toolgate::cli {

// COMPILER as written on the command line: what `rustc --version` or
// `rustc -vV` prints, `1.N`, `1.N.P`, `1.N.P-beta.K`, `nightly-YYYY-MM-DD`
// or `dev`. On failure, a message.
Result<Version, std::string> parse_compiler(std::string_view text, std::int64_t today);

// The compiler a build would use, `$RUSTC` or else `rustc` on PATH, asked
// with `-vV`. On failure, a message that says what is missing.
Result<Version, std::string> detect_compiler();

// `1.N` or `1.N.P` as in --msrv and rust-version: minor, and patch if written.
struct ReleaseArg {
  std::uint16_t minor = 0;
  std::optional<std::uint16_t> patch;
};
std::optional<ReleaseArg> parse_release_arg(std::string_view text);
// "1.56", "1.56.1": as it was written.
std::string release_text(const ReleaseArg& release);

}  // namespace toolgate::cli
