// The local host's lexer, printer and string-literal escaping: the token
// streams a macro would receive from rustc for a given source text.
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

struct Case {
  const char* source;
  const char* expected;
};

class Lexer : public HostTest {};

TEST_F(Lexer, IdentifiersAndKeywordsAreIdents) {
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
    EXPECT_EQ(dump(stream), "Literal(" + std::string(text) + ")") << text;
  }
}

TEST_F(Lexer, NumbersEndWhereRustcEndsThem) {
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
  ASSERT_EQ(top.size(), 4u);
  const Case outer[] = {
      {"1:1", "fn"}, {"1:4", "f"}, {"1:5", "()"}, {"1:8", "{\n\tlet s = \"é\"; // note\n}"}};
  for (std::size_t i = 0; i < top.size(); ++i) {
    EXPECT_EQ(line_col(top[i].span()), outer[i].source);
    EXPECT_EQ(at(top[i].span()), outer[i].expected);
  }

  std::vector<TokenTree> body = test::trees(std::move(top[3]).into_group().stream());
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
  for (const Case& c : bodies) EXPECT_EQ(print(rust(c.source)), c.expected) << c.source;
}

TEST_F(Lexer, MalformedTextIsAnErrorAtItsLineAndColumn) {
  const Case cases[] = {
      // unterminated literals and comments
      {"x\n  \"abc", "2:3: unterminated double quote string"},
      {"\"abc\\\"", "1:1: unterminated double quote string"},
      {"b\"abc", "1:1: unterminated double quote byte string"},
      {"c\"abc", "1:1: unterminated C string"},
      {"'\\", "1:1: unterminated character literal"},
      {"' x\n", "1:1: unterminated character literal"},
      {"b'a", "1:1: unterminated byte constant"},
      {"r#\"abc\"", "1:1: unterminated raw string"},
      {"  br##\"abc\"#", "1:3: unterminated raw string"},
      {"r#", "1:1: unterminated raw string"},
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
      {"''", "1:1: empty character literal"},
      {"'ab'", "1:1: character literal may only contain one codepoint"},
      {"'\\n\\n'", "1:1: character literal may only contain one codepoint"},
      {"'''", "1:2: character constant must be escaped: `'`"},
      {"b'ab'", "1:1: byte literal may only contain one byte"},
      {"'0a", "1:1: lifetimes cannot start with a number"},
      // escapes
      {"\"\\q\"", "1:2: unknown character escape: `q`"},
      {"\"ok\\x8\"", "1:4: numeric character escape is too short"},
      {"\"\\x80\"", "1:2: out of range hex escape"},
      {"'\\u{110000}'", "1:2: invalid unicode character escape"},
      {"\"\\u{D800}\"", "1:2: unicode escape must not be a surrogate"},
      {"\"\\u{1234567}\"", "1:2: overlong unicode escape"},
      {"\"\\u{}\"", "1:2: empty unicode escape"},
      {"\"\\u{_1}\"", "1:5: invalid start of unicode escape: `_`"},
      {"\"\\u{12\"", "1:2: unterminated unicode escape"},
      {"\"\\u{1x}\"", "1:6: invalid character in unicode escape"},
      {"\"\\u12\"", "1:2: incorrect unicode escape sequence"},
      {"b\"\\u{41}\"", "1:3: unicode escape in byte string"},
      {"b\"é\"", "1:3: non-ASCII character in byte string literal"},
      {"br\"é\"", "1:4: non-ASCII character in raw byte string literal"},
      {"b'é'", "1:3: non-ASCII character in byte literal"},
      {"c\"a\\0\"", "1:4: null characters in C string literals are not supported"},
      {"\"a\rb\"", "1:3: bare CR not allowed in string, use `\\r` instead"},
      {"r\"a\rb\"", "1:4: bare CR not allowed in raw string"},
      {"'\t'", "1:2: character constant must be escaped: `\\t`"},
      {"'\\\n'", "1:2: unknown character escape: `\\n`"},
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
  };
  for (const Case& c : cases) EXPECT_EQ(test::lex_error(c.source), c.expected) << c.source;
}

