// Where `const` goes: the macro, over its token trees, and `gates --fix`,
// over the tool's own, must put it in the same place on every item.
#include <gtest/gtest.h>

#include <string>

#include "constfn.hpp"
#include "items.hpp"
#include "lexer.hpp"
#include "results.hpp"
#include "session.hpp"
#include "trees.hpp"

namespace toolgate::cli {
namespace {

constexpr int kNowhere = -1;

// The index of the top-level tree before which the macro put `const`, or
// kNowhere when it refused the item.
int macro_place(local::Session& s, const std::string& item) {
  local::LexResult lexed = local::lex(item);
  EXPECT_TRUE(lexed.ok()) << item;
  if (!lexed.ok()) return kNowhere;
  const std::uint32_t marker = s.add_source("marker", "const");
  const Span const_span = s.make_span(local::SpanRange{marker, 0, 5});
  Result<TokenStream> out = insert_const(lexed.take(), const_span);
  if (!out.ok()) {
    EXPECT_EQ(std::string(out.error().msg), "only allowed on a fn item") << item;
    return kNowhere;
  }
  const Handles& trees = s.stream(out.value().handle());
  for (std::size_t i = 0; i < trees.size(); ++i) {
    if (s.tree(trees[i]).span.id == const_span.id) return static_cast<int>(i);
  }
  ADD_FAILURE() << "no `const` of the given span in the output of " << item;
  return kNowhere;
}

struct ToolPlace {
  int index = kNowhere;
  std::string why;
};

// The same, as `--fix` reads the item: from the byte it names back to the
// tree that starts there.
ToolPlace tool_place(local::Session& s, const std::string& item) {
  local::LexResult lexed = local::lex(item);
  EXPECT_TRUE(lexed.ok()) << item;
  ToolPlace p;
  if (!lexed.ok()) return p;
  const TokenStream stream = lexed.take();
  const Trees t(s);
  const Handles& v = s.stream(stream.handle());
  Result<std::size_t, std::string> at = const_place(t, v, 0, v.size() - 1);
  if (!at.ok()) {
    p.why = at.take_error();
    return p;
  }
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (t.range(v[i]).lo == at.value()) p.index = static_cast<int>(i);
  }
  EXPECT_NE(p.index, kNowhere) << "byte " << at.value() << " starts no tree of " << item;
  return p;
}

TEST(ConstPlace, TheMacroAndTheToolAgree) {
  const struct Case {
    const char* item;
    int place;  // top-level trees before `const`, or kNowhere
  } cases[] = {
      {"fn f() {}", 0},
      {"pub fn f() {}", 1},
      {"pub(crate) fn f() {}", 2},
      {"#[inline] pub(crate) unsafe fn f() {}", 4},
      {"pub async unsafe fn f() {}", 1},
      {"async unsafe extern \"C\" fn f() {}", 0},
      {"extern \"C\" fn f() {}", 0},
      {"unsafe extern \"C\" fn f() {}", 0},
      {"extern fn f() {}", 0},
      {"extern r\"C\" fn f() {}", 0},
      // Out of order or repeated: the run is broken, `const` goes at `fn`.
      {"unsafe async fn f() {}", 2},
      {"extern \"C\" unsafe fn f() {}", 3},
      {"unsafe unsafe fn f() {}", 2},
      {"extern \"C\" \"D\" fn f() {}", 3},
      {"async async unsafe fn f() {}", 2},
      // Raw identifiers and other spellings are no qualifiers, and no `fn`.
      {"r#async unsafe fn f() {}", 1},
      {"r#unsafe fn f() {}", 1},
      {"Unsafe fn f() {}", 1},
      {"pub r#fn fn f() {}", 2},
      {"\"C\" fn f() {}", 1},
      // The first top-level `fn`, wherever it stands; none inside a group.
      {"type F = fn();", 3},
      {"type F = unsafe extern \"C\" fn();", 3},
      {"struct S;", kNowhere},
      {"impl X { fn f() {} }", kNowhere},
      {"mod m { fn f() {} }", kNowhere},
      {"unsafe extern \"C\"", kNowhere},
      // Already `const`: the macro adds a second, the tool leaves it.
      {"const fn f() {}", 1},
      {"pub const unsafe fn f() {}", 2},
  };
  for (const Case& c : cases) {
    local::Session s;
    const int by_macro = macro_place(s, c.item);
    const ToolPlace by_tool = tool_place(s, c.item);
    EXPECT_EQ(by_macro, c.place) << c.item;
    const bool already = std::string(c.item).find("const") != std::string::npos;
    if (c.place == kNowhere) {
      EXPECT_EQ(by_tool.index, kNowhere) << c.item;
      EXPECT_EQ(by_tool.why, "it is on no fn item") << c.item;
    } else if (already) {
      EXPECT_EQ(by_tool.index, kNowhere) << c.item;
      EXPECT_EQ(by_tool.why, "it is `const` already") << c.item;
    } else {
      EXPECT_EQ(by_tool.index, by_macro) << c.item << ": " << by_tool.why;
    }
  }
}

// The rule alone: what it has settled before `const` after each token.
TEST(ConstPlace, SettlesTokensAsTheRunBreaks) {
  using K = ConstPlace::Kind;
  ConstPlace p;
  EXPECT_FALSE(p.next(K::Ident, "pub"));
  EXPECT_EQ(p.before(), 1U);
  EXPECT_FALSE(p.next(K::Ident, "unsafe"));
  EXPECT_FALSE(p.next(K::Ident, "extern"));
  EXPECT_FALSE(p.next(K::Literal, "\"C\""));
  EXPECT_EQ(p.before(), 1U);
  EXPECT_EQ(p.read(), 4U);
  // A second ABI string breaks the run: all four stand before `const`.
  EXPECT_FALSE(p.next(K::Literal, "\"D\""));
  EXPECT_EQ(p.before(), 5U);
  EXPECT_FALSE(p.next(K::Ident, "async"));
  EXPECT_FALSE(p.next(K::Other, ""));
  EXPECT_EQ(p.before(), 7U);
  EXPECT_TRUE(p.next(K::Ident, "fn"));
  EXPECT_EQ(p.read(), 7U);  // the `fn` is not counted
}

}  // namespace
}  // namespace toolgate::cli
