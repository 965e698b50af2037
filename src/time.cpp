/*
 * Turns the system clock into a UTC calendar date, with a fixed date in its place when there is
 * none to give. try_today reads the environment and the clock and hands both to try_today_from,
 * which decides whether the clock counts and leaves the arithmetic to date_at.
 */
#include "time.hpp"

#include <chrono>
#include <cstdlib>

#include "token.hpp"

namespace toolgate::time {
namespace {

constexpr std::int64_t kMarch2016 = 1456790400;  // 2016-03-01 00:00:00 UTC
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kDaysPerCycle = 1461;  // four years, from 1 March

// Month lengths from March, the leap day last.
constexpr std::uint8_t kMonthLength[12] = {31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 31, 28};

}  // namespace

// Counts years from 1 March, so that the leap day falls at the very end of a four-year cycle. For
// 2020-02-29, `days` is 1460: no full cycle, 1460 left. Walking 47 months uses up 1432, passes
// four Decembers and leaves 28 in February 2020, hence day 29.
std::optional<Date> date_at(std::int64_t unix_seconds) {
  if (unix_seconds < kMarch2016) return std::nullopt;
  const std::int64_t days = (unix_seconds - kMarch2016) / kSecondsPerDay;
  std::int64_t year = 2016 + 4 * (days / kDaysPerCycle);
  std::int64_t left = days % kDaysPerCycle;
  int month = 3;
  // Ends by the 48th month at the latest: the lengths add up to 1461 and `left` starts below that.
  for (int walked = 0;; ++walked) {
    // The fourth February of the cycle closes it, with 29 days.
    const std::int64_t length = kMonthLength[walked % 12] + (walked == 47 ? 1 : 0);
    if (left < length) break;
    left -= length;
    if (month == 12) ++year;
    month = month == 12 ? 1 : month + 1;
  }
  if (year > UINT16_MAX) return std::nullopt;
  return Date{static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month),
              static_cast<std::uint8_t>(left + 1)};
}

std::optional<Date> try_today_from(std::optional<std::string_view> package_name,
                                   std::int64_t unix_seconds) {
  // The test package gets no date here, so today() gives it kFixedDate whatever the clock says.
  if (package_name && *package_name == "toolgate-tests") return std::nullopt;
  return date_at(unix_seconds);
}

std::optional<Date> try_today() {
  const char* name = std::getenv("CARGO_PKG_NAME");
  std::optional<std::string_view> package;
  // invalid_utf8 gives the offset of a bad byte, so none means well-formed. A malformed name
  // counts as unset, and the clock is still used.
  if (name != nullptr && !token::invalid_utf8(name)) package = std::string_view(name);
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  return try_today_from(package, seconds);
}

Date today() { return try_today().value_or(kFixedDate); }

}  // namespace toolgate::time
