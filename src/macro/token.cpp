/*
 * Reads and writes single token trees for the macro steps. The readers peek at the cursor first
 * where a mismatch must leave the tree in place, and take at once where it need not. A missing
 * tree can mean the input ended or the cursor lost a level, so the failing readers ask `lost()`
 * before blaming the input. The writers make each tree through the host and append it to `out` in
 * call order.
 */
#include "token.hpp"

#include "text.hpp"

namespace toolgate::token {

bool expect_paren(Str keyword, Span keyword_span, IterImpl& cursor, Option<Group>& out,
                  Error& error) {
  if (take_paren(cursor, out)) return true;
  // (The cursor hands back the tree it has just peeked at, or its end again.)
  const TokenTree* next = cursor.peek();
  // A tree of another shape is at fault itself; only a true end is blamed on the keyword.
  if (next != nullptr) return fail(error, next->span(), "expected `(`");
  if (cursor.lost()) return fail_no_memory(error);
  return fail(error, keyword_span, "expected `(` after `" + keyword + "`");
}

bool expect_punct(IterImpl& cursor, char32_t ch, Error& error) {
  const TokenTree* tree = cursor.take();
  if (tree != nullptr && tree->is_punct(ch)) return true;
  if (tree == nullptr && cursor.lost()) return fail_no_memory(error);
  // At the end no tree is left to point at, so the error falls on the call site.
  return fail(error, tree != nullptr ? tree->span() : Span::call_site(),
              "expected `" + text::utf8(ch) + "`");
}

bool take_paren(IterImpl& cursor, Option<Group>& out) {
  const TokenTree* next = cursor.peek();
  if (next == nullptr || !next->is_group(Delimiter::Parenthesis)) return false;
  out.emplace(TOOLGATE_MOVE(cursor.take_peeked()).into_group());
  return true;
}

bool parse_optional_punct(IterImpl& cursor, char32_t ch) {
  const TokenTree* next = cursor.peek();
  if (next == nullptr || !next->is_punct(ch)) return false;
  cursor.take_peeked();
  return true;
}

Option<Span> parse_optional_keyword(IterImpl& cursor, Str keyword) {
  const TokenTree* next = cursor.peek();
  if (next == nullptr || !next->is_ident() || next->text() != keyword) return kNone;
  // Read while the tree is still peeked; `next` is not used once it is taken.
  const Span span = next->span();
  cursor.take_peeked();
  return span;
}

bool expect_end(IterImpl& cursor, Error& error) {
  const TokenTree* tree = cursor.take();
  // A null tree is success only when the cursor lost nothing.
  if (tree == nullptr) return !cursor.lost() || fail_no_memory(error);
  return fail(error, tree->span(), "unexpected token");
}

// Straight to the host: a new tree needs no handle class around it on its
// way into the stream.
void push_ident(TokenStream& out, Str text, Span span) {
  host::stream_push(out.handle(), host::ident_new(text, span));
}

void push_punct(TokenStream& out, char32_t ch, Spacing spacing, Span span) {
  host::stream_push(out.handle(), host::punct_new(ch, spacing, span));
}

void push_path_separator(TokenStream& out, Span span) {
  // Joint ties this colon to the next, so that the compiler reads one `::` and not two separate
  // colons.
  push_punct(out, ':', Spacing::Joint, span);
  push_punct(out, ':', Spacing::Alone, span);
}

void push_group(TokenStream& out, Delimiter delimiter, TokenStream&& inside, Span span) {
  // `release` gives the inner stream's handle up to the new group.
  host::stream_push(out.handle(), host::group_new(delimiter, inside.release(), span));
}

void push_string(TokenStream& out, Str value, Span span) {
  host::stream_push(out.handle(), host::literal_string(value, span));
}

void push_outer_attribute(TokenStream& out, TokenStream&& inside, Span span) {
  push_punct(out, '#', Spacing::Alone, span);
  push_group(out, Delimiter::Bracket, TOOLGATE_MOVE(inside), span);
}

}  // namespace toolgate::token
