/*
 * Brings text into Normalization Form C by splitting its characters into their full canonical
 * decomposition, sorting the combining marks and joining pairs again. Hangul is computed, while
 * other characters are found by binary search in sorted packed tables, where composition reaches
 * its pairs through indices into the decomposition table. The steps share one vector and must run
 * in this order, because joining relies on marks that are already split and sorted.
 */
#include "nfc.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "text.hpp"
#include "unicode.hpp"

namespace toolgate::local::unicode {
namespace {

#include "nfc_tables.inc"

// Hangul syllables compose and decompose by arithmetic (Unicode 3.12).
constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28;
constexpr char32_t kNCount = kVCount * kTCount, kSCount = kLCount * kNCount;

// An entry packs three 21-bit fields: the character, then the first and second part of its
// decomposition. 21 bits are enough for 0x10FFFF.
char32_t code_of(std::uint64_t d) { return static_cast<char32_t>(d >> 42); }
char32_t first_of(std::uint64_t d) { return static_cast<char32_t>((d >> 21) & 0x1FFFFF); }
char32_t second_of(std::uint64_t d) { return static_cast<char32_t>(d & 0x1FFFFF); }

unsigned combining_class(char32_t c) {
  if (c < 0x300) return 0;
  // The low bits are all ones so that a range starting exactly at c sorts no later than the key;
  // the entry before the upper bound is then the last range that can hold c.
  const std::uint64_t key = static_cast<std::uint64_t>(c) << 32 | 0xFFFFFFFF;
  const std::uint64_t* it =
      std::upper_bound(std::begin(kCombiningClass), std::end(kCombiningClass), key);
  if (it == std::begin(kCombiningClass)) return 0;
  const std::uint64_t r = *std::prev(it);
  const auto lo = static_cast<char32_t>(r >> 32);
  const auto hi = lo + static_cast<char32_t>((r >> 8) & 0xFFFFFF);
  return c <= hi ? static_cast<unsigned>(r & 0xFF) : 0;
}

const std::uint64_t* decomposition(char32_t c) {
  const auto it = std::lower_bound(std::begin(kDecomposition), std::end(kDecomposition), c,
                                   [](std::uint64_t d, char32_t v) { return code_of(d) < v; });
  return it != std::end(kDecomposition) && code_of(*it) == c ? it : nullptr;
}

void decompose(char32_t c, std::vector<char32_t>& out) {
  if (c >= kSBase && c < kSBase + kSCount) {
    const char32_t s = c - kSBase;
    out.push_back(kLBase + s / kNCount);
    out.push_back(kVBase + (s % kNCount) / kTCount);
    // kTBase is one below the first trailing consonant, so remainder 0 means none. U+AC01 has s =
    // 1 and gives U+1100 U+1161 U+11A8.
    if (s % kTCount != 0) out.push_back(kTBase + s % kTCount);
    return;
  }
  const std::uint64_t* d = decomposition(c);
  if (d == nullptr) {
    out.push_back(c);
    return;
  }
  // Parts can split further: U+1EA4 gives U+00C2 U+0301, and U+00C2 gives U+0041 U+0302. A second
  // part of 0 means a mapping to one character.
  decompose(first_of(*d), out);
  if (second_of(*d) != 0) decompose(second_of(*d), out);
}

// The primary composite of a pair, or 0.
char32_t compose(char32_t a, char32_t b) {
  if (a >= kLBase && a < kLBase + kLCount && b >= kVBase && b < kVBase + kVCount) {
    return kSBase + ((a - kLBase) * kVCount + (b - kVBase)) * kTCount;
  }
  if (a >= kSBase && a < kSBase + kSCount && (a - kSBase) % kTCount == 0 && b > kTBase &&
      b < kTBase + kTCount) {
    return a + (b - kTBase);
  }
  const auto before = [](std::uint16_t i, std::pair<char32_t, char32_t> v) {
    const std::uint64_t d = kDecomposition[i];
    return std::make_pair(first_of(d), second_of(d)) < v;
  };
  const auto pair = std::make_pair(a, b);
  const auto it = std::lower_bound(std::begin(kComposition), std::end(kComposition), pair, before);
  if (it == std::end(kComposition)) return 0;
  const std::uint64_t d = kDecomposition[*it];
  return first_of(d) == a && second_of(d) == b ? code_of(d) : 0;
}

// Marks in order of their combining class, each run between two starters.
void reorder(std::vector<char32_t>& cs) {
  for (std::size_t i = 0; i < cs.size();) {
    if (combining_class(cs[i]) == 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < cs.size() && combining_class(cs[end]) != 0) ++end;
    // Must be stable, as marks of equal class have to keep their written order.
    std::stable_sort(
        cs.begin() + static_cast<std::ptrdiff_t>(i), cs.begin() + static_cast<std::ptrdiff_t>(end),
        [](char32_t x, char32_t y) { return combining_class(x) < combining_class(y); });
    i = end;
  }
}

// The canonical composition algorithm of UAX #15.
void recompose(std::vector<char32_t>& cs) {
  if (cs.empty()) return;
  std::size_t starter = 0;
  // 256 is above any class and says that the text starts with a mark, so the next character is not
  // joined to it.
  unsigned last = combining_class(cs[0]) == 0 ? 0 : 256;
  std::size_t kept = 1;
  for (std::size_t i = 1; i < cs.size(); ++i) {
    const char32_t c = cs[i];
    const unsigned cc = combining_class(c);
    const char32_t composite = last == 256 ? 0 : compose(cs[starter], c);
    // A mark joins if no kept mark of the same or a higher class stands between it and the
    // starter. last stays unchanged after joining, so e, U+0323, U+0302 becomes U+1EB9 and then
    // U+1EC7.
    if (composite != 0 && (last < cc || last == 0)) {
      cs[starter] = composite;
      continue;
    }
    if (cc == 0) starter = kept;
    last = cc;
    cs[kept++] = c;
  }
  cs.resize(kept);
}

}  // namespace

std::string nfc(std::string_view text) {
  std::vector<char32_t> cs;
  for (std::size_t i = 0; i < text.size();) {
    const toolgate::text::Decoded d = toolgate::text::decode(text, i);
    if (d.size == 0) return std::string(text);  // not UTF-8: nothing to normalise
    decompose(d.ch, cs);
    i += d.size;
  }
  reorder(cs);
  recompose(cs);
  std::string out;
  out.reserve(text.size());
  for (char32_t c : cs) append_utf8(out, c);
  return out;
}

}  // namespace toolgate::local::unicode
