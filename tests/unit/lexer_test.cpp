// The local host's lexer and string-literal escaping: the token streams a
// macro would receive from rustc for a given source text.
#include "lexer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iter.hpp"
#include "support.hpp"

namespace toolgate {
namespace {

using test::at;
using test::dump;
using test::HostTest;
using test::line_col;
using test::print;
using test::rust;

// Lexes short source texts and compares the trees, their places in the source or the error with
// tables of expected strings. Most tests go through test::rust and test::lex_error, which also
// read `«` and `»` as the delimiters of an invisible group; a few call local::lex directly to
// choose an edition or to look at the error itself. The literal tests at the end go the other way,
// from a value to an escaped literal, and then read that literal back. Case is the shared pair of
// input and expectation, though the span tests put a line and column in its first field.
struct Case {
  const char* source;
  const char* expected;
};

class Lexer : public HostTest {};

TEST_F(Lexer, IdentifiersAndKeywordsAreIdents) {
  // Keywords have no kind of their own, and a raw identifier keeps its `r#` in the text, which is
  // all that separates `r#const` from `const`. `x` with U+0301 stays two characters because
  // Unicode has no composed form for that pair.
  const Case cases[] = {
      {"foo _ _x x1 fn const Self",
       "Ident(foo) Ident(_) Ident(_x) Ident(x1) Ident(fn) "
       "Ident(const) Ident(Self)"},
      {"r#const r#fn r#x", "Ident(r#const) Ident(r#fn) Ident(r#x)"},
      {"café Ñandú 変数 переменная x\u0301",
       "Ident(café) Ident(Ñandú) Ident(変数) "
       "Ident(переменная) Ident(x\u0301)"},
      {"a\u00B7b", "Ident(a\u00B7b)"},  // middle dot continues an identifier
  };
  for (const Case& c : cases) EXPECT_EQ(dump(rust(c.source)), c.expected) << c.source;
}

TEST_F(Lexer, LifetimesAreAJointQuoteAndAnIdent) {
  // There is no tree for a lifetime as such. Its quote is Joint although an identifier follows,
  // unlike the other marks, which are Joint only before another mark. The name may be a keyword,
  // `_` or a raw identifier.
  const Case cases[] = {
      {"'a", "Punct('\\'' Joint) Ident(a)"},
      {"'static '_", "Punct('\\'' Joint) Ident(static) Punct('\\'' Joint) Ident(_)"},
      {"&'a str", "Punct('&' Alone) Punct('\\'' Joint) Ident(a) Ident(str)"},
      {"'outer: loop", "Punct('\\'' Joint) Ident(outer) Punct(':' Alone) Ident(loop)"},
      {"'r#fn", "Punct('\\'' Joint) Ident(r#fn)"},
      {"<'a>", "Punct('<' Alone) Punct('\\'' Joint) Ident(a) Punct('>' Alone)"},
  };
  for (const Case& c : cases) EXPECT_EQ(dump(rust(c.source)), c.expected) << c.source;
}

TEST_F(Lexer, EveryLiteralFormIsOneLiteralWithItsSourceText) {
  // Separators, escapes and even line breaks must come back exactly as written. The lexer does not
  // judge whether a suffix names a real type, so `'a'suf` and `1u8_` are single literals too, and
  // trailing underscores as in `1__` belong to the number.
  const char* const literals[] = {
      // integers
      "0",
      "42",
      "1_000",
      "0x1F",
      "0xdead_BEEF",
      "0o17",
      "0b1010_1010",
      "1u8",
      "42i32",
      "7usize",
      "0x1Fu8",
      "0b1i64",
      "1_u8",
      "01",
      "1_",
      "1__",
      "1u8_",
      // floats
      "1.34",
      "1.",
      "0.5",
      "1e3",
      "1E-3",
      "2.5e+10",
      "1.34f32",
      "1f64",
      "1.5e3_f64",
      "1_000.5",
      // characters and bytes
      "'a'",
      "'\\n'",
      "'\\''",
      "'\"'",
      "'\\\\'",
      "'\\u{1F600}'",
      "'\\x7f'",
      "'é'",
      "'😀'",
      "'\\0'",
      "b'a'",
      "b'\\xff'",
      "b'\\''",
      "'a'suf",
      // strings
      "\"\"",
      "\"plain\"",
      "\"a\\\"b\\\\c\\n\\t\\r\\0\"",
      "\"it's\"",
      "\"multi\nline\"",
      "\"continued \\\n     here\"",
      "\"\\x41\\u{e9}\\u{10FFFF}\"",
      "\"😀 é\"",
      "\"x\"suf",
      "\"x\"_a",
      "b\"bytes\\x00\\xff\"",
      "b\"x\"suf",
      "c\"c string\"",
      "c\"\\u{e9}\\xff\"",
      // raw strings
      "r\"raw \\ no escapes\"",
      "r#\"has \"quotes\"\"#",
      "r##\"a \"# b\"##",
      "r\"x\"suf",
      "br\"raw\"",
      "br#\"raw \"bytes\"\"#",
      "cr\"raw c\"",
      "cr#\"x\"#",
      "r\"\"",
  };
  for (const char* text : literals) {
    TokenStream stream = rust(text);
    // One comparison covers both the number of trees and the text: a source split in two would
    // dump a second entry.
    EXPECT_EQ(dump(stream), "Literal(" + std::string(text) + ")") << text;
  }
}

TEST_F(Lexer, NumbersEndWhereRustcEndsThem) {
  // A point belongs to the number unless a second point, a letter or an underscore follows it, so
  // `1.` is one literal but `1.e3` is three trees. A second point never joins a float: `1.34.0` is
  // `1.34`, a mark and `0`. After a mark the count starts afresh, which is why `x.0.1` ends in the
  // single literal `0.1`. A date such as `2025-01-01` is five trees, with the leading zeros kept.
  const Case cases[] = {
      {"1.34.0", "Literal(1.34) Punct('.' Alone) Literal(0)"},
      {"1.", "Literal(1.)"},
      {"1. 0", "Literal(1.) Literal(0)"},
      {"1.foo", "Literal(1) Punct('.' Alone) Ident(foo)"},
      {"1._x", "Literal(1) Punct('.' Alone) Ident(_x)"},
      {"1.e3", "Literal(1) Punct('.' Alone) Ident(e3)"},
      {"1..2", "Literal(1) Punct('.' Joint) Punct('.' Alone) Literal(2)"},
      {"1..=2", "Literal(1) Punct('.' Joint) Punct('.' Joint) Punct('=' Alone) Literal(2)"},
      {"2025-01-01", "Literal(2025) Punct('-' Alone) Literal(01) Punct('-' Alone) Literal(01)"},
      {"x.0.1", "Ident(x) Punct('.' Alone) Literal(0.1)"},
      {"1.0.0-beta", "Literal(1.0) Punct('.' Alone) Literal(0) Punct('-' Alone) Ident(beta)"},
      {"-1", "Punct('-' Alone) Literal(1)"},
      {"0x1F.max", "Literal(0x1F) Punct('.' Alone) Ident(max)"},
  };
  for (const Case& c : cases) EXPECT_EQ(dump(rust(c.source)), c.expected) << c.source;
}

TEST_F(Lexer, MarksAreJointOnlyBeforeAnotherMark) {
  const Case cases[] = {
      {"::", "Punct(':' Joint) Punct(':' Alone)"},
      {"->", "Punct('-' Joint) Punct('>' Alone)"},
      {"+=", "Punct('+' Joint) Punct('=' Alone)"},
      {"+ =", "Punct('+' Alone) Punct('=' Alone)"},
      {"#![]", "Punct('#' Joint) Punct('!' Alone) Group(Bracket @[] [])"},
      {"a,b", "Ident(a) Punct(',' Alone) Ident(b)"},
      {"=>$x?", "Punct('=' Joint) Punct('>' Joint) Punct('$' Alone) Ident(x) Punct('?' Alone)"},
      {"~@%^|;",
       "Punct('~' Joint) Punct('@' Joint) Punct('%' Joint) Punct('^' Joint) "
       "Punct('|' Joint) Punct(';' Alone)"},
      // What follows a mark at once but is not a mark leaves it Alone.
      {"+'a", "Punct('+' Alone) Punct('\\'' Joint) Ident(a)"},
      {"='x'", "Punct('=' Alone) Literal('x')"},
      {"+()", "Punct('+' Alone) Group(Parenthesis @() [])"},
      {"+//c\n=", "Punct('+' Alone) Punct('=' Alone)"},
      {"+/*c*/=", "Punct('+' Alone) Punct('=' Alone)"},
      {"*/ /", "Punct('*' Joint) Punct('/' Alone) Punct('/' Alone)"},
  };
  for (const Case& c : cases) EXPECT_EQ(dump(rust(c.source)), c.expected) << c.source;
}

TEST_F(Lexer, GroupsSpanTheirDelimiters) {
  // The text after `@` is the source the group covers, so these cases check the start and the end
  // of each span at once. Both delimiters are included, also for invisible groups, even when they
  // hold nothing.
  const Case cases[] = {
      {"(a [b] {c})",
       "Group(Parenthesis @(a [b] {c}) [Ident(a) Group(Bracket @[b] [Ident(b)]) "
       "Group(Brace @{c} [Ident(c)])])"},
      {"()[]{}", "Group(Parenthesis @() []) Group(Bracket @[] []) Group(Brace @{} [])"},
      {"«1.34»", "Group(None @«1.34» [Literal(1.34)])"},
      {"««1.34»»", "Group(None @««1.34»» [Group(None @«1.34» [Literal(1.34)])])"},
      {"«» x", "Group(None @«» []) Ident(x)"},
      {"(«a» b)", "Group(Parenthesis @(«a» b) [Group(None @«a» [Ident(a)]) Ident(b)])"},
  };
  for (const Case& c : cases) EXPECT_EQ(dump(rust(c.source)), c.expected) << c.source;
}

TEST_F(Lexer, SpansGiveLineColumnAndSourceText) {
  std::vector<TokenTree> top = test::trees(rust("fn f() {\n\tlet s = \"é\"; // note\n}"));
  // The indexing below, including `top[3]`, relies on exactly four trees: `fn`, `f`, the
  // parentheses and the braces.
  ASSERT_EQ(top.size(), 4u);
  // Here `source` holds the expected line and column, and `expected` the text the span covers.
  const Case outer[] = {
      {"1:1", "fn"}, {"1:4", "f"}, {"1:5", "()"}, {"1:8", "{\n\tlet s = \"é\"; // note\n}"}};
  for (std::size_t i = 0; i < top.size(); ++i) {
    EXPECT_EQ(line_col(top[i].span()), outer[i].source);
    EXPECT_EQ(at(top[i].span()), outer[i].expected);
  }

  // The braces are opened only after the loop above, because into_group takes the tree out of
  // `top[3]` and leaves nothing there to ask for a span.
  std::vector<TokenTree> body = test::trees(std::move(top[3]).into_group().stream());
  // Columns count characters, and a tab is one of them. `let` therefore starts at 2, and the
  // literal at 10 is three characters long, which puts `;` at 13; counted in bytes it would be 14,
  // as `é` takes two.
  const Case inner[] = {
      {"2:2", "let"}, {"2:6", "s"}, {"2:8", "="}, {"2:10", "\"é\""}, {"2:13", ";"}};
  ASSERT_EQ(body.size(), std::size(inner));
  for (std::size_t i = 0; i < body.size(); ++i) {
    EXPECT_EQ(line_col(body[i].span()), inner[i].source) << inner[i].expected;
    EXPECT_EQ(at(body[i].span()), inner[i].expected);
  }
}

TEST_F(Lexer, SpansCountLinesAfterCrLfAndCharactersAfterNonAscii) {
  std::vector<TokenTree> top =
      test::trees(rust("\xEF\xBB\xBF"
                       "a\r\n  «é» 'x\r\nz"));
  // The byte-order mark takes no column, so `a` is at 1:1, and CR LF ends one line, not two. On
  // the second line `«é»` fills columns 3 to 5 and a space column 6, so the quote is at 7. No
  // closing quote follows `x`, so this is a lifetime and not a character.
  const Case expected[] = {{"1:1", "a"}, {"2:3", "«é»"}, {"2:7", "'"}, {"2:8", "x"}, {"3:1", "z"}};
  ASSERT_EQ(top.size(), std::size(expected));
  for (std::size_t i = 0; i < top.size(); ++i) {
    EXPECT_EQ(line_col(top[i].span()), expected[i].source) << expected[i].expected;
    EXPECT_EQ(at(top[i].span()), expected[i].expected);
  }
}

TEST_F(Lexer, CommentsAreSkipped) {
  const Case cases[] = {
      {"a // line\nb", "Ident(a) Ident(b)"},
      {"a /* block */ b", "Ident(a) Ident(b)"},
      {"a /* outer /* nested */ still */ b", "Ident(a) Ident(b)"},
      {"a //// four slashes\nb", "Ident(a) Ident(b)"},
      {"a /**/ /***/ /*** x */ b", "Ident(a) Ident(b)"},
      {"a // no newline at the end", "Ident(a)"},
      {"a \t\r\n\v\f\u0085\u200E\u200F\u2028\u2029b", "Ident(a) Ident(b)"},
  };
  for (const Case& c : cases) EXPECT_EQ(dump(rust(c.source)), c.expected) << c.source;
}

TEST_F(Lexer, DocCommentsBecomeDocAttributes) {
  // Each tree made from the comment has the whole comment as its span, hence the repeated `@///
  // text`. The dump adds that part to a leaf when the covered source differs from the token's own
  // text. The space after the slashes belongs to the string.
  const Case cases[] = {
      {"/// text",
       "Punct('#' Alone @/// text) Group(Bracket @/// text [Ident(doc @/// text) "
       "Punct('=' Alone @/// text) Literal(\" text\" @/// text)])"},
      {"//! inner",
       "Punct('#' Alone @//! inner) Punct('!' Alone @//! inner) Group(Bracket "
       "@//! inner [Ident(doc @//! inner) Punct('=' Alone @//! inner) "
       "Literal(\" inner\" @//! inner)])"},
  };
  for (const Case& c : cases) EXPECT_EQ(dump(rust(c.source)), c.expected) << c.source;

  // The string is the comment's body escaped as rustc escapes it.
  const Case bodies[] = {
      {"/// text\nfn", "#[doc = \" text\"] fn"},
      {"///", "#[doc = \"\"]"},
      {"/** block */", "#[doc = \" block \"]"},
      {"/*! inner block */", "# ![doc = \" inner block \"]"},
      {"/** a /* nested */ b */", "#[doc = \" a /* nested */ b \"]"},
      {"/// it's \"quoted\" \\ back", "#[doc = \" it\\'s \\\"quoted\\\" \\\\ back\"]"},
      {"///\ttab é\u200B", "#[doc = \"\\ttab é\\u{200b}\"]"},
      {"/**\n * two\n */", "#[doc = \"\\n * two\\n \"]"},
  };
  // A single quote is escaped here, as in `it\'s`, whereas Literal::string leaves it alone, so the
  // two ways of escaping cannot be swapped for each other. The `#` of an inner comment is Alone,
  // which print shows as a space before the `!`.
  for (const Case& c : bodies) EXPECT_EQ(print(rust(c.source)), c.expected) << c.source;
}

TEST_F(Lexer, MalformedTextIsAnErrorAtItsLineAndColumn) {
  // Where the column points differs by error and is part of the expectation. A bad character in an
  // escape is blamed itself, so `"\q"` gives column 3, while a value out of range blames the
  // backslash, so `"\x80"` gives column 2. An unterminated `b"abc` is blamed at its quote, but an
  // unterminated raw string at its first letter. A wrong closing delimiter is blamed where it
  // stands, a missing one at the delimiter left open: in `««a»` the single `»` closes the inner
  // group, so the outer one at column 1 is reported.
  const Case cases[] = {
      // unterminated literals and comments
      {"x\n  \"abc", "2:3: unterminated double quote string"},
      {"\"abc\\\"", "1:1: unterminated double quote string"},
      {"b\"abc", "1:2: unterminated double quote byte string"},  // at the quote
      {"c\"abc", "1:2: unterminated C string"},
      {"'\\", "1:1: unterminated character literal"},
      {"' x\n", "1:1: unterminated character literal"},
      {"b'a", "1:2: unterminated byte constant"},
      {"r#\"abc\"", "1:1: unterminated raw string"},
      {"  br##\"abc\"#", "1:3: unterminated raw string"},
      {"r#",
       "1:1: found invalid character; only `#` is allowed in raw string delimitation: \\u{0}"},
      {"r##x", "1:1: found invalid character; only `#` is allowed in raw string delimitation: x"},
      {"r#\t", "1:1: found invalid character; only `#` is allowed in raw string delimitation: \\t"},
      {"a /* one /* two */", "1:3: unterminated block comment"},
      {"/** doc", "1:1: unterminated block doc-comment"},
      // delimiters
      {"(]", "1:2: mismatched closing delimiter: `]`"},
      {"«)", "1:2: mismatched closing delimiter: `)`"},
      {"a)", "1:2: unexpected closing delimiter: `)`"},
      {"a » b", "1:3: unexpected closing delimiter: `»`"},
      {"fn f() {\n  (a\n}", "3:1: mismatched closing delimiter: `}`"},
      {"fn f() {\n  (a)", "1:8: unclosed delimiter `{`"},
      {"««a»", "1:1: unclosed delimiter `«`"},
      // characters that start no token
      {"a \u00A0b", "1:3: unknown start of token: \\u{a0}"},
      {"`", "1:1: unknown start of token: `"},
      {"\\", "1:1: unknown start of token: \\"},
      {"x\n\u2010", "2:1: unknown start of token: \\u{2010}"},  // rustc escapes all but ASCII
      {"😀", "1:1: identifiers cannot contain emoji: `😀`"},
      {" a😀b", "1:2: identifiers cannot contain emoji: `a😀b`"},
      {"ok \xFF", "1:4: stream did not contain valid UTF-8"},
      // character literals
      {"''", "1:2: empty character literal"},
      {"b''", "1:3: empty character literal"},
      {"'ab'", "1:1: character literal may only contain one codepoint"},
      {"'\\n\\n'", "1:1: character literal may only contain one codepoint"},
      {"'''", "1:2: character constant must be escaped: `'`"},
      {"b'ab'", "1:1: character literal may only contain one codepoint"},
      {"'0a", "1:1: lifetimes cannot start with a number"},
      // escapes
      {"\"\\q\"", "1:3: unknown character escape: `q`"},
      {"b\"\\q\"", "1:4: unknown byte escape: `q`"},
      {"b'\\xZZ'", "1:5: invalid character in numeric character escape: `Z`"},
      {"\"ok\\x8\"", "1:4: numeric character escape is too short"},
      {"\"\\x80\"", "1:2: out of range hex escape"},
      {"'\\u{110000}'", "1:2: invalid unicode character escape"},
      {"\"\\u{D800}\"", "1:2: invalid unicode character escape"},
      {"\"\\u{1234567}\"", "1:2: overlong unicode escape"},
      {"\"\\u{}\"", "1:2: empty unicode escape"},
      {"\"\\u{_1}\"", "1:5: invalid start of unicode escape: `_`"},
      {"\"\\u{12\"", "1:2: unterminated unicode escape"},
      {"\"\\u{1x}\"", "1:6: invalid character in unicode escape: `x`"},
      {"\"\\u12\"", "1:2: incorrect unicode escape sequence"},
      {"b\"\\u{41}\"", "1:3: unicode escape in byte string"},
      {"b\"é\"", "1:3: non-ASCII character in byte string literal"},
      {"br\"é\"", "1:4: non-ASCII character in raw byte string literal"},
      {"b'é'", "1:3: non-ASCII character in byte literal"},
      {"c\"a\\0\"", "1:4: null characters in C string literals are not supported"},
      {"\"a\rb\"", "1:3: bare CR not allowed in string, use `\\r` instead"},
      {"r\"a\rb\"", "1:4: bare CR not allowed in raw string"},
      {"'\t'", "1:2: character constant must be escaped: `\\t`"},
      {"'\\\n'", "1:3: unknown character escape: `\\n`"},
      // numbers
      {"0x", "1:1: no valid digits found for number"},
      {"0b_", "1:1: no valid digits found for number"},
      {"1e", "1:1: expected at least one digit in exponent"},
      {"1.5e+x", "1:1: expected at least one digit in exponent"},
      {"0x1.5", "1:1: hexadecimal float literal is not supported"},
      {"0b1e3", "1:1: binary float literal is not supported"},
      {"0b102", "1:5: invalid digit for a base 2 literal"},
      {"0o78", "1:4: invalid digit for a base 8 literal"},
      // identifiers
      {"r#self", "1:1: `self` cannot be a raw identifier"},
      {"r#_", "1:1: `_` cannot be a raw identifier"},
      {"foo\"x\"", "1:1: prefix `foo` is unknown"},
      {"k#x", "1:1: prefix `k` is unknown"},
      {"///a\rb", "1:5: bare CR not allowed in doc-comment"},
      // suffixes
      {"\"x\"_", "1:4: underscore literal suffix is not allowed"},
      {"'a'_ x", "1:4: underscore literal suffix is not allowed"},
      {"br\"x\"_", "1:6: underscore literal suffix is not allowed"},
  };
  for (const Case& c : cases) EXPECT_EQ(test::lex_error(c.source), c.expected) << c.source;
}

TEST_F(Lexer, ErrorsNameTheFileAndTheBytesBlamed) {
  // The lexer is called directly because this test needs the error object, with its byte range and
  // its source, and not only the rendered text.
  local::LexResult lexed = local::lex("file.rs", "x\n  \"abc");
  ASSERT_FALSE(lexed.ok());
  EXPECT_EQ(local::describe(lexed.error()), "file.rs:2:3: unterminated double quote string");
  // Offsets are in bytes and the end is exclusive. `x`, the line break and two spaces take bytes 0
  // to 3, so the opening quote is byte 4 and the range ends at 5. The text behind the quote is not
  // blamed.
  EXPECT_EQ(lexed.error().at.lo, 4u);
  EXPECT_EQ(lexed.error().at.hi, 5u);
  // The session can still return the source although lexing it failed.
  EXPECT_EQ(session.source_text(lexed.error().at.source), "x\n  \"abc");
}

TEST_F(Lexer, AHundredThousandLevelsOfNestingNeedNoDeepStack) {
  // Code that used one call frame per level, whether to lex, print, dump or release the trees,
  // would be likely to overrun an ordinary stack at this depth.
  constexpr std::size_t kDepth = 100000;
  // Builds both the source and its expected dump. At a depth of 2 with parentheses it would give
  // `((x))` for the one and `Group(Parenthesis [Group(Parenthesis [Ident(x)])])` for the other.
  const auto nested = [&](const char* open, const char* inner, const char* close) {
    std::string t;
    for (std::size_t i = 0; i < kDepth; ++i) t += open;
    t += inner;
    for (std::size_t i = 0; i < kDepth; ++i) t += close;
    return t;
  };
  const struct {
    const char* open;
    const char* close;
    const char* dumped;
  } kinds[] = {{"(", ")", "Group(Parenthesis ["}, {"«", "»", "Group(None ["}};
  for (const auto& k : kinds) {
    const std::string text = nested(k.open, "x", k.close);
    TokenStream stream = rust(text);
    EXPECT_EQ(print(stream), text);
    // Spans must be hidden here. With them each group would repeat the source it covers, and
    // 100000 levels of up to 200001 characters add up to about ten billion.
    EXPECT_EQ(dump(stream, local::Spans::Hidden), nested(k.dumped, "Ident(x)", "])"));

    // Down to the identifier, one group at a time.
    std::size_t depth = 0;
    // The stream is given away here, so this has to come after the print and the dump that still
    // read it.
    std::vector<TokenTree> level = test::trees(std::move(stream));
    while (level.size() == 1 && level[0].is_group()) {
      ++depth;
      // The right side is finished before the assignment replaces the vector, so moving `level[0]`
      // out of the vector being assigned to is in order.
      level = test::trees(std::move(level[0]).into_group().stream());
    }
    EXPECT_EQ(depth, kDepth);
    ASSERT_EQ(level.size(), 1u);
    EXPECT_EQ(level[0].text(), "x");
  }

  // The cursor opens every invisible group on its way to the identifier.
  IterImpl cursor(rust(nested("«", "x", "»")));
  Option<TokenTree> only = cursor.next();
  ASSERT_TRUE(only.has_value());
  EXPECT_EQ(only->text(), "x");
  EXPECT_FALSE(cursor.next().has_value());

  // With no closing delimiter at all, the innermost open one is blamed: the last `[`, at column
  // 100000.
  EXPECT_EQ(test::lex_error(std::string(kDepth, '[')), "1:100000: unclosed delimiter `[`");
}

// The dump of `text` as `edition` reads it, or "error LINE:COLUMN: MESSAGE".
std::string read_as(local::Edition edition, std::string_view text) {
  local::LexOptions options;
  options.edition = edition;
  local::LexResult lexed = local::lex("test.rs", text, options);
  if (lexed.ok()) return dump(lexed.take());
  const local::LexError& e = lexed.error();
  // The leading word lets trees and failures share one column type in the table below, since a
  // source may change from the one to the other between editions.
  return "error " + std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.message;
}

TEST_F(Lexer, TheEditionDecidesWhatReservedSyntaxMeans) {
  using local::Edition;
  // Small differences in the source decide here. A lifetime followed directly by `#` counts as an
  // unknown prefix from 2021 on, but one followed by a string, as in `'a"x"`, does not. In 2024 a
  // `#` is refused only when it touches a quote or another `#`, so `# "s"` with a space still
  // reads as two trees. `#"open` fails alike in every edition, at the quote in column 2, because
  // the missing end is reported before the reserved form.
  const struct {
    const char* source;
    const char* before_2021;  // 2015 and 2018 alike
    const char* in_2021;
    const char* in_2024;
  } cases[] = {
      // Unknown prefixes: a word and the next token before 2021, errors after.
      {"k#x", "Ident(k) Punct('#' Alone) Ident(x)", "error 1:1: prefix `k` is unknown",
       "error 1:1: prefix `k` is unknown"},
      {"k\"a\" k'a'", "Ident(k) Literal(\"a\") Ident(k) Literal('a')",
       "error 1:1: prefix `k` is unknown", "error 1:1: prefix `k` is unknown"},
      {"br'a'", "Ident(br) Literal('a')", "error 1:1: prefix `br` is unknown",
       "error 1:1: prefix `br` is unknown"},
      {"'a#b", "Punct('\\'' Joint) Ident(a) Punct('#' Alone) Ident(b)",
       "error 1:1: prefix `'a` is unknown", "error 1:1: prefix `'a` is unknown"},
      {"'a\"x\"", "Punct('\\'' Joint) Ident(a) Literal(\"x\")",
       "Punct('\\'' Joint) Ident(a) Literal(\"x\")", "Punct('\\'' Joint) Ident(a) Literal(\"x\")"},
      // C strings are 2021's.
      {"c\"x\"", "Ident(c) Literal(\"x\")", "Literal(c\"x\")", "Literal(c\"x\")"},
      {"cr#\"y\"#", "Ident(cr) Punct('#' Alone) Literal(\"y\") Punct('#' Alone)",
       "Literal(cr#\"y\"#)", "Literal(cr#\"y\"#)"},
      {"c'x'", "Ident(c) Literal('x')", "error 1:1: prefix `c` is unknown",
       "error 1:1: prefix `c` is unknown"},
      // So are raw lifetimes, whatever follows them but a quote.
      {"'r#a", "Punct('\\'' Joint) Ident(r) Punct('#' Alone) Ident(a)",
       "Punct('\\'' Joint) Ident(r#a)", "Punct('\\'' Joint) Ident(r#a)"},
      {"'r#fn# x",
       "Punct('\\'' Joint) Ident(r) Punct('#' Alone) Ident(fn) Punct('#' Alone) Ident(x)",
       "Punct('\\'' Joint) Ident(r#fn) Punct('#' Alone) Ident(x)",
       "Punct('\\'' Joint) Ident(r#fn) Punct('#' Alone) Ident(x)"},
      {"'r#_", "Punct('\\'' Joint) Ident(r) Punct('#' Alone) Ident(_)",
       "error 1:1: `_` cannot be a raw lifetime", "error 1:1: `_` cannot be a raw lifetime"},
      {"'r#Self", "Punct('\\'' Joint) Ident(r) Punct('#' Alone) Ident(Self)",
       "error 1:1: `Self` cannot be a raw lifetime", "error 1:1: `Self` cannot be a raw lifetime"},
      {"'r#a'b",
       "Punct('\\'' Joint) Ident(r) Punct('#' Alone) Ident(a) Punct('\\'' Joint) Ident(b)",
       "error 1:1: character literal may only contain one codepoint",
       "error 1:1: character literal may only contain one codepoint"},
      // Guarded strings and runs of `#` are 2024's.
      {"#\"x\"#", "Punct('#' Alone) Literal(\"x\") Punct('#' Alone)",
       "Punct('#' Alone) Literal(\"x\") Punct('#' Alone)", "error 1:1: invalid string literal"},
      {"a ##\"x\"## b",
       "Ident(a) Punct('#' Joint) Punct('#' Alone) Literal(\"x\") Punct('#' Joint) "
       "Punct('#' Alone) Ident(b)",
       "Ident(a) Punct('#' Joint) Punct('#' Alone) Literal(\"x\") Punct('#' Joint) "
       "Punct('#' Alone) Ident(b)",
       "error 1:3: invalid string literal"},
      {"x ### y", "Ident(x) Punct('#' Joint) Punct('#' Joint) Punct('#' Alone) Ident(y)",
       "Ident(x) Punct('#' Joint) Punct('#' Joint) Punct('#' Alone) Ident(y)",
       "error 1:3: reserved multi-hash token is forbidden"},
      {"#\"open", "error 1:2: unterminated double quote string",
       "error 1:2: unterminated double quote string",
       "error 1:2: unterminated double quote string"},
      // What every edition reads alike.
      {"# [a] #![b] # \"s\"",
       "Punct('#' Alone) Group(Bracket @[a] [Ident(a)]) Punct('#' Joint) Punct('!' Alone) "
       "Group(Bracket @[b] [Ident(b)]) Punct('#' Alone) Literal(\"s\")",
       "Punct('#' Alone) Group(Bracket @[a] [Ident(a)]) Punct('#' Joint) Punct('!' Alone) "
       "Group(Bracket @[b] [Ident(b)]) Punct('#' Alone) Literal(\"s\")",
       "Punct('#' Alone) Group(Bracket @[a] [Ident(a)]) Punct('#' Joint) Punct('!' Alone) "
       "Group(Bracket @[b] [Ident(b)]) Punct('#' Alone) Literal(\"s\")"},
      {"r#a#b r##\"x\"## br\"y\" b'z'",
       "Ident(r#a) Punct('#' Alone) Ident(b) Literal(r##\"x\"##) Literal(br\"y\") Literal(b'z')",
       "Ident(r#a) Punct('#' Alone) Ident(b) Literal(r##\"x\"##) Literal(br\"y\") Literal(b'z')",
       "Ident(r#a) Punct('#' Alone) Ident(b) Literal(r##\"x\"##) Literal(br\"y\") Literal(b'z')"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_as(Edition::E2015, c.source), c.before_2021) << c.source;
    EXPECT_EQ(read_as(Edition::E2018, c.source), c.before_2021) << c.source;
    EXPECT_EQ(read_as(Edition::E2021, c.source), c.in_2021) << c.source;
    EXPECT_EQ(read_as(Edition::E2024, c.source), c.in_2024) << c.source;
  }
}

TEST_F(Lexer, AShebangLineIsSkipped) {
  // Whether a leading `#!` starts a line to skip depends on the next token: if it is `[`, the text
  // is an attribute and all of it is lexed. A doc comment counts as such a token and a plain
  // comment does not. When the line is skipped its contents are not lexed, so an unterminated
  // comment in it does no harm.
  const Case cases[] = {
      {"#!/usr/bin/env run\nfn", "Ident(fn)"},
      {"#!", ""},
      {"\xEF\xBB\xBF#!x\ny", "Ident(y)"},  // after the byte-order mark
      {"#! /// a doc comment is a token\n[x]", "Group(Bracket @[x] [Ident(x)])"},
      {"#! /* unterminated\n[x]", "Group(Bracket @[x] [Ident(x)])"},
      // Not one: an inner attribute, past whitespace and plain comments.
      {"#![a]", "Punct('#' Joint) Punct('!' Alone) Group(Bracket @[a] [Ident(a)])"},
      {"#!\n [a]", "Punct('#' Joint) Punct('!' Alone) Group(Bracket @[a] [Ident(a)])"},
      {"#! // c\n/* d */ [a]", "Punct('#' Joint) Punct('!' Alone) Group(Bracket @[a] [Ident(a)])"},
      // Nor anywhere but at the very start.
      {" #!y", "Punct('#' Joint) Punct('!' Alone) Ident(y)"},
      {"x\n#!y", "Ident(x) Punct('#' Joint) Punct('!' Alone) Ident(y)"},
  };
  for (const Case& c : cases) EXPECT_EQ(dump(rust(c.source)), c.expected) << c.source;

  std::vector<TokenTree> after = test::trees(rust("#!/bin/run\r\nfn"));
  ASSERT_EQ(after.size(), 1u);
  // The skipped line still counts for positions, with CR LF as one line break.
  EXPECT_EQ(line_col(after[0].span()), "2:1");
}

TEST_F(Lexer, IdentifiersAreInNormalizationFormC) {
  // The tree's text is normalized while its span covers the source as written, so the dump shows
  // both. `e` with U+0301 composes to U+00E9. `x` with two marks has no composed form, so only
  // their order changes: U+0327 has the lower combining class and goes first. The Hangul case is
  // U+AC00 plus 1, as its first two parts have index 0 and the final consonant has index 1.
  const Case cases[] = {
      {"e\u0301", "Ident(\u00E9 @e\u0301)"},
      {"r#e\u0301", "Ident(r#\u00E9 @r#e\u0301)"},
      {"'e\u0301", "Punct('\\'' Joint) Ident(\u00E9 @e\u0301)"},
      {"'r#e\u0301", "Punct('\\'' Joint) Ident(r#\u00E9 @r#e\u0301)"},
      {"\u212B", "Ident(\u00C5 @\u212B)"},                          // a singleton
      {"x\u0301\u0327", "Ident(x\u0327\u0301 @x\u0301\u0327)"},     // marks in canonical order
      {"\u1100\u1161\u11A8", "Ident(\uAC01 @\u1100\u1161\u11A8)"},  // Hangul, by arithmetic
      {"\u00E9 \uFB01", "Ident(\u00E9) Ident(\uFB01)"},  // composed already; NFKC is not asked
      {"\"x\"e\u0301", "Literal(\"x\"e\u0301)"},         // a suffix is kept as written
  };
  for (const Case& c : cases) EXPECT_EQ(dump(rust(c.source)), c.expected) << c.source;
}

TEST_F(Lexer, InvisibleGroupNotationIsForTestsOnly) {
  // With the default options `«` starts no token. The test helper below does know the notation, so
  // it calls a stray `»` a closing delimiter instead.
  local::LexResult plain = local::lex("src.rs", "\u00ABa\u00BB");
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(local::describe(plain.error()), "src.rs:1:1: unknown start of token: \\u{ab}");
  EXPECT_EQ(test::lex_error("a \u00BB"), "1:3: unexpected closing delimiter: `\u00BB`");
}

TEST_F(Lexer, ATokenCostsAFewWordsWhateverItsText) {
  // A tree, a span and a place in a stream; texts stay in the source. They are
  // made of 32-bit fields, not pointers, so a token costs as many bytes on a
  // 32-bit target as on a 64-bit one.
  constexpr std::size_t kBytesPerToken = 32;
  // At 200 characters the word is far longer than the 32 bytes allowed for a token, so text kept
  // with each token would push the total over the limit.
  const std::string long_word(200, 'w');
  const struct {
    std::string unit;    // repeated to make the source
    std::size_t tokens;  // in it, a group's delimiters counted as two
    // `f(x) ` has four tokens, `f`, `(`, `x` and `)`, but three trees, since the two delimiters
    // belong to one group.
    std::size_t trees;
  } cases[] = {
      {";", 1, 1}, {long_word + " ", 1, 1}, {"\"" + long_word + "\" ", 1, 1}, {"f(x) ", 4, 3}};
  constexpr std::size_t kRepeats = 20000;
  for (const auto& c : cases) {
    // A session for each case keeps its counts free of the trees made by the cases before it.
    local::Session s;
    std::string text;
    for (std::size_t i = 0; i < kRepeats; ++i) text += c.unit;
    EXPECT_FALSE(rust(text).is_empty()) << c.unit;
    // The stream was a temporary and is gone by now, yet the session still counts its trees: 60000
    // for the last case, three for each of 20000 repeats.
    EXPECT_EQ(s.tree_count(), kRepeats * c.trees) << c.unit;
    // The limit goes by tokens, not trees, so the last case may use 20000 * 4 * 32 = 2560000
    // bytes.
    EXPECT_LE(s.token_bytes(), kRepeats * c.tokens * kBytesPerToken) << c.unit;
  }
}

class LiteralString : public HostTest {};

TEST_F(LiteralString, EscapesAsRustcDoes) {
  // Printable characters beyond ASCII stay as they are, but a combining mark is escaped even
  // behind the letter it belongs to. In the last two cases the skin tone modifier is kept while
  // the variation selector next to it is escaped, and so are an unassigned code point and a
  // noncharacter.
  const Case cases[] = {
      {"abc", "\"abc\""},
      {"", "\"\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"it's", "\"it's\""},
      {"line\nbreak\r\ttab", "\"line\\nbreak\\r\\ttab\""},
      {"expected `(` after `since`", "\"expected `(` after `since`\""},
      {"é ü 変 😀", "\"é ü 変 😀\""},
      // other controls, format and separator characters, private use,
      // combining marks: \u{..} in lower-case hex without leading zeros
      {"\x01\x1b\x7f", "\"\\u{1}\\u{1b}\\u{7f}\""},
      {"\u0085\u00A0\u00AD", "\"\\u{85}\\u{a0}\\u{ad}\""},
      {"a\u200Bb\u2028\uFEFF", "\"a\\u{200b}b\\u{2028}\\u{feff}\""},
      {"\u3000\uE000\U0010FFFD", "\"\\u{3000}\\u{e000}\\u{10fffd}\""},
      {"e\u0301", "\"e\\u{301}\""},
      {"\u0301x", "\"\\u{301}x\""},
      {"\uFE0F\U0001F3FB\U000E0020\u200C\u200D",
       "\"\\u{fe0f}\U0001F3FB\\u{e0020}\\u{200c}\\u{200d}\""},
      {"\u0378\uFDD0\U000E01EF", "\"\\u{378}\\u{fdd0}\\u{e01ef}\""},
  };
  for (const Case& c : cases) {
    Literal lit = Literal::string(c.source);
    EXPECT_EQ(lit.text(), c.expected) << c.source;
  }
  // The NUL character needs a length to get in.
  EXPECT_EQ(Literal::string(std::string_view("a\0b", 3)).text(), "\"a\\0b\"");
}

TEST_F(LiteralString, ValueSurvivesTheRoundTrip) {
  // The string with a NUL is given its length of 10, because a std::string made from the bare
  // pointer would end at `nul`. The value `«»` shows that the group notation has no effect inside
  // a string literal.
  const std::string values[] = {
      "plain", "",     "quote \" and backslash \\",    "\\\"\\\"", "lines\n\r\n",
      "tab\t", "it's", std::string("nul\0inside", 10), "\x01\x7f", "é\u0301\u200B\u00A0😀",
      "«»",    "{}",
  };
  for (const std::string& v : values) {
    Literal lit = Literal::string(v);
    // Decoding must undo the escaping exactly; comparing values keeps this test independent of how
    // each character is spelled.
    EXPECT_EQ(test::value(lit), v) << lit.text();
    // And the text is a literal the lexer reads back as one token.
    EXPECT_EQ(dump(rust(lit.text()), local::Spans::Hidden),
              "Literal(" + std::string(lit.text()) + ")");
  }
}

TEST_F(LiteralString, CarriesItsSpan) {
  std::vector<TokenTree> top = test::trees(rust("x"));
  EXPECT_EQ(at(Literal::string("v").span()), "<call site>");
  // The span is taken from `x` although the literal's text is `"v"`: it says where the literal is
  // reported, not what it contains.
  EXPECT_EQ(at(Literal::string("v", top[0].span()).span()), "x");
}

TEST_F(LiteralString, ValueOfWrittenStringLiterals) {
  const Case cases[] = {
      {"\"a\\x41\\u{e9}\\u{1F6_00}\"", "aAé😀"},
      {"\"a\\\n     b\"", "ab"},
      {"r#\"a \"quote\" \\n\"#", "a \"quote\" \\n"},
      {"b\"\\x41\"", "A"},
      {"c\"\\u{e9}\"", "é"},
  };
  for (const Case& c : cases) EXPECT_EQ(test::value(c.source), c.expected) << c.source;
  // Only a source that is exactly one valid string literal has a value. A suffix, a second literal
  // or a bad escape gives nullopt rather than a partial result.
  for (const char* not_one : {"\"abc", "'a'", "1", "\"a\"suf", "\"a\" \"b\"", "\"\\q\"", "x"}) {
    EXPECT_EQ(test::value(not_one), std::nullopt) << not_one;
  }
}

}  // namespace
}  // namespace toolgate
