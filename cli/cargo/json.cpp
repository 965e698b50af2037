/*
 * Parses a JSON text into a tree of values by recursive descent, and looks members up in it. One
 * cursor, `at_`, moves forward through the text; each parsing method starts at its first character
 * and leaves the cursor just past what it read. A method that returns false has recorded the error
 * and its position, and its callers pass the false straight up to `document`, which returns that
 * error in place of the tree.
 */
#include "json.hpp"

#include <algorithm>
#include <cstdint>

namespace toolgate::cli::json {

// A linear search. The pointer leads into `members`, so it lasts only as long as this value is
// neither changed nor destroyed. A value that the parser did not read as an object has no members
// and yields null.
const Value* Value::find(std::string_view key) const {
  for (const auto& [k, v] : members) {
    if (k == key) return &v;
  }
  return nullptr;
}

// Null both for a missing key and for one whose value is not a string; an empty string still gives
// a pointer.
const std::string* Value::string_at(std::string_view key) const {
  const Value* v = find(key);
  return v != nullptr && v->is(Kind::String) ? &v->text : nullptr;
}

namespace {

// Expects a code point up to U+10FFFF that is no surrogate, as `escape` ensures. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The length of the UTF-8 sequence at the start of `s`, 0 when it is none
// (overlong forms, surrogates and what lies past U+10FFFF are none).
std::size_t utf8_length(std::string_view s) {
  // Needs a non-empty `s`, since the first byte is read before the size is checked.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b = byte(0);
  std::size_t n = 0;
  std::uint32_t lo = 0;
  std::uint32_t c = 0;
  if (b < 0x80) return 1;
  // C0 and C1 could only begin overlong two-byte forms, so the range starts at C2.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2, lo = 0x80, c = b & 0x1FU;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, lo = 0x800, c = b & 0x0FU;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, lo = 0x10000, c = b & 0x07U;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0U) != 0x80U) return 0;
    c = (c << 6) | (byte(i) & 0x3FU);
  }
  // `lo` is the smallest code point that needs `n` bytes. E0 80 80 decodes to 0, below 0x800, and
  // is refused; ED A0 80 decodes to the surrogate D800 and is refused too.
  if (c < lo || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return n;
}

// Used for one document only: the cursor and the error are not reset.
class Parser {
 public:
  Parser(std::string_view text, std::size_t max_depth) : s_(text), max_depth_(max_depth) {}

  Result<Value, ParseError> document() {
    Value v;
    if (!value(v, 0)) return std::move(error_);
    space();
    // Catches what a value parser stops short of: `01` reads as the number 0, and the 1 left over
    // is refused here.
    if (at_ < s_.size()) return ParseError{at_, "text after the value"};
    return v;
  }

 private:
  // The error takes the cursor's current position, so a caller that wants it to point elsewhere
  // moves `at_` first.
  bool fail(std::string why) {
    error_ = ParseError{at_, std::move(why)};
    return false;
  }

  void space() {
    while (at_ < s_.size() &&
           (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) {
      ++at_;
    }
  }

  bool literal(std::string_view word) {
    if (s_.substr(at_, word.size()) != word) return fail("expected a value");
    at_ += word.size();
    return true;
  }

  // `depth` counts the arrays and objects around this value. With a `max_depth` of 1, `[1]` passes
  // and `[[1]]` fails; the limit also bounds the recursion, and so the stack.
  bool value(Value& v, std::size_t depth) {
    space();
    if (at_ >= s_.size()) return fail("expected a value, found the end");
    switch (s_[at_]) {
      case '{': return object(v, depth + 1);
      case '[': return array(v, depth + 1);
      case '"': v.kind = Value::Kind::String; return string(v.text);
      case 't':
        v.kind = Value::Kind::Bool;
        v.boolean = true;
        return literal("true");
      case 'f': v.kind = Value::Kind::Bool; return literal("false");
      case 'n': return literal("null");
      default: v.kind = Value::Kind::Number; return number(v.text);
    }
  }

  bool digits() {
    const std::size_t from = at_;
    while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
    return at_ > from;
  }

  // Checks the grammar but converts nothing: the number stays as spelled, so no size can overflow
  // and no digit is lost.
  bool number(std::string& out) {
    const std::size_t from = at_;
    if (at_ < s_.size() && s_[at_] == '-') ++at_;
    if (at_ < s_.size() && s_[at_] == '0') {
      ++at_;
    } else if (!digits()) {
      at_ = from;
      return fail("expected a value");
    }
    if (at_ < s_.size() && s_[at_] == '.') {
      ++at_;
      if (!digits()) return fail("expected a digit after the decimal point");
    }
    if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
      ++at_;
      if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) ++at_;
      if (!digits()) return fail("expected a digit in the exponent");
    }
    out.assign(s_.substr(from, at_ - from));
    return true;
  }

