// The compiler's version output, the calendar behind today's date, and the
// order of versions against bounds: everything here is plain values.
#include "version.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "argument.hpp"
#include "date.hpp"
#include "expr.hpp"
#include "support.hpp"
#include "time.hpp"
#include "version_text.hpp"

namespace toolgate {
namespace {

Version stable(std::uint16_t minor, std::uint16_t patch = 0) {
  return Version{minor, patch, Channel::stable()};
}
Version beta(std::uint16_t minor) { return Version{minor, 0, Channel::beta()}; }
Version nightly(Date d, std::uint16_t minor = 86) { return Version{minor, 0, Channel::nightly(d)}; }
Version dev(std::uint16_t minor = 97) { return Version{minor, 0, Channel::dev()}; }

std::string read(std::string_view text) {
  const auto parsed = version::parse_output(text);
  if (!parsed.ok()) return "error: " + parsed.error();
  return version::describe(parsed.value());
}

// A nightly is dated one day after its commit, carried over month and year ends: 2026-05-19 gives
// 2026-05-20. Without a date, or with `unknown`, it reads as dev. The other channels need no date.
// 65535 is the largest minor and patch that the 16-bit fields hold.
TEST(VersionOutput, ReadsWhatCompilersPrint) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"rustc 1.95.0 (59807616e 2026-04-14)", "stable 1.95.0"},
      {"rustc 1.97.0-nightly (e50aa6fba 2026-05-19)", "nightly 1.97.0 (2026-05-20)"},
      {"rustc 1.96.0-beta.3 (1a2b3c4d5 2026-04-30)", "beta 1.96.0"},
      {"rustc 1.96.0-beta", "beta 1.96.0"},
      {"rustc 1.97.0-dev", "dev 1.97.0"},
      {"rustc 1.63.0", "stable 1.63.0"},
      {"rustc 1.97.0-nightly", "dev 1.97.0"},
      {"rustc 1.95.0 (59807616e 2026-04-14)\nbinary: rustc\ncommit-hash: 59807616e1fa\n"
       "commit-date: 2026-04-14\nhost: x86_64-unknown-linux-gnu\nrelease: 1.95.0\n"
       "LLVM version: 22.1.2\n",
       "stable 1.95.0"},
      {"rustc 1.97.0-nightly (e50aa6fba 2026-05-19)\r\ncommit-date: 2026-05-19\r\n"
       "release: 1.97.0-nightly\r\n",
       "nightly 1.97.0 (2026-05-20)"},
      // A nightly built on the last day of a month, a year, a leap February.
      {"release: 1.80.0-nightly\ncommit-date: 2024-02-28", "nightly 1.80.0 (2024-02-29)"},
      {"release: 1.80.0-nightly\ncommit-date: 2024-02-29", "nightly 1.80.0 (2024-03-01)"},
      {"release: 1.84.0-nightly\ncommit-date: 2024-12-31", "nightly 1.84.0 (2025-01-01)"},
      {"release: 1.97.0-nightly\ncommit-date: unknown", "dev 1.97.0"},
      {"release: 1.97.0-nightly", "dev 1.97.0"},
      {"release: 1.63.0\ncommit-date: unknown", "stable 1.63.0"},
      {"release: 1.65535.65535", "stable 1.65535.65535"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.text), c.expected) << c.text;
}

// A nightly whose date is present but impossible is refused, unlike one with no date, which reads
// as dev. 65536 is one more than a 16-bit field holds, and an unclosed parenthesis is refused even
// where the channel needs no date.
TEST(VersionOutput, RefusesAnythingElseQuotingIt) {
  const char* refused[] = {
      "",
      "rustc",
      "rustc 2.0.0",
      "rustc 1.95",
      "rustc 1.95.0-rc1",
      "rustc 1.95.x",
      "rustc 1.65536.0",
      "rustc 1.0.99999999999999999999",
      "rustc 1.95.0 (59807616e",
      "release: 1.97.0-nightly\ncommit-date: 2026-13-01",
      "release: 1.97.0-nightly\ncommit-date: 2026-02-30",
      "release: 1.96.0-beta.x",
      "release: \xff\xfe",
      "cargo 1.95.0 (f2d3ce0bd 2026-03-21)",
  };
  for (const char* text : refused) {
    const auto parsed = version::parse_output(text);
    ASSERT_FALSE(parsed.ok()) << text;
    const std::string& message = parsed.error();
    EXPECT_EQ(message.rfind("cannot read the rustc version `", 0), 0U) << message;
  }
  EXPECT_EQ(version::parse_output("rustc 2.0.0\n").error(),
            "cannot read the rustc version `rustc 2.0.0`: expected a release like 1.85.0, "
            "1.86.0-beta.3, 1.87.0-nightly or 1.87.0-dev");
}

