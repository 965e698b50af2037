// The tool's one shape of failure: its status, how it is shown, the context
// added on the way up, and the library's errors converted into it.
#include "tool_error.hpp"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>
#include <variant>

#include "command_line.hpp"
#include "console.hpp"
#include "diagnostic.hpp"
#include "gates.hpp"
#include "session.hpp"

namespace toolgate::cli {
namespace {

using Kind = ToolError::Kind;

TEST(ToolError, KindDecidesTheStatusAndTheText) {
  const struct {
    ToolError failure;
    int status;
    std::string shown;
  } cases[] = {
      {ToolError::finding("bad selector"), kFinding, "error: bad selector\n\n"},
      {ToolError::trouble("cannot read `x`"), kTrouble, "error: cannot read `x`\n\n"},
      {ToolError::usage("no SELECTOR given", "eval "), kTrouble,
       "error: no SELECTOR given\n\nRun `toolgate eval --help` for usage.\n"},
      {ToolError::usage("no command `x`", ""), kTrouble,
       "error: no command `x`\n\nRun `toolgate --help` for usage.\n"},
      // Rendered elsewhere: shown as it is, whatever its kind.
      {ToolError::shown_as(Kind::Trouble, "error: as it was\n"), kTrouble, "error: as it was\n"},
      {ToolError::shown_as(Kind::Finding, "anything"), kFinding, "anything"},
      {ToolError::shown_as(Kind::Usage, "Usage: x\n"), kTrouble, "Usage: x\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(status(c.failure), c.status) << c.shown;
    EXPECT_EQ(shown(c.failure, false), c.shown);
  }
}

// At the edge: the message on standard error, then what standard output
// still gets, and the status.
TEST(ToolError, TheEdgeShowsItOnce) {
  ToolError with_output = ToolError::finding("expected `,`");
  with_output.output = "compile_error! { \"expected `,`\" }\n";
  const struct {
    ToolError failure;
    int status;
    std::string out;
  } cases[] = {
      {ToolError::trouble("cannot read `x`"), kTrouble, ""},
      {ToolError::usage("no SELECTOR given", "eval "), kTrouble, ""},
      {std::move(with_output), kFinding, "compile_error! { \"expected `,`\" }\n"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int code = status_of(Result<int, ToolError>(ToolError(c.failure)));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.status) << c.failure.message;
    EXPECT_EQ(told, shown(c.failure, false)) << c.failure.message;
    EXPECT_EQ(printed, c.out) << c.failure.message;
  }
  // A command's own status passes through untouched, and nothing is shown.
  for (const int code : {kOk, kFinding, kTrouble}) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(status_of(Result<int, ToolError>(int{code})), code);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
}

TEST(ToolError, CallersAddTheirContextOutermostFirst) {
  ToolError f = ToolError::trouble("permission denied");
  f = std::move(f).within("cannot write `a.rs`");
  f = std::move(f).within("cannot rewrite `a.rs`");
  EXPECT_EQ(f.message, "cannot rewrite `a.rs`: cannot write `a.rs`: permission denied");
  EXPECT_EQ(f.kind, Kind::Trouble);
  const ToolError u = ToolError::usage("expected 1.N", "gates ").within("--msrv");
  EXPECT_EQ(shown(u, false),
            "error: --msrv: expected 1.N\n\nRun `toolgate gates --help` for usage.\n");
  // A rendered text has its context in it already.
  EXPECT_EQ(ToolError::shown_as(Kind::Trouble, "error: x\n").within("y").message, "error: x\n");
}

TEST(ToolError, TheLibrarysErrorKeepsItsPlace) {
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
    const ToolError f = ToolError::from(s, e);
    EXPECT_EQ(status(f), kFinding) << c.text;
    EXPECT_NE(f.place, "") << c.text;
    // As the message was shown before it became a ToolError; colour, when
    // standard error has it, as it was decided when the place was rendered.
    EXPECT_EQ(shown(f, color_err()), render("expected `,`", place_of(s, e), color_err())) << c.text;
  }
  EXPECT_THROW(ToolError::from(s, Error::no_memory()), std::bad_alloc);
}

TEST(ToolError, ALexErrorOnTheCommandLineKeepsItsPlace) {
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
    Result<Lexed, ToolError> r = lex_text(s, "<command line>", c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(status(r.error()), kFinding) << c.text;
    EXPECT_EQ(r.error().place.empty(), !c.has_place) << c.text;
    EXPECT_EQ(shown(r.error(), false).rfind("error: ", 0), 0u) << c.text;
  }
}

// What a gate's site knows, or why it does not: never both.
TEST(Known, HoldsAValueOrWhyNot) {
  const Known<std::size_t> found = std::size_t{7};
  const Known<std::size_t> zero = std::size_t{0};  // a value that reads as false elsewhere
  const Known<std::size_t> unknown = Known<std::size_t>::unknown("it is on no fn item");
  const Known<std::size_t> untold;
  const struct {
    const Known<std::size_t>* known;
    bool has;
    std::size_t value;
    std::string why;
  } cases[] = {
      {&found, true, 7, ""},
      {&zero, true, 0, ""},
      {&unknown, false, 0, "it is on no fn item"},
      {&untold, false, 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<bool>(*c.known), c.has) << c.why;
    if (c.has) {
      EXPECT_EQ(**c.known, c.value);
      EXPECT_THROW(c.known->why(), std::bad_variant_access);
    } else {
      EXPECT_EQ(c.known->why(), c.why);
      EXPECT_THROW(**c.known, std::bad_variant_access);
    }
  }
  const Known<Bytes> item = Bytes{3, 9};
  EXPECT_EQ(item->lo, 3u);
  EXPECT_EQ(item->hi, 9u);
}

// A gate is parsed or malformed, one or the other; not yet parsed, it is
// malformed with nothing to say.
TEST(Known, AGateIsParsedOrMalformed) {
  Gate g;
  EXPECT_EQ(g.parsed(), nullptr);
  EXPECT_EQ(g.malformed().message, "");
  g.selector_or = ToolError::finding("expected `,`");
  EXPECT_EQ(g.parsed(), nullptr);
  EXPECT_EQ(shown(g.malformed(), false), "error: expected `,`\n\n");
}

// The library's error keeps the line index its caller gives, and the
// colour it asks for: shown as render shows it with them.
TEST(ToolError, TheLibrarysErrorWithTheCallersLines) {
  local::Session s;
  const std::string text = "a\nbb\n  since(1.3x)\n";
  const std::uint32_t source = s.add_source("src/lib.rs", text);
  const text::LineIndex lines = text::LineIndex::of(text).take();
  const Error e(s.make_span(local::SpanRange{source, 7, 17}), String("expected `)`"));
  for (const bool color : {false, true}) {
    std::optional<Place> place = place_of(s, e);
    ASSERT_TRUE(place.has_value());
    const std::string expected = render("expected `)`", place, color);
    EXPECT_EQ(shown(ToolError::from(s, e, color, &lines), color), expected) << color;
    EXPECT_EQ(shown(ToolError::from(s, e, color, nullptr), color), expected) << color;
  }
  EXPECT_THROW(ToolError::from(s, Error::no_memory(), false, &lines), std::bad_alloc);
}

}  // namespace
}  // namespace toolgate::cli
