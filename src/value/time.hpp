// Today's date, for the examples in two messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "date.hpp"

namespace toolgate::time {

// The date shown when the clock can't say: also what the library's own test
// package always sees, so that its expected messages never change.
constexpr Date kFixedDate{2025, 2, 25};

// Today in UTC; none when CARGO_PKG_NAME is "toolgate-tests" or the clock
// stands before 2016-03-01.
std::optional<Date> try_today();
// try_today, or kFixedDate.
Date today();

// The UTC date of an instant given as whole seconds since the Unix epoch;
// none before 2016-03-01.
std::optional<Date> date_at(std::int64_t unix_seconds);
// try_today's rule with its inputs given: the package name (none when unset or
// not valid Unicode) and the clock.
std::optional<Date> try_today_from(std::optional<std::string_view> package_name,
                                   std::int64_t unix_seconds);

}  // namespace toolgate::time
