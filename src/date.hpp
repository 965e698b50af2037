// Nightly dates: the value, its order and text form, and its parser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "error.hpp"
#include "iter.hpp"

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

  // "2025-02-25"; the year padded to four digits, month and day to two.
  std::string to_string() const;
};

namespace date {

// Five tokens, `YEAR - MONTH - DAY`, each number plain decimal digits; year
// below 3000, month at most 12, day at most 31. No message: see `parse`.
std::optional<Date> try_parse(IterImpl& cursor);
// As try_parse, failing over `paren` with "expected nightly date, like TODAY".
Result<Date> parse(Group&& paren, IterImpl& cursor);

// Plain decimal digits below 2^64, leading zeros allowed.
std::optional<std::uint64_t> parse_decimal(std::string_view text);

}  // namespace date
}  // namespace toolgate
