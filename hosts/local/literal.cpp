/*
 * Converts between the meaning of a Rust literal and its source text, in both directions. Going
 * out, quote walks a value character by character and escape_char picks the form of each;
 * quote_string and quote_doc differ just in how they treat a single quote. Coming in, an Unescaper
 * reads a body once from left to right and stops at the first Problem, whose offsets count bytes
 * from the start of the body. The host operation literal_string joins the outgoing side to the
 * current Session, which must be installed on the thread beforehand.
 */
#include "literal.hpp"

#include <cstdint>
#include <utility>

#include "session.hpp"
#include "text.hpp"
#include "unicode.hpp"

namespace toolgate::local::literal {
namespace {

const char kHex[] = "0123456789abcdef";

// Digits come out lowest first, so they are buffered and then written backwards: 0x301 is stored
// as 1, 0, 3 and appended as "301". Eight places hold any 32-bit value, and the do loop makes zero
// print as "0" and not as nothing.
void append_hex(std::string& out, std::uint32_t v) {
  char digits[8];
  int n = 0;
  do {
    digits[n++] = kHex[v & 0xFU];
    v >>= 4;
  } while (v != 0);
  while (n > 0) out += digits[--n];
}

// Rust's `char::escape_debug`, with the quote handling of the caller.
void escape_char(std::string& out, char32_t c, bool single_quote) {
  switch (c) {
    case U'\0': out += "\\0"; return;
    case U'\t': out += "\\t"; return;
    case U'\r': out += "\\r"; return;
    case U'\n': out += "\\n"; return;
    case U'\\': out += "\\\\"; return;
    case U'"': out += "\\\""; return;
    case U'\'': out += single_quote ? "\\'" : "'"; return;
    default: break;
  }
  if (c >= 0x20 && c < 0x7F) {  // most of any text, and printable
    out += static_cast<char>(c);
    return;
  }
  if (unicode::is_grapheme_extended(c) || !unicode::is_printable(c)) {
    out += "\\u{";
    append_hex(out, static_cast<std::uint32_t>(c));
    out += '}';
    return;
  }
  unicode::append_utf8(out, c);
}

// The value need not be valid UTF-8. The reserved size is just a lower bound, since escapes make
// the text longer.
std::string quote(std::string_view value, bool single_quote) {
  std::string out = "\"";
  out.reserve(value.size() + 2);
  for (std::size_t i = 0; i < value.size();) {
    const auto b = static_cast<unsigned char>(value[i]);
    const toolgate::text::Decoded d =
        b < 0x80 ? toolgate::text::Decoded{b, 1} : toolgate::text::decode(value, i);
    // Size 0 marks a byte that starts no valid sequence. Just that one byte is written, 0xFF as
    // `\xff`, and decoding resumes at the next, so valid text after a bad byte survives.
    if (d.size == 0) {
      const auto byte = static_cast<std::uint8_t>(value[i]);
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xFU];
      ++i;
      continue;
    }
    escape_char(out, d.ch, single_quote);
    i += d.size;
  }
  out += '"';
  return out;
}

// Returns -1 for a character that is no hex digit, which callers test before they use the value.
int hex_digit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

bool is_raw(Kind k) { return k == Kind::RawStr || k == Kind::RawByteStr || k == Kind::RawCStr; }
bool is_single(Kind k) { return k == Kind::Char || k == Kind::Byte; }
bool is_bytes(Kind k) { return k == Kind::Byte || k == Kind::ByteStr || k == Kind::RawByteStr; }
bool is_c(Kind k) { return k == Kind::CStr || k == Kind::RawCStr; }

// How rustc shows a character in "must be escaped" messages.
std::string shown(char32_t c) {
  switch (c) {
    case U'\n': return "\\n";
    case U'\t': return "\\t";
    case U'\r': return "\\r";
    case U'\'': return "'";
    default: {
      std::string s;
      unicode::append_utf8(s, c);
      return s;
    }
  }
}

// One pass over one body. pos_ is the next unread byte, and the helpers move it past what they
// consume. With a null value_ the same checks run and nothing is stored; otherwise results are
// appended, so after a Problem the target keeps what was decoded before it.
class Unescaper {
 public:
  Unescaper(Kind kind, std::string_view body, std::string* value)
      : kind_(kind), body_(body), value_(value) {}

