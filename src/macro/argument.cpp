#include "argument.hpp"

#include "text.hpp"
#include "time.hpp"
#include "token.hpp"

namespace toolgate {

namespace {

// The text of the next tree, taken, when it is a literal; none otherwise (the
// tree is taken all the same). The arguments' own readers, which build no
// message: a mistake in an argument is said over its whole group.
Option<Str> take_literal(IterImpl& cursor) {
  const TokenTree* tree = cursor.take();
  if (tree == nullptr || !tree->is_literal()) return kNone;
  return tree->text();
}

// Whether the next tree, taken, is the punctuation mark `ch`.
bool take_punct(IterImpl& cursor, char32_t ch) {
  const TokenTree* tree = cursor.take();
  return tree != nullptr && tree->is_punct(ch);
}

}  // namespace

namespace release {
namespace {

Option<u16> parse_u16(Str digits) {
  const Option<u64> value = text::parse_decimal(digits, kU16Max);
  if (!value) return kNone;
  return static_cast<u16>(*value);
}

}  // namespace

Option<Release> try_parse(IterImpl& cursor) {
  const Option<Str> text = take_literal(cursor);
  if (!text || text->substr(0, 2) != "1.") return kNone;
  const Option<u16> minor = parse_u16(text->substr(2));
  if (!minor) return kNone;

  Release release{*minor, kNone};
  if (token::parse_optional_punct(cursor, '.')) {
    const Option<Str> patch = take_literal(cursor);
    if (!patch) return kNone;
    release.patch = parse_u16(*patch);
    if (!release.patch) return kNone;
  }
  return release;
}

Result<Release> parse(Group&& paren, IterImpl& cursor) {
  if (Option<Release> r = try_parse(cursor)) return TOOLGATE_MOVE(*r);
  if (cursor.lost()) return Error::no_memory();
  return Error::group(TOOLGATE_MOVE(paren), "expected rustc release number, like 1.31");
}

}  // namespace release

namespace date {

Option<Date> try_parse(IterImpl& cursor) {
  // All five tokens are read before any number is looked at.
  const Option<Str> year = take_literal(cursor);
  if (!year || !take_punct(cursor, '-')) return kNone;
  const Option<Str> month = take_literal(cursor);
  if (!month || !take_punct(cursor, '-')) return kNone;
  const Option<Str> day = take_literal(cursor);
  if (!day) return kNone;

  const Option<u64> y = text::parse_decimal(*year);
  const Option<u64> m = text::parse_decimal(*month);
  const Option<u64> d = text::parse_decimal(*day);
  if (!y || !m || !d || *y >= 3000 || *m > 12 || *d > 31) return kNone;
  return Date{static_cast<u16>(*y), static_cast<u8>(*m), static_cast<u8>(*d)};
}

Result<Date> parse(Group&& paren, IterImpl& cursor) {
  if (Option<Date> d = try_parse(cursor)) return TOOLGATE_MOVE(*d);
  if (cursor.lost()) return Error::no_memory();
  return Error::group(TOOLGATE_MOVE(paren),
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
        TOOLGATE_TRY(const Release r, release::parse(TOOLGATE_MOVE(paren), cursor));
        return Bound::stable(r);
      }
      TOOLGATE_TRY(const Date d, date::parse(TOOLGATE_MOVE(paren), cursor));
      return Bound::nightly(d);
    }
  }
  if (first == nullptr && cursor.lost()) return Error::no_memory();
  return Error::group(TOOLGATE_MOVE(paren),
                      "expected rustc release number like 1.85, or nightly date like " +
                          date::format(time::today()));
}

}  // namespace bound
}  // namespace toolgate