// What the build step names when it cannot read the compiler's lines.
TEST(VersionOutput, NamesWhatIsWrongWithALine) {
  using version::Fault;
  // The fault depends on how far the release reads: `1.99.1-rc.1` has its three numbers and fails
  // on the suffix, while `1.95` lacks the patch and `2.0.0` has another major, so neither counts
  // as a release. An empty commit date on a nightly is no fault.
  const struct {
    const char* release;
    const char* commit_date;
    Fault fault;
  } cases[] = {
      {"1.95.0", "2026-04-14", Fault::None},
      {"1.97.0-nightly", "", Fault::None},
      {"1.99.1-rc.1", "", Fault::Suffix},
      {"1.96.0-beta.x", "", Fault::Suffix},
      {"2.0.0", "", Fault::NoRelease},
      {"1.95", "", Fault::NoRelease},
      {"1.97.0-nightly", "2026-02-30", Fault::CommitDate},
      {"1.97.0-nightly", "2026-13-01", Fault::CommitDate},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(version::read_release(c.release, c.commit_date).fault, c.fault)
        << c.release << " / " << c.commit_date;
  }
  EXPECT_EQ(version::describe(Fault::CommitDate), "the commit date is not a calendar day");
}

// Four nines fit in 16 bits and five, 99999, are past 65535, so parsing succeeds up to four
// digits. The run goes on to 59 digits, well past the 20 of the largest 64-bit number, where an
// unchecked sum could wrap to a small value.
TEST(VersionOutput, NumbersOfAnyLengthNeverOverflow) {
  for (int digits = 1; digits < 60; ++digits) {
    const std::string n(static_cast<std::size_t>(digits), '9');
    const auto parsed = version::parse_output("rustc 1." + n + ".0");
    EXPECT_EQ(parsed.ok(), digits <= 4) << n;
  }
}

TEST(Channel, Equality) {
  const Date d1{2025, 1, 1}, d2{2025, 1, 2};
  EXPECT_EQ(Channel::nightly(d1), Channel::nightly(d1));
  EXPECT_NE(Channel::nightly(d1), Channel::nightly(d2));
  EXPECT_NE(Channel::stable(), Channel::beta());
  EXPECT_NE(Channel::stable(), Channel::nightly(d1));
  EXPECT_NE(Channel::stable(), Channel::dev());
  EXPECT_NE(Channel::dev(), Channel::nightly(d1));
  EXPECT_EQ(Channel::dev(), Channel::dev());
  EXPECT_EQ(Channel::beta(), Channel::beta());
}

// The parentheses around a bare Date keep the preprocessor from splitting it at its commas into
// several macro arguments. The widths in the text are minimums: year 999 becomes 0999, while 255
// keeps its three digits, since the conversion does not check for a real day.
TEST(Date, OrderAndText) {
  EXPECT_LT((Date{2024, 12, 31}), (Date{2025, 1, 1}));
  EXPECT_GT((Date{2025, 2, 1}), (Date{2025, 1, 31}));
  EXPECT_EQ((Date{2025, 1, 1}), (Date{2025, 1, 1}));
  EXPECT_FALSE((Date{2025, 1, 1}) < (Date{2025, 1, 1}));
  EXPECT_EQ(to_string(Date{2025, 1, 1}), "2025-01-01");
  EXPECT_EQ(to_string(Date{999, 1, 5}), "0999-01-05");
  EXPECT_EQ(to_string(Date{2025, 2, 25}), "2025-02-25");
  EXPECT_EQ(to_string(Date{65535, 255, 255}), "65535-255-255");
}

// 1456790400 is 2016-03-01 00:00 UTC. Widening the days before the multiplication keeps the
// product in 64 bits; as an int it would overflow from 24856 days on.
constexpr std::int64_t at(int days_since_march_2016, int seconds = 0) {
  return 1456790400 + std::int64_t{days_since_march_2016} * 86400 + seconds;
}

// Counting from 1 March puts a leap day at the end of its four-year cycle: 1460 days in is
// 2020-02-29 and 1461 is 2020-03-01. The row built on 1456704000 starts a day before the calendar,
// so 365 days later is day 364, 2017-02-28.
TEST(Calendar, DateAtInstants) {
  struct Case {
    std::int64_t unix_seconds;
    const char* expected;
  } cases[] = {
      {1456790400, "2016-03-01"},          // the start of the calendar
      {1456790400 + 86399, "2016-03-01"},  // its last second
      {1456790400 + 86400, "2016-03-02"},
      {1582934400 + 43200, "2020-02-29"},  // 2020-02-29 12:00
      {1583020800, "2020-03-01"},          // 2020-03-01 00:00
      {1735689599, "2024-12-31"},          // 2024-12-31 23:59:59
      {1735689600, "2025-01-01"},
      {1740441600, "2025-02-25"},
      {1456704000 + 86400 * 365, "2017-02-28"},
      {at(365), "2017-03-01"},
      {at(1460), "2020-02-29"},  // the cycle's leap day
      {at(1461), "2020-03-01"},  // the next cycle
      {4102444800, "2100-01-01"},
  };
  for (const Case& c : cases) {
    const Option<Date> d = time::date_at(c.unix_seconds);
    ASSERT_TRUE(d) << c.unix_seconds;
    EXPECT_EQ(to_string(*d), c.expected) << c.unix_seconds;
  }
}

