/*
 * Turns Rust source text into a tree of tokens held by the current Session, following rustc's
 * rules for each edition, with doc comments rewritten as `#[doc = "..."]`. `lex` normalizes the
 * text and stores it in the session; `lex_source` then runs one Lexer over it, which skips trivia
 * and reads a token in turn until the end. Finished trees collect in one flat vector while a stack
 * of frames remembers where each open group began; a closing delimiter folds the tail of that
 * vector into a single group tree. Positions are byte offsets into the stored text. The first
 * error is kept and ends the run, so a result is either a whole stream or one error.
 */
#include "lexer.hpp"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "literal.hpp"
#include "nfc.hpp"
#include "text.hpp"
#include "unicode.hpp"

namespace toolgate::local {
namespace {

// One above the highest code point, so it equals no real character and a NUL in the text stays
// distinct from the end. Lookahead can then compare without checking bounds.
constexpr char32_t kEof = 0x110000;  // past the end of the text

// The marks that become punctuation. The single quote is missing because it opens a lifetime or a
// character, and `_` because it starts an identifier.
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

// ASCII answers inline: most of any source is ASCII, and these run for
// nearly every byte.
bool id_start(char32_t c) {
  // `_` counts as a start, so a lone `_` is an identifier, and also a possible literal suffix,
  // which finish_quoted has to refuse.
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  return unicode::is_id_start(c);
}
bool id_continue(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_';
  }
  return unicode::is_id_continue(c);
}
bool whitespace(char32_t c) {
  // 0x09 to 0x0D are tab, line feed, vertical tab, form feed and carriage return.
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return unicode::is_whitespace(c);
}

bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// A character as rustc shows it in a message: printable ASCII as itself,
// anything else escaped (`\t`, `\u{a0}`).
std::string shown(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
  switch (c) {
    case '\t': return "\\t";
    case '\r': return "\\r";
    case '\n': return "\\n";
    default: break;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string digits;
  for (auto v = static_cast<std::uint32_t>(c); v != 0 || digits.empty(); v >>= 4) {
    digits.insert(digits.begin(), kHex[v & 0xFU]);
  }
  return "\\u{" + digits + "}";
}

// Drops a leading byte order mark and turns each `\r\n` into `\n`; a lone `\r` stays, for the doc
// comment check to find. For `a\r\nb` it appends `a`, resumes at the `\n` and appends `\nb`. Spans
// made through `lex` count bytes of this result, not of the caller's text.
std::string normalized(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string out;
  out.reserve(text.size());
  for (std::size_t from = 0; from < text.size();) {
    std::size_t cr = text.find("\r\n", from);
    if (cr == std::string_view::npos) cr = text.size();
    out.append(text, from, cr - from);
    from = cr + 1;  // keeps the `\n`
  }
  return out;
}

// Doc comments, told from plain ones by what follows `//` or `/*` at `p`.
bool is_line_doc(std::string_view t, std::size_t p) {
  // Past the end reads as NUL, so a bare `//` is plain. `///` and `//!` are docs, while `////` is
  // plain again.
  const char c = p + 2 < t.size() ? t[p + 2] : '\0';
  const char d = p + 3 < t.size() ? t[p + 3] : '\0';
  return c == '!' || (c == '/' && d != '/');
}
bool is_block_doc(std::string_view t, std::size_t p) {
  const char c = p + 2 < t.size() ? t[p + 2] : '\0';
  const char d = p + 3 < t.size() ? t[p + 3] : '\0';
  return c == '!' || (c == '*' && d != '*' && d != '/');
}

// Where the block comment that opens at `p` ends, nesting included; npos if
// it never does.
std::size_t block_comment_end(std::string_view t, std::size_t p) {
  std::size_t depth = 1;
  for (p += 2; p < t.size();) {
    const char c = t[p++];
    if (c == '/' && p < t.size() && t[p] == '*') {
      ++p;
      ++depth;
    } else if (c == '*' && p < t.size() && t[p] == '/') {
      ++p;
      if (--depth == 0) return p;
    }
  }
  return std::string_view::npos;
}

// The length of a shebang line at the start, or 0: rustc takes `#!` for
// one unless the next token, past whitespace and plain comments, is `[`.
std::size_t shebang_length(std::string_view t) {
  if (t.substr(0, 2) != "#!") return 0;
  std::size_t p = 2;
  while (p < t.size()) {
    const toolgate::text::Decoded d = toolgate::text::decode(t, p);
    // A size of 0 would leave `p` where it is and loop for ever, so such a position ends the scan.
    if (d.size != 0 && whitespace(d.ch)) {
      p += d.size;
    } else if (t.compare(p, 2, "//") == 0 && !is_line_doc(t, p)) {
      p = std::min(t.find('\n', p), t.size());
    } else if (t.compare(p, 2, "/*") == 0 && !is_block_doc(t, p)) {
      p = std::min(block_comment_end(t, p), t.size());
    } else {
      break;
    }
  }
  // `#![allow(x)]` is an attribute and gives 0, as does `#!` with the `[` on a later line;
  // `#!/bin/sh` does not reach a `[` and is a shebang.
  if (p < t.size() && t[p] == '[') return 0;
  // However far the scan went, only the first line is skipped. Its `\n` is left for skip_trivia.
  return std::min(t.find('\n'), t.size());
}

// Good for one run: `run` moves the trees or the error out. Between tokens `pos_` rests on a
// character boundary and it only moves forward, with lookahead done by first, second and third.
class Lexer {
 public:
  Lexer(Session& session, std::uint32_t source, const LexOptions& options)
      : s_(session), source_(source), text_(session.source_text(source)), options_(options) {}

  LexResult run() {
    // Has to come first: the readers below step by the size that decoding reports and have no
    // answer of their own for malformed bytes.
    if (const Option<usize> bad = toolgate::text::invalid_utf8(text_)) {
      return make_error("stream did not contain valid UTF-8", *bad, *bad + 1);
    }
    // The bottom frame is the top level. No delimiter opened it, so one frame left means that
    // every group is closed.
    frames_.push_back(Frame{Delimiter::None, 0, 0, 0});
    pos_ = shebang_length(text_);
    while (!error_) {
      skip_trivia();
      // An unterminated comment sets the error inside skip_trivia, so it is tested again before a
      // token is read.
      if (error_ || pos_ >= text_.size()) break;
      token();
    }
    if (error_) return std::move(*error_);
    // The innermost open group is reported: for `([` the message names `[`.
    if (frames_.size() > 1) {
      const Frame& open = frames_.back();
      return make_error(std::string("unclosed delimiter `") + open_text(open.delimiter) + "`",
                        open.open, open.open + open.open_len);
    }
    return TokenStream::adopt(s_.add_stream(std::move(trees_)));  // the top level's alone now
  }

 private:
  // An open group: its trees are those of trees_ from `first` on.
  struct Frame {
    Delimiter delimiter;
    std::size_t open;
    // In bytes: 1 for the ASCII delimiters, 2 for `«`.
    std::size_t open_len;
    std::size_t first;
  };

  bool since(Edition e) const { return options_.edition >= e; }

  // --- characters ---------------------------------------------------------

  char32_t at(std::size_t p) const {
    if (p >= text_.size()) return kEof;
    const auto b = static_cast<unsigned char>(text_[p]);
    if (b < 0x80) return b;
    return toolgate::text::decode(text_, p).ch;
  }
  // Stays put at the end of the text, so with one character left second and third both read kEof,
  // and bump there does nothing.
  std::size_t after(std::size_t p) const {
    if (p >= text_.size()) return p;
    if (static_cast<unsigned char>(text_[p]) < 0x80) return p + 1;
    return p + toolgate::text::decode(text_, p).size;
  }
  char32_t first() const { return at(pos_); }
  char32_t second() const { return at(after(pos_)); }
  char32_t third() const { return at(after(after(pos_))); }
  void bump() { pos_ = after(pos_); }
  template <class Pred>
  void eat_while(Pred pred) {
    while (pos_ < text_.size() && pred(first())) bump();
  }

  // The group a delimiter opens (`open`) or closes; « » only where invisible
  // groups are written so.
  std::optional<Delimiter> delimiter(char32_t c, bool open) const {
    static constexpr struct {
      char32_t open, close;
      Delimiter delimiter;
    } kPairs[] = {{'(', ')', Delimiter::Parenthesis},
                  {'[', ']', Delimiter::Bracket},
                  {'{', '}', Delimiter::Brace},
                  {U'\u00AB', U'\u00BB', Delimiter::None}};
    for (const auto& pair : kPairs) {
      if (c != (open ? pair.open : pair.close)) continue;
      // nullopt means no delimiter here, whereas Delimiter::None is a real answer, the invisible
      // group. With the option off, `«` goes on to the later tests in `token`.
      if (pair.delimiter == Delimiter::None && !options_.guillemet_groups) return std::nullopt;
      return pair.delimiter;
    }
    return std::nullopt;
  }
  std::optional<Delimiter> opener(char32_t c) const { return delimiter(c, true); }
  std::optional<Delimiter> closer(char32_t c) const { return delimiter(c, false); }

  // --- output -------------------------------------------------------------

  Span span(std::size_t lo, std::size_t hi) {
    return s_.make_span(
        SpanRange{source_, static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi)});
  }

  Text source_text(std::size_t lo, std::size_t hi) const {
    return s_.source_range(source_, static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi));
  }

