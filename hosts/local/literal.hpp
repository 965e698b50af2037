// Literal text as rustc writes and reads it: the escaping of
// `Literal::string` and of doc comments, and the checking and decoding of
// the bodies of character, byte and string literals.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace toolgate::local::literal {

// The source form of the string literal that rustc's `Literal::string` makes
// from `value`: `"` + escaped + `"`. `"` `\` and the control characters
// \n \r \t \0 get their short escapes; other controls, format characters,
// separators, unassigned code points and combining marks become `\u{..}`
// (lower-case hex); `'` and printable non-ASCII characters stay as they are.
// Bytes that are not UTF-8 become `\x..`.
std::string quote_string(std::string_view value);

// The string literal rustc puts in `#[doc = ...]` for a doc comment: as
// above, except that `'` is escaped too.
std::string quote_doc(std::string_view body);

enum class Kind { Char, Byte, Str, ByteStr, CStr, RawStr, RawByteStr, RawCStr };

// What is wrong with a literal body: a message, and the bytes of the body it
// is about, or `whole` when it is about the literal as a whole (a character
// literal that holds no character or more than one).
struct Problem {
  std::string message;
  std::size_t at;
  std::size_t len;
  bool whole = false;
};

// Checks the body of a literal of `kind` (the text between its quotes) and,
// when `value` is given, stores what it means: UTF-8 for characters and
// strings, the bytes themselves for byte and C strings.
std::optional<Problem> unescape(Kind kind, std::string_view body, std::string* value = nullptr);

}  // namespace toolgate::local::literal
