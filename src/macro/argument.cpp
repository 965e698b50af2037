#include "argument.hpp"

#include "text.hpp"
#include "time.hpp"
#include "token.hpp"

namespace toolgate {

namespace {

// Whether the next tree, taken, is a literal; its text then in `text`. The
// tree is taken all the same. The arguments' own readers, which build no
// message: a mistake in an argument is said over its whole group.
bool take_literal(IterImpl& cursor, Str& text) {
  const TokenTree* tree = cursor.take();
  if (tree == nullptr || !tree->is_literal()) return false;
  text = tree->text();
  return true;
}

// Whether the next tree, taken, is the punctuation mark `ch`.
bool take_punct(IterImpl& cursor, char32_t ch) {
  const TokenTree* tree = cursor.take();
  return tree != nullptr && tree->is_punct(ch);
}

// All of `digits` as a plain decimal number of at most `max`, into `out`.
bool read_number(Str digits, u64 max, u64& out) {
  const Option<u64> value = text::parse_decimal(digits, max);
  if (!value) return false;
  out = *value;
  return true;
}

// The date's example in the messages, as their last words.
String with_today(const char* message) {
  String out(message);
  out.append(date::format(time::today()).view());
  return out;
}

}  // namespace

namespace release {

bool try_parse(IterImpl& cursor, Release& out) {
  Str text;
  u64 minor = 0;
  if (!take_literal(cursor, text) || text.size() < 2 || text.data()[0] != '1' ||
      text.data()[1] != '.') {
    return false;
  }
  if (!read_number(Str(text.data() + 2, text.size() - 2), kU16Max, minor)) return false;
  out.minor = static_cast<u16>(minor);
  if (!token::parse_optional_punct(cursor, '.')) return true;
  u64 patch = 0;
  if (!take_literal(cursor, text) || !read_number(text, kU16Max, patch)) return false;
  out.patch = static_cast<u16>(patch);
  return true;
}

}  // namespace release

namespace date {

bool try_parse(IterImpl& cursor, Date& out) {
  // All five tokens are read before any number is looked at.
  Str year, month, day;
  if (!take_literal(cursor, year) || !take_punct(cursor, '-') || !take_literal(cursor, month) ||
      !take_punct(cursor, '-') || !take_literal(cursor, day)) {
    return false;
  }
  u64 y = 0, m = 0, d = 0;
  if (!read_number(year, kU64Max, y) || !read_number(month, kU64Max, m) ||
      !read_number(day, kU64Max, d) || y >= 3000 || m > 12 || d > 31) {
    return false;
  }
  out = Date{static_cast<u16>(y), static_cast<u8>(m), static_cast<u8>(d)};
  return true;
}

}  // namespace date

namespace argument {

bool read(Kind kind, Group&& paren, IterImpl& cursor, Bound& out, Error& error) {
  if (kind == Kind::Bound) {
    // A release or a date, as the first token says; neither when it is no
    // literal that starts with a digit.
    const TokenTree* first = cursor.peek();
    if (first != nullptr && first->is_literal()) {
      const Str text = first->text();
      if (!text.empty() && text::is_digit(text[0])) {
        kind = text.find('.') != Str::npos ? Kind::Release : Kind::Date;
      }
    }
  }
  const char* message = "expected rustc release number like 1.85, or nightly date like ";
  if (kind == Kind::Release) {
    out = Bound{};
    if (release::try_parse(cursor, out.release)) return true;
    message = "expected rustc release number, like 1.31";
  } else if (kind == Kind::Date) {
    out = Bound{Bound::Kind::Nightly, Release{}, Date{}};
    if (date::try_parse(cursor, out.date)) return true;
    message = "expected nightly date, like ";
  }
  // (A cursor that lost a level reads as ended, so a bound's first tree was
  // then none.)
  if (cursor.lost()) return fail_no_memory(error);
  error = Error::group(TOOLGATE_MOVE(paren),
                       kind == Kind::Release ? String(message) : with_today(message));
  return false;
}

}  // namespace argument
}  // namespace toolgate
