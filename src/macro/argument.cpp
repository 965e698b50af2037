#include "argument.hpp"

#include <utility>

#include "text.hpp"
#include "time.hpp"
#include "token.hpp"

namespace toolgate {

namespace release {
namespace {

std::optional<std::uint16_t> parse_u16(std::string_view digits) {
  const std::optional<std::uint64_t> value = text::parse_decimal(digits, UINT16_MAX);
  if (!value) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

}  // namespace

Option<Release> try_parse(IterImpl& cursor) {
  Result<Literal> first = token::parse_literal(cursor);
  if (!first.ok()) return std::nullopt;
  const std::string_view text = first.value().text();
  if (text.substr(0, 2) != "1.") return std::nullopt;
  const std::optional<std::uint16_t> minor = parse_u16(text.substr(2));
  if (!minor) return std::nullopt;

  Release release{*minor, std::nullopt};
  if (token::parse_optional_punct(cursor, '.')) {
    Result<Literal> patch = token::parse_literal(cursor);
    if (!patch.ok()) return std::nullopt;
    release.patch = parse_u16(patch.value().text());
    if (!release.patch) return std::nullopt;
  }
  return release;
}

Result<Release> parse(Group&& paren, IterImpl& cursor) {
  if (Option<Release> r = try_parse(cursor)) return std::move(*r);
  return Error::group(std::move(paren), "expected rustc release number, like 1.31");
}

}  // namespace release

namespace date {

Option<Date> try_parse(IterImpl& cursor) {
  // All five tokens are read before any number is looked at.
  Result<Literal> year = token::parse_literal(cursor);
  if (!year.ok() || !token::parse_punct(cursor, '-').ok()) return std::nullopt;
  Result<Literal> month = token::parse_literal(cursor);
  if (!month.ok() || !token::parse_punct(cursor, '-').ok()) return std::nullopt;
  Result<Literal> day = token::parse_literal(cursor);
  if (!day.ok()) return std::nullopt;

  const std::optional<std::uint64_t> y = text::parse_decimal(year.value().text());
  const std::optional<std::uint64_t> m = text::parse_decimal(month.value().text());
  const std::optional<std::uint64_t> d = text::parse_decimal(day.value().text());
  if (!y || !m || !d || *y >= 3000 || *m > 12 || *d > 31) return std::nullopt;
  return Date{static_cast<std::uint16_t>(*y), static_cast<std::uint8_t>(*m),
              static_cast<std::uint8_t>(*d)};
}

Result<Date> parse(Group&& paren, IterImpl& cursor) {
  if (Option<Date> d = try_parse(cursor)) return std::move(*d);
  return Error::group(std::move(paren),
                      "expected nightly date, like " + date::format(time::today()));
}

}  // namespace date

namespace bound {

Result<Bound> parse(Group&& paren, IterImpl& cursor) {
  const TokenTree* first = cursor.peek();
  if (first != nullptr && first->is_literal()) {
    const std::string_view text = first->text();
    if (!text.empty() && text::is_digit(text[0])) {
      if (text.find('.') != std::string_view::npos) {
        TOOLGATE_TRY(const Release r, release::parse(std::move(paren), cursor));
        return Bound::stable(r);
      }
      TOOLGATE_TRY(const Date d, date::parse(std::move(paren), cursor));
      return Bound::nightly(d);
    }
  }
  return Error::group(std::move(paren),
                      "expected rustc release number like 1.85, or nightly date like " +
                          date::format(time::today()));
}

}  // namespace bound
}  // namespace toolgate
