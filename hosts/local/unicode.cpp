/*
 * Sorts code points into character classes by binary search over range tables, and appends code
 * points as UTF-8. ASCII is settled by plain comparisons before a table is consulted, and the
 * whitespace and emoji classes need no table.
 */
#include "unicode.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "text.hpp"

namespace toolgate::local::unicode {
namespace {

struct Range {
  char32_t lo;
  char32_t hi;
};

#include "unicode_tables.inc"

template <std::size_t N>
bool in(const Range (&table)[N], char32_t c) {
  // The search finds the first range starting after `c`, so only the range before it can hold `c`.
  // This needs tables sorted by `lo` without overlaps. With {0x0, 0x1F}, {0x7F, 0xA0}, 0x41 lands
  // on the second range, and the first ends too early: false.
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

void append_utf8(std::string& out, char32_t ch) {
  // Four bytes hold the longest UTF-8 sequence; the count from `encode` limits what is appended.
  char bytes[4] = {};
  out.append(bytes, text::encode(ch, bytes));
}

}  // namespace toolgate::local::unicode
