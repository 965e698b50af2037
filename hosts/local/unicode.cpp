#include "unicode.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace toolgate::local::unicode {
namespace {

struct Range {
  char32_t lo;
  char32_t hi;
};

#include "unicode_tables.inc"

template <std::size_t N>
bool in(const Range (&table)[N], char32_t c) {
  const Range* end = std::end(table);
  const Range* it = std::upper_bound(std::begin(table), end, c,
                                     [](char32_t v, const Range& r) { return v < r.lo; });
  return it != std::begin(table) && c <= std::prev(it)->hi;
}

}  // namespace

bool is_id_start(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  return in(kXidStart, c);
}

bool is_id_continue(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }
  return in(kXidContinue, c);
}

bool is_whitespace(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0x200E:
    case 0x200F:
    case 0x2028:
    case 0x2029: return true;
    default: return false;
  }
}

bool is_grapheme_extended(char32_t c) { return c >= 0x300 && in(kGraphemeExtend, c); }

bool is_printable(char32_t c) {
  // Messages and doc comments are mostly ASCII: answer it without the search
  // of a table that starts {0x0, 0x1F}, {0x7F, 0xA0}.
  if (c < 0x80) return c >= 0x20 && c != 0x7F;
  return !in(kNotPrintable, c);
}

bool is_emoji(char32_t c) {
  return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) ||
         (c >= 0x2B00 && c <= 0x2BFF) || c == 0x200D || c == 0xFE0F;
}

Decoded decode(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return {0, 0};
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t b0 = byte(pos);
  if (b0 < 0x80) return {b0, 1};
  std::size_t size = 0;
  std::uint32_t c = 0;
  std::uint32_t min = 0;
  if ((b0 & 0xE0U) == 0xC0U) {
    size = 2, c = b0 & 0x1FU, min = 0x80;
  } else if ((b0 & 0xF0U) == 0xE0U) {
    size = 3, c = b0 & 0x0FU, min = 0x800;
  } else if ((b0 & 0xF8U) == 0xF0U) {
    size = 4, c = b0 & 0x07U, min = 0x10000;
  } else {
    return {0, 0};
  }
  if (pos + size > text.size()) return {0, 0};
  for (std::size_t i = 1; i < size; ++i) {
    const std::uint8_t b = byte(pos + i);
    if ((b & 0xC0U) != 0x80U) return {0, 0};
    c = (c << 6) | (b & 0x3FU);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
  return {static_cast<char32_t>(c), size};
}

void append_utf8(std::string& out, char32_t ch) {
  const auto c = static_cast<std::uint32_t>(ch);
  const auto put = [&](std::uint32_t b) {
    out += static_cast<char>(static_cast<unsigned char>(b));
  };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0U | (c >> 6));
    put(0x80U | (c & 0x3FU));
  } else if (c < 0x10000) {
    put(0xE0U | (c >> 12));
    put(0x80U | ((c >> 6) & 0x3FU));
    put(0x80U | (c & 0x3FU));
  } else {
    put(0xF0U | (c >> 18));
    put(0x80U | ((c >> 12) & 0x3FU));
    put(0x80U | ((c >> 6) & 0x3FU));
    put(0x80U | (c & 0x3FU));
  }
}

}  // namespace toolgate::local::unicode