TEST_F(Lexer, ErrorsNameTheFileAndTheBytesBlamed) {
  local::LexResult lexed = local::lex("file.rs", "x\n  \"abc");
  ASSERT_FALSE(lexed.ok());
  EXPECT_EQ(local::describe(lexed.error()), "file.rs:2:3: unterminated double quote string");
  EXPECT_EQ(lexed.error().at.lo, 4u);
  EXPECT_EQ(lexed.error().at.hi, 5u);
  EXPECT_EQ(session.source_text(lexed.error().at.source), "x\n  \"abc");
}

TEST_F(Lexer, AHundredThousandLevelsOfNestingNeedNoDeepStack) {
  constexpr std::size_t kDepth = 100000;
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
    EXPECT_EQ(dump(stream, local::Spans::Hidden), nested(k.dumped, "Ident(x)", "])"));

    // Down to the identifier, one group at a time.
    std::size_t depth = 0;
    std::vector<TokenTree> level = test::trees(std::move(stream));
    while (level.size() == 1 && level[0].is_group()) {
      ++depth;
      level = test::trees(std::move(level[0]).into_group().stream());
    }
    EXPECT_EQ(depth, kDepth);
    ASSERT_EQ(level.size(), 1u);
    EXPECT_EQ(level[0].text(), "x");
  }

  // The cursor opens every invisible group on its way to the identifier.
  IterImpl cursor(rust(nested("«", "x", "»")));
  std::optional<TokenTree> only = cursor.next();
  ASSERT_TRUE(only.has_value());
  EXPECT_EQ(only->text(), "x");
  EXPECT_FALSE(cursor.next().has_value());

  EXPECT_EQ(test::lex_error(std::string(kDepth, '[')), "1:100000: unclosed delimiter `[`");
}

class Printer : public HostTest {};

TEST_F(Printer, WritesCompactRust) {
  const Case cases[] = {
      {"#[allow(clippy::incompatible_msrv)] fn f() {}",
       "#[allow(clippy::incompatible_msrv)] fn f() {}"},
      {"# [ allow ( x ) ]  fn  f ( ) { }", "#[allow(x)] fn f() {}"},
      {"compile_error!{\"m\"}", "compile_error! { \"m\" }"},
      {"#[cfg_attr(all(),repr(packed))]", "#[cfg_attr(all(), repr(packed))]"},
      {"#![doc = \"x\"]", "#![doc = \"x\"]"},
      {"pub(crate) const fn f(x: &'a str) -> u8 { 1 }",
       "pub(crate) const fn f(x: &'a str) -> u8 { 1 }"},
      {"let x = -1; a - 1; *p = !q;", "let x = -1; a - 1; *p = !q;"},
      {"a+=b; a + = b;", "a += b; a + = b;"},
      {"if (a) { v[0].len()? } else {}", "if (a) { v[0].len()? } else {}"},
      {"'a: loop { break 'a; }", "'a: loop { break 'a; }"},
      {"::std::f()", "::std::f()"},
      {"«1.34» «» ««a»»", "«1.34» «» ««a»»"},
      {"1.34.0 x.0.1 1..2 1.foo 1..=2", "1.34.0 x.0.1 1..2 1.foo 1..=2"},
      {"2025-01-01", "2025 - 01 - 01"},
      {"/// hi\nfn f() {}", "#[doc = \" hi\"] fn f() {}"},
      {"a != b", "a != b"},
      {"/ / /* c */ * /", "/ / * /"},
      // Generic arguments read tight; comparisons and `&&` stay apart.
      {"fn f<'a, T: Into<u8>>(x: Vec<T>) -> Option<u8> {}",
       "fn f<'a, T: Into<u8>>(x: Vec<T>) -> Option<u8> {}"},
      {"impl<T> A<T> for B<Vec<T>> {} f::<u8>()", "impl<T> A<T> for B<Vec<T>> {} f::<u8>()"},
      {"if a < b && c > d {}", "if a < b && c > d {}"},
  };
  for (const Case& c : cases) EXPECT_EQ(print(rust(c.source)), c.expected) << c.source;
}

