// Running out of memory at any point of a macro call ends in the internal
// error, never in an abort and never in a half-made expansion: each
// allocation that the core asks the host for is made to fail in turn.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "entry.hpp"
#include "lexer.hpp"
#include "printer.hpp"
#include "session.hpp"
#include "system.hpp"

namespace toolgate {
namespace {

const Version kStable{95, 0, Channel::stable()};
constexpr std::string_view kOutOfMemory =
    "compile_error! { \"toolgate: internal error: out of memory\" }";

struct Call {
  lib::Entry entry;
  const char* args;
  const char* item;
};

struct Expansion {
  std::string printed;
  std::size_t allocations = 0;  // that the call asked for
  std::size_t failed = 0;       // of them, made to fail
};

// The expansion of one call, with allocation `fail_at` of it failing (0: none).
Expansion expand(const Call& call, std::size_t fail_at) {
  local::Session session;
  local::LexResult args = local::lex(call.args);
  local::LexResult item = local::lex(call.item);
  if (!args.ok() || !item.ok()) return {"<does not lex>"};
  TokenStream a = args.take();
  TokenStream i = item.take();
  local::fail_allocation(fail_at);
  TokenStream out = local::expand(call.entry, std::move(a), std::move(i), kStable);
  Expansion e{"", local::allocations(), local::failed_allocations()};
  local::fail_allocation(0);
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
      // Gates inside an item: removed, kept with a mark, through an import, and an error.
      {lib::Entry::Gated, "",
       "fn f(a: u8, #[toolgate::before(1.2)] b: u8) { #[toolgate::since(1.80)] let c = [a, "
       "#[toolgate::nightly] 2]; match a { #[toolgate::stable] 0 => {} _ => {} } }"},
      {lib::Entry::Gated, "tg",
       "mod m { use toolgate::{since as s}; struct S<#[s(1.2)] T> { #[tg::attr(stable, "
       "allow(x))] a: T } }"},
      {lib::Entry::Gated, "", "fn f() { g(#[toolgate::since(1.2)] a + b); }"},
  };
  ::setenv("CARGO_PKG_RUST_VERSION", "1.63", 1);
  std::size_t failed_in_all = 0;
  for (const Call& call : calls) {
    const Expansion plain = expand(call, 0);
    ASSERT_EQ(plain.failed, 0u) << call.args;
    ASSERT_GT(plain.allocations, 0u) << call.args << ": the call allocates nothing to fail";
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
  ::unsetenv("CARGO_PKG_RUST_VERSION");
  // Every allocation point of these calls was failed once.
  EXPECT_GE(failed_in_all, std::size(calls));
}

}  // namespace
}  // namespace toolgate