  std::optional<Problem> run() {
    // Counts the characters and escapes that stand for a value, which decides whether a character
    // literal holds exactly one. An `e` followed by U+0301 counts as two.
    std::size_t units = 0;
    while (pos_ < body_.size()) {
      const std::size_t start = pos_;
      const toolgate::text::Decoded d = toolgate::text::decode(body_, pos_);
      if (d.size == 0) return problem("invalid UTF-8", start, 1);
      pos_ += d.size;
      std::optional<Problem> p;
      if (d.ch == U'\\' && !is_raw(kind_)) {
        bool produced = true;
        p = escape(start, produced);
        if (!produced) continue;  // a line continuation
      } else {
        p = plain(d.ch, start, d.size);
      }
      if (p) return p;
      ++units;
    }
    // rustc words both as character literals, bytes too.
    if (is_single(kind_) && units == 0) return problem("empty character literal", 0, 0);
    if (is_single(kind_) && units != 1) {
      // The count is wrong for the literal as a whole, so the range is the entire body and `whole`
      // is set.
      return Problem{"character literal may only contain one codepoint", 0, body_.size(), true};
    }
    return std::nullopt;
  }

 private:
  static std::optional<Problem> problem(std::string message, std::size_t at, std::size_t len) {
    return Problem{std::move(message), at, len};
  }

  void put_char(char32_t c) {
    if (value_ != nullptr) unicode::append_utf8(*value_, c);
  }
  void put_byte(std::uint32_t b) {
    if (value_ != nullptr) *value_ += static_cast<char>(static_cast<unsigned char>(b));
  }

  // Checks a character that stands for itself. Carriage return comes first because no kind accepts
  // it bare, raw ones included.
  std::optional<Problem> plain(char32_t c, std::size_t at, std::size_t size) {
    if (c == U'\r') {
      if (is_single(kind_)) return problem("character constant must be escaped: `\\r`", at, size);
      return problem(is_raw(kind_) ? "bare CR not allowed in raw string"
                                   : "bare CR not allowed in string, use `\\r` instead",
                     at, size);
    }
    if (is_single(kind_) && (c == U'\'' || c == U'\n' || c == U'\t')) {
      return problem("character constant must be escaped: `" + shown(c) + "`", at, size);
    }
    if (is_bytes(kind_) && c >= 0x80) {
      return problem(kind_ == Kind::Byte      ? "non-ASCII character in byte literal"
                     : kind_ == Kind::ByteStr ? "non-ASCII character in byte string literal"
                                              : "non-ASCII character in raw byte string literal",
                     at, size);
    }
    if (is_c(kind_) && c == 0) {
      return problem("null characters in C string literals are not supported", at, size);
    }
    // For byte kinds the character is ASCII by now, so its UTF-8 form is the single byte wanted.
    put_char(c);
    return std::nullopt;
  }

  // Called with pos_ just after the backslash, which is at `start`. The caller sets `produced` to
  // true beforehand; it is cleared just for a line continuation, which yields no character.
  std::optional<Problem> escape(std::size_t start, bool& produced) {
    const toolgate::text::Decoded d = toolgate::text::decode(body_, pos_);
    if (d.size == 0) return problem("unknown character escape", start, 1);
    pos_ += d.size;
    const std::size_t len = pos_ - start;
    switch (d.ch) {
      case U'n': return simple('\n');
      case U'r': return simple('\r');
      case U't': return simple('\t');
      case U'\\': return simple('\\');
      case U'\'': return simple('\'');
      case U'"': return simple('"');
      case U'0':
        if (is_c(kind_)) {
          return problem("null characters in C string literals are not supported", start, len);
        }
        return simple('\0');
      case U'x': return hex_escape(start);
      case U'u': return unicode_escape(start);
      case U'\n':
        if (is_single(kind_)) break;
        // A backslash at the end of a line swallows the whitespace that follows, further line
        // breaks and blank lines included, so the text continues at the next visible character.
        while (pos_ < body_.size() && (body_[pos_] == ' ' || body_[pos_] == '\t' ||
                                       body_[pos_] == '\n' || body_[pos_] == '\r')) {
          ++pos_;
        }
        produced = false;
        return std::nullopt;
      default: break;
    }
    // Points at the character after the backslash and not at the backslash: for `\q` at offset 3
    // the range is offset 4, length 1.
    return problem(
        std::string(is_bytes(kind_) ? "unknown byte escape: `" : "unknown character escape: `") +
            shown(d.ch) + "`",
        start + 1, len - 1);
  }

  std::optional<Problem> simple(char c) {
    put_char(static_cast<char32_t>(c));
    return std::nullopt;
  }

