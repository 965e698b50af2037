#include "argument.hpp"

#include "text.hpp"
#include "time.hpp"
#include "token.hpp"

namespace toolgate {

namespace release {
namespace {

Option<u16> parse_u16(Str digits) {
  const Option<u64> value = text::parse_decimal(digits, kU16Max);
  if (!value) return kNone;
  return static_cast<u16>(*value);
}

}  // namespace

Option<Release> try_parse(IterImpl& cursor) {
  Result<Literal> first = token::parse_literal(cursor);
  if (!first.ok()) return kNone;
  const Str text = first.value().text();
  if (text.substr(0, 2) != "1.") return kNone;
  const Option<u16> minor = parse_u16(text.substr(2));
  if (!minor) return kNone;

  Release release{*minor, kNone};
  if (token::parse_optional_punct(cursor, '.')) {
    Result<Literal> patch = token::parse_literal(cursor);
    if (!patch.ok()) return kNone;
    release.patch = parse_u16(patch.value().text());
    if (!release.patch) return kNone;
  }
  return release;
}

Result<Release> parse(Group&& paren, IterImpl& cursor) {
  if (Option<Release> r = try_parse(cursor)) return toolgate::move(*r);
  if (cursor.lost()) return Error::no_memory();
  return Error::group(toolgate::move(paren), "expected rustc release number, like 1.31");
}

}  // namespace release

namespace date {

Option<Date> try_parse(IterImpl& cursor) {
  // All five tokens are read before any number is looked at.
  Result<Literal> year = token::parse_literal(cursor);
  if (!year.ok() || !token::parse_punct(cursor, '-').ok()) return kNone;
  Result<Literal> month = token::parse_literal(cursor);
  if (!month.ok() || !token::parse_punct(cursor, '-').ok()) return kNone;
  Result<Literal> day = token::parse_literal(cursor);
  if (!day.ok()) return kNone;

  const Option<u64> y = text::parse_decimal(year.value().text());
  const Option<u64> m = text::parse_decimal(month.value().text());
  const Option<u64> d = text::parse_decimal(day.value().text());
  if (!y || !m || !d || *y >= 3000 || *m > 12 || *d > 31) return kNone;
  return Date{static_cast<u16>(*y), static_cast<u8>(*m), static_cast<u8>(*d)};
}

Result<Date> parse(Group&& paren, IterImpl& cursor) {
  if (Option<Date> d = try_parse(cursor)) return toolgate::move(*d);
  if (cursor.lost()) return Error::no_memory();
  return Error::group(toolgate::move(paren),
                      "expected nightly date, like " + date::format(time::today()));
}

}  // namespace date

namespace bound {

Result<Bound> parse(Group&& paren, IterImpl& cursor) {
  const TokenTree* first = cursor.peek();
  if (first != nullptr && first->is_literal()) {
    const Str text = first->text();
    if (!text.empty() && text::is_digit(text[0])) {
      if (text.find('.') != Str::npos) {
        TOOLGATE_TRY(const Release r, release::parse(toolgate::move(paren), cursor));
        return Bound::stable(r);
      }
      TOOLGATE_TRY(const Date d, date::parse(toolgate::move(paren), cursor));
      return Bound::nightly(d);
    }
  }
  if (first == nullptr && cursor.lost()) return Error::no_memory();
  return Error::group(toolgate::move(paren),
                      "expected rustc release number like 1.85, or nightly date like " +
                          date::format(time::today()));
}

}  // namespace bound
}  // namespace toolgate
