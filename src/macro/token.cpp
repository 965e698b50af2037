#include "token.hpp"

#include "text.hpp"

namespace toolgate::token {

Result<Group> parse_paren(Str keyword, Span keyword_span, IterImpl& cursor) {
  const TokenTree* next = cursor.peek();
  if (next == nullptr) {
    if (cursor.lost()) return Error::no_memory();
    return Error(keyword_span, "expected `(` after `" + keyword + "`");
  }
  if (!next->is_group(Delimiter::Parenthesis)) return Error(next->span(), "expected `(`");
  return toolgate::move(*cursor.next()).into_group();
}

Result<void> parse_punct(IterImpl& cursor, char32_t ch) {
  Option<TokenTree> tree = cursor.next();
  if (tree && tree->is_punct(ch)) return {};
  if (!tree && cursor.lost()) return Error::no_memory();
  return Error(tree ? tree->span() : Span::call_site(), "expected `" + text::utf8(ch) + "`");
}

Result<Literal> parse_literal(IterImpl& cursor) {
  Option<TokenTree> tree = cursor.next();
  if (tree && tree->is_literal()) return toolgate::move(*tree).into_literal();
  if (!tree && cursor.lost()) return Error::no_memory();
  return Error(tree ? tree->span() : Span::call_site(), "expected literal");
}

Option<Group> parse_optional_paren(IterImpl& cursor) {
  const TokenTree* next = cursor.peek();
  if (next == nullptr || !next->is_group(Delimiter::Parenthesis)) return kNone;
  return toolgate::move(*cursor.next()).into_group();
}

bool parse_optional_punct(IterImpl& cursor, char32_t ch) {
  const TokenTree* next = cursor.peek();
  if (next == nullptr || !next->is_punct(ch)) return false;
  cursor.next();
  return true;
}

Option<Span> parse_optional_keyword(IterImpl& cursor, Str keyword) {
  const TokenTree* next = cursor.peek();
  if (next == nullptr || !next->is_ident() || next->text() != keyword) return kNone;
  const Span span = next->span();
  cursor.next();
  return span;
}

Result<void> parse_end(IterImpl& cursor) {
  Option<TokenTree> tree = cursor.next();
  if (!tree) {
    if (cursor.lost()) return Error::no_memory();
    return {};
  }
  return Error(tree->span(), "unexpected token");
}

}  // namespace toolgate::token
