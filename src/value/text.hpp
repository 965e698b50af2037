// Plain text helpers shared by the library, our host and the tool: decimal
// digits, UTF-8, blanks, and line and column of a byte offset.
#pragma once

#include "base.hpp"
#include "result.hpp"

namespace toolgate::text {

TOOLGATE_INLINE constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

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
  const char* at = s.data();
  const char* const end = at + s.size();
  u64 value = 0;
  for (; at != end && is_digit(*at); ++at) {
    const auto digit = static_cast<u64>(*at - '0');
    if (value > (max - digit) / 10) return kNone;
    value = value * 10 + digit;
  }
  if (at == s.data()) return kNone;
  s = Str(at, static_cast<usize>(end - at));
  return value;
}

// All of `s` as plain decimal digits (leading zeros allowed) of at most `max`.
constexpr Option<u64> parse_decimal(Str s, u64 max = kU64Max) {
  const Option<u64> value = take_decimal(s, max);
  if (!value || !s.empty()) return kNone;
  return value;
}

// ---- UTF-8: the one reading and writing of it, for every layer --------------

// A byte that continues a UTF-8 sequence rather than starting a character.
constexpr bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U; }

// One character read from UTF-8: its value and the bytes it took. `size` is 0
// where the bytes are not well-formed UTF-8 (an overlong form, a surrogate, a
// value past U+10FFFF, a sequence cut short) or at the end of the text.
struct Decoded {
  char32_t ch;
  usize size;
};
constexpr Decoded decode(Str text, usize pos) {
  if (pos >= text.size()) return {0, 0};
  const char* const at = text.data() + pos;
  const u32 b0 = static_cast<u8>(at[0]);
  if (b0 < 0x80) return {static_cast<char32_t>(b0), 1};
  usize size = 0;
  u32 c = 0;
  u32 min = 0;
  if ((b0 & 0xE0U) == 0xC0U) {
    size = 2, c = b0 & 0x1FU, min = 0x80;
  } else if ((b0 & 0xF0U) == 0xE0U) {
    size = 3, c = b0 & 0x0FU, min = 0x800;
  } else if ((b0 & 0xF8U) == 0xF0U) {
    size = 4, c = b0 & 0x07U, min = 0x10000;
  } else {
    return {0, 0};
  }
  if (size > text.size() - pos) return {0, 0};
  for (usize i = 1; i < size; ++i) {
    const u32 b = static_cast<u8>(at[i]);
    if ((b & 0xC0U) != 0x80U) return {0, 0};
    c = (c << 6) | (b & 0x3FU);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
  return {static_cast<char32_t>(c), size};
}

// `ch` (a Unicode scalar value) as UTF-8 in `out`; the number of bytes, 1 to 4.
constexpr usize encode(char32_t ch, char (&out)[4]) {
  const auto c = static_cast<u32>(ch);
  const auto byte = [](u32 b) { return static_cast<char>(static_cast<u8>(b)); };
  if (c < 0x80) {
    out[0] = byte(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = byte(0xC0U | (c >> 6));
    out[1] = byte(0x80U | (c & 0x3FU));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = byte(0xE0U | (c >> 12));
    out[1] = byte(0x80U | ((c >> 6) & 0x3FU));
    out[2] = byte(0x80U | (c & 0x3FU));
    return 3;
  }
  out[0] = byte(0xF0U | (c >> 18));
  out[1] = byte(0x80U | ((c >> 12) & 0x3FU));
  out[2] = byte(0x80U | ((c >> 6) & 0x3FU));
  out[3] = byte(0x80U | (c & 0x3FU));
  return 4;
}

// `ch` as UTF-8, held in the object: no memory needed.
class Utf8 {
 public:
  explicit Utf8(char32_t ch) : size_(encode(ch, bytes_)) {}
  TOOLGATE_INLINE const char* data() const { return bytes_; }
  TOOLGATE_INLINE usize size() const { return size_; }
  TOOLGATE_INLINE Str view() const { return Str(bytes_, size_); }

 private:
  char bytes_[4] = {};
  usize size_;
};
TOOLGATE_INLINE Utf8 utf8(char32_t ch) { return Utf8(ch); }

// The offset of the first byte of `text` that is not part of well-formed
// UTF-8; none when all of it is.
Option<usize> invalid_utf8(Str text);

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
  // The index of `text`; NoMemory when there was no room for its lines (an
  // index that ended early would put every later place on its last line).
  static Result<LineIndex, NoMemory> of(Str text);
  // Where byte `offset` stands; past the end counts as the end.
  LineCol at(usize offset) const;
  // The byte of a 1-based line and column in characters; the end of the
  // line (or of the text) when the column lies past it.
  usize offset(LineCol place) const;

 private:
  explicit LineIndex(Str text) : text_(text) {}
  Str text_;
  Vec<usize> starts_;
};

// The tool's alone: defined here, inline, so that the macros' builds, which
// never call them, emit no code for them.

inline LineCol line_col(Str text, usize offset) {
  LineCol lc;
  for (usize i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++lc.line;
      lc.column = 1;
    } else if (!is_continuation(text[i])) {
      ++lc.column;
    }
  }
  return lc;
}

inline Result<LineIndex, NoMemory> LineIndex::of(Str text) {
  LineIndex index(text);
  if (!index.starts_.push_back(0)) return NoMemory{};
  for (usize i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && !index.starts_.push_back(i + 1)) return NoMemory{};
  }
  return index;
}

inline LineCol LineIndex::at(usize offset) const {
  if (offset > text_.size()) offset = text_.size();
  if (starts_.empty()) return LineCol{};
  // The last line start at or before `offset`.
  usize lo = 0;
  usize hi = starts_.size();
  while (hi - lo > 1) {
    const usize mid = lo + (hi - lo) / 2;
    if (starts_[mid] <= offset) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  LineCol lc{static_cast<u32>(lo + 1), 1};
  for (usize i = starts_[lo]; i < offset; ++i) {
    if (!is_continuation(text_[i])) ++lc.column;
  }
  return lc;
}

inline usize LineIndex::offset(LineCol place) const {
  if (place.line == 0 || starts_.empty()) return 0;
  if (place.line > starts_.size()) return text_.size();
  usize i = starts_[place.line - 1];
  const usize end = place.line < starts_.size() ? starts_[place.line] - 1 : text_.size();
  for (u32 col = 1; col < place.column && i < end; ++col) {
    ++i;
    while (i < end && is_continuation(text_[i])) ++i;
  }
  return i;
}

}  // namespace toolgate::text
