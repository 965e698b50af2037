// Calendar dates (a nightly's date, today's date) and the calendar that
// relates them: days since 1970-01-01, and the six-week release train.
#pragma once

#include "base.hpp"

namespace toolgate {

struct Date {
  u16 year = 0;
  u8 month = 0;
  u8 day = 0;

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
};

namespace date {

// A date's text, held in the object: making it needs no memory, so a
// message that shows a date cannot lose it.
class Text {
 public:
  TOOLGATE_INLINE const char* data() const { return bytes_; }
  TOOLGATE_INLINE usize size() const { return size_; }
  TOOLGATE_INLINE Str view() const { return Str(bytes_, size_); }

 private:
  friend Text format(Date d);
  // At most 5 + 1 + 3 + 1 + 3 bytes: the digits of a u16 year and of u8 months
  // and days, which a Date may hold (65535-255-255).
  char bytes_[13] = {};
  usize size_ = 0;
};

// The text form of Date::to_string, for messages: YYYY-MM-DD.
Text format(Date d);

constexpr i64 floor_div(i64 a, i64 b) {
  const i64 q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

constexpr bool is_leap(i64 year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days in `month` (1..12) of `year`.
constexpr unsigned days_in(i64 year, unsigned month) {
  constexpr u8 kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : kLengths[month - 1];
}

// A day that the calendar has: month 1..12, day within that month.
constexpr bool is_real(Date d) {
  return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= days_in(d.year, d.month);
}

// Days since 1970-01-01 of a real day, proleptic Gregorian, any year; and
// back, for days whose year fits a Date.
constexpr i64 day_number(i64 year, unsigned month, unsigned day) {
  // Years counted from March, so that the leap day comes last.
  const i64 y = month <= 2 ? year - 1 : year;
  const i64 era = floor_div(y, 400);
  const i64 yoe = y - era * 400;
  const i64 mp = month > 2 ? month - 3 : month + 9;
  const i64 doy = (153 * mp + 2) / 5 + day - 1;
  const i64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}
constexpr i64 day_number(Date d) { return day_number(d.year, d.month, d.day); }

constexpr Date from_day_number(i64 day) {
  const i64 z = day + 719468;
  const i64 era = floor_div(z, 146097);
  const i64 doe = z - era * 146097;
  const i64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const i64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const i64 mp = (5 * doy + 2) / 153;
  const i64 d = doy - (153 * mp + 2) / 5 + 1;
  const i64 m = mp < 10 ? mp + 3 : mp - 9;
  const i64 y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return Date{static_cast<u16>(y), static_cast<u8>(m), static_cast<u8>(d)};
}

constexpr Date next_day(Date d) {
  if (d.day < days_in(d.year, d.month)) return Date{d.year, d.month, static_cast<u8>(d.day + 1)};
  if (d.month < 12) return Date{d.year, static_cast<u8>(d.month + 1), 1};
  return Date{static_cast<u16>(d.year + 1), 1, 1};
}

}  // namespace date

// The six-week release train: stable 1.N comes out 42 x N days after
// 2015-05-14; beta is one release ahead of stable, nightly two.
namespace calendar {

constexpr i64 kFirstRelease = date::day_number(Date{2015, 5, 14});

constexpr i64 release_day(i64 minor) { return kFirstRelease + 42 * minor; }
// The latest stable release out on `day` (negative before 1.0).
constexpr i64 stable_on(i64 day) { return date::floor_div(day - kFirstRelease, 42); }
constexpr i64 nightly_on(i64 day) { return stable_on(day) + 2; }

}  // namespace calendar
}  // namespace toolgate
