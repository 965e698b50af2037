// Running out of memory at any point of a macro call ends in the internal
// error, never in an abort: every allocation of a few calls is made to fail
// in turn, through a replacement of the global operator new that this test
// binary alone carries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "entry.hpp"
#include "lexer.hpp"
#include "printer.hpp"
#include "session.hpp"

namespace {

// Allocations counted since the last arm(); the one numbered `fail_at`
// (from 1) throws. Zero: none does.
std::size_t g_count = 0;
std::size_t g_fail_at = 0;
bool g_armed = false;

void arm(std::size_t fail_at) {
  g_count = 0;
  g_fail_at = fail_at;
  g_armed = true;
}

void disarm() { g_armed = false; }

}  // namespace

// g++ takes the replacement's free() of what its operator new got from
// malloc() for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  if (g_armed && ++g_count == g_fail_at) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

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

// The expansion of one call, with allocation `fail_at` failing (0: none).
std::string expand(const Call& call, std::size_t fail_at, std::size_t* allocations = nullptr) {
  local::Session session;
  local::LexResult args = local::lex(call.args);
  local::LexResult item = local::lex(call.item);
  if (!args.ok() || !item.ok()) return "<does not lex>";
  TokenStream a = args.take();
  TokenStream i = item.take();
  arm(fail_at);
  TokenStream out = local::expand(call.entry, std::move(a), std::move(i), kStable);
  disarm();
  if (allocations != nullptr) *allocations = g_count;
  return local::print(out);
}

TEST(Allocation, EveryFailureEndsInTheInternalError) {
  const Call calls[] = {
      {lib::Entry::Since, "1.34", "pub fn f() -> u32 { 1 + 2 }"},
      {lib::Entry::Attr, "all(), const", "pub unsafe extern \"C\" fn f() {}"},
      {lib::Entry::Attr, "since(1.2), derive(Debug), repr(C)", "struct S(u8);"},
      {lib::Entry::Cfg, "any(beta, not(all(stable, since(1.2), before(2025-01-01))))", ""},
      // A mistake: the failures must not be confused with its message.
      {lib::Entry::Nightly, "2025-13-01", "fn f() {}"},
      {lib::Entry::Any, "stable, nope", "fn f() {}"},
      // Kept items that get #[clippy::msrv] in a crate of MSRV 1.63: added, and put in the
      // place of the item's own.
      {lib::Entry::Any, "nightly, since(1.80)", "#[inline] fn f() {}"},
      {lib::Entry::Since, "1.80", "#[clippy::msrv = \"1.70\"] #[inline] fn f() {}"},
      {lib::Entry::Attr, "since(1.83), const", "pub fn f() {}"},
  };
  ::setenv("CARGO_PKG_RUST_VERSION", "1.63", 1);
  for (const Call& call : calls) {
    std::size_t allocations = 0;
    const std::string expected = expand(call, 0, &allocations);
    ASSERT_GT(allocations, 0u) << call.args;
    for (std::size_t k = 1; k <= allocations; ++k) {
      EXPECT_EQ(expand(call, k), kOutOfMemory) << call.args << ": allocation " << k;
    }
    // And with memory enough, the call is as it was.
    EXPECT_EQ(expand(call, allocations + 1), expected) << call.args;
  }
  ::unsetenv("CARGO_PKG_RUST_VERSION");
}

}  // namespace
}  // namespace toolgate
