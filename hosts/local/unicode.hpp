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

// One decoded character: its value and the number of bytes it took; `size`
// is 0 when the bytes at `pos` are not valid UTF-8 (or `pos` is at the end).
struct Decoded {
  char32_t ch;
  std::size_t size;
};
Decoded decode(std::string_view text, std::size_t pos);
void append_utf8(std::string& out, char32_t c);

}  // namespace toolgate::local::unicode
