// What clippy is told of a kept item: the floor of a selector, the crate's
// MSRV as cargo gives it, and the `#[clippy::msrv]` or allow attribute that
// the macros put on what they keep.
#include "msrv.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "attr.hpp"
#include "expand.hpp"
#include "expr.hpp"
#include "iter.hpp"
#include "outcome.hpp"
#include "results.hpp"
#include "support.hpp"
#include "token.hpp"

namespace toolgate {
namespace {

using msrv::Minor;

const Version kStable{95, 0, Channel::stable()};
const Version kNightly{97, 0, Channel::nightly(Date{2026, 5, 20})};
constexpr const char* kAllow = "#[allow(clippy::incompatible_msrv)] ";

class Msrv : public test::FixedDateTest {
 protected:
  Expr selector(std::string_view text) {
    IterImpl cursor(test::rust(text));
    Result<Expr> parsed = expr::parse(cursor);
    EXPECT_TRUE(parsed.ok()) << text;
    if (!parsed.ok()) return Expr();
    return parsed.take();
  }
  // "none", or the floor's minor number.
  std::string floor(std::string_view text) {
    const Option<Minor> f = msrv::floor(selector(text));
    return f ? std::to_string(*f) : "none";
  }
  // A selector attribute `since(ARGS)` (or another keyword) on `item` in a
  // crate of MSRV 1.`crate` (none: no rust-version), printed.
  std::string gate(expr::Keyword keyword, std::string_view args, std::string_view item,
                   Option<Minor> crate, Version v = kStable) {
    Result<TokenStream> out =
        expand::try_cfg(keyword, test::rust(args), test::rust(item), v, crate);
    EXPECT_TRUE(out.ok()) << args;
    return out.ok() ? test::print(out.take()) : "";
  }
  std::string attr(std::string_view args, std::string_view item, Option<Minor> crate,
                   Version v = kStable) {
    Result<Args> parsed = attr::parse(test::rust(args));
    EXPECT_TRUE(parsed.ok()) << args;
    if (!parsed.ok()) return "";
    Result<TokenStream> out = expand::try_attr(parsed.take(), test::rust(item), v, crate);
    EXPECT_TRUE(out.ok()) << args;
    return out.ok() ? test::print(out.take()) : "";
  }
};

TEST_F(Msrv, FloorIsTheLowestStableOrBetaReleaseThatSatisfiesTheSelector) {
  struct Case {
    const char* selector;
    const char* floor;
  } cases[] = {
      {"since(1.80)", "80"},
      {"since(1.80.1)", "80"},
      {"since(1.0)", "0"},
      {"stable", "0"},
      {"beta", "0"},
      {"not(nightly)", "0"},
      {"before(1.50)", "0"},
      {"all()", "0"},
      // Nightlies are today's compilers: they never lower the floor, and
      // alone they give none.
      {"nightly", "none"},
      {"nightly(2025-01-01)", "none"},
      {"since(2025-01-01)", "none"},
      {"any(nightly, since(1.80))", "80"},
      {"all(nightly, since(1.80))", "none"},
      {"before(2025-01-01)", "0"},
      {"not(any(stable, beta))", "none"},
      {"any()", "none"},
      // Ranges and their ends.
      {"all(since(1.31), before(1.34))", "31"},
      {"all(since(1.70), before(1.60))", "none"},
      {"not(before(1.80))", "80"},
      {"any(since(1.90), stable(1.85))", "85"},
      {"stable(1.75)", "75"},
      {"stable(1.75.2)", "75"},
      {"all(stable, not(stable(1.0)), not(stable(1.1)))", "2"},
      {"all(stable, not(stable(1.0.0)))", "0"},
      // A beta has no patches: past 1.80.0 the first beta is 1.81.
      {"all(beta, since(1.80.1))", "81"},
      {"all(since(1.80.1), before(1.81))", "80"},
      {"all(not(stable), since(1.80.1), before(1.81))", "none"},
      {"all(beta, since(1.80))", "80"},
      {"since(1.65535)", "65535"},
      {"stable(1.65535.65535)", "65535"},
      {"all(since(1.65535.65535), not(stable(1.65535.65535)))", "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(floor(c.selector), c.floor) << c.selector;
}

TEST_F(Msrv, ChangePointsOfARelease) {
  struct Case {
    Release release;
    std::vector<std::pair<unsigned, unsigned>> points;  // minor, patch
  } cases[] = {
      {Release{75, kNone}, {{75, 0}, {76, 0}}},
      {Release{75, u16{0}}, {{75, 0}, {76, 0}, {75, 0}, {75, 1}}},
      {Release{75, u16{2}}, {{75, 0}, {76, 0}, {75, 2}, {75, 3}}},
      {Release{0, kNone}, {{0, 0}, {1, 0}}},
      {Release{65535, u16{65535}}, {{65535, 0}, {65536, 0}, {65535, 65535}, {65535, 65536}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<unsigned, unsigned>> got;
    for (const ReleasePoint p : change_points(c.release)) got.emplace_back(p.minor, p.patch);
    EXPECT_EQ(got, c.points) << c.release.minor;
  }
}

// What the floor and the tool's coverage rely on: between two consecutive
// change points of a selector's releases, every stable compiler gets the
// same answer, and so does every beta.
TEST_F(Msrv, AnswersChangeOnlyAtChangePoints) {
  const char* selectors[] = {
      "stable(1.75)",
      "stable(1.75.2)",
      "since(1.70.1)",
      "before(1.80)",
      "before(1.80.3)",
      "not(stable(1.72.0))",
      "any(stable(1.70.0), before(1.60.3), since(1.88))",
      "all(since(1.64.1), before(1.64.4), not(stable(1.64.2)))",
  };
  for (const char* text : selectors) {
    const Expr e = selector(text);
    std::vector<std::pair<unsigned, unsigned>> points{{0, 0}};
    for (const Expr* n = &e; n != nullptr; n = n->next_in(e)) {
      const bool named = n->kind == Expr::Kind::Release ||
                         ((n->kind == Expr::Kind::Since || n->kind == Expr::Kind::Before) &&
                          n->bound.kind == Bound::Kind::Stable);
      if (!named) continue;
      const Release r = n->kind == Expr::Kind::Release ? n->release : n->bound.release;
      for (const ReleasePoint p : change_points(r)) points.emplace_back(p.minor, p.patch);
    }
    std::sort(points.begin(), points.end());
    // The answer first met in each piece, per channel: stable, beta.
    std::vector<int> first(points.size() * 2, -1);
    for (unsigned minor = 55; minor < 95; ++minor) {
      for (unsigned patch = 0; patch < 6; ++patch) {
        const std::pair<unsigned, unsigned> at{minor, patch};
        const std::size_t piece = static_cast<std::size_t>(
            std::upper_bound(points.begin(), points.end(), at) - points.begin() - 1);
        const auto m = static_cast<std::uint16_t>(minor);
        const auto p = static_cast<std::uint16_t>(patch);
        int answers[] = {e.eval(Version{m, p, Channel::stable()}) ? 1 : 0,
                         patch == 0 ? (e.eval(Version{m, 0, Channel::beta()}) ? 1 : 0) : -1};
        for (int ch = 0; ch < 2; ++ch) {
          if (answers[ch] < 0) continue;
          int& seen = first[piece * 2 + static_cast<std::size_t>(ch)];
          if (seen < 0) seen = answers[ch];
          EXPECT_EQ(answers[ch], seen)
              << text << " at 1." << minor << "." << patch << (ch ? " beta" : " stable");
        }
      }
    }
  }
}

TEST_F(Msrv, FloorOfADeepSelectorNeedsNoRecursion) {
  std::string text = "since(1.80)";
  for (int i = 0; i < 5000; ++i) text = "not(not(" + text + "))";
  EXPECT_EQ(floor(text), "80");
}

TEST_F(Msrv, RustVersionAsCargoWritesIt) {
  struct Case {
    const char* text;
    int minor;  // -1: none
  } cases[] = {
      {"1.63", 63},  {"1.63.0", 63}, {"1.0", 0},      {"1.063", 63},     {"1.65535", 65535},
      {"", -1},      {"1", -1},      {"2.0", -1},     {"1.63.x", -1},    {"1.63.", -1},
      {" 1.63", -1}, {"1.63 ", -1},  {"1.65536", -1}, {"1.63-beta", -1}, {"1.63.0.1", -1},
      {"1..63", -1}, {"v1.63", -1},
  };
  for (const Case& c : cases) {
    const Option<Minor> got = msrv::parse_rust_version(c.text);
    EXPECT_EQ(got ? static_cast<int>(*got) : -1, c.minor) << '"' << c.text << '"';
  }
}

TEST_F(Msrv, CrateMsrvComesFromCargo) {
  ::unsetenv("CARGO_PKG_RUST_VERSION");
  EXPECT_FALSE(msrv::rust_version_variable());
  EXPECT_FALSE(msrv::crate_msrv());
  ::setenv("CARGO_PKG_RUST_VERSION", "", 1);
  ASSERT_TRUE(msrv::rust_version_variable());
  EXPECT_EQ(*msrv::rust_version_variable(), "");
  EXPECT_FALSE(msrv::crate_msrv());
  ::setenv("CARGO_PKG_RUST_VERSION", "1.70.2", 1);
  ASSERT_TRUE(msrv::crate_msrv());
  EXPECT_EQ(*msrv::crate_msrv(), 70);
  // The entries read it for the crate being compiled.
  Result<TokenStream> out =
      expand::try_cfg(expr::Keyword::Since, test::rust("1.80"), test::rust("fn f() {}"), kStable);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(test::print(out.take()), "#[clippy::msrv = \"1.80\"] fn f() {}");
  ::unsetenv("CARGO_PKG_RUST_VERSION");
}

TEST_F(Msrv, TheAttributeTokenForToken) {
  EXPECT_EQ(test::dump(msrv::attribute(80)),
            "Punct('#' Alone @<call site>) Group(Bracket @<call site> [Ident(clippy @<call site>) "
            "Punct(':' Joint @<call site>) Punct(':' Alone @<call site>) Ident(msrv @<call site>) "
            "Punct('=' Alone @<call site>) Literal(\"1.80\" @<call site>)])");
  EXPECT_EQ(test::print(msrv::attribute(0)), "#[clippy::msrv = \"1.0\"]");
  EXPECT_EQ(test::print(msrv::attribute(65535)), "#[clippy::msrv = \"1.65535\"]");
}

TEST_F(Msrv, SelectorAttributesMarkWhatTheyKeep) {
  using K = expr::Keyword;
  const Option<Minor> none;
  struct Case {
    K keyword;
    const char* args;
    const char* item;
    Option<Minor> crate;
    const char* expected;
  } cases[] = {
      // The floor above the crate's MSRV: clippy checks the item against it.
      {K::Since, "1.80", "fn f() {}", 63, "#[clippy::msrv = \"1.80\"] fn f() {}"},
      {K::Since, "1.70", "fn f() {}", 63, "#[clippy::msrv = \"1.70\"] fn f() {}"},
      {K::Any, "nightly, since(1.80)", "fn f() {}", 63, "#[clippy::msrv = \"1.80\"] fn f() {}"},
      {K::Stable, "1.95", "fn f() {}", 63, "#[clippy::msrv = \"1.95\"] fn f() {}"},
      {K::Since, "1.64", "mod m { fn f() {} }", 63,
       "#[clippy::msrv = \"1.64\"] mod m { fn f() {} }"},
      // At or below it, or no MSRV at all: nothing to add.
      {K::Since, "1.80", "fn f() {}", 80, "fn f() {}"},
      {K::Since, "1.80", "fn f() {}", 90, "fn f() {}"},
      {K::Since, "1.80", "fn f() {}", none, "fn f() {}"},
      {K::Since, "1.0", "fn f() {}", 63, "fn f() {}"},
      {K::Stable, "", "fn f() {}", 63, "fn f() {}"},
      {K::Not, "nightly", "fn f() {}", 63, "fn f() {}"},
      {K::Before, "1.100", "fn f() {}", 63, "fn f() {}"},
      // No stable or beta compiler: only nightlies, newer than any MSRV.
      {K::Nightly, "", "fn f() {}", 63, "#[allow(clippy::incompatible_msrv)] fn f() {}"},
      {K::Nightly, "", "fn f() {}", none, "#[allow(clippy::incompatible_msrv)] fn f() {}"},
      {K::Since, "2026-01-01", "fn f() {}", 63, "#[allow(clippy::incompatible_msrv)] fn f() {}"},
  };
  for (const Case& c : cases) {
    const Version v = c.keyword == K::Nightly || c.args[0] == '2' ? kNightly : kStable;
    EXPECT_EQ(gate(c.keyword, c.args, c.item, c.crate, v), c.expected) << c.args << " " << c.item;
  }
}

TEST_F(Msrv, OneMsrvAttributeTheHighest) {
  const Option<Minor> none;
  struct Case {
    const char* item;
    Option<Minor> crate;
    const char* expected;  // under since(1.80)
  } cases[] = {
      // An older one is replaced where it stood among the leading attributes.
      {"#[clippy::msrv = \"1.70\"] #[inline] fn f() {}", 63,
       "#[clippy::msrv = \"1.80\"] #[inline] fn f() {}"},
      {"#[inline] #[clippy::msrv = \"1.70\"] fn f() {}", 63,
       "#[clippy::msrv = \"1.80\"] #[inline] fn f() {}"},
      {"/// Doc.\n#[clippy::msrv = \"1.70.1\"] pub fn f() {}", 63,
       "#[clippy::msrv = \"1.80\"] #[doc = \" Doc.\"] pub fn f() {}"},
      {"#[clippy::msrv = r\"1.70\"] fn f() {}", 63, "#[clippy::msrv = \"1.80\"] fn f() {}"},
      {"#[clippy::msrv = r#\"1.70\"#] fn f() {}", 63, "#[clippy::msrv = \"1.80\"] fn f() {}"},
      // From a `$m:meta` fragment.
      {"#[«clippy::msrv = \"1.70\"»] fn f() {}", 63, "#[clippy::msrv = \"1.80\"] fn f() {}"},
      // An item from a macro_rules! `$item` fragment comes in an invisible group.
      {"«#[clippy::msrv = \"1.70\"] #[inline] fn f() {}»", 63,
       "#[clippy::msrv = \"1.80\"] «#[inline] fn f() {}»"},
      {"#[inline] ««#[clippy::msrv = \"1.70\"] fn f() {}» «x»»", 63,
       "#[clippy::msrv = \"1.80\"] #[inline] ««fn f() {}» «x»»"},
      {"«#[clippy::msrv = \"1.90\"] fn f() {}»", 63, "«#[clippy::msrv = \"1.90\"] fn f() {}»"},
      // Two (clippy's error already): one is left.
      {"#[clippy::msrv = \"1.70\"] #[clippy::msrv = \"1.75\"] fn f() {}", 63,
       "#[clippy::msrv = \"1.80\"] fn f() {}"},
      // Below the crate's MSRV, or in a crate without one: still what clippy
      // checks the item against, so still raised.
      {"#[clippy::msrv = \"1.50\"] fn f() {}", 90, "#[clippy::msrv = \"1.80\"] fn f() {}"},
      {"#[clippy::msrv = \"1.60\"] fn f() {}", none, "#[clippy::msrv = \"1.80\"] fn f() {}"},
      // Higher or equal: the item's own stays, alone.
      {"#[clippy::msrv = \"1.85\"] fn f() {}", 63, "#[clippy::msrv = \"1.85\"] fn f() {}"},
      {"#[clippy::msrv = \"1.80\"] fn f() {}", 63, "#[clippy::msrv = \"1.80\"] fn f() {}"},
      {"#[clippy::msrv = \"1.85\"] fn f() {}", none, "#[clippy::msrv = \"1.85\"] fn f() {}"},
      // One clippy cannot read is clippy's to report; no second one.
      {"#[clippy::msrv = \"latest\"] fn f() {}", 63, "#[clippy::msrv = \"latest\"] fn f() {}"},
      {"#[clippy::msrv] fn f() {}", 63, "#[clippy::msrv] fn f() {}"},
      {"#[clippy::msrv = 1.70] fn f() {}", 63, "#[clippy::msrv = 1.70] fn f() {}"},
      {"#[clippy::msrv = \"1.70\" x] fn f() {}", 63, "#[clippy::msrv = \"1.70\" x] fn f() {}"},
      // Other attributes are not it.
      {"#[clippy::cognitive_complexity = \"1\"] fn f() {}", 63,
       "#[clippy::msrv = \"1.80\"] #[clippy::cognitive_complexity = \"1\"] fn f() {}"},
      {"#[msrv = \"1.70\"] fn f() {}", 63,
       "#[clippy::msrv = \"1.80\"] #[msrv = \"1.70\"] fn f() {}"},
      {"#[clippy::msrv::x = \"1.70\"] fn f() {}", 63, "#[clippy::msrv::x = \"1.70\"] fn f() {}"},
      // Only leading attributes count: one inside the item is for its inner items.
      {"mod m { #![clippy::msrv = \"1.70\"] }", 63,
       "#[clippy::msrv = \"1.80\"] mod m { #![clippy::msrv = \"1.70\"] }"},
      {"fn f() { #[clippy::msrv = \"1.70\"] fn g() {} }", 63,
       "#[clippy::msrv = \"1.80\"] fn f() { #[clippy::msrv = \"1.70\"] fn g() {} }"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gate(expr::Keyword::Since, "1.80", c.item, c.crate), c.expected) << c.item;
  }
}

TEST_F(Msrv, KeptItemGoesBackWhole) {
  // Nothing added, an attribute added, and one replaced: the item's own trees
  // keep their spans and their invisible groups.
  const char* item = "#[inline] «pub» fn f(«x»: u8) -> «u8» { «x * 2» }";
  for (const Minor crate : {Minor{90}, Minor{63}}) {
    Result<TokenStream> out =
        expand::try_cfg(expr::Keyword::Since, test::rust("1.80"), test::rust(item), kStable, crate);
    ASSERT_TRUE(out.ok());
    const std::string attribute = crate == 63 ? test::dump(msrv::attribute(80)) + " " : "";
    EXPECT_EQ(test::dump(out.take()), attribute + test::dump(test::rust(item)));
  }
  Result<TokenStream> out =
      expand::try_cfg(expr::Keyword::Since, test::rust("1.80"),
                      test::rust(std::string("#[clippy::msrv = \"1.70\"] ") + item), kStable, 63);
  ASSERT_TRUE(out.ok());
  const std::string got = test::dump(out.take());
  EXPECT_EQ(got, test::dump(msrv::attribute(80)) + " " + test::dump(test::rust(item)));
  EXPECT_NE(got.find("Group(None @«pub»"), std::string::npos) << got;
}

TEST_F(Msrv, AttrChecksTheItemAgainstTheCrateExceptItsConstContext) {
  const Option<Minor> none;
  struct Case {
    const char* args;
    Option<Minor> crate;
    Version version;
    const char* expected;  // on `fn f() {}`
  } cases[] = {
      // Attributes: the item is there on every compiler.
      {"since(1.90), inline", 63, kStable, "#[cfg_attr(all(), inline)] fn f() {}"},
      {"nightly, inline", 63, kNightly, "#[cfg_attr(all(), inline)] fn f() {}"},
      {"since(1.96), inline", 63, kStable, "fn f() {}"},
      // const: only where the selector holds, so from its floor.
      {"since(1.83), const", 63, kStable, "#[clippy::msrv = \"1.83\"] const fn f() {}"},
      {"since(1.83), const", 90, kStable, "const fn f() {}"},
      {"since(1.83), const", none, kStable, "const fn f() {}"},
      {"since(1.0), const", 63, kStable, "const fn f() {}"},
      {"nightly, const", 63, kNightly, "#[allow(clippy::incompatible_msrv)] const fn f() {}"},
      {"since(1.96), const", 63, kStable, "fn f() {}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(attr(c.args, "fn f() {}", c.crate, c.version), c.expected) << c.args;
  }
  EXPECT_EQ(attr("since(1.83), const", "#[clippy::msrv = \"1.70\"] pub fn f() {}", 63),
            "#[clippy::msrv = \"1.83\"] pub const fn f() {}");
}

TEST_F(Msrv, StackedGatesEndWithOneAttribute) {
  // `#[since(1.70)] #[since(1.80)]`: the outer one expands first and sees
  // the inner one unexpanded; the inner one then sees the outer's attribute.
  const std::string outer =
      gate(expr::Keyword::Since, "1.70", "#[toolgate::since(1.80)] fn f() {}", 63);
  EXPECT_EQ(outer, "#[clippy::msrv = \"1.70\"] #[toolgate::since(1.80)] fn f() {}");
  EXPECT_EQ(gate(expr::Keyword::Since, "1.80", "#[clippy::msrv = \"1.70\"] fn f() {}", 63),
            "#[clippy::msrv = \"1.80\"] fn f() {}");
  // The other order: the higher one is there first and stays.
  EXPECT_EQ(gate(expr::Keyword::Since, "1.70", "#[clippy::msrv = \"1.80\"] fn f() {}", 63),
            "#[clippy::msrv = \"1.80\"] fn f() {}");
}

}  // namespace
}  // namespace toolgate
