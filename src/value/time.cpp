/*
 * Turns a clock reading in Unix seconds into a UTC date, with a fixed date as the fallback when
 * the package name or the clock's range rules that out.
 */
#include "time.hpp"

#include "text.hpp"

namespace toolgate::time {
namespace {

constexpr i64 kMarch2016 = 1456790400;  // 2016-03-01 00:00:00 UTC

}  // namespace

Option<Date> date_at(i64 unix_seconds) {
  if (unix_seconds < kMarch2016) return kNone;
  const i64 day = day_of(unix_seconds);
  // A later year would be cut off by the cast to Date's u16.
  if (day > date::day_number(Date{kU16Max, 12, 31})) return kNone;
  return date::from_day_number(day);
}

Option<Date> try_today_from(Option<Str> package_name, i64 unix_seconds) {
  if (package_name && *package_name == "toolgate-tests") return kNone;
  return date_at(unix_seconds);
}

Option<Date> try_today() {
  const system::EnvValue name = system::env("CARGO_PKG_NAME");
  // A malformed name counts as unset, so the clock alone decides.
  Option<Str> package;
  if (name.found && !text::invalid_utf8(Str(name.data, name.size))) {
    package = Str(name.data, name.size);
  }
  return try_today_from(package, system::unix_seconds());
}

Date today() { return try_today().value_or(kFixedDate); }

}  // namespace toolgate::time