  // Reads exactly two digits, so `\x4a` gives 4 * 16 + 10 = 74, the letter J, and a third digit
  // would be ordinary text.
  std::optional<Problem> hex_escape(std::size_t start) {
    int v = 0;
    for (int i = 0; i < 2; ++i) {
      if (pos_ >= body_.size()) {
        return problem("numeric character escape is too short", start, pos_ - start);
      }
      const toolgate::text::Decoded d = toolgate::text::decode(body_, pos_);
      const int h = hex_digit(d.ch);
      if (h < 0) {
        return problem("invalid character in numeric character escape: `" + shown(d.ch) + "`", pos_,
                       d.size);
      }
      v = v * 16 + h;
      // One byte is enough, because a character accepted as a hex digit is ASCII.
      ++pos_;
    }
    // In character and string literals `\x` names a character and stops at 0x7F; byte and C
    // strings take it up to 0xFF.
    if (!is_bytes(kind_) && !is_c(kind_) && v > 0x7F) {
      return problem("out of range hex escape", start, pos_ - start);
    }
    if (is_c(kind_) && v == 0) {
      return problem("null characters in C string literals are not supported", start, pos_ - start);
    }
    // The raw byte must be stored here: `\xff` in a C string means the one byte 0xFF, whereas
    // put_char would write the two bytes of U+00FF.
    if (is_bytes(kind_) || is_c(kind_)) {
      put_byte(static_cast<std::uint32_t>(v));
    } else {
      put_char(static_cast<char32_t>(v));
    }
    return std::nullopt;
  }

  std::optional<Problem> unicode_escape(std::size_t start) {
    if (pos_ >= body_.size() || body_[pos_] != '{') {
      return problem("incorrect unicode escape sequence", start, pos_ - start);
    }
    ++pos_;
    if (pos_ < body_.size() && body_[pos_] == '_') {
      return problem("invalid start of unicode escape: `_`", pos_, 1);
    }
    std::uint32_t v = 0;
    int digits = 0;
    while (true) {
      if (pos_ >= body_.size()) return problem("unterminated unicode escape", start, pos_ - start);
      const char c = body_[pos_];
      if (c == '}') break;
      ++pos_;
      if (c == '_') continue;
      const int h = hex_digit(static_cast<char32_t>(static_cast<unsigned char>(c)));
      if (h < 0) {
        // A quote here suggests that the closing brace was forgotten, so the range ends before the
        // quote.
        if (c == '"' || c == '\'') {
          return problem("unterminated unicode escape", start, pos_ - 1 - start);
        }
        const toolgate::text::Decoded d = toolgate::text::decode(body_, pos_ - 1);
        return problem("invalid character in unicode escape: `" + shown(d.ch) + "`", pos_ - 1,
                       d.size);
      }
      // Refusing a seventh digit before it is added keeps v at or below 0xFFFFFF, so it cannot
      // overflow.
      if (++digits > 6) return problem("overlong unicode escape", start, pos_ - start);
      v = v * 16 + static_cast<std::uint32_t>(h);
    }
    ++pos_;  // the `}`
    const std::size_t len = pos_ - start;
    if (digits == 0) return problem("empty unicode escape", start, len);
    if (is_bytes(kind_)) {
      return problem(
          kind_ == Kind::Byte ? "unicode escape in byte literal" : "unicode escape in byte string",
          start, len);
    }
    // Surrogates and values above 0x10FFFF are not Unicode scalar values, so no Rust char can hold
    // them.
    if ((v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) {
      return problem("invalid unicode character escape", start, len);
    }
    if (is_c(kind_) && v == 0) {
      return problem("null characters in C string literals are not supported", start, len);
    }
    put_char(static_cast<char32_t>(v));
    return std::nullopt;
  }

  Kind kind_;
  std::string_view body_;
  std::string* value_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string quote_string(std::string_view value) { return quote(value, false); }

std::string quote_doc(std::string_view body) { return quote(body, true); }

std::optional<Problem> unescape(Kind kind, std::string_view body, std::string* value) {
  return Unescaper(kind, body, value).run();
}

}  // namespace toolgate::local::literal

namespace toolgate::host {

Handle literal_string(Str text_view, Span span) {
  const std::string_view text(text_view);
  local::Session& s = local::Session::current();
  local::Tree t;
  t.kind = TreeKind::Literal;
  // The quoted text is a temporary, so the session keeps a copy for the tree to refer to. That
  // text lies in no source, hence the tree carries the caller's span and not one taken from its
  // own text.
  t.text = s.keep(local::literal::quote_string(text));
  t.span = span;
  return s.add_tree(t);
}

}  // namespace toolgate::host
