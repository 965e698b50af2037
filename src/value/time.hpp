// Today's date, for the examples in two messages.
#pragma once

#include "date.hpp"

namespace toolgate::time {

// The date shown when the clock can't say: also what the library's own test
// package always sees, so that its expected messages never change.
constexpr Date kFixedDate{2025, 2, 25};

// Today in UTC; none when CARGO_PKG_NAME is "toolgate-tests" or the clock
// stands before 2016-03-01.
Option<Date> try_today();
// try_today, or kFixedDate.
Date today();

// The day (since 1970-01-01) of an instant given as whole seconds since the
// Unix epoch, in UTC: the one reading of the clock that the macros and the
// tool share.
TOOLGATE_INLINE constexpr i64 day_of(i64 unix_seconds) { return date::floor_div(unix_seconds, 86400); }

// The UTC date of an instant given as whole seconds since the Unix epoch;
// none before 2016-03-01.
Option<Date> date_at(i64 unix_seconds);
// try_today's rule with its inputs given: the package name (none when unset or
// not valid Unicode) and the clock.
Option<Date> try_today_from(Option<Str> package_name, i64 unix_seconds);

}  // namespace toolgate::time
