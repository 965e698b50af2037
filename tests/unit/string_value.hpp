// What the tests read back from a string literal of our host: its value. The
// host itself never needs it (the library asks only for literals' texts), so
// it lives with the tests and fuzzers that compare values.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "literal.hpp"

namespace toolgate::test {

// The value of a string literal written as source text (`"..."`, `r#"..."#`,
// `b"..."`, `c"..."` and their raw forms), without suffix; nothing when the
// text is no such literal or does not check.
inline std::optional<std::string> string_value(std::string_view text) {
  std::size_t pos = 0;
  bool bytes = false;
  bool c_str = false;
  if (pos < text.size() && text[pos] == 'b') {
    bytes = true;
    ++pos;
  } else if (pos < text.size() && text[pos] == 'c') {
    c_str = true;
    ++pos;
  }
  const bool raw = pos < text.size() && text[pos] == 'r';
  if (raw) ++pos;
  std::size_t hashes = 0;
  while (raw && pos < text.size() && text[pos] == '#') ++hashes, ++pos;
  if (pos >= text.size() || text[pos] != '"') return std::nullopt;
  ++pos;
  const std::size_t tail = 1 + hashes;
  if (text.size() < pos + tail) return std::nullopt;
  const std::string_view closing = text.substr(text.size() - tail);
  if (closing[0] != '"' || closing.find_first_not_of('#', 1) != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view body = text.substr(pos, text.size() - tail - pos);
  using local::literal::Kind;
  Kind kind = bytes ? Kind::ByteStr : c_str ? Kind::CStr : Kind::Str;
  if (raw) kind = bytes ? Kind::RawByteStr : c_str ? Kind::RawCStr : Kind::RawStr;
  if (!raw) {
    // An unescaped quote inside means the text is more than one literal.
    for (std::size_t i = 0; i < body.size(); ++i) {
      if (body[i] == '\\') {
        ++i;
      } else if (body[i] == '"') {
        return std::nullopt;
      }
    }
  } else if (body.find("\"" + std::string(hashes, '#')) != std::string_view::npos) {
    return std::nullopt;
  }
  std::string value;
  if (local::literal::unescape(kind, body, &value)) return std::nullopt;
  return value;
}

}  // namespace toolgate::test
