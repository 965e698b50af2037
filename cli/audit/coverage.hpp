// On which compilers of a supported range a selector holds: exactly, for
// every stable, beta, nightly and dev compiler in it, and in words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "expr.hpp"

namespace toolgate::cli {

// A release number as one integer, minor * 65536 + patch, so that the order
// of versions by number is the order of integers.
constexpr std::int64_t linear(std::int64_t minor, std::int64_t patch) {
  return minor * 65536 + patch;
}

// Closed interval of linear release numbers or of day numbers.
struct Interval {
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  friend bool operator==(const Interval& a, const Interval& b) {
    return a.lo == b.lo && a.hi == b.hi;
  }
};
using Intervals = std::vector<Interval>;  // sorted, disjoint, not adjacent

// A release number past every release there will be: what a set that runs
// to the end of its channel's range ends at once it is told in words, and the
// end of a range of every compiler there will ever be.
constexpr std::int64_t kForever = linear(60000, 65535);

// The supported range: the compilers whose release number lies from lo to
// each channel's end. Stable ends at hi; beta, nightly and dev end where
// they stood on the day hi was the newest stable (beta_hi, ahead_hi), or
// with hi when those are not set. Stable, beta and dev compilers come with
// any patch; a nightly is known by its date and reports the release number
// of the calendar, patch 0.
struct Range {
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  std::int64_t beta_hi = -1;
  std::int64_t ahead_hi = -1;  // nightly and dev

  std::int64_t beta_end() const { return beta_hi < 0 ? hi : beta_hi; }
  std::int64_t ahead_end() const { return ahead_hi < 0 ? hi : ahead_hi; }
};

// From `lo` to the day stable `minor.patch` (or any patch of it) was the
// newest: with beta 1.(minor+1) and nightly and dev 1.(minor+2).
Range until(std::int64_t lo, std::int64_t stable_hi);

struct Coverage {
  Range range;
  // Where the selector holds, per channel.
  Intervals stable, beta, dev;  // linear release numbers within range
  Interval nights{0, -1};       // the nightly dates (day numbers) in range; empty when lo > hi
  Intervals nightly;            // day numbers within nights
};

Coverage analyse(const Expr& selector, Range range);

// Stale: holds on every compiler of the range; dead: on none (of the range;
// the audit calls stale only what holds on every compiler from its lowest
// release on, dead only what holds on none, Unreleased what holds only after
// the range, and Impossible a selector that names a day no calendar has).
enum class Status { Live, Stale, Dead, Unreleased, Impossible };
Status status(const Coverage& coverage);
// As the text report shows it: "live", "not yet released", ...
const char* status_name(Status status);
// As JSON holds it: "live", "unreleased", ...
const char* status_key(Status status);

// The first day in `selector` that the calendar does not have, told as
// such: "2025-02-30: February 2025 has 28 days"; none when every day is real.
// The macro accepts such a day, and orders it among the others, but it is a
// slip: `nightly(2025-02-30)` holds on no compiler.
std::optional<std::string> impossible_day(const Expr& selector);

// "every compiler", "no compiler", "1.34 and later", "before 1.40",
// "stable 1.34 only", "stable and beta", "nightly from 2025-01-01; dev", ...
std::string describe(const Coverage& coverage);

}  // namespace toolgate::cli
