// Calendar dates (a nightly's date, today's date) and the calendar that
// relates them: days since 1970-01-01, and the six-week release train.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "base.hpp"

namespace toolgate {

struct Date {
  std::uint16_t year = 0;
  std::uint8_t month = 0;
  std::uint8_t day = 0;

  friend constexpr bool operator==(Date a, Date b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
  }
  friend constexpr bool operator!=(Date a, Date b) { return !(a == b); }
  friend constexpr bool operator<(Date a, Date b) {
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    return a.day < b.day;
  }
  friend constexpr bool operator>(Date a, Date b) { return b < a; }
  friend constexpr bool operator<=(Date a, Date b) { return !(b < a); }
  friend constexpr bool operator>=(Date a, Date b) { return !(a < b); }

  // "2025-02-25"; the year padded to four digits, month and day to two. For
  // the tool and the tests (defined with the other std::string forms, in
  // version_text.cpp); the library itself uses date::format.
  std::string to_string() const;
};

namespace date {

// The text form of Date::to_string, for messages.
String format(Date d);

constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

constexpr bool is_leap(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days in `month` (1..12) of `year`.
constexpr unsigned days_in(std::int64_t year, unsigned month) {
  constexpr std::uint8_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : kLengths[month - 1];
}

// A day that the calendar has: month 1..12, day within that month.
constexpr bool is_real(Date d) {
  return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= days_in(d.year, d.month);
}

// Days since 1970-01-01 of a real day, proleptic Gregorian, any year; and
// back, for days whose year fits a Date.
constexpr std::int64_t day_number(std::int64_t year, unsigned month, unsigned day) {
  // Years counted from March, so that the leap day comes last.
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = month > 2 ? month - 3 : month + 9;
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}
constexpr std::int64_t day_number(Date d) { return day_number(d.year, d.month, d.day); }

constexpr Date from_day_number(std::int64_t day) {
  const std::int64_t z = day + 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return Date{static_cast<std::uint16_t>(y), static_cast<std::uint8_t>(m),
              static_cast<std::uint8_t>(d)};
}

constexpr Date next_day(Date d) {
  if (d.day < days_in(d.year, d.month))
    return Date{d.year, d.month, static_cast<std::uint8_t>(d.day + 1)};
  if (d.month < 12) return Date{d.year, static_cast<std::uint8_t>(d.month + 1), 1};
  return Date{static_cast<std::uint16_t>(d.year + 1), 1, 1};
}

}  // namespace date

// The six-week release train: stable 1.N comes out 42 x N days after
// 2015-05-14; beta is one release ahead of stable, nightly two.
namespace calendar {

constexpr std::int64_t kFirstRelease = date::day_number(Date{2015, 5, 14});

constexpr std::int64_t release_day(std::int64_t minor) { return kFirstRelease + 42 * minor; }
// The latest stable release out on `day` (negative before 1.0).
constexpr std::int64_t stable_on(std::int64_t day) {
  return date::floor_div(day - kFirstRelease, 42);
}
constexpr std::int64_t nightly_on(std::int64_t day) { return stable_on(day) + 2; }

}  // namespace calendar
}  // namespace toolgate