// 1456790399 is the last second of 2016-02-29, just outside the calendar. Taking the calendar's
// start away from INT64_MIN would overflow, so such a value must be turned away before that
// subtraction.
TEST(Calendar, NoDateBeforeMarch2016) {
  EXPECT_FALSE(time::date_at(1456790399));
  EXPECT_FALSE(time::date_at(0));
  EXPECT_FALSE(time::date_at(-1));
  EXPECT_FALSE(time::date_at(INT64_MIN));
  EXPECT_FALSE(time::date_at(INT64_MAX));  // a year past what a Date holds
}

TEST(Calendar, EveryDayFollowsTheOneBefore) {
  // Walks 40 years a day at a time: each date is the day after the previous.
  Option<Date> previous = time::date_at(at(0));
  // The limit is 14640 days, a little over 40 years. As day stays below 86400, the remainder is
  // the day number itself: the time of day moves on by a second per step and must not change the
  // date.
  for (int day = 1; day < 40 * 366; ++day) {
    const Option<Date> d = time::date_at(at(day, day % 86400));
    ASSERT_TRUE(d);
    ASSERT_LT(*previous, *d);
    const bool same_month = d->year == previous->year && d->month == previous->month;
    if (same_month) {
      ASSERT_EQ(d->day, previous->day + 1);
    } else {
      // ASSERT_LT above has already shown that the date moved forward, so a new month or year
      // needs just its day checked.
      ASSERT_EQ(d->day, 1) << to_string(*d);
    }
    previous = d;
  }
}

// For the name `toolgate-tests` there is no date even at a valid instant, and today() gives the
// fixed one. Other names, or none, use the clock, which differs from run to run, so those checks
// ask just whether a date came back. The variable belongs to the whole process, so it is removed
// before the test ends.
TEST(Today, FixedForTheTestPackage) {
  EXPECT_FALSE(time::try_today_from(Str("toolgate-tests"), at(3000)));
  EXPECT_EQ(to_string(*time::try_today_from(Str("toolgate"), at(0))), "2016-03-01");
  EXPECT_EQ(to_string(*time::try_today_from(kNone, at(0))), "2016-03-01");
  EXPECT_FALSE(time::try_today_from(kNone, at(0) - 1));

  ::setenv("CARGO_PKG_NAME", "toolgate-tests", 1);
  EXPECT_EQ(to_string(time::today()), "2025-02-25");
  ::setenv("CARGO_PKG_NAME", "toolgate-tests-not", 1);
  EXPECT_NE(time::try_today(), kNone);
  ::setenv("CARGO_PKG_NAME", "\xff", 1);  // not Unicode: some other package
  EXPECT_NE(time::try_today(), kNone);
  ::unsetenv("CARGO_PKG_NAME");
  EXPECT_NE(time::try_today(), kNone);
}

// Against a release bound the channel is ignored and minor and patch decide, a missing patch
// counting as 0: 1.40.0 equals 1.40, and 1.40.2 is greater. Against a date bound, stable and beta
// are less whatever their minor, a nightly goes by its date, and dev is greater even than a bound
// in 2999.
TEST(Bound, OrderOfEveryChannelAgainstBothKinds) {
  const Date jan1{2025, 1, 1};
  const Bound r1_40 = Bound::stable(Release{40, kNone});
  const Bound r1_40_1 = Bound::stable(Release{40, 1});
  const Bound r1_41 = Bound::stable(Release{41, kNone});
  const Bound d_jan1 = Bound::nightly(jan1);
  struct Case {
    Version version;
    Bound bound;
    Ordering expected;
  } cases[] = {
      {stable(40, 0), r1_40, Ordering::Equal},
      {stable(40, 0), r1_40_1, Ordering::Less},
      {stable(40, 2), r1_40, Ordering::Greater},
      {stable(39, 9), r1_40, Ordering::Less},
      {stable(41, 0), r1_40_1, Ordering::Greater},
      {beta(41), r1_41, Ordering::Equal},
      {nightly(jan1, 41), r1_41, Ordering::Equal},
      {dev(41), r1_41, Ordering::Equal},
      {dev(40), r1_41, Ordering::Less},
      {stable(99, 1), d_jan1, Ordering::Less},
      {beta(99), d_jan1, Ordering::Less},
      {nightly(jan1), d_jan1, Ordering::Equal},
      {nightly(jan1), Bound::nightly(Date{2025, 1, 2}), Ordering::Less},
      {nightly(jan1), Bound::nightly(Date{2024, 12, 31}), Ordering::Greater},
      {dev(0), d_jan1, Ordering::Greater},
      {dev(0), Bound::nightly(Date{2999, 12, 31}), Ordering::Greater},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(version::describe(c.version));
    EXPECT_EQ(bound::compare(c.version, c.bound), c.expected);
    EXPECT_EQ(bound::ge(c.version, c.bound), c.expected != Ordering::Less);
    // Both calls give a yes or no, so being unequal means that exactly one of them holds.
    EXPECT_NE(bound::lt(c.version, c.bound), bound::ge(c.version, c.bound));
  }
}

}  // namespace
}  // namespace toolgate
