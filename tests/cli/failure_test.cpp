// The tool's one shape of failure: its status, how it is shown, the context
// added on the way up, and the library's errors converted into it.
#include "failure.hpp"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>

#include "command_line.hpp"
#include "console.hpp"
#include "diagnostic.hpp"
#include "session.hpp"

namespace toolgate::cli {
namespace {

using Kind = Failure::Kind;

TEST(Failure, KindDecidesTheStatusAndTheText) {
  const struct {
    Failure failure;
    int status;
    std::string shown;
  } cases[] = {
      {Failure::finding("bad selector"), kFinding, "error: bad selector\n\n"},
      {Failure::trouble("cannot read `x`"), kTrouble, "error: cannot read `x`\n\n"},
      {Failure::usage("no SELECTOR given", "eval "), kTrouble,
       "error: no SELECTOR given\n\nRun `toolgate eval --help` for usage.\n"},
      {Failure::usage("no command `x`", ""), kTrouble,
       "error: no command `x`\n\nRun `toolgate --help` for usage.\n"},
      // Rendered elsewhere: shown as it is, whatever its kind.
      {Failure::shown_as(Kind::Trouble, "error: as it was\n"), kTrouble, "error: as it was\n"},
      {Failure::shown_as(Kind::Finding, "anything"), kFinding, "anything"},
      {Failure::shown_as(Kind::Usage, "Usage: x\n"), kTrouble, "Usage: x\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(status(c.failure), c.status) << c.shown;
    EXPECT_EQ(shown(c.failure, false), c.shown);
  }
}

TEST(Failure, CallersAddTheirContextOutermostFirst) {
  Failure f = Failure::trouble("permission denied");
  f = std::move(f).within("cannot write `a.rs`");
  f = std::move(f).within("cannot rewrite `a.rs`");
  EXPECT_EQ(f.message, "cannot rewrite `a.rs`: cannot write `a.rs`: permission denied");
  EXPECT_EQ(f.kind, Kind::Trouble);
  const Failure u = Failure::usage("expected 1.N", "gates ").within("--msrv");
  EXPECT_EQ(shown(u, false),
            "error: --msrv: expected 1.N\n\nRun `toolgate gates --help` for usage.\n");
  // A rendered text has its context in it already.
  EXPECT_EQ(Failure::shown_as(Kind::Trouble, "error: x\n").within("y").message, "error: x\n");
}

TEST(Failure, TheLibrarysErrorKeepsItsPlace) {
  local::Session s;
  const struct {
    const char* text;
    std::uint32_t lo, hi;
  } cases[] = {
      {"since(1.31)", 0, 5},
      {"any(\n  stable,\n  nightly\n)", 6, 12},
      {"x", 0, 1},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    const std::uint32_t source = s.add_source("<test>", c.text);
    const Span span = s.make_span(local::SpanRange{source, c.lo, c.hi});
    const Error e(span, String("expected `,`"));
    const Failure f = Failure::from(s, e);
    EXPECT_EQ(status(f), kFinding) << c.text;
    EXPECT_NE(f.place, "") << c.text;
    // As the message was shown before it became a Failure; colour, when
    // standard error has it, as it was decided when the place was rendered.
    EXPECT_EQ(shown(f, color_err()), render("expected `,`", place_of(s, e), color_err())) << c.text;
  }
  EXPECT_THROW(Failure::from(s, Error::no_memory()), std::bad_alloc);
}

TEST(Failure, ALexErrorOnTheCommandLineKeepsItsPlace) {
  const struct {
    const char* text;
    bool has_place;
  } cases[] = {
      {"\"unterminated", true},
      {"a \x80 b", false},  // not UTF-8: no source to point into
      {"'", true},
  };
  for (const auto& c : cases) {
    local::Session s;
    Result<Lexed, Failure> r = lex_text(s, "<command line>", c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(status(r.error()), kFinding) << c.text;
    EXPECT_EQ(r.error().place.empty(), !c.has_place) << c.text;
    EXPECT_EQ(shown(r.error(), false).rfind("error: ", 0), 0u) << c.text;
  }
}

}  // namespace
}  // namespace toolgate::cli
