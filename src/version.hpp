// The compiler version record, and the constant for the compiler that built
// the library (the one that loads it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "date.hpp"

namespace toolgate {

struct Channel {
  enum class Kind : std::uint8_t { Stable, Beta, Nightly, Dev };
  Kind kind = Kind::Stable;
  Date date;  // Nightly only

  static constexpr Channel stable() { return Channel{Kind::Stable, Date{}}; }
  static constexpr Channel beta() { return Channel{Kind::Beta, Date{}}; }
  static constexpr Channel nightly(Date d) { return Channel{Kind::Nightly, d}; }
  static constexpr Channel dev() { return Channel{Kind::Dev, Date{}}; }

  friend constexpr bool operator==(const Channel& a, const Channel& b) {
    return a.kind == b.kind && (a.kind != Kind::Nightly || a.date == b.date);
  }
  friend constexpr bool operator!=(const Channel& a, const Channel& b) { return !(a == b); }
};

struct Version {
  std::uint16_t minor = 0;
  std::uint16_t patch = 0;
  Channel channel;
};

// The compiler that built the library, read from its version output when the
// library was compiled.
extern const Version COMPILER_VERSION;

namespace version {

// Reads what the compiler prints for `rustc -vV` (the `release:` and
// `commit-date:` lines) or `rustc --version` (`rustc 1.95.0 (59807616e
// 2026-04-14)`). A nightly records the day after its commit date, the date of
// its toolchain; a nightly without a commit date is a local build, Dev. On
// failure: the message, quoting the text.
std::variant<Version, std::string> parse_output(std::string_view text);
// The same from the two lines' values; `commit_date` may be empty.
std::variant<Version, std::string> from_release(std::string_view release,
                                                std::string_view commit_date);

// "stable 1.95.0", "nightly 1.97.0 (2026-05-20)": for people.
std::string describe(const Version& version);

}  // namespace version
}  // namespace toolgate
