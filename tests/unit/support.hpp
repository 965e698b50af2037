// Helpers for unit tests that run over the local host (hosts/local).
//
// A test needs a local::Session alive while it touches tokens: derive the
// fixture from test::HostTest (one fresh session per test), or declare
// `local::Session session;` at the top of a TEST body.
//
//   FixedDateTest: a HostTest with CARGO_PKG_NAME=toolgate-tests, so that
//       messages show the fixed date 2025-02-25.
//   CrateMsrvTest: a FixedDateTest with CARGO_PKG_RUST_VERSION=1.63.
//
//   TokenStream rust(std::string_view text)
//       Lexes Rust source text (as rustc would hand it to a macro, edition
//       2021; « » make an invisible group) into the current session. A lex error fails the
//       test, naming line:column, and gives an empty stream.
//   std::string lex_error(std::string_view text)
//       "line:column: message" of the error that lexing `text` gives; a test
//       failure and "" when it lexes.
//   std::string at(Span span)
//       The source text the span covers, or "<call site>" for the session's
//       synthetic call site.
//   std::string line_col(Span span)
//       "line:column" of the span's start, 1-based, columns in characters.
//   std::string dump(const TokenStream&) / dump(const TokenTree&) / dump(const Group&)
//       Kind, text, spacing or delimiter, and span text of every tree:
//         Punct('#' Alone) Group(Bracket @[a] [Ident(a)])
//       `@text` is left out for a leaf whose span covers exactly its own text;
//       pass local::Spans::Hidden to leave out all spans.
//   std::string print(const TokenStream&) / print(const TokenTree&)
//       The stream as compact Rust text: `#[allow(clippy::x)] fn f() {}`.
//   std::optional<std::string> value(const Literal&) / value(std::string_view text)
//       The value of a string literal (escapes decoded); nothing if it is not one.
//   std::vector<TokenTree> trees(TokenStream&&)
//       The top-level trees of a stream, in order (invisible groups unopened).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host.hpp"
#include "printer.hpp"
#include "session.hpp"

#ifdef _WIN32
#include <windows.h>
// Windows has neither. The C runtime's copy of the environment cannot hold a
// variable set to nothing, so these work on the process's own, which our host
// reads there (hosts/local/system.cpp).
inline int setenv(const char* name, const char* value, int) {
  return SetEnvironmentVariableA(name, value) ? 0 : -1;
}
inline int unsetenv(const char* name) { return SetEnvironmentVariableA(name, nullptr) ? 0 : -1; }
#endif

namespace toolgate::test {

// Every test over the host also checks that nothing used a handle that
// names nothing, or names an object of another kind.
class HostTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(session.fault(), "") << "handle misuse"; }
  local::Session session;
};

// A HostTest whose messages show the fixed date 2025-02-25, as the crate's
// own test package sees them.
class FixedDateTest : public HostTest {
 protected:
  void SetUp() override { ::setenv("CARGO_PKG_NAME", "toolgate-tests", 1); }
  void TearDown() override {
    ::unsetenv("CARGO_PKG_NAME");
    HostTest::TearDown();
  }
};

// A FixedDateTest as cargo compiles a crate with `rust-version = "1.63"`.
class CrateMsrvTest : public FixedDateTest {
 protected:
  void SetUp() override {
    FixedDateTest::SetUp();
    ::setenv("CARGO_PKG_RUST_VERSION", "1.63", 1);
  }
  void TearDown() override {
    ::unsetenv("CARGO_PKG_RUST_VERSION");
    FixedDateTest::TearDown();
  }
};

TokenStream rust(std::string_view text);
std::string lex_error(std::string_view text);
std::string at(Span span);
std::string line_col(Span span);
std::optional<std::string> value(std::string_view literal_text);
std::optional<std::string> value(const Literal& literal);
std::vector<TokenTree> trees(TokenStream&& stream);

using local::dump;
using local::print;

}  // namespace toolgate::test