TEST_F(Printer, PrintedTextLexesBackToTheSameTrees) {
  const char* const sources[] = {
      "#[allow(clippy::incompatible_msrv)] fn f() {}",
      "1.34.0 1. 1 . 0 1 .. 2 1. .5 1.e3 x.0.1 0x1F .max 1..=2 1.0 .0",
      "a::b -> c => d += e ..= f && g || h <<= i >>= j #! $ ? @ ~ % ^",
      "+ = - > : : . . , ; # ! & &&& * ** / / /* x */ / * /",
      "'a '_ &'a <'b> 'c'",
      "r#const «x» «» ««y» z» () [] {} («(«[]»)»)",
      "\"s\" b\"b\" r#\"r\"# c\"c\" 'x' b'y' 1u8 \"s\"suf",
      "/// doc\n//! inner\n/** block */ fn f() {}",
      "macro_rules! m { ($x:expr) => { $x + 1 }; }",
      "fn f<'a, T: Into<Vec<u8>>>(x: HashMap::<K, V>) -> Option<u8> where a<b, c > d && e {}",
  };
  for (const char* source : sources) {
    TokenStream first = rust(source);
    const std::string printed = print(first);
    TokenStream again = rust(printed);
    EXPECT_EQ(dump(again, local::Spans::Hidden), dump(first, local::Spans::Hidden))
        << source << "\nprinted as: " << printed;
    EXPECT_EQ(print(again), printed);
  }
}

TEST_F(Printer, WritesMarksJoinedByTheLibraryWithoutASpace) {
  TokenStream s;
  s.push(Ident("clippy", Span::call_site()));
  s.push(Punct(':', Spacing::Joint));
  s.push(Punct(':', Spacing::Alone));
  s.push(Ident("x", Span::call_site()));
  s.push(Punct('/', Spacing::Joint));  // joined to `/` it would open a comment
  s.push(Punct('/', Spacing::Alone));
  EXPECT_EQ(print(s), "clippy::x / /");
  EXPECT_EQ(dump(s),
            "Ident(clippy @<call site>) Punct(':' Joint @<call site>) "
            "Punct(':' Alone @<call site>) Ident(x @<call site>) "
            "Punct('/' Joint @<call site>) Punct('/' Alone @<call site>)");
}

class LiteralString : public HostTest {};

TEST_F(LiteralString, EscapesAsRustcDoes) {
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
  const std::string values[] = {
      "plain", "",     "quote \" and backslash \\",    "\\\"\\\"", "lines\n\r\n",
      "tab\t", "it's", std::string("nul\0inside", 10), "\x01\x7f", "é\u0301\u200B\u00A0😀",
      "«»",    "{}",
  };
  for (const std::string& v : values) {
    Literal lit = Literal::string(v);
    EXPECT_EQ(test::value(lit), v) << lit.text();
    // And the text is a literal the lexer reads back as one token.
    EXPECT_EQ(dump(rust(lit.text()), local::Spans::Hidden),
              "Literal(" + std::string(lit.text()) + ")");
  }
}

TEST_F(LiteralString, CarriesItsSpan) {
  std::vector<TokenTree> top = test::trees(rust("x"));
  EXPECT_EQ(at(Literal::string("v").span()), "<call site>");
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
  for (const char* not_one : {"\"abc", "'a'", "1", "\"a\"suf", "\"a\" \"b\"", "\"\\q\"", "x"}) {
    EXPECT_EQ(test::value(not_one), std::nullopt) << not_one;
  }
}

}  // namespace
}  // namespace toolgate
