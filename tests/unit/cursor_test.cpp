// The token cursor, the seven readers and Error, over streams lexed from
// source text so that every span can be checked as the text it covers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "iter.hpp"
#include "support.hpp"
#include "token.hpp"

namespace toolgate {
namespace {

using test::at;
using test::dump;
using test::rust;

// "message @ begin..end" with each span as the text it covers.
std::string described(const Error& e) {
  // The end is added only when its id differs from the beginning's, so an error on one tree reads
  // "m @ x" and one over a range "m @ x..y".
  std::string out = std::string(e.msg) + " @ " + at(e.begin);
  if (e.end.id != e.begin.id) out += ".." + at(e.end);
  return out;
}

// What `next` yields until the end, as a dump.
std::string rest(IterImpl& cursor) {
  // Uses the cursor up, so call it last. A failed collection comes back as its message in angle
  // brackets, which makes the comparison in the test fail with the reason in view.
  Result<TokenStream> collected = cursor.collect_rest();
  return collected.ok() ? dump(collected.value()) : "<" + std::string(collected.error().msg) + ">";
}

class Cursor : public test::HostTest {};

TEST_F(Cursor, OpensInvisibleGroupsAtAnyDepth) {
  // Empty invisible groups must vanish without ending the walk, and trees after a nested group
  // must still follow, as `d` and `e` do in `a «b «c» d» e`.
  const struct {
    const char* source;
    const char* yields;
  } cases[] = {
      {"««1.34»»", "Literal(1.34)"},
      {"«»", ""},
      {"««»«»»", ""},
      {"a «b «c» d» e", "Ident(a) Ident(b) Ident(c) Ident(d) Ident(e)"},
      // Visible groups come out whole, an invisible group inside unopened.
      {"() («x»)",
       "Group(Parenthesis @() []) Group(Parenthesis @(«x») [Group(None @«x» "
       "[Ident(x)])])"},
      {"«[«y»]»", "Group(Bracket @[«y»] [Group(None @«y» [Ident(y)])])"},
  };
  for (const auto& c : cases) {
    IterImpl cursor(rust(c.source));
    std::string yields;
    while (Option<TokenTree> t = cursor.next()) {
      if (!yields.empty()) yields += ' ';
      yields += dump(*t);
    }
    EXPECT_EQ(yields, c.yields) << c.source;
    // Asked again after the loop has already seen the end: `next` must go on giving nothing, and
    // `peek` must agree.
    EXPECT_FALSE(cursor.next().has_value()) << c.source;  // and stays at its end
    EXPECT_EQ(cursor.peek(), nullptr) << c.source;
  }
}

TEST_F(Cursor, GroupStreamGetsItsOwnCursor) {
  IterImpl outer(rust("(«x» y)"));
  Option<TokenTree> group = outer.next();
  // The `group &&` part guards the access after it, since `next` may return nothing.
  ASSERT_TRUE(group && group->is_group(Delimiter::Parenthesis));
  // The outer cursor handed the parentheses over with `«x»` still closed inside; it is opened here
  // because the new cursor walks the group's own stream.
  IterImpl inner(std::move(*group).into_group().stream());
  EXPECT_EQ(rest(inner), "Ident(x) Ident(y)");
}

TEST_F(Cursor, PeekKeepsTheTreeForNext) {
  IterImpl cursor(rust("a «b» c"));
  const TokenTree* first = cursor.peek();
  ASSERT_NE(first, nullptr);
  // The handle is copied out because the tree `first` points to is handed over by `next` below.
  // Comparing handles proves that `peek` and `next` give the very same tree, not merely one that
  // looks alike.
  const Handle a = first->handle();
  EXPECT_EQ(at(first->span()), "a");
  ASSERT_NE(cursor.peek(), nullptr);
  EXPECT_EQ(cursor.peek()->handle(), a);
  Option<TokenTree> taken = cursor.next();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->handle(), a);
  const TokenTree* second = cursor.peek();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(at(second->span()), "b");  // from inside the invisible group
  EXPECT_EQ(at(cursor.next()->span()), "b");
  EXPECT_EQ(at(cursor.next()->span()), "c");
  EXPECT_EQ(cursor.peek(), nullptr);
}

TEST_F(Cursor, CollectAndExtendStartWithThePeekedTree) {
  IterImpl collected(rust("a «b c» (d)"));
  // Peeking pulls `a` out of the stream and holds it in the cursor. Collecting must put the held
  // tree first, or `a` would be missing from the result.
  ASSERT_NE(collected.peek(), nullptr);
  EXPECT_EQ(rest(collected), "Ident(a) Ident(b) Ident(c) Group(Parenthesis @(d) [Ident(d)])");
  EXPECT_EQ(collected.peek(), nullptr);

  IterImpl extended(rust("x «y» z"));
  // `x` is taken for good, then `y` is peeked from inside its invisible group. The rest therefore
  // starts at `y`, and it must land after the `w` already in the target.
  ASSERT_NE(extended.next(), kNone);
  ASSERT_NE(extended.peek(), nullptr);
  TokenStream into = rust("w");
  ASSERT_TRUE(extended.extend_with_rest(into).ok());
  EXPECT_EQ(dump(into), "Ident(w) Ident(y) Ident(z)");
}

class Readers : public test::HostTest {};

TEST_F(Readers, ParseParen) {
  // A tree of the wrong shape is blamed but stays in the cursor, as `[1.34]` does. With no tree
  // left the introducer is blamed instead, and an empty `«»` counts as no tree.
  const struct {
    const char* source;  // the introducer, then the cursor's stream
    const char* result;  // the group taken, or the error
    const char* left;    // what the cursor still yields
  } cases[] = {
      {"since (1.34)", "(1.34)", ""},
      {"since ()", "()", ""},
      {"since «(1.34)» x", "(1.34)", "Ident(x)"},
      {"since [1.34]", "expected `(` @ [1.34]", "Group(Bracket @[1.34] [Literal(1.34)])"},
      {"since {1}", "expected `(` @ {1}", "Group(Brace @{1} [Literal(1)])"},
      {"before x", "expected `(` @ x", "Ident(x)"},
      {"since", "expected `(` after `since` @ since", ""},
      {"nightly «»", "expected `(` after `nightly` @ nightly", ""},
  };
  for (const auto& c : cases) {
    std::vector<TokenTree> t = test::trees(rust(c.source));
    const Ident introducer = std::move(t[0]).into_ident();
    TokenStream tail;
    // Starts at 1 because tree 0, the introducer, has been moved out; the cursor must begin just
    // after it, as the reader expects.
    for (std::size_t i = 1; i < t.size(); ++i) tail.push(std::move(t[i]));
    IterImpl cursor(std::move(tail));
    Result<Group> got = token::parse_paren(introducer.text(), introducer.span(), cursor);
    EXPECT_EQ(got.ok() ? at(got.value().span()) : described(got.error()), c.result) << c.source;
    EXPECT_EQ(rest(cursor), c.left) << c.source;
  }
}

TEST_F(Readers, ParsePunctTakesTheNextTreeInAnyCase) {
  // The tree is gone even when it does not match: `+ x` fails on `+` and leaves only `x`, and
  // `(,)` is taken as a whole group. At the end there is no tree to blame, so the error falls on
  // the call site.
  const struct {
    const char* source;
    char32_t ch;
    const char* error;  // nullptr for success
    const char* left;
  } cases[] = {
      {", x", ',', nullptr, "Ident(x)"},
      {"-> x", '-', nullptr, "Punct('>' Alone) Ident(x)"},  // Joint is accepted
      {"«-»", '-', nullptr, ""},
      {"+ x", '-', "expected `-` @ +", "Ident(x)"},  // `+` has been taken
      {"(,) x", ',', "expected `,` @ (,)", "Ident(x)"},
      {"", ',', "expected `,` @ <call site>", ""},
      {"é", U'é', "expected `é` @ é", ""},
  };
  for (const auto& c : cases) {
    IterImpl cursor(rust(c.source));
    Result<void> got = token::parse_punct(cursor, c.ch);
    // `Result<void>` carries no value to print, so "ok" stands for success on both sides and a
    // null `error` is turned into the same word.
    EXPECT_EQ(got.ok() ? "ok" : described(got.error()), c.error ? c.error : "ok") << c.source;
    EXPECT_EQ(rest(cursor), c.left) << c.source;
  }
}

TEST_F(Readers, ParseLiteralTakesTheNextTreeInAnyCase) {
  // A minus sign is a token of its own, so `-1` fails on `-`, which is taken, and leaves the
  // literal `1` in the cursor.
  const struct {
    const char* source;
    const char* result;
    const char* left;
  } cases[] = {
      {"1.34 x", "Literal(1.34)", "Ident(x)"},
      {"\"text\"", "Literal(\"text\")", ""},
      {"«'c'»", "Literal('c')", ""},
      {"x 1", "expected literal @ x", "Literal(1)"},
      {"-1", "expected literal @ -", "Literal(1)"},
      {"", "expected literal @ <call site>", ""},
  };
  for (const auto& c : cases) {
    IterImpl cursor(rust(c.source));
    Result<Literal> got = token::parse_literal(cursor);
    // `take` moves the literal out so that it can be wrapped in a `TokenTree`, the type `dump`
    // prints.
    EXPECT_EQ(got.ok() ? dump(TokenTree(got.take())) : described(got.error()), c.result)
        << c.source;
    EXPECT_EQ(rest(cursor), c.left) << c.source;
  }
}

TEST_F(Readers, OptionalReadersTakeOnlyTheirShape) {
  // Keywords must match exactly: `r#const`, `Const` and the string `"const"` are all left alone.
  // An invisible group around the wanted tree does not hide it.
  const struct {
    const char* source;
    const char* paren;    // what parse_optional_paren takes
    bool comma;           // what parse_optional_punct(',') answers
    const char* keyword;  // what parse_optional_keyword("const") takes
  } cases[] = {
      {"(a) b", "(a)", false, ""},
      {"«(a)»", "(a)", false, ""},
      {"[a]", "", false, ""},
      {", x", "", true, ""},
      {"«,»", "", true, ""},
      {"const fn", "", false, "const"},
      {"«const»", "", false, "const"},
      {"r#const", "", false, ""},
      {"Const", "", false, ""},
      {"constant", "", false, ""},
      {"+", "", false, ""},
      {"\"const\"", "", false, ""},
      {"", "", false, ""},
  };
  for (const auto& c : cases) {
    // Each reader on a fresh cursor; what it leaves must be all that it did not take.
    IterImpl p(rust(c.source));
    Option<Group> paren = token::parse_optional_paren(p);
    EXPECT_EQ(paren ? at(paren->span()) : "", c.paren) << c.source;
    const std::string after_paren = rest(p);

    IterImpl q(rust(c.source));
    EXPECT_EQ(token::parse_optional_punct(q, ','), c.comma) << c.source;
    const std::string after_comma = rest(q);

    IterImpl k(rust(c.source));
    Option<Span> keyword = token::parse_optional_keyword(k, "const");
    EXPECT_EQ(keyword ? at(*keyword) : "", c.keyword) << c.source;
    const std::string after_keyword = rest(k);

    // A fourth cursor that no reader has touched gives the full contents to compare with. What a
    // reader leaves must equal it exactly when the row expects nothing taken: for `(a) b`, the
    // paren reader leaves less, while the other two leave everything.
    IterImpl all(rust(c.source));
    const std::string everything = rest(all);
    EXPECT_EQ(after_paren == everything, *c.paren == '\0') << c.source;
    EXPECT_EQ(after_comma == everything, !c.comma) << c.source;
    EXPECT_EQ(after_keyword == everything, *c.keyword == '\0') << c.source;
  }
}

TEST_F(Readers, ParseEndBlamesTheFirstTreeLeftOnly) {
  // Empty invisible groups count as the end at any depth shown. Otherwise the first tree the
  // cursor yields is blamed alone: `«» (a b) c` names `(a b)` and not `c`.
  const struct {
    const char* source;
    const char* result;
  } cases[] = {
      {"", "ok"},
      {"«»", "ok"},
      {"««»»", "ok"},
      {", x", "unexpected token @ ,"},
      {"«» (a b) c", "unexpected token @ (a b)"},
      {"«x»", "unexpected token @ x"},
  };
  for (const auto& c : cases) {
    IterImpl cursor(rust(c.source));
    Result<void> got = token::parse_end(cursor);
    EXPECT_EQ(got.ok() ? "ok" : described(got.error()), c.result) << c.source;
  }
}

class Errors : public test::HostTest {};

TEST_F(Errors, GroupCoversTheTreesInside) {
  // The error runs from the first tree inside to the last, or covers the group itself when it is
  // empty. Unlike the cursor, this does not open invisible groups, so `«x»` is blamed whole. In
  // `1.2..3` the two dots come from `described`: the trees are `1.2`, `.` and `3`, and only the
  // outer two are named.
  const struct {
    const char* source;
    const char* covers;
  } cases[] = {
      {"()", "m @ ()"},          {"(1.34)", "m @ 1.34"},
      {"(1.2.3)", "m @ 1.2..3"}, {"(«x y» z)", "m @ «x y»..z"},
      {"(«x»)", "m @ «x»"},      {"( a , b , )", "m @ a..,"},
  };
  for (const auto& c : cases) {
    std::vector<TokenTree> t = test::trees(rust(c.source));
    ASSERT_EQ(t.size(), 1u);
    const Error e = Error::group(std::move(t[0]).into_group(), "m");
    EXPECT_EQ(described(e), c.covers) << c.source;
  }
}

TEST_F(Errors, CompileErrorIsThreeTreesAtTheBlamedSpans) {
  // `middle` keeps the two blamed trees apart and must appear in no dump: an error holds the two
  // ends of its range, not what lies between.
  std::vector<TokenTree> t = test::trees(rust("first middle last"));
  const Span first = t[0].span();
  const Span last = t[2].span();

  TokenStream one = into_compile_error(Error(first, "unexpected token"));
  EXPECT_EQ(dump(one),
            "Ident(compile_error @first) Punct('!' Alone @first) "
            "Group(Brace @first [Literal(\"unexpected token\" @first)])");
  EXPECT_EQ(test::print(one), "compile_error! { \"unexpected token\" }");

  // With two different ends, the name and `!` carry the first span while the braces and the
  // message carry the last, so the three trees together stretch over the whole range.
  TokenStream range = into_compile_error(Error::spanning(first, last, "m"));
  EXPECT_EQ(dump(range),
            "Ident(compile_error @first) Punct('!' Alone @first) "
            "Group(Brace @last [Literal(\"m\" @last)])");

  TokenStream nowhere = into_compile_error(Error(Span::call_site(), "m"));
  EXPECT_EQ(dump(nowhere),
            "Ident(compile_error @<call site>) Punct('!' Alone @<call site>) "
            "Group(Brace @<call site> [Literal(\"m\" @<call site>)])");
}

TEST_F(Errors, MessageReachesTheUserUnchanged) {
  // Quotes, backslashes, line breaks and an invisible character must each be escaped on the way
  // into the literal and come back the same when it is read.
  for (const std::string msg : {"say \"hi\" \\ there", "two\nlines\r\n", "tab\tand 'quote'",
                                "expected `(` after `since`", "\\\"", "é\u200B"}) {
    std::vector<TokenTree> out = test::trees(into_compile_error(Error(Span::call_site(), msg)));
    ASSERT_EQ(out.size(), 3u);
    // The third tree is the brace group after `compile_error` and `!`; its single literal holds
    // the message. The size checks come before the indexing they protect.
    std::vector<TokenTree> inside = test::trees(std::move(out[2]).into_group().stream());
    ASSERT_EQ(inside.size(), 1u);
    ASSERT_TRUE(inside[0].is_literal());
    EXPECT_EQ(test::value(inside[0].text()), msg) << inside[0].text();
  }
}


// ---- writers -------------------------------------------------------------------

class Writers : public test::HostTest {};

// Each writer adds its trees after those already there, all at the span given.
TEST_F(Writers, EachAddsItsTreesAtTheEndAtTheSpanGiven) {
  // The span comes from a separate source, so that the dump shows `@here` on the trees a writer
  // makes; they do not cover their own text.
  std::vector<TokenTree> t = test::trees(rust("here"));
  const Span here = t[0].span();
  struct Case {
    // A plain function pointer is enough because the lambdas capture nothing; the target and the
    // span arrive as arguments.
    void (*write)(TokenStream&, Span);
    const char* added;  // dumped
    const char* printed;
  };
  // The span goes on the trees the writer creates, not on those it is given: the group shows
  // `@here`, while `a`, the comma and `b` inside keep their own spans. In a path separator the
  // first colon is Joint, which lets the pair print as `::`.
  const Case cases[] = {
      {[](TokenStream& out, Span s) { token::push_ident(out, "msrv", s); }, "Ident(msrv @here)",
       "x msrv"},
      {[](TokenStream& out, Span s) { token::push_punct(out, '=', Spacing::Alone, s); },
       "Punct('=' Alone @here)", "x ="},
      {[](TokenStream& out, Span s) { token::push_punct(out, '\'', Spacing::Joint, s); },
       "Punct('\\'' Joint @here)", "x '"},
      {[](TokenStream& out, Span s) { token::push_path_separator(out, s); },
       "Punct(':' Joint @here) Punct(':' Alone @here)", "x::"},
      {[](TokenStream& out, Span s) { token::push_string(out, "1.80", s); },
       "Literal(\"1.80\" @here)", "x \"1.80\""},
      {[](TokenStream& out, Span s) { token::push_string(out, "say \"hi\"", s); },
       "Literal(\"say \\\"hi\\\"\" @here)", "x \"say \\\"hi\\\"\""},
      {[](TokenStream& out, Span s) {
         token::push_group(out, Delimiter::Parenthesis, rust("a, b"), s);
       },
       "Group(Parenthesis @here [Ident(a) Punct(',' Alone) Ident(b)])", "x(a, b)"},
      {[](TokenStream& out, Span s) { token::push_group(out, Delimiter::None, TokenStream(), s); },
       "Group(None @here [])", "x \u00AB\u00BB"},
      {[](TokenStream& out, Span s) { token::push_outer_attribute(out, rust("inline"), s); },
       "Punct('#' Alone @here) Group(Bracket @here [Ident(inline)])", "x #[inline]"},
  };
  for (const Case& c : cases) {
    // Starting from a stream that already holds `x` shows that a writer appends rather than
    // replaces.
    TokenStream out = rust("x");
    c.write(out, here);
    // (A leaf whose span covers its own text shows none.)
    EXPECT_EQ(dump(out), std::string("Ident(x) ") + c.added) << c.added;
    EXPECT_EQ(test::print(out), c.printed) << c.added;
  }
}

}  // namespace
}  // namespace toolgate
