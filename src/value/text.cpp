#include "text.hpp"

namespace toolgate::text {

String utf8(char32_t ch) {
  const auto c = static_cast<u32>(ch);
  char bytes[4];
  usize n = 0;
  if (c < 0x80) {
    bytes[n++] = static_cast<char>(c);
  } else if (c < 0x800) {
    bytes[n++] = static_cast<char>(0xC0 | (c >> 6));
    bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    bytes[n++] = static_cast<char>(0xE0 | (c >> 12));
    bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    bytes[n++] = static_cast<char>(0xF0 | (c >> 18));
    bytes[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
  }
  return String(Str(bytes, n));
}

Option<usize> invalid_utf8(Str text) {
  usize i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    usize n = 0;
    u32 cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
      cp = c & 0x1FU;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      cp = c & 0x0FU;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      cp = c & 0x07U;
    } else {
      return i;
    }
    for (usize k = 1; k <= n; ++k) {
      if (i + k >= text.size() || !is_continuation(text[i + k])) return i;
      cp = (cp << 6U) | (static_cast<unsigned char>(text[i + k]) & 0x3FU);
    }
    const bool overlong = (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000);
    if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return i;
    i += n + 1;
  }
  return kNone;
}

LineCol line_col(Str text, usize offset) {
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

LineIndex::LineIndex(Str text) : text_(text) {
  // Without memory the index ends early, and so do its lines; the caller's
  // host has been told.
  if (!starts_.push_back(0)) return;
  for (usize i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && !starts_.push_back(i + 1)) return;
  }
}

LineCol LineIndex::at(usize offset) const {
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

usize LineIndex::offset(LineCol place) const {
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
