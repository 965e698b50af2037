#include "lexer.hpp"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "literal.hpp"
#include "unicode.hpp"

namespace toolgate::local {
namespace {

constexpr char32_t kEof = 0x110000;  // past the end of the text

bool is_op(char32_t c) {
  switch (c) {
    case '=':
    case '<':
    case '>':
    case '!':
    case '~':
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case '^':
    case '&':
    case '|':
    case '@':
    case '.':
    case ',':
    case ';':
    case ':':
    case '#':
    case '$':
    case '?': return true;
    default: return false;
  }
}

bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char32_t c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::optional<Delimiter> opener(char32_t c) {
  switch (c) {
    case '(': return Delimiter::Parenthesis;
    case '[': return Delimiter::Bracket;
    case '{': return Delimiter::Brace;
    case U'\u00AB': return Delimiter::None;
    default: return std::nullopt;
  }
}

std::optional<Delimiter> closer(char32_t c) {
  switch (c) {
    case ')': return Delimiter::Parenthesis;
    case ']': return Delimiter::Bracket;
    case '}': return Delimiter::Brace;
    case U'\u00BB': return Delimiter::None;
    default: return std::nullopt;
  }
}

// A character as messages show it: itself when printable, else `\u{..}`.
std::string shown(char32_t c) {
  std::string s;
  unicode::append_utf8(s, c);
  const std::string quoted = literal::quote_doc(s);
  return quoted.substr(1, quoted.size() - 2);
}

std::string normalized(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

class Lexer {
 public:
  Lexer(Session& session, std::uint32_t source)
      : s_(session), source_(source), text_(session.source_text(source)) {}

  LexResult run() {
    if (std::optional<std::size_t> bad = invalid_utf8()) {
      return make_error("stream did not contain valid UTF-8", *bad, *bad + 1);
    }
    frames_.push_back(Frame{Delimiter::None, 0, 0, {}});
    while (!error_) {
      skip_trivia();
      if (error_ || pos_ >= text_.size()) break;
      token();
    }
    if (error_) return std::move(*error_);
    if (frames_.size() > 1) {
      const Frame& open = frames_.back();
      return make_error(std::string("unclosed delimiter `") + open_text(open.delimiter) + "`",
                        open.open, open.open + open.open_len);
    }
    return TokenStream::adopt(s_.add_stream(std::move(frames_.back().trees)));
  }

 private:
  struct Frame {
    Delimiter delimiter;
    std::size_t open;
    std::size_t open_len;
    std::vector<Handle> trees;
  };

  // --- characters ---------------------------------------------------------

  char32_t at(std::size_t p) const {
    if (p >= text_.size()) return kEof;
    return unicode::decode(text_, p).ch;
  }
  std::size_t after(std::size_t p) const {
    if (p >= text_.size()) return p;
    return p + unicode::decode(text_, p).size;
  }
  char32_t first() const { return at(pos_); }
  char32_t second() const { return at(after(pos_)); }
  char32_t third() const { return at(after(after(pos_))); }
  void bump() { pos_ = after(pos_); }
  template <class Pred>
  void eat_while(Pred pred) {
    while (pos_ < text_.size() && pred(first())) bump();
  }

  std::optional<std::size_t> invalid_utf8() const {
    for (std::size_t p = 0; p < text_.size();) {
      const std::size_t n = unicode::decode(text_, p).size;
      if (n == 0) return p;
      p += n;
    }
    return std::nullopt;
  }

  // --- output -------------------------------------------------------------

  Span span(std::size_t lo, std::size_t hi) {
    return s_.make_span(
        SpanRange{source_, static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi)});
  }

  void push(Tree tree) { frames_.back().trees.push_back(s_.add_tree(std::move(tree))); }

  void push_leaf(TreeKind kind, std::size_t lo, std::size_t hi) {
    Tree t;
    t.kind = kind;
    t.text = std::string(text_.substr(lo, hi - lo));
    t.span = span(lo, hi);
    push(std::move(t));
  }

  void push_punct(char32_t ch, Spacing spacing, Span sp) {
    Tree t;
    t.kind = TreeKind::Punct;
    t.ch = ch;
    t.spacing = spacing;
    t.span = sp;
    push(std::move(t));
  }

  LexError make_error(std::string message, std::size_t lo, std::size_t hi) const {
    std::uint32_t line = 1;
    std::uint32_t column = 1;
    for (std::size_t i = 0; i < lo && i < text_.size(); ++i) {
      const auto c = static_cast<unsigned char>(text_[i]);
      if (c == '\n') {
        ++line;
        column = 1;
      } else if ((c & 0xC0U) != 0x80U) {
        ++column;
      }
    }
    if (hi > text_.size()) hi = text_.size();
    if (hi < lo) hi = lo;
    return LexError{
        std::move(message), std::string(s_.source_name(source_)),
        SpanRange{source_, static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi)}, line,
        column};
  }

