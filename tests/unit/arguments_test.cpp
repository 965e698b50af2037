// The arguments inside a selector's parentheses: release numbers, dates and
// bounds, each read from the tokens the compiler delivers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "argument.hpp"
#include "date.hpp"
#include "iter.hpp"
#include "outcome.hpp"
#include "results.hpp"
#include "support.hpp"
#include "token.hpp"
#include "version_text.hpp"

namespace toolgate {
namespace {

// Turns each argument into one line of text, so a table row can check the value, the error and the
// leftovers together. `release`, `date` and `bound` pass their parser and a formatter to `read`,
// which lexes the text inside parentheses, parses through a cursor over that group, and then
// drains the same cursor to see what the parser did not take.
class Argument : public test::FixedDateTest {
 protected:
  // Runs `parse` over the group `(TEXT)`; then what it read, or its error,
  // and what it left of the group: "34 | ," reads minor 34, leaving a comma.
  template <class Parse, class Show>
  std::string read(std::string_view text, Parse parse, Show show) {
    // The parentheses make the whole text one tree, so `at(0)` is the group even when `text` is
    // empty; that is how the `""` rows get a group to blame.
    std::vector<TokenTree> outer = test::trees(test::rust("(" + std::string(text) + ")"));
    Group paren = std::move(outer.at(0)).into_group();
    // The stream must be taken before the next line moves `paren` into the parser. The parser gets
    // both: the cursor to read from, and the group to blame when it fails.
    IterImpl cursor(paren.stream());
    auto result = parse(std::move(paren), cursor);
    // An error returns before the cursor is drained, so error rows say nothing about leftovers.
    if (!result.ok()) return test::error_text(result.error());
    std::string rest;
    while (Option<TokenTree> t = cursor.next()) rest += " " + test::print(*t);
    // Each leftover tree brings its own leading space, so `rest` starts with one and the bar needs
    // none after it: `2025-01-01-01` gives "2025-01-01 | - 01".
    return show(result.value()) + (rest.empty() ? "" : " |" + rest);
  }

  // Tests whether a patch is present, not whether it is zero, so `1.34.0` shows as "34.0" and
  // `1.34` as "34".
  static std::string release_text(const Release& r) {
    return std::to_string(r.minor) + (r.patch ? "." + std::to_string(*r.patch) : "");
  }