  // For trees whose text is not the source bytes they stand for, such as doc comments and
  // normalized identifiers. The caller must have set text and span.
  void push(const Tree& tree) { trees_.push_back(s_.add_tree(tree)); }

  // A tree whose text is bytes [lo, hi) of the source, which its span covers.
  void push_over(Tree tree, std::size_t lo, std::size_t hi) {
    tree.text = source_text(lo, hi);
    trees_.push_back(s_.add_tree_over_its_text(tree));
  }

  void push_literal(std::size_t lo, std::size_t hi) {
    Tree t;
    t.kind = TreeKind::Literal;
    push_over(t, lo, hi);
  }

  // An identifier's text as rustc interns it: in Normalization Form C. Only
  // one whose form changes needs a copy of its own, and a span.
  void push_ident(std::size_t lo, std::size_t hi, std::size_t name_lo) {
    // `name_lo` is where the name starts after a prefix: `lo` for a plain identifier, two bytes
    // later for `r#x`. ASCII text is already in Form C and skips the work.
    Tree t;
    t.kind = TreeKind::Ident;
    const std::string_view written = text_.substr(lo, hi - lo);
    if (!is_ascii(written)) {
      const std::string_view prefix = text_.substr(lo, name_lo - lo);
      const std::string normal = std::string(prefix) + unicode::nfc(written.substr(prefix.size()));
      if (normal != written) {
        t.text = s_.keep(normal);
        // The span covers the identifier as written, even though its text now differs from those
        // bytes.
        t.span = span(lo, hi);
        push(t);
        return;
      }
    }
    push_over(t, lo, hi);
  }

