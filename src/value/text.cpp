#include "text.hpp"

namespace toolgate::text {

String utf8(char32_t ch) {
  const auto c = static_cast<std::uint32_t>(ch);
  char bytes[4];
  std::size_t n = 0;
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
  return String(std::string_view(bytes, n));
}

std::optional<std::size_t> invalid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0;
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
    for (std::size_t k = 1; k <= n; ++k) {
      if (i + k >= text.size() || !is_continuation(text[i + k])) return i;
      cp = (cp << 6U) | (static_cast<unsigned char>(text[i + k]) & 0x3FU);
    }
    const bool overlong = (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000);
    if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return i;
    i += n + 1;
  }
  return std::nullopt;
}

LineCol line_col(std::string_view text, std::size_t offset) {
  LineCol lc;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++lc.line;
      lc.column = 1;
    } else if (!is_continuation(text[i])) {
      ++lc.column;
    }
  }
  return lc;
}

LineIndex::LineIndex(std::string_view text) : text_(text) {
  starts_.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') starts_.push_back(i + 1);
  }
}

LineCol LineIndex::at(std::size_t offset) const {
  if (offset > text_.size()) offset = text_.size();
  // The last line start at or before `offset`.
  std::size_t lo = 0;
  std::size_t hi = starts_.size();
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (starts_[mid] <= offset) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  LineCol lc{static_cast<std::uint32_t>(lo + 1), 1};
  for (std::size_t i = starts_[lo]; i < offset; ++i) {
    if (!is_continuation(text_[i])) ++lc.column;
  }
  return lc;
}

std::size_t LineIndex::offset(LineCol place) const {
  if (place.line == 0) return 0;
  if (place.line > starts_.size()) return text_.size();
  std::size_t i = starts_[place.line - 1];
  const std::size_t end = place.line < starts_.size() ? starts_[place.line] - 1 : text_.size();
  for (std::uint32_t col = 1; col < place.column && i < end; ++col) {
    ++i;
    while (i < end && is_continuation(text_[i])) ++i;
  }
  return i;
}

}  // namespace toolgate::text
