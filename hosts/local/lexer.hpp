// Reads Rust source text into a TokenStream of the current Session, the way
// rustc's proc_macro hands tokens to a macro:
//
//   - identifiers and keywords are Ident trees (a raw one keeps `r#`);
//   - a lifetime or label `'a` is Punct('\'', Joint) then Ident(a), a raw
//     one (from 2021) Ident(r#a);
//   - every literal, suffix included, is one Literal tree whose text is its
//     exact source text (`1.34` `0x1F` `1u8` `'\n'` `b"x"` `r#"x"#` `"x"suf`);
//   - every punctuation character is its own Punct tree, Joint when the next
//     character is one that can join it (as the first `:` of `::`), Alone
//     otherwise;
//   - identifiers are in Normalization Form C, as rustc interns them (their
//     spans still cover the bytes as written);
//   - ( ) [ ] { } make Group trees; a group's span runs from its open to
//     its close delimiter;
//   - comments are skipped, doc comments become `#` (`!`) `[doc = "..."]`
//     with the comment's span on every tree, as rustc presents them;
//   - a shebang line (`#!` at the very start, not the `#![` of an inner
//     attribute) is skipped.
//
// Every tree gets a span over the bytes it covers in the source, which is
// added to the session (with a byte-order mark dropped and CRLF read as LF,
// as rustc does). Malformed text gives a LexError, never a partial stream.
// Nesting depth costs heap, not stack.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host.hpp"
#include "result.hpp"
#include "session.hpp"

namespace toolgate::local {

struct LexError {
  std::string message;   // e.g. "unterminated double quote string"
  std::string file;      // the source's name, as given to lex
  SpanRange at;          // the bytes it is about, in the session's copy of the source
  std::uint32_t line;    // 1-based line of at.lo
  std::uint32_t column;  // 1-based column of at.lo, in characters
};

// "file:line:column: message"
std::string describe(const LexError& error);

// The tokens, or why the text is not Rust.
using LexResult = Result<TokenStream, LexError>;

// The edition whose lexical rules a source follows. 2021 reserves prefixes
// (`k#x`, `k"x"`, `k'x'`, `'a#`) that 2015 and 2018 read as separate
// tokens, and brings C strings (`c"x"`) and raw lifetimes (`'r#a`); 2024
// reserves `#"x"#` and `##`.
enum class Edition : std::uint8_t { E2015, E2018, E2021, E2024 };

struct LexOptions {
  Edition edition = Edition::E2021;
  // Reads « » as the delimiters of an invisible group, the way tests write
  // the groups that rustc puts around substituted fragments. Never Rust
  // (rustc reads no « »), so off for real source.
  bool guillemet_groups = false;
};

// Lexes `text` as a new source named `name` of the current session.
LexResult lex(std::string name, std::string_view text, Edition edition = Edition::E2021);
LexResult lex(std::string name, std::string_view text, const LexOptions& options);
// The same, for a source named "<input>".
LexResult lex(std::string_view text);
// Lexes a source that the current session already holds, as it is stored.
LexResult lex_source(std::uint32_t source, Edition edition = Edition::E2021);
LexResult lex_source(std::uint32_t source, const LexOptions& options);

}  // namespace toolgate::local
