// Character classes and UTF-8 helpers shared by the lexer and the literal
// escaper of the local host.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace toolgate::local::unicode {

// Identifier characters, as rustc reads identifiers (XID_Start plus `_`, then
// XID_Continue).
bool is_id_start(char32_t c);
bool is_id_continue(char32_t c);
// The whitespace rustc skips between tokens (Pattern_White_Space).
bool is_whitespace(char32_t c);
// Combining characters that `char::escape_debug` writes as `\u{..}`.
bool is_grapheme_extended(char32_t c);
// What Rust's `char::escape_debug` leaves unescaped: not a control, format,
// separator (other than the space), private-use or unassigned character.
bool is_printable(char32_t c);
// Pictographic characters (emoji and friends), for a better message when one
// appears inside an identifier.
bool is_emoji(char32_t c);

// `c` as UTF-8 at the end of `out` (the core's encoding, text::encode).
void append_utf8(std::string& out, char32_t c);

}  // namespace toolgate::local::unicode
