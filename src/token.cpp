/*
 * Reads token trees from a cursor by shape and converts between code points and UTF-8 bytes. The
 * parse functions either peek and leave a misfit in place, or take the next tree and report it;
 * their errors carry the span of the tree at fault where there is one. utf8 encodes the mark named
 * in parse_punct's message, and invalid_utf8 checks text independently of any cursor.
 */
#include "token.hpp"

#include <utility>

namespace toolgate::token {

std::string utf8(char32_t ch) {
  std::string out;
  const auto c = static_cast<std::uint32_t>(ch);
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Walks one sequence at a time; `i` stays on the lead byte until the whole sequence has passed, so
// a fault in a later byte is reported at its lead. The text "a" followed by a lone C3 gives 1.
std::optional<std::size_t> invalid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Plain char may be signed, and bytes from 0x80 up would then fail the range tests below.
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      // C0 and C1 are left out because they could only begin overlong forms of ASCII.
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
      // A stray continuation byte, C0, C1, or F5 and above: none of these can begin a sequence.
      return i;
    }
    for (std::size_t k = 1; k <= n; ++k) {
      // The text ends in the middle of a sequence.
      if (i + k >= text.size()) return i;
      const auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0U) != 0x80U) return i;
      cp = (cp << 6U) | (d & 0x3FU);
    }
    // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, ED A0 80 to the surrogate
    // D800, and F4 90 80 80 to 110000, past the last code point.
    const bool overlong = (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000);
    if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return i;
    i += n + 1;
  }
  return std::nullopt;
}

Result<Group> parse_paren(const Ident& introducer, IterImpl& cursor) {
  const TokenTree* next = cursor.peek();
  if (next == nullptr) {
    return Error(introducer.span(), "expected `(` after `" + std::string(introducer.text()) + "`");
  }
  if (!next->is_group(Delimiter::Parenthesis)) return Error(next->span(), "expected `(`");
  // Safe to dereference, since the peek saw a tree.
  return std::move(*cursor.next()).into_group();
}

Result<void> parse_punct(IterImpl& cursor, char32_t ch) {
  std::optional<TokenTree> tree = cursor.next();
  if (tree && tree->is_punct(ch)) return {};
  // With the cursor at its end, the call site stands in for the missing tree's span.
  return Error(tree ? tree->span() : Span::call_site(), "expected `" + utf8(ch) + "`");
}

Result<Literal> parse_literal(IterImpl& cursor) {
  std::optional<TokenTree> tree = cursor.next();
  if (tree && tree->is_literal()) return std::move(*tree).into_literal();
  return Error(tree ? tree->span() : Span::call_site(), "expected literal");
}

std::optional<Group> parse_optional_paren(IterImpl& cursor) {
  const TokenTree* next = cursor.peek();
  if (next == nullptr || !next->is_group(Delimiter::Parenthesis)) return std::nullopt;
  return std::move(*cursor.next()).into_group();
}

bool parse_optional_punct(IterImpl& cursor, char32_t ch) {
  const TokenTree* next = cursor.peek();
  if (next == nullptr || !next->is_punct(ch)) return false;
  cursor.next();
  return true;
}

std::optional<Span> parse_optional_keyword(IterImpl& cursor, std::string_view keyword) {
  const TokenTree* next = cursor.peek();
  if (next == nullptr || !next->is_ident() || next->text() != keyword) return std::nullopt;
  // Taken while `next` still points at a tree in the cursor.
  const Span span = next->span();
  cursor.next();
  return span;
}

Result<void> parse_end(IterImpl& cursor) {
  std::optional<TokenTree> tree = cursor.next();
  if (!tree) return {};
  return Error(tree->span(), "unexpected token");
}

}  // namespace toolgate::token
