// The seven token readers, and the writers of new trees. A reader that takes
// a tree removes it from the cursor; the optional ones take a tree only when
// it has their shape. At the end of a cursor that lost a level
// (IterImpl::lost) the ones that fail fail with Error::no_memory, and the
// optional ones find nothing.
#pragma once

#include "error.hpp"
#include "host.hpp"
#include "iter.hpp"
#include "text.hpp"

namespace toolgate::token {

// A parenthesised group, into `out`; "expected `(` after `KEYWORD`" at the
// keyword's span when the cursor is at its end, "expected `(`" at any other
// tree (left in place).
bool expect_paren(Str keyword, Span keyword_span, IterImpl& cursor, Option<Group>& out,
                  Error& error);
// A punctuation mark `ch`, whatever its spacing; takes the next tree in any case.
bool expect_punct(IterImpl& cursor, char32_t ch, Error& error);
// "unexpected token" at the first tree left.
bool expect_end(IterImpl& cursor, Error& error);
// The three above write their error into the caller's slot (error.hpp's
// fail), which is what the macros' steps keep; these are their forms as a
// Result, templates as error.hpp says.
template <class E = Error>
inline Result<Group, E> parse_paren(Str keyword, Span keyword_span, IterImpl& cursor) {
  Option<Group> out;
  E error(Span{}, "");
  if (!expect_paren(keyword, keyword_span, cursor, out, error)) return TOOLGATE_MOVE(error);
  return out.take();
}
template <class E = Error>
inline Result<void, E> parse_punct(IterImpl& cursor, char32_t ch) {
  E error(Span{}, "");
  if (!expect_punct(cursor, ch, error)) return TOOLGATE_MOVE(error);
  return {};
}
template <class E = Error>
inline Result<void, E> parse_end(IterImpl& cursor) {
  E error(Span{}, "");
  if (!expect_end(cursor, error)) return TOOLGATE_MOVE(error);
  return {};
}

// The parenthesised group that comes next, into `out`; false, and nothing
// taken, when the next tree is none.
bool take_paren(IterImpl& cursor, Option<Group>& out);
inline Option<Group> parse_optional_paren(IterImpl& cursor) {
  Option<Group> out;
  take_paren(cursor, out);
  return out;
}
bool parse_optional_punct(IterImpl& cursor, char32_t ch);
// An identifier whose text is exactly `keyword`; a raw identifier never is.
Option<Span> parse_optional_keyword(IterImpl& cursor, Str keyword);

// New trees at the end of `out`, each one call: the fixed sequences that the
// macros write (attributes, `compile_error!`) then cost a call per tree where
// the handle classes of host.hpp, inlined, would cost their whole code.
void push_ident(TokenStream& out, Str text, Span span);
void push_punct(TokenStream& out, char32_t ch, Spacing spacing, Span span);
// `::`, the first colon joint.
void push_path_separator(TokenStream& out, Span span);
void push_group(TokenStream& out, Delimiter delimiter, TokenStream&& inside, Span span);
// A string literal whose value is exactly `value`.
void push_string(TokenStream& out, Str value, Span span);
// `#[INSIDE]`, the two new trees at `span`.
void push_outer_attribute(TokenStream& out, TokenStream&& inside, Span span);

// A literal of any kind; takes the next tree in any case. A template, as the
// forms above, for no macro reads one this way.
template <class E = Error>
inline Result<Literal, E> parse_literal(IterImpl& cursor) {
  TokenTree* tree = cursor.take();
  if (tree != nullptr && tree->is_literal()) return TOOLGATE_MOVE(*tree).into_literal();
  if (tree == nullptr && cursor.lost()) return Error::no_memory();
  return Error(tree != nullptr ? tree->span() : Span::call_site(), "expected literal");
}

}  // namespace toolgate::token