  std::string release(std::string_view text) { return read(text, release::parse, release_text); }
  std::string date(std::string_view text) {
    return read(text, date::parse, [](const Date& d) { return to_string(d); });
  }
  std::string bound(std::string_view text) {
    return read(text, bound::parse, [](const Bound& b) {
      // The kind decides which member is read, and the word in front shows which reader was
      // chosen.
      return b.kind == Bound::Kind::Stable ? "release " + release_text(b.release)
                                           : "date " + to_string(b.date);
    });
  }
};

// The tables append the source as `test::error_text` marks it, with the blamed part in double
// brackets: the contents of the group, or the parentheses themselves when nothing is inside.
constexpr const char* kRelease = "expected rustc release number, like 1.31 @ ";
constexpr const char* kDate = "expected nightly date, like 2025-02-25 @ ";
constexpr const char* kBound =
    "expected rustc release number like 1.85, or nightly date like 2025-02-25 @ ";

struct Case {
  const char* text;
  std::string expected;
};

TEST_F(Argument, ReleaseNumbers) {
  const Case cases[] = {
      {"1.34", "34"},
      {"1.34.0", "34.0"},
      {"1.0", "0"},
      {"1.034", "34"},
      {"1.65535", "65535"},
      {"1.34.65535", "34.65535"},
      {"1.34,", "34 | ,"},
      {"1.34 .2", "34.2"},
      {"1.34.0 .1", "34.0 | . 1"},
      {"1.65536", kRelease + std::string("([[1.65536]])")},
      {"1.34.65536", kRelease + std::string("([[1.34.65536]])")},
      {"1.99999999999999999999999", kRelease + std::string("([[1.99999999999999999999999]])")},
      {"2.0", kRelease + std::string("([[2.0]])")},
      {"0.9", kRelease + std::string("([[0.9]])")},
      {"1", kRelease + std::string("([[1]])")},
      {"1.", kRelease + std::string("([[1.]])")},
      {"1.34f32", kRelease + std::string("([[1.34f32]])")},
      {"1.3_4", kRelease + std::string("([[1.3_4]])")},
      {"1e3", kRelease + std::string("([[1e3]])")},
      {"\"1.34\"", kRelease + std::string("([[\"1.34\"]])")},
      {"1.34.", kRelease + std::string("([[1.34.]])")},
      {"1.34.x", kRelease + std::string("([[1.34.x]])")},
      {"1.34.0.1", kRelease + std::string("([[1.34.0.1]])")},  // `0.1` is one float
      {"1.34.0u8", kRelease + std::string("([[1.34.0u8]])")},
      {"x", kRelease + std::string("([[x]])")},
      {"", kRelease + std::string("[[()]]")},
      {"«»", kRelease + std::string("([[«»]])")},
  };
  for (const Case& c : cases) EXPECT_EQ(release(c.text), c.expected) << c.text;
}

TEST_F(Argument, Dates) {
  // Each part is checked against a range alone, not a calendar: day 31 passes in February and zero
  // passes for month and day, while month 13, day 32 and year 3000 fail.
  const Case cases[] = {
      {"2025-01-01", "2025-01-01"},
      {"2025-1-1", "2025-01-01"},
      {"2999-12-31", "2999-12-31"},
      {"2025-00-00", "2025-00-00"},
      {"2025-02-31", "2025-02-31"},
      {"0-0-0", "0000-00-00"},
      {"2025-01-01,", "2025-01-01 | ,"},
      {"2025-01-01-01", "2025-01-01 | - 01"},
      {"3000-01-01", kDate + std::string("([[3000-01-01]])")},
      {"2025-13-01", kDate + std::string("([[2025-13-01]])")},
      {"2025-12-32", kDate + std::string("([[2025-12-32]])")},
      {"2025/01/01", kDate + std::string("([[2025/01/01]])")},
      {"2025-01", kDate + std::string("([[2025-01]])")},
      {"20250101", kDate + std::string("([[20250101]])")},
      {"2025u16-01-01", kDate + std::string("([[2025u16-01-01]])")},
      {"\"2025-01-01\"", kDate + std::string("([[\"2025-01-01\"]])")},
      {"x-01-01", kDate + std::string("([[x-01-01]])")},
      {"1.5-01-01", kDate + std::string("([[1.5-01-01]])")},
      {"99999999999999999999-01-01", kDate + std::string("([[99999999999999999999-01-01]])")},
      {"2025-0x1-01", kDate + std::string("([[2025-0x1-01]])")},
      {"", kDate + std::string("[[()]]")},
  };
  for (const Case& c : cases) EXPECT_EQ(date(c.text), c.expected) << c.text;
}

TEST_F(Argument, BoundsChooseByTheFirstToken) {
  // A float such as `2.0` selects the release reader and an integer such as `1` the date reader,
  // so a later failure carries that reader's message. Only a first token of another kind, or none,
  // gets the message naming both forms; `-1` is such a case, because its first token is the minus
  // sign.
  const Case cases[] = {
      {"1.34", "release 34"},
      {"1.34.2", "release 34.2"},
      {"2025-01-01", "date 2025-01-01"},
      {"«1.34»", "release 34"},
      {"2.0", kRelease + std::string("([[2.0]])")},
      {"0.5", kRelease + std::string("([[0.5]])")},
      {"1.34f32", kRelease + std::string("([[1.34f32]])")},
      {"1", kDate + std::string("([[1]])")},
      {"2025", kDate + std::string("([[2025]])")},
      {"1e5", kDate + std::string("([[1e5]])")},
      {"0x1F", kDate + std::string("([[0x1F]])")},
      {"\"1.34\"", kBound + std::string("([[\"1.34\"]])")},
      {"latest", kBound + std::string("([[latest]])")},
      {"-1", kBound + std::string("([[-1]])")},
      {"'a'", kBound + std::string("([['a']])")},
      {"", kBound + std::string("[[()]]")},
      // An invisible group counts as one tree when the error spans the group.
      {"«x» 1", kBound + std::string("([[«x» 1]])")},
  };
  for (const Case& c : cases) EXPECT_EQ(bound(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace toolgate
