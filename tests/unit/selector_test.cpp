// Selectors through `cfg`: every message at its span, the values on four
// kinds of compiler, the parsed shape, and nesting of any depth.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "expr.hpp"
#include "iter.hpp"
#include "lib.hpp"
#include "version_text.hpp"
#include "outcome.hpp"
#include "support.hpp"
#include "token.hpp"

namespace toolgate {
namespace {

// The expected columns below depend on how these four differ. The stable one has the highest minor
// and a nonzero patch, so a selector can name its patch, miss it, or leave it out. The beta has
// the lowest minor, so `since(1.86)` fails there and holds on the other three. The nightly carries
// a date to match exactly, the development build none.
const Version kStable{99, 1, Channel::stable()};
const Version kBeta{41, 0, Channel::beta()};
const Version kNightly{86, 0, Channel::nightly(Date{2025, 1, 1})};
const Version kDev{97, 0, Channel::dev()};

class Selector : public test::FixedDateTest {
 protected:
  // `toolgate::cfg!(TEXT)` on `version`: "true", "false" or the error.
  std::string cfg(std::string_view text, Version version = kStable) {
    // The empty second stream stands for the item, which this entry has none of. The version is
    // passed in, so an answer doesn't depend on the compiler that runs the tests.
    TokenStream out = lib::answer(lib::Entry::Cfg, test::rust(text), TokenStream(), version);
    // Print before the move below: `compile_error_text` consumes the stream.
    const std::string printed = test::print(out);
    if (printed == "true" || printed == "false") return printed;
    // An output that is neither a bool nor a well-formed `compile_error!` comes back as "not an
    // error: ..." with its text, so a wrong shape fails the comparison and shows itself.
    return test::compile_error_text(std::move(out));
  }
};

// An error with no token to blame lands on the call site, as for an empty input or `not()`. An
// empty release or date argument blames its parentheses instead: `stable()` gives `stable[[()]]`.
// Where the blamed group is itself bracketed, the marks pile up: `since[1.34]` becomes
// `since[[[1.34]]]`, the inner pair being source text.
TEST_F(Selector, EveryMessageAtItsSpan) {
  struct Case {
    const char* selector;
    const char* expected;
  } cases[] = {
      {"", KEYWORD_LIST " @ <call site>"},
      {"1.34", KEYWORD_LIST " @ [[1.34]]"},
      {"(stable)", KEYWORD_LIST " @ [[(stable)]]"},
      {",", KEYWORD_LIST " @ [[,]]"},
      {"Stable", KEYWORD_LIST " @ [[Stable]]"},
      {"Nightly", KEYWORD_LIST " @ [[Nightly]]"},
      {"r#nightly", KEYWORD_LIST " @ [[r#nightly]]"},
      {"any(r#stable)", KEYWORD_LIST " @ any([[r#stable]])"},
      {"not()", KEYWORD_LIST " @ <call site>"},
      {"any(stable,,)", KEYWORD_LIST " @ any(stable,[[,]])"},
      {"any(,stable)", KEYWORD_LIST " @ any([[,]]stable)"},
      {"any(since)", "expected `(` after `since` @ any([[since]])"},
      {"all(stable, not)", "expected `(` after `not` @ all(stable, [[not]])"},
      {"since", "expected `(` after `since` @ [[since]]"},
      {"since[1.34]", "expected `(` @ since[[[1.34]]]"},
      {"not nightly", "expected `(` @ not [[nightly]]"},
      {"any{stable}", "expected `(` @ any[[{stable}]]"},
      {"stable(1.34 x)", "unexpected token @ stable(1.34 [[x]])"},
      {"since(1.34,,)", "unexpected token @ since(1.34,[[,]])"},
      {"not(stable, beta)", "unexpected token @ not(stable, [[beta]])"},
      {"nightly(2025-01-01 2)", "unexpected token @ nightly(2025-01-01 [[2]])"},
      // rustc reads `0.1` as one float: the patch is no integer.
      {"stable(1.34.0.1)", "expected rustc release number, like 1.31 @ stable([[1.34.0.1]])"},
      {"stable(1.34.0 .1)", "unexpected token @ stable(1.34.0 [[.]]1)"},
      {"stable, beta", "unexpected token @ stable[[,]] beta"},
      {"stable [1.34]", "unexpected token @ stable [[[1.34]]]"},
      {"beta(1.34)", "unexpected token @ beta[[(1.34)]]"},
      {"any(beta(1.34))", "expected `,` @ any(beta[[(1.34)]])"},
      {"not(beta(1.34))", "unexpected token @ not(beta[[(1.34)]])"},
      {"any(stable beta)", "expected `,` @ any(stable [[beta]])"},
      {"stable(2.0)", "expected rustc release number, like 1.31 @ stable([[2.0]])"},
      {"stable()", "expected rustc release number, like 1.31 @ stable[[()]]"},
      {"not(stable())", "expected rustc release number, like 1.31 @ not(stable[[()]])"},
      {"stable(1.2 . x)", "expected rustc release number, like 1.31 @ stable([[1.2 . x]])"},
      {"nightly(2025-13-01)", "expected nightly date, like 2025-02-25 @ nightly([[2025-13-01]])"},
      {"nightly()", "expected nightly date, like 2025-02-25 @ nightly[[()]]"},
      {"since(1e5)", "expected nightly date, like 2025-02-25 @ since([[1e5]])"},
      {"since(2.0)", "expected rustc release number, like 1.31 @ since([[2.0]])"},
      {"since()",
       "expected rustc release number like 1.85, or nightly date like 2025-02-25 @ since[[()]]"},
      {"not(since())",
       "expected rustc release number like 1.85, or nightly date like 2025-02-25 @ "
       "not(since[[()]])"},
      {"before(\"1.34\")",
       "expected rustc release number like 1.85, or nightly date like 2025-02-25 @ "
       "before([[\"1.34\"]])"},
      {"since(latest)",
       "expected rustc release number like 1.85, or nightly date like 2025-02-25 @ "
       "since([[latest]])"},
      {"since(-1)",
       "expected rustc release number like 1.85, or nightly date like 2025-02-25 @ since([[-1]])"},
  };
  for (const Case& c : cases) {
    // Parsing finishes before evaluation: the same error on every compiler.
    for (const Version& v : {kStable, kBeta, kNightly, kDev}) {
      EXPECT_EQ(cfg(c.selector, v), c.expected) << c.selector;
    }
  }
}

TEST_F(Selector, ValuesOnFourCompilers) {
  // Expected values, in order: stable 1.99.1, beta 1.41.0, nightly 2025-01-01
  // reporting 1.86.0, a development build of 1.97.0.
  struct Case {
    // The rows pin the edges. `since` includes its bound and `before` excludes it: on 1.99.1,
    // `since(1.99.1)` is T and `before(1.99.1)` is F. A release without a patch covers its
    // patches, so `stable(1.99)` accepts 1.99.1 while `stable(1.99.0)` doesn't. Against a date,
    // stable and beta count as before it, and the development build as since it.
    const char* selector;
    const char* expected;
  } cases[] = {
      {"stable", "T F F F"},
      {"beta", "F T F F"},
      {"nightly", "F F T T"},
      {"stable(1.99)", "T F F F"},
      {"stable(1.99.1)", "T F F F"},
      {"stable(1.99.0)", "F F F F"},
      {"stable(1.98)", "F F F F"},
      {"stable(1.41)", "F F F F"},
      {"stable(1.86)", "F F F F"},
      {"nightly(2025-01-01)", "F F T F"},
      {"nightly(2025-01-02)", "F F F F"},
      {"since(1.99)", "T F F F"},
      {"since(1.99.1)", "T F F F"},
      {"since(1.99.2)", "F F F F"},
      {"since(1.41)", "T T T T"},
      {"since(1.86)", "T F T T"},
      {"before(1.100)", "T T T T"},
      {"before(1.99.1)", "F T T T"},
      {"before(2025-01-01)", "T T F F"},
      {"since(2025-01-01)", "F F T T"},
      {"since(2024-12-31)", "F F T T"},
      {"since(2016-01-01)", "F F T T"},
      {"before(2016-01-01)", "T T F F"},
      {"not(beta)", "T F T T"},
      {"any(beta, nightly, stable)", "T T T T"},
      {"all(stable, since(1.31), before(1.100))", "T F F F"},
      {"all(stable, beta)", "F F F F"},
      {"any()", "F F F F"},
      {"all()", "T T T T"},
      {"not(any())", "T T T T"},
      {"not(all())", "F F F F"},
      {"not(not(nightly))", "F F T T"},
      {"any(stable,)", "T F F F"},
      {"not(nightly,)", "T T F F"},
      {"stable(1.99,)", "T F F F"},
      {"nightly(2025-01-01,)", "F F T F"},
      {"since(1.34,)", "T T T T"},
      {"since(1.0)", "T T T T"},
  };
  for (const Case& c : cases) {
    std::string got;
    for (const Version& v : {kStable, kBeta, kNightly, kDev}) {
      const std::string value = cfg(c.selector, v);
      // The separator is skipped for the first compiler, so four answers read like "T F F F".
      got += got.empty() ? "" : " ";
      // An error is appended whole rather than as a letter, so the failure message shows what went
      // wrong and on which compiler.
      got += value == "true" ? "T" : value == "false" ? "F" : value;
    }
    EXPECT_EQ(got, c.expected) << c.selector;
  }
}

// The parsed tree, written back as a selector.
std::string shape(const Expr& e) {
  // Calls `shape` on each child and puts ", " before all but the first, so an empty list prints as
  // `any()` or `all()`. The recursion goes one level deeper per nesting level, so keep `shape` to
  // shallow selectors; the deep ones below are checked through `cfg`.
  auto list = [](const char* name, const Vec<Expr>& children) {
    std::string s = std::string(name) + "(";
    for (std::size_t i = 0; i < children.size(); ++i) s += (i ? ", " : "") + shape(children[i]);
    return s + ")";
  };
  switch (e.kind) {
    case Expr::Kind::Stable: return "stable";
    case Expr::Kind::Beta: return "beta";
    case Expr::Kind::Nightly: return "nightly";
    case Expr::Kind::Date: return "nightly(" + to_string(e.date) + ")";
    case Expr::Kind::Since:
    case Expr::Kind::Before: {
      // The patch is printed when present, even if it is zero: `1.34.0` keeps its ".0" while
      // `1.34` gets none. The two select different compilers, so the text must tell them apart.
      const std::string arg =
          e.bound.kind == Bound::Kind::Nightly
              ? to_string(e.bound.date)
              : "1." + std::to_string(e.bound.release.minor) +
                    (e.bound.release.patch ? "." + std::to_string(*e.bound.release.patch) : "");
      return (e.kind == Expr::Kind::Since ? "since(" : "before(") + arg + ")";
    }
    case Expr::Kind::Release:
      return "stable(1." + std::to_string(e.release.minor) +
             (e.release.patch ? "." + std::to_string(*e.release.patch) : "") + ")";
    case Expr::Kind::Not: return "not(" + shape(e.operand()) + ")";
    case Expr::Kind::Any: return list("any", e.children);
    case Expr::Kind::All: return list("all", e.children);
  }
  return "?";
}

// Checks what a true or false answer can't show: leading zeros are normalized (`1.034` to `1.34`,
// `2025-1-1` to `2025-01-01`), a trailing comma leaves no child behind, and invisible groups, even
// empty ones, disappear from the tree.
TEST_F(Selector, ParsedShape) {
  struct Case {
    const char* selector;
    const char* expected;
  } cases[] = {
      {"not(not(not(stable)))", "not(not(not(stable)))"},
      {"any(all(stable, since(1.34)), not(beta))", "any(all(stable, since(1.34)), not(beta))"},
      {"any()", "any()"},
      {"all()", "all()"},
      {"stable(1.034)", "stable(1.34)"},
      {"stable(1.34.0)", "stable(1.34.0)"},
      {"since(1.34.2,)", "since(1.34.2)"},
      {"before(2025-1-1)", "before(2025-01-01)"},
      {"nightly(2025-01-01)", "nightly(2025-01-01)"},
      // A fragment substituted by a declarative macro arrives in an invisible group.
      {"any(«stable, beta»)", "any(stable, beta)"},
      {"«not»(«nightly»)", "not(nightly)"},
      {"since(«1.34»)", "since(1.34)"},
      {"since(««1.34»»)", "since(1.34)"},
      {"nightly(«2025»-«01-01»)", "nightly(2025-01-01)"},
      {"all(«»stable«»)", "all(stable)"},
  };
  for (const Case& c : cases) {
    IterImpl cursor(test::rust(c.selector));
    Result<Expr> parsed = expr::parse(cursor);
    ASSERT_TRUE(parsed.ok()) << c.selector << ": " << test::error_text(parsed.error());
    // `expr::parse` succeeds with tokens still waiting, so the end has to be checked separately;
    // otherwise a row with leftovers would pass on its first selector alone.
    EXPECT_TRUE(token::parse_end(cursor).ok()) << c.selector;
    EXPECT_EQ(shape(parsed.value()), c.expected);
  }
}

// `cfg` rejects this same text at the comma. Here the parse succeeds and leaves the comma as the
// next token, for the caller to judge.
TEST_F(Selector, ParseStopsAfterOneSelector) {
  IterImpl cursor(test::rust("stable, beta"));
  Result<Expr> parsed = expr::parse(cursor);
  ASSERT_TRUE(parsed.ok());
  ASSERT_NE(cursor.peek(), nullptr);
  EXPECT_EQ(test::at(cursor.peek()->span()), ",");
}

TEST_F(Selector, CommaSeparatedReadsToTheEnd) {
  IterImpl cursor(test::rust("any(stable, not(beta), any(),)"));
  Result<Expr> parsed = expr::parse(cursor);
  ASSERT_TRUE(parsed.ok());
  const Vec<Expr>& list = parsed.value().children;
  // Stops the test on a wrong count, since the lines below index up to 2. Three children also
  // means that the trailing comma added no fourth.
  ASSERT_EQ(list.size(), 3U);
  EXPECT_EQ(shape(list[1]), "not(beta)");
  EXPECT_EQ(shape(list[2]), "any()");
  EXPECT_EQ(cursor.peek(), nullptr);
}

std::string repeat(std::string_view s, int n) {
  std::string out;
  // `n` must not be negative: the cast would turn it into a huge size.
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST_F(Selector, AnyDepthOfNesting) {
  // Deep enough that a parser, evaluator or destructor using one stack frame per level would be
  // likely to exhaust the stack.
  constexpr int kDepth = 100000;
  constexpr int kSome = 5000;
  struct Case {
    std::string selector;
    // The answer comes from the innermost selector. An even count of `not` leaves `stable` true
    // and 5001 of them flip it to false. In the mixed row, `stable` holds and `beta` doesn't, so
    // each level passes on the value inside it. The innermost `any()` is false and the innermost
    // `all()` true.
    const char* expected;
  } cases[] = {
      {repeat("not(", kDepth) + "stable" + repeat(")", kDepth), "true"},  // an even number of nots
      {repeat("any(«", kDepth) + "beta" + repeat("»)", kDepth), "false"},
      {repeat("not(", kSome + 1) + "stable" + repeat(")", kSome + 1), "false"},
      {repeat("any(", kSome) + repeat(")", kSome), "false"},
      {repeat("all(", kSome) + repeat(")", kSome), "true"},
      {repeat("all(stable, any(beta, ", kSome) + "stable" + repeat("))", kSome), "true"},
      {repeat("«", kSome) + "stable" + repeat("»", kSome), "true"},
  };
  for (const Case& c : cases) EXPECT_EQ(cfg(c.selector), c.expected);

  // A mistake at the bottom is reported at its token.
  const std::string deep = repeat("not(", kDepth) + "Stable" + repeat(")", kDepth);
  const std::string error = cfg(deep);
  // The text after " @ " repeats the whole selector, some 500,000 characters, so the message and
  // the marked place are compared separately. Without an " @ " the whole answer is compared, and a
  // plain "true" fails.
  EXPECT_EQ(error.substr(0, error.find(" @ ")), KEYWORD_LIST);
  EXPECT_NE(error.find("not([[Stable]])"), std::string::npos);
}

}  // namespace
}  // namespace toolgate
