// On which compilers of a supported range a selector holds: exactly, for
// every stable, beta, nightly and dev compiler in it, and in words.
#pragma once

#include <cstdint>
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

// The supported range: every compiler whose release number lies in
// [lo, hi]. Stable, beta and dev compilers come with any patch; a nightly is
// known by its date and reports the release number of the calendar, patch 0.
struct Range {
  std::int64_t lo = 0;
  std::int64_t hi = 0;
};

struct Coverage {
  Range range;
  // Where the selector holds, per channel.
  Intervals stable, beta, dev;  // linear release numbers within range
  Interval nights{0, -1};       // the nightly dates (day numbers) in range; empty when lo > hi
  Intervals nightly;            // day numbers within nights
};

Coverage analyse(const Expr& selector, Range range);

enum class Status { Live, Stale, Dead };
// Stale: holds on every compiler of the range; dead: on none.
Status status(const Coverage& coverage);
const char* status_name(Status status);

// "every compiler", "no compiler", "1.34 and later", "before 1.40",
// "stable 1.34 only", "stable and beta", "nightly from 2025-01-01; dev", ...
std::string describe(const Coverage& coverage);

}  // namespace toolgate::cli