  void error(std::string message, std::size_t lo, std::size_t hi) {
    if (!error_) error_ = make_error(std::move(message), lo, hi);
  }

  // --- trivia -------------------------------------------------------------

  void skip_trivia() {
    while (!error_ && pos_ < text_.size()) {
      const char32_t c = first();
      if (unicode::is_whitespace(c)) {
        bump();
      } else if (c == '/' && second() == '/') {
        line_comment();
      } else if (c == '/' && second() == '*') {
        block_comment();
      } else {
        return;
      }
    }
  }

  void line_comment() {
    const std::size_t start = pos_;
    const char32_t c3 = third();
    const bool inner = c3 == '!';
    const bool outer = c3 == '/' && at(after(after(after(pos_)))) != '/';
    while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    if (inner || outer) doc(start, pos_, start + 3, pos_, inner);
  }

  void block_comment() {
    const std::size_t start = pos_;
    pos_ += 2;
    const char32_t c1 = first();
    const char32_t c2 = second();
    const bool inner = c1 == '!';
    const bool outer = c1 == '*' && c2 != '*' && c2 != '/';
    std::size_t depth = 1;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '/' && pos_ < text_.size() && text_[pos_] == '*') {
        ++pos_;
        ++depth;
      } else if (c == '*' && pos_ < text_.size() && text_[pos_] == '/') {
        ++pos_;
        if (--depth == 0) break;
      }
    }
    if (depth != 0) {
      error(inner || outer ? "unterminated block doc-comment" : "unterminated block comment", start,
            start + 2);
      return;
    }
    if (inner || outer) doc(start, pos_, start + 3, pos_ - 2, inner);
  }

  // `#` (`!`) `[doc = "body"]`, every tree spanning the whole comment.
  void doc(std::size_t lo, std::size_t hi, std::size_t body_lo, std::size_t body_hi, bool inner) {
    const std::string_view body = text_.substr(body_lo, body_hi - body_lo);
    const std::size_t cr = body.find('\r');
    if (cr != std::string_view::npos) {
      error("bare CR not allowed in doc-comment", body_lo + cr, body_lo + cr + 1);
      return;
    }
    const Span sp = span(lo, hi);
    push_punct('#', Spacing::Alone, sp);
    if (inner) push_punct('!', Spacing::Alone, sp);
    Tree ident;
    ident.kind = TreeKind::Ident;
    ident.text = "doc";
    ident.span = sp;
    Tree eq;
    eq.kind = TreeKind::Punct;
    eq.ch = '=';
    eq.spacing = Spacing::Alone;
    eq.span = sp;
    Tree lit;
    lit.kind = TreeKind::Literal;
    lit.text = literal::quote_doc(body);
    lit.span = sp;
    const Handle stream = s_.add_stream(
        {s_.add_tree(std::move(ident)), s_.add_tree(std::move(eq)), s_.add_tree(std::move(lit))});
    Tree group;
    group.kind = TreeKind::Group;
    group.delimiter = Delimiter::Bracket;
    group.stream = stream;
    group.span = sp;
    push(std::move(group));
  }

  // --- tokens -------------------------------------------------------------

  void token() {
    const std::size_t start = pos_;
    const char32_t c = first();
    if (std::optional<Delimiter> d = opener(c)) {
      bump();
      frames_.push_back(Frame{*d, start, pos_ - start, {}});
    } else if (std::optional<Delimiter> d2 = closer(c)) {
      bump();
      close(*d2, start);
    } else if (c == 'r' && second() == '#' && unicode::is_id_start(third())) {
      raw_ident(start);
    } else if (c == 'r' && (second() == '#' || second() == '"')) {
      raw_string(start, literal::Kind::RawStr);
    } else if ((c == 'b' || c == 'c') && second() == 'r' && (third() == '"' || third() == '#')) {
      bump();
      raw_string(start, c == 'b' ? literal::Kind::RawByteStr : literal::Kind::RawCStr);
    } else if (c == 'b' && second() == '\'') {
      bump();
      bump();
      quoted_char(start, literal::Kind::Byte);
    } else if ((c == 'b' || c == 'c') && second() == '"') {
      bump();
      bump();
      quoted_string(start, c == 'b' ? literal::Kind::ByteStr : literal::Kind::CStr);
    } else if (unicode::is_id_start(c)) {
      ident(start);
    } else if (is_digit(c)) {
      number(start);
    } else if (c == '\'') {
      lifetime_or_char(start);
    } else if (c == '"') {
      bump();
      quoted_string(start, literal::Kind::Str);
    } else if (is_op(c)) {
      bump();
      // Joint when another mark follows at once; a comment is not one.
      const char32_t n = first();
      const bool joint = is_op(n) && !(n == '/' && (second() == '/' || second() == '*'));
      push_punct(c, joint ? Spacing::Joint : Spacing::Alone, span(start, pos_));
    } else if (c >= 0x80 && unicode::is_emoji(c)) {
      invalid_ident(start);
    } else {
      bump();
      error("unknown start of token: " + shown(c), start, pos_);
    }
  }

  void close(Delimiter d, std::size_t start) {
    if (frames_.size() == 1) {
      error(std::string("unexpected closing delimiter: `") + close_text(d) + "`", start, pos_);
      return;
    }
    Frame& open = frames_.back();
    if (open.delimiter != d) {
      error(std::string("mismatched closing delimiter: `") + close_text(d) + "`", start, pos_);
      return;
    }
    Tree group;
    group.kind = TreeKind::Group;
    group.delimiter = d;
    group.stream = s_.add_stream(std::move(open.trees));
    group.span = span(open.open, pos_);
    frames_.pop_back();
    push(std::move(group));
  }

  void eat_identifier_rest() { eat_while(unicode::is_id_continue); }

  void ident(std::size_t start) {
    bump();
    eat_identifier_rest();
    const char32_t n = first();
    if (n >= 0x80 && (unicode::is_emoji(n))) {
      invalid_ident(start);
      return;
    }
    if (n == '#' || n == '"' || n == '\'') {
      error("prefix `" + std::string(text_.substr(start, pos_ - start)) + "` is unknown", start,
            pos_);
      return;
    }
    push_leaf(TreeKind::Ident, start, pos_);
  }

  void invalid_ident(std::size_t start) {
    eat_while([](char32_t c) {
      return unicode::is_id_continue(c) || (c >= 0x80 && unicode::is_emoji(c));
    });
    error("identifiers cannot contain emoji: `" + std::string(text_.substr(start, pos_ - start)) +
              "`",
          start, pos_);
  }

  void raw_ident(std::size_t start) {
    bump();
    bump();
    const std::size_t name = pos_;
    bump();
    eat_identifier_rest();
    const std::string_view text = text_.substr(name, pos_ - name);
    if (text == "_" || text == "crate" || text == "self" || text == "super" || text == "Self") {
      error("`" + std::string(text) + "` cannot be a raw identifier", start, pos_);
      return;
    }
    push_leaf(TreeKind::Ident, start, pos_);
  }

  // `'a` (a lifetime or label), `'r#a`, or a character literal.
  void lifetime_or_char(std::size_t start) {
    bump();
    const char32_t c = first();
    const bool can_be_lifetime = second() != '\'' && (unicode::is_id_start(c) || is_digit(c));
    if (!can_be_lifetime) {
      quoted_char(start, literal::Kind::Char);
      return;
    }
    const std::size_t name = pos_;
    if (c == 'r' && second() == '#' && unicode::is_id_start(third())) {
      bump();
      bump();
    }
    bump();
    eat_identifier_rest();
    if (first() == '\'') {
      bump();
      error("character literal may only contain one codepoint", start, pos_);
      return;
    }
    if (is_digit(c)) {
      error("lifetimes cannot start with a number", start, pos_);
      return;
    }
    if (first() == '#') {
      error("prefix `" + std::string(text_.substr(start, pos_ - start)) + "` is unknown", start,
            pos_);
      return;
    }
    push_punct('\'', Spacing::Joint, span(start, name));
    push_leaf(TreeKind::Ident, name, pos_);
  }

  // After the opening quote (and prefix): the body, the closing quote, a suffix.
  void quoted_char(std::size_t start, literal::Kind kind) {
    const std::size_t body = pos_;
    bool terminated = false;
    if (second() == '\'' && first() != '\\') {
      bump();
      bump();
      terminated = true;
    } else {
      while (pos_ < text_.size()) {
        const char32_t c = first();
        if (c == '\'') {
          bump();
          terminated = true;
          break;
        }
        if (c == '/' || (c == '\n' && second() != '\'')) break;
        if (c == '\\') bump();
        bump();
      }
    }
    if (!terminated) {
      error(kind == literal::Kind::Char ? "unterminated character literal"
                                        : "unterminated byte constant",
            start, body);
      return;
    }
    finish_quoted(start, kind, body, pos_ - 1);
  }

  void quoted_string(std::size_t start, literal::Kind kind) {
    const std::size_t body = pos_;
    bool terminated = false;
    while (pos_ < text_.size()) {
      const char32_t c = first();
      bump();
      if (c == '"') {
        terminated = true;
        break;
      }
      if (c == '\\' && (first() == '\\' || first() == '"')) bump();
    }
    if (!terminated) {
      error(kind == literal::Kind::Str       ? "unterminated double quote string"
            : kind == literal::Kind::ByteStr ? "unterminated double quote byte string"
                                             : "unterminated C string",
            start, body);
      return;
    }
    finish_quoted(start, kind, body, pos_ - 1);
  }

  void raw_string(std::size_t start, literal::Kind kind) {
    // At the `r`.
    bump();
    std::size_t hashes = 0;
    while (first() == '#') {
      bump();
      ++hashes;
    }
    if (first() != '"') {
      const std::size_t bad = pos_;
      bump();
      if (pos_ == bad) {
        error("unterminated raw string", start, bad);
      } else {
        error("found invalid character; only `#` is allowed in raw string delimitation: " +
                  shown(at(bad)),
              bad, pos_);
      }
      return;
    }
    if (hashes > 255) {
      error("too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols", start,
            pos_);
      return;
    }
    bump();
    const std::size_t body = pos_;
    const std::string closing = "\"" + std::string(hashes, '#');
    const std::size_t end = text_.find(closing, body);
    if (end == std::string_view::npos) {
      error("unterminated raw string", start, body);
      return;
    }
    pos_ = end + closing.size();
    finish_quoted(start, kind, body, end);
  }

  // Checks the body [body, body_end), takes a suffix, and emits the literal.
  void finish_quoted(std::size_t start, literal::Kind kind, std::size_t body,
                     std::size_t body_end) {
    if (std::optional<literal::Problem> p =
            literal::unescape(kind, text_.substr(body, body_end - body))) {
      if (p->whole) {
        error(std::move(p->message), start, pos_);
      } else {
        error(std::move(p->message), body + p->at, body + p->at + p->len);
      }
      return;
    }
    suffix();
    push_leaf(TreeKind::Literal, start, pos_);
  }

  void suffix() {
    if (!unicode::is_id_start(first())) return;
    bump();
    eat_identifier_rest();
  }

  bool eat_digits(bool hex) {
    bool any = false;
    while (true) {
      const char32_t c = first();
      if (c == '_') {
        bump();
      } else if (hex ? is_hex_digit(c) : is_digit(c)) {
        bump();
        any = true;
      } else {
        return any;
      }
    }
  }

  bool eat_exponent() {
    if (first() == '-' || first() == '+') bump();
    return eat_digits(false);
  }

  // rustc's reading of a number: where it ends, and whether it is a float.
  void number(std::size_t start) {
    const char32_t c0 = first();
    bump();
    int base = 10;
    if (c0 == '0') {
      const char32_t b = first();
      if (b == 'b' || b == 'o' || b == 'x') {
        base = b == 'b' ? 2 : b == 'o' ? 8 : 16;
        bump();
        if (!eat_digits(base == 16)) {
          error("no valid digits found for number", start, pos_);
          return;
        }
      } else if (is_digit(b) || b == '_') {
        eat_digits(false);
      }
    } else {
      eat_digits(false);
    }
    const std::size_t digits_end = pos_;
    bool is_float = false;
    bool empty_exponent = false;
    const char32_t n = first();
    if (n == '.' && second() != '.' && !unicode::is_id_start(second())) {
      bump();
      is_float = true;
      if (is_digit(first())) {
        eat_digits(false);
        if (first() == 'e' || first() == 'E') {
          bump();
          empty_exponent = !eat_exponent();
        }
      }
    } else if (n == 'e' || n == 'E') {  // never after hex digits: those took the `e`
      bump();
      is_float = true;
      empty_exponent = !eat_exponent();
    }
    if (empty_exponent) {
      error("expected at least one digit in exponent", start, pos_);
      return;
    }
    if (is_float && base != 10) {
      error(base == 16  ? "hexadecimal float literal is not supported"
            : base == 8 ? "octal float literal is not supported"
                        : "binary float literal is not supported",
            start, pos_);
      return;
    }
    if (base == 2 || base == 8) {
      for (std::size_t p = start + 2; p < digits_end; ++p) {
        const char d = text_[p];
        if (d != '_' && d - '0' >= base) {
          error("invalid digit for a base " + std::to_string(base) + " literal", p, p + 1);
          return;
        }
      }
    }
    suffix();
    push_leaf(TreeKind::Literal, start, pos_);
  }

  Session& s_;
  std::uint32_t source_;
  std::string_view text_;
  std::size_t pos_ = 0;
  std::vector<Frame> frames_;
  std::optional<LexError> error_;
};

}  // namespace

std::string describe(const LexError& error) {
  return error.file + ":" + std::to_string(error.line) + ":" + std::to_string(error.column) + ": " +
         error.message;
}

LexResult lex(std::string name, std::string_view text, Edition edition) {
  Session& session = Session::current();
  return lex_source(session.add_source(std::move(name), normalized(text)), edition);
}

LexResult lex(std::string_view text) { return lex("<input>", text); }

LexResult lex_source(std::uint32_t source, [[maybe_unused]] Edition edition) {
  return Lexer(Session::current(), source).run();
}

}  // namespace toolgate::local
