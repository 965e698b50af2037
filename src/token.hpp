// The seven token readers. A reader that takes a tree removes it from the
// cursor; the optional ones take a tree only when it has their shape.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "error.hpp"
#include "host.hpp"
#include "iter.hpp"

namespace toolgate::token {

// A parenthesised group; "expected `(` after `INTRODUCER`" at the introducer
// when the cursor is at its end, "expected `(`" at any other tree (left in place).
Result<Group> parse_paren(const Ident& introducer, IterImpl& cursor);
// A punctuation mark `ch`, whatever its spacing; takes the next tree in any case.
Result<void> parse_punct(IterImpl& cursor, char32_t ch);
// A literal of any kind; takes the next tree in any case.
Result<Literal> parse_literal(IterImpl& cursor);

std::optional<Group> parse_optional_paren(IterImpl& cursor);
bool parse_optional_punct(IterImpl& cursor, char32_t ch);
// An identifier whose text is exactly `keyword`; a raw identifier never is.
std::optional<Span> parse_optional_keyword(IterImpl& cursor, std::string_view keyword);

// "unexpected token" at the first tree left.
Result<void> parse_end(IterImpl& cursor);

// `ch` as UTF-8, for messages.
std::string utf8(char32_t ch);
// The offset of the first byte of `text` that is not part of well-formed
// UTF-8 (no overlong forms, no surrogates); none when all of it is.
std::optional<std::size_t> invalid_utf8(std::string_view text);

}  // namespace toolgate::token
