// Plain text helpers shared by the library, our host and the tool: decimal
// digits, UTF-8, blanks, and line and column of a byte offset.
#pragma once

#include "base.hpp"

namespace toolgate::text {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Without leading and trailing blanks (space, tab, CR, LF).
constexpr Str trim(Str s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// The leading decimal digits of `s` as a number of at most `max`, taken off
// `s`; none (and `s` unchanged) when there are no digits or the number is
// larger.
constexpr Option<u64> take_decimal(Str& s, u64 max) {
  usize n = 0;
  u64 value = 0;
  while (n < s.size() && is_digit(s[n])) {
    const auto digit = static_cast<u64>(s[n] - '0');
    if (value > (max - digit) / 10) return kNone;
    value = value * 10 + digit;
    ++n;
  }
  if (n == 0) return kNone;
  s.remove_prefix(n);
  return value;
}

// All of `s` as plain decimal digits (leading zeros allowed) of at most `max`.
constexpr Option<u64> parse_decimal(Str s, u64 max = kU64Max) {
  const Option<u64> value = take_decimal(s, max);
  if (!value || !s.empty()) return kNone;
  return value;
}

// `ch` as UTF-8.
String utf8(char32_t ch);

// The offset of the first byte of `text` that is not part of well-formed
// UTF-8 (no overlong forms, no surrogates); none when all of it is.
Option<usize> invalid_utf8(Str text);

// A byte that continues a UTF-8 sequence rather than starting a character.
constexpr bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U; }

// 1-based line, and column in characters.
struct LineCol {
  u32 line = 1;
  u32 column = 1;
};

// Where byte `offset` of `text` stands, for a single look-up.
LineCol line_col(Str text, usize offset);

// The starts of a text's lines, for many look-ups in one text. The text must
// outlive the index.
class LineIndex {
 public:
  explicit LineIndex(Str text);
  // Where byte `offset` stands; past the end counts as the end.
  LineCol at(usize offset) const;
  // The byte of a 1-based line and column in characters; the end of the
  // line (or of the text) when the column lies past it.
  usize offset(LineCol place) const;

 private:
  Str text_;
  Vec<usize> starts_;
};

}  // namespace toolgate::text
