// Running out of memory at any point of a macro call ends in the internal
// error, never in an abort and never in a half-made expansion: each
// allocation that the core asks the host for is made to fail in turn, by the
// test allocator (failing_allocator.hpp).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>

#include "expr.hpp"
#include "failing_allocator.hpp"
#include "iter.hpp"
#include "lexer.hpp"
#include "lib.hpp"
#include "msrv.hpp"
#include "printer.hpp"
#include "session.hpp"

namespace toolgate {
namespace {

// The variable the expansion reads the supported range from; Windows' C
// runtime has no setenv.
void set_rust_version(const char* value) {
#if defined(_WIN32)
  ::_putenv_s("CARGO_PKG_RUST_VERSION", value);
#else
  if (*value != '\0') {
    ::setenv("CARGO_PKG_RUST_VERSION", value, 1);
  } else {
    ::unsetenv("CARGO_PKG_RUST_VERSION");
  }
#endif
}

const Version kStable{95, 0, Channel::stable()};
constexpr std::string_view kOutOfMemory =
    "compile_error! { \"toolgate: internal error: out of memory\" }";

struct Call {
  lib::Entry entry;
  std::string args;
  std::string item;
};

// `text` inside `levels` invisible groups (« »), as a declarative macro
// passes a fragment on: more of them than a cursor holds without memory.
std::string invisible(const std::string& text, int levels = 10) {
  std::string out;
  for (int i = 0; i < levels; ++i) out += "\u00AB";
  out += text;
  for (int i = 0; i < levels; ++i) out += "\u00BB";
  return out;
}

struct Expansion {
  std::string printed;
  std::size_t allocations = 0;  // that the call asked for
  std::size_t failed = 0;       // of them, made to fail
};

// The expansion of one call, with allocation `fail_at` of it failing (0: none).
Expansion expand(const Call& call, std::size_t fail_at) {
  local::Session session;
  const local::LexOptions guillemets{local::Edition::E2021, true};
  local::LexResult args = local::lex("<args>", call.args, guillemets);
  local::LexResult item = local::lex("<item>", call.item, guillemets);
  if (!args.ok() || !item.ok()) return {"<does not lex>"};
  TokenStream a = args.take();
  TokenStream i = item.take();
  test::fail_allocation(fail_at);
  TokenStream out = lib::answer(call.entry, std::move(a), std::move(i), kStable);
  Expansion e{"", test::allocations(), test::failed_allocations()};
  test::fail_allocation(0);
  e.printed = local::print(out);
  return e;
}

TEST(Allocation, EveryFailureEndsInTheInternalError) {
  const Call calls[] = {
      {lib::Entry::Since, "1.34", "pub fn f() -> u32 { 1 + 2 }"},
      {lib::Entry::Attr, "all(), const", "pub unsafe extern \"C\" fn f() {}"},
      {lib::Entry::Attr, "since(1.2), derive(Debug), repr(C)", "struct S(u8);"},
      {lib::Entry::Cfg, "any(beta, not(all(stable, since(1.2), before(2025-01-01))))", ""},
      {lib::Entry::All, "any(any(any(any(any(stable))))), not(not(not(beta)))", "fn f() {}"},
      // A mistake: the failures must not be confused with its message.
      {lib::Entry::Nightly, "2025-13-01", "fn f() {}"},
      {lib::Entry::Any, "stable, nope", "fn f() {}"},
      // Kept items that get #[clippy::msrv] in a crate of MSRV 1.63: added, and put in the
      // place of the item's own.
      {lib::Entry::Any, "nightly, since(1.80)", "#[inline] fn f() {}"},
      {lib::Entry::Since, "1.80", "#[clippy::msrv = \"1.70\"] #[inline] fn f() {}"},
      {lib::Entry::Attr, "since(1.83), const", "pub fn f() {}"},
      // Invisible groups deeper than a cursor holds without memory: in a
      // selector list, a date, attributes, an item made const, and the
      // leading attributes read for clippy.
      {lib::Entry::Cfg, "any(" + invisible("stable") + ", beta)", ""},
      {lib::Entry::Nightly, invisible("2025-01-01"), "fn f() {}"},
      {lib::Entry::All, invisible("since(1.2)") + ", " + invisible("not(beta)"), "fn f() {}"},
      {lib::Entry::Attr, "since(1.2), " + invisible("derive(Debug)"), "struct S;"},
      {lib::Entry::Attr, "since(1.2), const", invisible("pub unsafe fn f() {}")},
      {lib::Entry::Since, "1.80", invisible("#[clippy::msrv = \"1.70\"] #[inline] fn f() {}")},
      {lib::Entry::Any, "stable, nope" + invisible(""), "fn f() {}"},
      // Gates inside an item: removed, kept with a mark, through an import, and an error.
      {lib::Entry::Gated, "",
       "fn f(a: u8, #[toolgate::before(1.2)] b: u8) { #[toolgate::since(1.80)] let c = [a, "
       "#[toolgate::nightly] 2]; match a { #[toolgate::stable] 0 => {} _ => {} } }"},
      {lib::Entry::Gated, "tg",
       "mod m { use toolgate::{since as s}; struct S<#[s(1.2)] T> { #[tg::attr(stable, "
       "allow(x))] a: T } }"},
      {lib::Entry::Gated, "", "fn f() { g(#[toolgate::since(1.2)] a + b); }"},
  };
  set_rust_version("1.63");
  std::size_t failed_in_all = 0;
  for (const Call& call : calls) {
    const Expansion plain = expand(call, 0);
    ASSERT_EQ(plain.failed, 0u) << call.args;
    ASSERT_NE(plain.printed, "<does not lex>") << call.args << " " << call.item;
    ASSERT_NE(plain.printed, kOutOfMemory) << call.args;
    if (plain.allocations == 0) {
      // A call that needs no memory: nothing to fail, and no failure that
      // could change it.
      const Expansion failing = expand(call, 1);
      EXPECT_EQ(failing.failed, 0u) << call.args;
      EXPECT_EQ(failing.printed, plain.printed) << call.args;
      continue;
    }
    for (std::size_t k = 1; k <= plain.allocations; ++k) {
      const Expansion failing = expand(call, k);
      // The failure was injected where it was meant to be, and only there.
      ASSERT_EQ(failing.failed, 1u) << call.args << ": allocation " << k;
      EXPECT_EQ(failing.printed, kOutOfMemory) << call.args << ": allocation " << k;
      ++failed_in_all;
    }
    // And with memory enough, the call is as it was.
    const Expansion again = expand(call, plain.allocations + 1);
    EXPECT_EQ(again.failed, 0u) << call.args;
    EXPECT_EQ(again.printed, plain.printed) << call.args;
  }
  set_rust_version("");  // unset
  // Every allocation point of these calls was failed once.
  EXPECT_GE(failed_in_all, std::size(calls));
}

TokenStream lexed(const std::string& text) {
  local::LexResult r = local::lex("<input>", text, local::LexOptions{local::Edition::E2021, true});
  EXPECT_TRUE(r.ok()) << text;
  return r.ok() ? r.take() : TokenStream();
}

// What cannot fail for want of memory asks for none: evaluating a selector
// and finding its floor, at any depth of nesting.
TEST(Allocation, EvaluationAndTheFloorNeedNoMemory) {
  std::string deep = "since(1.34)";
  for (int i = 0; i < 300; ++i) deep = "all(stable, any(beta, not(not(" + deep + "))))";
  const std::string selectors[] = {
      "stable",
      "not(not(not(beta)))",
      "any(stable(1.75.2), before(1.80), since(2025-01-01), nightly(2025-02-03))",
      "all(any(), all(), not(any(stable, beta)))",
      deep,
  };
  const Version versions[] = {kStable, Version{80, 0, Channel::beta()},
                              Version{97, 0, Channel::nightly(Date{2025, 2, 3})},
                              Version{97, 0, Channel::dev()}};
  local::Session session;
  for (const std::string& text : selectors) {
    IterImpl cursor(lexed(text));
    Result<Expr> parsed = expr::parse(cursor);
    ASSERT_TRUE(parsed.ok()) << text;
    const Expr selector = parsed.take();
    test::fail_allocation(0);
    for (const Version& v : versions) static_cast<void>(selector.eval(v));
    static_cast<void>(msrv::floor(selector));
    EXPECT_EQ(test::allocations(), 0u) << text;
  }
}

// A cursor holds IterImpl::kInline levels in itself; a deeper one that
// finds no memory for a level reads as ended, and says so where it is read.
TEST(Allocation, ACursorNeedsMemoryOnlyPastItsOwnLevels) {
  local::Session session;
  for (const usize depth : {usize{0}, IterImpl::kInline - 1, IterImpl::kInline,
                            IterImpl::kInline + 4}) {
    // `depth` invisible groups around `a`, then `b` after them: kInline
    // levels are the stream's own and kInline - 1 groups.
    const std::string text = invisible("a", static_cast<int>(depth)) + " b";
    const bool fits = depth + 1 <= IterImpl::kInline;
    {
      IterImpl cursor(lexed(text));
      test::fail_allocation(0);
      Result<TokenStream> all = cursor.collect_rest();
      EXPECT_EQ(test::allocations() == 0, fits) << depth;
      ASSERT_TRUE(all.ok()) << depth;
      EXPECT_EQ(local::print(all.value()), "a b") << depth;
      EXPECT_FALSE(cursor.lost()) << depth;
    }
    IterImpl cursor(lexed(text));
    test::fail_allocation(1);
    Result<TokenStream> all = cursor.collect_rest();
    test::fail_allocation(0);
    EXPECT_EQ(cursor.lost(), !fits) << depth;
    EXPECT_EQ(all.ok(), fits) << depth;
    if (!all.ok()) {
      EXPECT_TRUE(all.error().out_of_memory()) << depth;
      EXPECT_FALSE(cursor.next().has_value()) << depth;  // and stays at its end
    }
  }
}

}  // namespace
}  // namespace toolgate
