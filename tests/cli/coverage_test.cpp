// The exact analysis of `gates`, its wording, and the forms of COMPILER,
// in-process.
#include "coverage.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler.hpp"
#include "date.hpp"
#include "expr.hpp"
#include "iter.hpp"
#include "lexer.hpp"
#include "session.hpp"

namespace toolgate::cli {
namespace {

// EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in a
// function that returns one. A text that lexes but does not parse is reported and replaced by a
// bare `Any`, so the caller may report a second failure that only follows from the first.
Expr parse(const std::string& text) {
  local::Session s;
  local::LexResult lexed = local::lex(text);
  EXPECT_TRUE(lexed.ok()) << text;
  IterImpl cursor(lexed.take());
  Result<Expr> e = expr::parse(cursor);
  EXPECT_TRUE(e.ok()) << text;
  return e.ok() ? e.take() : Expr(Expr::Kind::Any);
}

// Both ends take whole releases: range(30, 33) runs from 1.30.0 to 1.33.65535, as numbers from 30
// * 65536 = 1966080 to 33 * 65536 + 65535 = 2228223.
Range range(std::uint16_t lo, std::uint16_t hi) { return Range{linear(lo, 0), linear(hi, 65535)}; }

// Both ends of a piece belong to it, and an empty set holds nothing. The search serves version
// numbers and day numbers alike, so x must be in the unit of the set.
bool in(const Intervals& set, std::int64_t x) {
  for (const Interval& i : set) {
    if (i.lo <= x && x <= i.hi) return true;
  }
  return false;
}

// Every compiler of a small range, one by one: every patch of every release
// on stable, beta and dev, and every nightly date, against the pieces.
TEST(Coverage, ExactForEveryCompilerOfTheRange) {
  // The texts put bounds where an edge is easy to miss: a patch inside a release, the last patch
  // 65535, dates that the calendar lacks, and bounds outside the range such as 1.0 and 2999-12-31.
  const char* const selectors[] = {
      "since(1.31)",
      "before(1.32.7)",
      "stable(1.31)",
      "stable(1.32.65535)",
      "any(stable(1.30.0), all(beta, since(1.31.2), before(1.33.1)))",
      "not(any(since(2018-09-13), nightly(2018-08-01)))",
      "all(nightly, since(2018-02-31), before(2018-10-00))",
      "any(all(not(nightly), since(1.32)), since(2018-11-11), stable(1.0))",
      "all(since(1.33), nightly)",
      "any()",
      "not(before(2999-12-31))",
  };
  const Range r = range(30, 33);
  for (const char* text : selectors) {
    const Expr e = parse(text);
    const Coverage c = analyse(e, r);
    for (std::int64_t n = r.lo; n <= r.hi; ++n) {
      // Undoes linear(): 31 * 65536 + 2 = 2031618 gives back minor 31 and patch 2.
      const auto minor = static_cast<std::uint16_t>(n / 65536);
      const auto patch = static_cast<std::uint16_t>(n % 65536);
      // ASSERT ends the test at the first number that differs; with EXPECT one wrong piece could
      // print a failure for each of its thousands of patches.
      ASSERT_EQ(in(c.stable, n), e.eval(Version{minor, patch, Channel::stable()}))
          << text << " " << n;
      ASSERT_EQ(in(c.beta, n), e.eval(Version{minor, patch, Channel::beta()})) << text << " " << n;
      ASSERT_EQ(in(c.dev, n), e.eval(Version{minor, patch, Channel::dev()})) << text << " " << n;
    }
    // Nightlies reporting 1.30 to 1.33: from the day 1.28 came out to the
    // day before 1.32 did.
    EXPECT_EQ(c.nights.lo, calendar::release_day(28)) << text;
    EXPECT_EQ(c.nights.hi, calendar::release_day(32) - 1) << text;
    // Fifty days past each end are tried too: there the set must hold no day, even one on which
    // the selector itself is true.
    for (std::int64_t d = c.nights.lo - 50; d <= c.nights.hi + 50; ++d) {
      const bool inside = d >= c.nights.lo && d <= c.nights.hi;
      // The minor is worked out from the date, so that a version bound and a date bound in one
      // selector are asked about the same nightly.
      const Version v{static_cast<std::uint16_t>(calendar::nightly_on(d)), 0,
                      Channel::nightly(date::from_day_number(d))};
      ASSERT_EQ(in(c.nightly, d), inside && e.eval(v))
          << text << " " << to_string(date::from_day_number(d));
    }
  }
}

struct Wording {
  const char* selector;
  std::uint16_t msrv, until;
  const char* words;
  Status status;
};

// A selector that covers the whole range is Stale, one that covers none of it Dead: over 1.30 to
// 1.40, since(1.20) is stale and before(1.20) dead. Channels with the same pieces share a phrase,
// and a semicolon parts the others. Stable and beta count as before any date and dev as after it,
// so since(2025-01-01) keeps dev whole and before(2025-01-01) keeps stable and beta whole.
const Wording kWording[] = {
    {"since(1.34)", 30, 40, "1.34 and later", Status::Live},
    {"since(1.34.2)", 30, 40, "1.34.2 and later", Status::Live},
    {"before(1.34)", 30, 40, "before 1.34", Status::Live},
    {"all(since(1.31), before(1.34))", 30, 40, "1.31 to 1.33", Status::Live},
    {"since(1.20)", 30, 40, "every compiler", Status::Stale},
    {"all()", 30, 40, "every compiler", Status::Stale},
    {"before(1.20)", 30, 40, "no compiler", Status::Dead},
    {"any()", 30, 40, "no compiler", Status::Dead},
    {"stable(1.34)", 30, 40, "stable 1.34 only", Status::Live},
    {"stable(1.34.2)", 30, 40, "stable 1.34.2 only", Status::Live},
    {"stable", 30, 40, "stable", Status::Live},
    {"any(stable, beta)", 30, 40, "stable and beta", Status::Live},
    {"not(nightly)", 30, 40, "stable and beta", Status::Live},
    {"nightly", 30, 40, "nightly and dev", Status::Live},
    {"all(nightly, since(1.35))", 30, 40, "nightly and dev 1.35 and later", Status::Live},
    {"not(stable(1.85))", 80, 90, "stable except 1.85; beta, nightly and dev", Status::Live},
    {"any(stable(1.82), stable(1.85))", 80, 90, "stable 1.82 only, 1.85 only", Status::Live},
    {"since(2025-01-01)", 80, 90, "nightly from 2025-01-01; dev", Status::Live},
    {"before(2025-01-01)", 80, 90, "stable and beta; nightly before 2025-01-01", Status::Live},
    {"nightly(2025-01-01)", 80, 90, "nightly 2025-01-01 only", Status::Live},
    {"not(nightly(2025-01-01))", 80, 90, "stable, beta and dev; nightly except 2025-01-01",
     Status::Live},
    {"all(since(2025-01-01), before(2025-03-01))", 80, 90, "nightly from 2025-01-01 to 2025-02-28",
     Status::Live},
    {"any(all(not(nightly), since(1.84)), since(2025-01-01))", 80, 90,
     "stable and beta 1.84 and later; nightly from 2025-01-01; dev", Status::Live},
    // Dates that name no day: after 2025-02-28 comes 2025-02-31, then 2025-03-01.
    {"since(2025-02-31)", 80, 90, "nightly from 2025-03-01; dev", Status::Live},
    {"nightly(2025-02-31)", 80, 90, "no compiler", Status::Dead},
    // Nightlies of the range end the day before 1.89 came out (2025-08-07).
    {"since(2025-08-07)", 80, 90, "dev", Status::Live},
    {"since(2025-08-06)", 80, 90, "nightly from 2025-08-06; dev", Status::Live},
    // The first nightly that reports 1.80 came out with 1.78, on 2024-05-02.
    {"before(2024-05-03)", 80, 90, "stable and beta; nightly before 2024-05-03", Status::Live},
};

// The macro takes any month to 12 and day to 31; the audit names the first
// that the calendar lacks, in the order written.
TEST(Coverage, ImpossibleDaysNamed) {
  // The month is checked before the day, so 2025-00-00 is told as month 0. The years 1900 and 2000
  // try both sides of the century rule: of these two only 2000, divisible by 400, has a February
  // 29.
  const struct {
    const char* selector;
    const char* told;  // empty: every day is real
  } cases[] = {
      {"nightly(2025-02-30)", "2025-02-30: February 2025 has 28 days"},
      {"nightly(2024-02-30)", "2024-02-30: February 2024 has 29 days"},
      {"nightly(2024-02-29)", ""},
      {"nightly(1900-02-29)", "1900-02-29: February 1900 has 28 days"},
      {"nightly(2000-02-29)", ""},
      {"nightly(2025-04-31)", "2025-04-31: April 2025 has 30 days"},
      {"nightly(2025-12-31)", ""},
      {"nightly(2025-00-10)", "2025-00-10: there is no month 0"},
      {"nightly(2025-01-00)", "2025-01-00: there is no day 0"},
      {"nightly(2025-00-00)", "2025-00-00: there is no month 0"},
      {"since(2025-06-31)", "2025-06-31: June 2025 has 30 days"},
      {"before(2025-09-31)", "2025-09-31: September 2025 has 30 days"},
      {"any(stable, not(all(nightly, before(2025-11-31))))",
       "2025-11-31: November 2025 has 30 days"},
      {"any(nightly(2025-02-30), nightly(2025-04-31))", "2025-02-30: February 2025 has 28 days"},
      {"all(since(1.80), not(nightly(2025-04-31)))", "2025-04-31: April 2025 has 30 days"},
      {"since(1.80)", ""},
      {"stable(1.31.0)", ""},
      {"all(since(2025-01-01), before(2025-03-01))", ""},
  };
  for (const auto& c : cases) {
    // value_or turns an absent answer into the empty text of the rows whose days are all real.
    EXPECT_EQ(impossible_day(parse(c.selector)).value_or(""), c.told) << c.selector;
  }
}

TEST(Coverage, InWords) {
  for (const Wording& w : kWording) {
    const Coverage c = analyse(parse(w.selector), range(w.msrv, w.until));
    EXPECT_EQ(describe(c), w.words) << w.selector;
    EXPECT_EQ(status(c), w.status) << w.selector;
  }
}

// --until 1.95 as on the day 1.95 was the newest stable: beta 1.96 and the
// nightlies and dev builds of 1.97 are out beside it, and count.
struct OnTheDay {
  const char* selector;
  const char* words;
  Status status;
};

// Each channel ends at its own release: stable at 1.95, beta at 1.96, nightly and dev at 1.97. So
// since(1.96) loses stable, since(1.97) loses beta as well, and since(1.98) holds nothing.
// stable(1.96) is dead although a beta 1.96 is in the range.
const OnTheDay kOnTheDay[] = {
    {"since(1.95)", "1.95 and later", Status::Live},
    {"since(1.96)", "beta, nightly and dev 1.96 and later", Status::Live},
    {"since(1.97)", "nightly and dev 1.97 and later", Status::Live},
    {"all(beta, since(1.96))", "beta 1.96 and later", Status::Live},
    {"before(1.96)", "stable; beta, nightly and dev before 1.96", Status::Live},
    {"before(1.98)", "every compiler", Status::Stale},
    {"since(1.63)", "every compiler", Status::Stale},
    {"since(1.98)", "no compiler", Status::Dead},
    {"stable(1.96)", "no compiler", Status::Dead},
    {"before(1.50)", "no compiler", Status::Dead},
    {"all(stable, nightly)", "no compiler", Status::Dead},
};

TEST(Coverage, UntilBringsTheBetaAndNightliesOfItsDay) {
  const Range r = until(linear(63, 0), linear(95, 65535));
  EXPECT_EQ(r.beta_end(), linear(96, 65535));
  EXPECT_EQ(r.ahead_end(), linear(97, 65535));
  for (const OnTheDay& d : kOnTheDay) {
    const Coverage c = analyse(parse(d.selector), r);
    EXPECT_EQ(describe(c), d.words) << d.selector;
    EXPECT_EQ(status(c), d.status) << d.selector;
    // The last nightly is the one of the day before 1.96 came out.
    EXPECT_EQ(c.nights.hi, calendar::release_day(96) - 1) << d.selector;
  }
  // A patch of --until bounds stable only.
  const Coverage patched = analyse(parse("since(1.95.2)"), until(linear(63, 0), linear(95, 1)));
  // Stable ends at 1.95.1 here and has nothing from 1.95.2 on, while beta, up to 1.96, and nightly
  // and dev, up to 1.97, still do.
  EXPECT_EQ(describe(patched), "beta, nightly and dev 1.95.2 and later");
}

TEST(Coverage, RangeWithoutNightlies) {
  // 1.56.1 to 1.56.x: no nightly reports a number in it (they report 1.56.0).
  const Range r{linear(56, 1), linear(56, 65535)};
  // A channel without a compiler in the range must not count against a selector, or this one could
  // not cover everything.
  EXPECT_EQ(describe(analyse(parse("since(1.56)"), r)), "every compiler");
  EXPECT_EQ(describe(analyse(parse("since(1.56.3)"), r)), "1.56.3 and later");
  EXPECT_EQ(describe(analyse(parse("nightly"), r)), "dev");
  // An empty span of nights has hi = lo - 1, so a loop from lo to hi runs no times.
  EXPECT_EQ(analyse(parse("stable"), r).nights.lo, analyse(parse("stable"), r).nights.hi + 1);
}

// ---- the calendar and the forms of COMPILER -----------------------------------

TEST(Calendar, SixWeekReleases) {
  // Releases are 42 days apart, counted from 2015-05-14: release 80 comes 80 * 42 = 3360 days
  // later, on 2024-07-25.
  EXPECT_EQ(to_string(date::from_day_number(calendar::release_day(0))), "2015-05-14");
  EXPECT_EQ(to_string(date::from_day_number(calendar::release_day(1))), "2015-06-25");
  EXPECT_EQ(to_string(date::from_day_number(calendar::release_day(80))), "2024-07-25");
  // The release day already belongs to the new release. A nightly is two releases ahead of the
  // stable of its day: 79 and 81 on 2024-07-24.
  EXPECT_EQ(calendar::stable_on(date::day_number(2024, 7, 25)), 80);
  EXPECT_EQ(calendar::stable_on(date::day_number(2024, 7, 24)), 79);
  EXPECT_EQ(calendar::nightly_on(date::day_number(2024, 7, 24)), 81);
  EXPECT_EQ(calendar::stable_on(date::day_number(2015, 5, 13)), -1);
  for (const std::int64_t d : {date::day_number(1970, 1, 1), date::day_number(2000, 2, 29),
                               date::day_number(2100, 3, 1), date::day_number(9999, 12, 31)}) {
    const Date x = date::from_day_number(d);
    EXPECT_EQ(date::day_number(x.year, x.month, x.day), d);
    EXPECT_TRUE(date::is_real(x));
  }
  EXPECT_FALSE(date::is_real(Date{2025, 2, 29}));
  EXPECT_TRUE(date::is_real(Date{2024, 2, 29}));
  EXPECT_FALSE(date::is_real(Date{2025, 0, 1}));
}

struct Form {
  const char* text;
  std::uint16_t minor, patch;
  Channel channel;
};

TEST(Compiler, EveryForm) {
  // This day is 3885 days after 2015-05-14, which makes 92 whole periods of 42 days; nightly is
  // two further on. A fixed day keeps the `dev` row from changing with the clock.
  const std::int64_t today = date::day_number(2026, 1, 1);  // nightly 1.94 by the calendar
  // A dated nightly names no version, so 85 comes from the calendar. With a commit-date, the
  // nightly is that of the next day: 2026-05-19 gives 2026-05-20.
  const Form forms[] = {
      {"1.40", 40, 0, Channel::stable()},
      {" 1.40.2\n", 40, 2, Channel::stable()},
      {"1.41.0-beta.3", 41, 0, Channel::beta()},
      {"nightly-2025-01-01", 85, 0, Channel::nightly(Date{2025, 1, 1})},
      {"dev", 94, 0, Channel::dev()},
      {"rustc 1.95.0 (59807616e 2026-04-14)", 95, 0, Channel::stable()},
      {"release: 1.97.0-nightly\ncommit-date: 2026-05-19\n", 97, 0,
       Channel::nightly(Date{2026, 5, 20})},
  };
  for (const Form& f : forms) {
    const auto v = parse_compiler(f.text, today);
    // ASSERT, because the lines below read v.value(), which a failed parse does not have.
    ASSERT_TRUE(v.ok()) << f.text << (v.ok() ? "" : v.error());
    EXPECT_EQ(v.value().minor, f.minor) << f.text;
    EXPECT_EQ(v.value().patch, f.patch) << f.text;
    EXPECT_TRUE(v.value().channel == f.channel) << f.text;
  }
  // 1.65536 is one past what the 16-bit patch and minor fields can hold, and must be refused
  // instead of wrapping to 0.
  for (const char* bad : {"", "1", "1.", "1.x", "1.40.", "1.65536", "nightly-2025-1-1",
                          "nightly-2025-13-01", "nightly", "beta", "1.40.0-rc.1"}) {
    EXPECT_TRUE(!parse_compiler(bad, today).ok()) << bad;
  }
}

}  // namespace
}  // namespace toolgate::cli