  static Tree punct(char32_t ch, Spacing spacing) {
    Tree t;
    t.kind = TreeKind::Punct;
    t.ch = ch;
    t.spacing = spacing;
    return t;
  }

  void push_punct(char32_t ch, Spacing spacing, std::size_t lo, std::size_t hi) {
    push_over(punct(ch, spacing), lo, hi);
  }

  // Line and column count from 1, and columns count characters: bytes of the form 10xxxxxx
  // continue one and are not counted. An error at byte 2 of `é?` is at column 2, since `é` takes
  // two bytes.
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
    // `hi` is cut to the text and then raised to `lo` if need be, so the range never runs
    // backwards.
    if (hi > text_.size()) hi = text_.size();
    if (hi < lo) hi = lo;
    return LexError{
        std::move(message), std::string(s_.source_name(source_)),
        SpanRange{source_, static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(hi)}, line,
        column};
  }

  // Records the first error and drops later ones. It does not stop the caller, which must return
  // by itself before it emits a tree; the loop in `run` then ends.
  void error(std::string message, std::size_t lo, std::size_t hi) {
    if (!error_) error_ = make_error(std::move(message), lo, hi);
  }

  // --- trivia -------------------------------------------------------------

  void skip_trivia() {
    while (!error_ && pos_ < text_.size()) {
      const auto b = static_cast<unsigned char>(text_[pos_]);
      if (b == ' ' || b == '\n' || b == '\t') {
        ++pos_;
      } else if (b == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        line_comment();
      } else if (b == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
        block_comment();
      } else if ((b < 0x20 || b >= 0x80) && whitespace(first())) {
        // The rarer whitespace. A non-ASCII one takes several bytes, so the step is by its decoded
        // size.
        bump();
      } else {
        return;
      }
    }
  }

  void line_comment() {
    const std::size_t start = pos_;
    const bool doc_comment = is_line_doc(text_, start);
    // `text_[start + 2]` exists whenever is_line_doc is true, so the order of the two tests
    // matters.
    const bool inner = doc_comment && text_[start + 2] == '!';
    // The `\n` is not taken, which keeps it out of a doc comment's body and span.
    pos_ = std::min(text_.find('\n', pos_), text_.size());
    if (doc_comment) doc(start, pos_, start + 3, pos_, inner);
  }

  void block_comment() {
    const std::size_t start = pos_;
    const bool doc_comment = is_block_doc(text_, start);
    const bool inner = doc_comment && text_[start + 2] == '!';
    const std::size_t end = block_comment_end(text_, start);
    if (end == std::string_view::npos) {
      error(doc_comment ? "unterminated block doc-comment" : "unterminated block comment", start,
            start + 2);
      return;
    }
    pos_ = end;
    if (doc_comment) doc(start, pos_, start + 3, pos_ - 2, inner);
  }

  // `#` (`!`) `[doc = "body"]`, every tree spanning the whole comment.
  void doc(std::size_t lo, std::size_t hi, std::size_t body_lo, std::size_t body_hi, bool inner) {
    const std::string_view body = text_.substr(body_lo, body_hi - body_lo);
    // In text that came through `lex`, `\r\n` is gone by now, so a `\r` found here stands alone.
    // The error points at that one byte.
    const std::size_t cr = body.find('\r');
    if (cr != std::string_view::npos) {
      error("bare CR not allowed in doc-comment", body_lo + cr, body_lo + cr + 1);
      return;
    }
    const Span sp = span(lo, hi);
    Tree pound = punct('#', Spacing::Alone);
    pound.span = sp;
    push(pound);
    if (inner) {
      Tree bang = punct('!', Spacing::Alone);
      bang.span = sp;
      push(bang);
    }
    // Stored in the session on the first doc comment and reused by the later ones of this Lexer.
    if (!doc_word_) doc_word_ = s_.keep("doc");
    Tree ident;
    ident.kind = TreeKind::Ident;
    ident.text = *doc_word_;
    ident.span = sp;
    Tree eq = punct('=', Spacing::Alone);
    eq.span = sp;
    Tree lit;
    lit.kind = TreeKind::Literal;
    lit.text = s_.keep(literal::quote_doc(body));
    lit.span = sp;
    Tree group;
    group.kind = TreeKind::Group;
    group.delimiter = Delimiter::Bracket;
    // The three inner trees go straight into their own stream, not through trees_. An open group
    // around the comment gains only `#`, perhaps `!`, and the bracket group.
    group.stream = s_.add_stream({s_.add_tree(ident), s_.add_tree(eq), s_.add_tree(lit)});
    group.span = sp;
    push(group);
  }

  // --- tokens -------------------------------------------------------------

  void token() {
    // The order of the tests matters: delimiters come first, and a case that begins with a mark,
    // such as a guarded string, must come before is_op.
    const std::size_t start = pos_;
    const char32_t c = first();
    if (std::optional<Delimiter> d = opener(c)) {
      bump();
      // The bump came first, so `pos_ - start` is the delimiter's length. `trees_.size()` is the
      // index that the group's first child will get.
      frames_.push_back(Frame{*d, start, pos_ - start, trees_.size()});
    } else if (std::optional<Delimiter> d2 = closer(c)) {
      bump();
      close(*d2, start);
    } else if (id_start(c)) {
      word(start, c);
    } else if (is_digit(c)) {
      number(start);
    } else if (c == '\'') {
      lifetime_or_char(start);
    } else if (c == '"') {
      bump();
      quoted_string(start, literal::Kind::Str);
    } else if (c == '#' && since(Edition::E2024) && (second() == '"' || second() == '#')) {
      // `#` is also an ordinary mark, so this must be decided before is_op takes it as
      // punctuation.
      guarded_string(start);
    } else if (is_op(c)) {
      bump();
      // Joint when another mark follows at once; a comment is not one.
      const char32_t n = first();
      const bool joint = is_op(n) && !(n == '/' && (second() == '/' || second() == '*'));
      push_punct(c, joint ? Spacing::Joint : Spacing::Alone, start, pos_);
    } else if (c >= 0x80 && unicode::is_emoji(c)) {
      invalid_ident(start);
    } else {
      bump();
      error("unknown start of token: " + shown(c), start, pos_);
    }
  }

  void close(Delimiter d, std::size_t start) {
    // Only the top level's frame is left, so nothing is open for this delimiter to close.
    if (frames_.size() == 1) {
      error(std::string("unexpected closing delimiter: `") + close_text(d) + "`", start, pos_);
      return;
    }
    Frame& open = frames_.back();
    // Only the innermost group may close: in `([)` the `)` meets `[` and is an error.
    if (open.delimiter != d) {
      error(std::string("mismatched closing delimiter: `") + close_text(d) + "`", start, pos_);
      return;
    }
    Tree group;
    group.kind = TreeKind::Group;
    group.delimiter = d;
    // The children are the tail of trees_. For `a (b c)` it holds a, b, c with `first` 1; b and c
    // move to the new stream, the tail is cut, and the group is pushed, leaving a and the group.
    const auto first = trees_.begin() + static_cast<std::ptrdiff_t>(open.first);
    group.stream = s_.add_stream(std::vector<Handle>(first, trees_.end()));
    trees_.erase(first, trees_.end());
    // Copied before pop_back, because `open` refers to the frame that is about to go.
    const std::size_t lo = open.open;
    frames_.pop_back();
    push_over(group, lo, pos_);
  }

  // A word, or a literal whose prefix is a letter: `r#x`, `r"x"`, `b'x'`,
  // `br"x"`, and from 2021 `c"x"` and `cr"x"`.
  void word(std::size_t start, char32_t c) {
    const char32_t c2 = second();
    // Before 2021 `c"x"` is the identifier `c` followed by a string, and falls to the last branch.
    const bool c_strings = since(Edition::E2021);
    // Raw identifiers and raw strings both begin with `r#`; the third character tells them apart,
    // so this test goes first.
    if (c == 'r' && c2 == '#' && id_start(third())) {
      raw_ident(start);
    } else if (c == 'r' && (c2 == '#' || c2 == '"')) {
      raw_string(start, literal::Kind::RawStr);
    } else if ((c == 'b' || (c == 'c' && c_strings)) && c2 == 'r' &&
               (third() == '"' || third() == '#')) {
      // Steps over the `b` or `c`, since raw_string expects to stand at the `r`.
      bump();
      raw_string(start, c == 'b' ? literal::Kind::RawByteStr : literal::Kind::RawCStr);
    } else if (c == 'b' && c2 == '\'') {
      // Prefix and quote are one byte each. quoted_char expects to start just after the opening
      // quote.
      pos_ += 2;
      quoted_char(start, literal::Kind::Byte);
    } else if ((c == 'b' || (c == 'c' && c_strings)) && c2 == '"') {
      pos_ += 2;
      quoted_string(start, c == 'b' ? literal::Kind::ByteStr : literal::Kind::CStr);
    } else {
      ident(start);
    }
  }

  // The caller has taken the first character already. ASCII bytes are stepped over without
  // decoding.
  void eat_identifier_rest() {
    while (pos_ < text_.size()) {
      const auto b = static_cast<unsigned char>(text_[pos_]);
      if (b < 0x80) {
        if (!id_continue(b)) return;
        ++pos_;
      } else if (unicode::is_id_continue(first())) {
        bump();
      } else {
        return;
      }
    }
  }

  // An identifier; before 2021 one that runs into `#`, `"` or `'` is still
  // one, and what follows is the next token.
  void ident(std::size_t start) {
    bump();
    eat_identifier_rest();
    const char32_t n = first();
    if (n >= 0x80 && unicode::is_emoji(n)) {
      invalid_ident(start);
      return;
    }
    // `word` has taken the prefixes that mean something, so what is left, as in `k#x` or `foo"a"`,
    // is unknown.
    if ((n == '#' || n == '"' || n == '\'') && since(Edition::E2021)) {
      error("prefix `" + std::string(text_.substr(start, pos_ - start)) + "` is unknown", start,
            pos_);
      return;
    }
    push_ident(start, pos_, start);
  }

  // Called with `pos_` at an emoji, either at the start of a word or inside one. It eats the rest
  // of the word so that the message shows it whole.
  void invalid_ident(std::size_t start) {
    eat_while([](char32_t c) {
      return unicode::is_id_continue(c) || (c >= 0x80 && unicode::is_emoji(c));
    });
    error("identifiers cannot contain emoji: `" + std::string(text_.substr(start, pos_ - start)) +
              "`",
          start, pos_);
  }

  // The words `r#` may not make raw: they name paths, or nothing.
  static bool can_be_raw(std::string_view name) {
    return name != "_" && name != "crate" && name != "self" && name != "super" && name != "Self";
  }

  // `word` has checked that a name starts after `r#`, so the name has at least one character.
  void raw_ident(std::size_t start) {
    pos_ += 2;
    const std::size_t name = pos_;
    bump();
    eat_identifier_rest();
    const std::string_view text = text_.substr(name, pos_ - name);
    if (!can_be_raw(text)) {
      error("`" + std::string(text) + "` cannot be a raw identifier", start, pos_);
      return;
    }
    push_ident(start, pos_, name);
  }

  // `'a` (a lifetime or label), `'r#a` (from 2021), or a character literal.
  void lifetime_or_char(std::size_t start) {
    bump();
    const char32_t c = first();
    // `'a'` has a quote in second place and is a character; `'ab` is a lifetime. Digits are let in
    // so that `'1x` gets the message about lifetimes below, not one about an unterminated
    // character.
    const bool can_be_lifetime = second() != '\'' && (id_start(c) || is_digit(c));
    if (!can_be_lifetime) {
      quoted_char(start, literal::Kind::Char);
      return;
    }
    const std::size_t name = pos_;
    // Before 2021 this is not taken, and `'r#a` reads as the lifetime `'r`, then `#`, then `a`.
    if (c == 'r' && second() == '#' && id_start(third()) && since(Edition::E2021)) {
      raw_lifetime(start);
      return;
    }
    // Comes before the digit test, so `'12'` is reported as a character with too many codepoints
    // and not as a lifetime that starts with a number.
    if (!lifetime_name(start)) return;
    if (is_digit(c)) {
      error("lifetimes cannot start with a number", start, pos_);
      return;
    }
    if (first() == '#' && since(Edition::E2021)) {
      error("prefix `" + std::string(text_.substr(start, pos_ - start)) + "` is unknown", start,
            pos_);
      return;
    }
    // A lifetime is two trees: a Joint `'` and the identifier, each with its own span.
    push_punct('\'', Spacing::Joint, start, name);
    push_ident(name, pos_, name);
  }

  // A lifetime's name, to its end; a quote after it makes the whole a
  // character literal of more than one codepoint, which is an error.
  bool lifetime_name(std::size_t start) {
    bump();
    eat_identifier_rest();
    if (first() != '\'') return true;
    // The closing quote is taken first so that the error covers the whole literal.
    bump();
    error("character literal may only contain one codepoint", start, pos_);
    return false;
  }

  // After `'`: `r#name`, whatever follows it but a quote.
  void raw_lifetime(std::size_t start) {
    const std::size_t raw = pos_;
    pos_ += 2;
    const std::size_t name = pos_;
    if (!lifetime_name(start)) return;
    const std::string_view text = text_.substr(name, pos_ - name);
    if (!can_be_raw(text)) {
      error("`" + std::string(text) + "` cannot be a raw lifetime", start, pos_);
      return;
    }
    push_punct('\'', Spacing::Joint, start, raw);
    // The identifier keeps its `r#`, so `'r#a` becomes `'` and `r#a`; `name` keeps that prefix out
    // of normalization.
    push_ident(raw, pos_, name);
  }

  // After the opening quote (and prefix): the body, the closing quote, a suffix.
  void quoted_char(std::size_t start, literal::Kind kind) {
    const std::size_t body = pos_;
    bool terminated = false;
    // One character and a quote, the common case. This also takes `'''` with a quote as its body,
    // which the loop would end too early. A backslash is left to the loop, because in `'\''` the
    // second quote is escaped.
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
        // Stops at a slash, or at a line end with no quote right after it, so that a stray quote
        // does not run on through the rest of the text.
        if (c == '/' || (c == '\n' && second() != '\'')) break;
        // An escape takes two characters, so an escaped quote does not end the literal.
        if (c == '\\') bump();
        bump();
      }
    }
    if (!terminated) {
      error(kind == literal::Kind::Char ? "unterminated character literal"
                                        : "unterminated byte constant",
            body - 1, body);  // at the quote, past any prefix
      return;
    }
    finish_quoted(start, kind, body, pos_ - 1);
  }

  // From after an opening `"` to after the closing one; false if there is none.
  bool eat_string_body() {
    while (pos_ < text_.size()) {
      // Goes by bytes: those of a multi-byte character are 0x80 or more and cannot pass for a
      // quote or a backslash.
      const char c = text_[pos_++];
      if (c == '"') return true;
      // Only `\\` and `\"` are skipped as pairs, as other escapes cannot hide the end. In `a\\"`
      // the pair is passed over and the quote closes the string.
      if (c == '\\' && pos_ < text_.size() && (text_[pos_] == '\\' || text_[pos_] == '"')) ++pos_;
    }
    return false;
  }

  void quoted_string(std::size_t start, literal::Kind kind) {
    const std::size_t body = pos_;
    if (!eat_string_body()) {
      error(kind == literal::Kind::Str       ? "unterminated double quote string"
            : kind == literal::Kind::ByteStr ? "unterminated double quote byte string"
                                             : "unterminated C string",
            body - 1, body);  // at the quote, past any prefix
      return;
    }
    finish_quoted(start, kind, body, pos_ - 1);
  }

  // 2024 reserves `#"x"#` (any number of `#`) and `##` for literals to come.
  void guarded_string(std::size_t start) {
    // Every path from here ends in an error; the scan only chooses the message and its range.
    std::size_t quote = start;
    while (quote < text_.size() && text_[quote] == '#') ++quote;
    if (quote == text_.size() || text_[quote] != '"') {
      error("reserved multi-hash token is forbidden", start, start + 2);
      return;
    }
    pos_ = quote + 1;
    if (!eat_string_body()) {
      error("unterminated double quote string", quote, text_.size());
      return;
    }
    error("invalid string literal", start, pos_);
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
      // The end of the text reads as a NUL, as rustc reads it.
      const char32_t bad = pos_ < text_.size() ? first() : U'\0';
      // Takes the bad character so that the error covers it; at the end of the text it does
      // nothing.
      bump();
      error(
          "found invalid character; only `#` is allowed in raw string delimitation: " + shown(bad),
          start, pos_);
      return;
    }
    if (hashes > 255) {
      error("too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols", start,
            pos_);
      return;
    }
    bump();
    const std::size_t body = pos_;
    // The quote and as many `#` as opened it: after `r##"` the end is `"##`, and a `"#` inside is
    // part of the body.
    const std::string closing = "\"" + std::string(hashes, '#');
    const std::size_t end = text_.find(closing, body);
    if (end == std::string_view::npos) {
      // Covers the opening alone, from the prefix to the quote, not the rest of the text.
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
      // `at` counts from the start of the body, so it is shifted by `body`. A problem with the
      // literal as a whole is shown from its prefix to its closing delimiter.
      if (p->whole) {
        error(std::move(p->message), start, pos_);
      } else {
        error(std::move(p->message), body + p->at, body + p->at + p->len);
      }
      return;
    }
    const std::size_t suffix_start = pos_;
    suffix();
    // Only a lone `_` is refused; `"a"_x` passes, and the suffix becomes part of the literal's
    // text.
    if (text_.substr(suffix_start, pos_ - suffix_start) == "_") {
      error("underscore literal suffix is not allowed", suffix_start, pos_);
      return;
    }
    push_literal(start, pos_);
  }

  void suffix() {
    if (!id_start(first())) return;
    bump();
    eat_identifier_rest();
  }

  // Tells whether a real digit was among those taken. Underscores alone do not count, so `0x_` and
  // `1e_` are errors.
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
      // Only lower-case letters name a base: `0X1` reads as the number 0 with the suffix `X1`.
      if (b == 'b' || b == 'o' || b == 'x') {
        base = b == 'b' ? 2 : b == 'o' ? 8 : 16;
        bump();
        // Binary and octal take all decimal digits here, so that `0b12` stays one token and its
        // wrong digit can be pointed at below.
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
    // A dot belongs to the number unless another dot or a name follows: `1.` and `1.5` are floats,
    // while `1..2` and `1.foo()` leave the integer 1.
    if (n == '.' && second() != '.' && !id_start(second())) {
      bump();
      is_float = true;
      // An exponent after the dot is looked for only when digits follow it.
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
    // Tested before the base, so `0b1e` reports the missing exponent and not the binary float.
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
      // Starts after the two bytes of the prefix and stops before any suffix. In `0b12` the `2`
      // gives 2 >= 2 and is reported at its own byte.
      for (std::size_t p = start + 2; p < digits_end; ++p) {
        const char d = text_[p];
        if (d != '_' && d - '0' >= base) {
          error("invalid digit for a base " + std::to_string(base) + " literal", p, p + 1);
          return;
        }
      }
    }
    suffix();
    push_literal(start, pos_);
  }

  Session& s_;
  std::uint32_t source_;
  std::string_view text_;
  LexOptions options_;
  std::size_t pos_ = 0;
  std::vector<Frame> frames_;
  // The trees of every open group, innermost last: one vector for all, so
  // that a group's stream is made once at its exact size.
  std::vector<Handle> trees_;
  // Once set it is not replaced, and it ends the loops in `run` and skip_trivia.
  std::optional<LexError> error_;
  std::optional<Text> doc_word_;
};

}  // namespace

// Gives `file:line:column: message`. The byte range is not shown, so callers that want it read the
// error itself.
std::string describe(const LexError& error) {
  return error.file + ":" + std::to_string(error.line) + ":" + std::to_string(error.column) + ": " +
         error.message;
}

LexResult lex(std::string name, std::string_view text, Edition edition) {
  LexOptions options;
  options.edition = edition;
  return lex(std::move(name), text, options);
}

// The text is normalized before it is stored, so the session's copy and the spans into it agree.
LexResult lex(std::string name, std::string_view text, const LexOptions& options) {
  Session& session = Session::current();
  return lex_source(session.add_source(std::move(name), normalized(text)), options);
}

LexResult lex(std::string_view text) { return lex("<input>", text); }

LexResult lex_source(std::uint32_t source, Edition edition) {
  LexOptions options;
  options.edition = edition;
  return lex_source(source, options);
}

// Lexes the text as the session holds it, with no normalization here. `source` must belong to the
// session that is current now.
LexResult lex_source(std::uint32_t source, const LexOptions& options) {
  return Lexer(Session::current(), source, options).run();
}

}  // namespace toolgate::local
