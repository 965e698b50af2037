/*
 * Formats dates and parses them from tokens. `parse` adds an error message to `try_parse`, which
 * reads the tokens first and then converts each number with `parse_decimal`.
 */
#include "date.hpp"

#include <cstdio>
#include <utility>

#include "time.hpp"
#include "token.hpp"

namespace toolgate {

std::string Date::to_string() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", static_cast<unsigned>(year),
                static_cast<unsigned>(month), static_cast<unsigned>(day));
  return buf;
}

namespace date {

std::optional<std::uint64_t> parse_decimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    // Refuses signs, underscores and type suffixes too, so `2025u16` is not a number here.
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying. With 1844674407370955161 read so far, a digit 5 still
    // passes and gives UINT64_MAX, while for a digit 6 the limit drops to 1844674407370955160 and
    // the text is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<Date> try_parse(IterImpl& cursor) {
  // All five tokens are read before any number is looked at.
  Result<Literal> year = token::parse_literal(cursor);
  if (!year.ok() || !token::parse_punct(cursor, '-').ok()) return std::nullopt;
  Result<Literal> month = token::parse_literal(cursor);
  if (!month.ok() || !token::parse_punct(cursor, '-').ok()) return std::nullopt;
  Result<Literal> day = token::parse_literal(cursor);
  if (!day.ok()) return std::nullopt;

  const std::optional<std::uint64_t> y = parse_decimal(year.value().text());
  if (!y) return std::nullopt;
  const std::optional<std::uint64_t> m = parse_decimal(month.value().text());
  if (!m) return std::nullopt;
  const std::optional<std::uint64_t> d = parse_decimal(day.value().text());
  if (!d) return std::nullopt;
  // These limits also make the casts below lossless, since the values fit 16 and 8 bits.
  if (*y >= 3000 || *m > 12 || *d > 31) return std::nullopt;
  return Date{static_cast<std::uint16_t>(*y), static_cast<std::uint8_t>(*m),
              static_cast<std::uint8_t>(*d)};
}

Result<Date> parse(Group&& paren, IterImpl& cursor) {
  // A failed try may have consumed some tokens, so the error blames the whole group, not the
  // cursor's position.
  if (std::optional<Date> d = try_parse(cursor)) return std::move(*d);
  return Error::group(std::move(paren), "expected nightly date, like " + time::today().to_string());
}

}  // namespace date
}  // namespace toolgate