  // Four hexadecimal digits after `\u`.
  bool hex4(std::uint32_t& out) {
    // The cursor never passes the end, so this subtraction cannot wrap.
    if (s_.size() - at_ < 4) return fail("expected four hexadecimal digits after \\u");
    out = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const char c = s_[at_ + i];
      std::uint32_t d = 0;
      if (c >= '0' && c <= '9') {
        d = static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        d = static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        d = static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        // Puts the error on the offending digit.
        at_ += i;
        return fail("expected four hexadecimal digits after \\u");
      }
      out = out * 16 + d;
    }
    at_ += 4;
    return true;
  }

  bool escape(std::string& out) {
    if (at_ >= s_.size()) return fail("unterminated string");
    const char c = s_[at_++];
    switch (c) {
      case '"':
      case '\\':
      case '/': out += c; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      // Steps back so that the error points at the unknown character.
      default: --at_; return fail("unknown escape");
    }
    std::uint32_t unit = 0;
    if (!hex4(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("a low surrogate without a high one");
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      std::uint32_t low = 0;
      if (s_.substr(at_, 2) != "\\u") return fail("a high surrogate without a low one");
      at_ += 2;
      if (!hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail("a high surrogate without a low one");
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, unit);
    return true;
  }

  // Appends to `out`, so callers pass an empty string.
  bool string(std::string& out) {
    ++at_;  // the opening quote
    for (;;) {
      if (at_ >= s_.size()) return fail("unterminated string");
      const unsigned char c = static_cast<unsigned char>(s_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c == '\\') {
        ++at_;
        if (!escape(out)) return false;
      } else if (c < 0x20) {
        return fail("a control character in a string");
      } else {
        // Copies a whole sequence at a time, so a broken one is reported at its first byte.
        const std::size_t n = utf8_length(s_.substr(at_));
        if (n == 0) return fail("a string that is not UTF-8");
        out.append(s_.substr(at_, n));
        at_ += n;
      }
    }
  }

  bool array(Value& v, std::size_t depth) {
    if (depth > max_depth_) return fail("nested too deep");
    v.kind = Value::Kind::Array;
    ++at_;
    space();
    if (at_ < s_.size() && s_[at_] == ']') {
      ++at_;
      return true;
    }
    for (;;) {
      // The element is parsed in place; the reference stays good because the nested call adds only
      // to that element's own lists.
      v.items.emplace_back();
      if (!value(v.items.back(), depth)) return false;
      space();
      if (at_ < s_.size() && s_[at_] == ',') {
        ++at_;
        // After a comma a value must follow, so `[1,]` fails at the bracket.
        continue;
      }
      if (at_ < s_.size() && s_[at_] == ']') {
        ++at_;
        return true;
      }
      return fail("expected `,` or `]`");
    }
  }

  bool object(Value& v, std::size_t depth) {
    if (depth > max_depth_) return fail("nested too deep");
    v.kind = Value::Kind::Object;
    // Kept so that a repeated key is reported at the object's opening brace.
    const std::size_t open = at_++;
    space();
    if (at_ < s_.size() && s_[at_] == '}') {
      ++at_;
      return true;
    }
    for (;;) {
      space();
      if (at_ >= s_.size() || s_[at_] != '"') return fail("expected a key in quotes");
      std::string key;
      if (!string(key)) return false;
      space();
      if (at_ >= s_.size() || s_[at_] != ':') return fail("expected `:`");
      ++at_;
      v.members.emplace_back(std::move(key), Value{});
      if (!value(v.members.back().second, depth)) return false;
      space();
      if (at_ < s_.size() && s_[at_] == ',') {
        ++at_;
        continue;
      }
      if (at_ < s_.size() && s_[at_] == '}') {
        ++at_;
        break;
      }
      return fail("expected `,` or `}`");
    }
    // One meaning per key: a reader that took the first and one that took
    // the last would see different packages.
    std::vector<std::string_view> keys;
    keys.reserve(v.members.size());
    for (const auto& m : v.members) keys.emplace_back(m.first);
    std::sort(keys.begin(), keys.end());
    if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) {
      at_ = open;
      return fail("an object with a key twice");
    }
    return true;
  }

  // A view, not a copy: the text must outlive the parse, while the resulting tree owns its
  // strings.
  std::string_view s_;
  std::size_t max_depth_;
  std::size_t at_ = 0;
  ParseError error_;
};

}  // namespace

Result<Value, ParseError> parse(std::string_view text, std::size_t max_depth) {
  return Parser(text, max_depth).document();
}

}  // namespace toolgate::cli::json
