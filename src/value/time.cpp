#include "time.hpp"

#include <cstdlib>
#include <ctime>

#include "text.hpp"

namespace toolgate::time {
namespace {

constexpr std::int64_t kMarch2016 = 1456790400;  // 2016-03-01 00:00:00 UTC
constexpr std::int64_t kSecondsPerDay = 86400;

}  // namespace

std::optional<Date> date_at(std::int64_t unix_seconds) {
  if (unix_seconds < kMarch2016) return std::nullopt;
  const std::int64_t day = unix_seconds / kSecondsPerDay;
  if (day > date::day_number(Date{UINT16_MAX, 12, 31})) return std::nullopt;
  return date::from_day_number(day);
}

std::optional<Date> try_today_from(std::optional<std::string_view> package_name,
                                   std::int64_t unix_seconds) {
  if (package_name && *package_name == "toolgate-tests") return std::nullopt;
  return date_at(unix_seconds);
}

std::optional<Date> try_today() {
  const char* name = std::getenv("CARGO_PKG_NAME");
  std::optional<std::string_view> package;
  if (name != nullptr && !text::invalid_utf8(name)) package = std::string_view(name);
  return try_today_from(package, static_cast<std::int64_t>(std::time(nullptr)));
}

Date today() { return try_today().value_or(kFixedDate); }

}  // namespace toolgate::time
