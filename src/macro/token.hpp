// The seven token readers. A reader that takes a tree removes it from the
// cursor; the optional ones take a tree only when it has their shape. At
// the end of a cursor that lost a level (IterImpl::lost) the ones that fail
// fail with Error::no_memory, and the optional ones find nothing.
#pragma once

#include "error.hpp"
#include "host.hpp"
#include "iter.hpp"

namespace toolgate::token {

// A parenthesised group; "expected `(` after `KEYWORD`" at the keyword's span
// when the cursor is at its end, "expected `(`" at any other tree (left in
// place).
Result<Group> parse_paren(Str keyword, Span keyword_span, IterImpl& cursor);
// A punctuation mark `ch`, whatever its spacing; takes the next tree in any case.
Result<void> parse_punct(IterImpl& cursor, char32_t ch);
// A literal of any kind; takes the next tree in any case.
Result<Literal> parse_literal(IterImpl& cursor);

Option<Group> parse_optional_paren(IterImpl& cursor);
bool parse_optional_punct(IterImpl& cursor, char32_t ch);
// An identifier whose text is exactly `keyword`; a raw identifier never is.
Option<Span> parse_optional_keyword(IterImpl& cursor, Str keyword);

// "unexpected token" at the first tree left.
Result<void> parse_end(IterImpl& cursor);

}  // namespace toolgate::token
