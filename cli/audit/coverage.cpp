#include "coverage.hpp"

#include <algorithm>

#include "compiler.hpp"
#include "date.hpp"

// A selector tells versions apart only through the constants it names: the
// release numbers and dates in `stable(…)`, `nightly(…)`, `since(…)` and
// `before(…)`. Cut each channel's versions at those constants (each one and
// the one just after it) and every version between two cuts gets the same
// answer, so one evaluation per piece and channel is exact for all of them.
namespace toolgate::cli {
namespace {

constexpr std::int64_t kPatches = 65536;

struct Cuts {
  std::vector<std::int64_t> numbers;  // linear release numbers where a piece starts
  std::vector<Date> dates;            // dates as written, real or not
};

void add_release(Cuts& cuts, const Release& r) {
  for (const ReleasePoint p : change_points(r)) cuts.numbers.push_back(linear(p.minor, p.patch));
}

Cuts collect(const Expr& selector) {
  Cuts cuts;
  std::vector<const Expr*> todo{&selector};
  while (!todo.empty()) {
    const Expr* e = todo.back();
    todo.pop_back();
    switch (e->kind) {
      case Expr::Kind::Stable:
      case Expr::Kind::Beta:
      case Expr::Kind::Nightly: break;
      case Expr::Kind::Date: cuts.dates.push_back(e->date); break;
      case Expr::Kind::Since:
      case Expr::Kind::Before:
        if (e->bound.kind == Bound::Kind::Stable) {
          add_release(cuts, e->bound.release);
        } else {
          cuts.dates.push_back(e->bound.date);
        }
        break;
      case Expr::Kind::Release: add_release(cuts, e->release); break;
      case Expr::Kind::Not:
      case Expr::Kind::Any:
      case Expr::Kind::All:
        for (const Expr& child : e->children) todo.push_back(&child);
        break;
    }
  }
  return cuts;
}

std::int64_t days_in_month(std::int64_t year, unsigned month) {
  const std::int64_t first = date::day_number(year, month, 1);
  const std::int64_t next =
      month == 12 ? date::day_number(year + 1, 1, 1) : date::day_number(year, month + 1, 1);
  return next - first;
}

// The first real day on or after `d` in the order of dates (year, month,
// day), which also orders the 2025-00-00 and 2025-02-31 that selectors accept.
std::int64_t first_day_from(Date d) {
  if (d.month == 0) return date::day_number(d.year, 1, 1);
  if (d.day == 0) return date::day_number(d.year, d.month, 1);
  if (d.day > days_in_month(d.year, d.month)) {
    return d.month == 12 ? date::day_number(d.year + 1, 1, 1)
                         : date::day_number(d.year, d.month + 1U, 1);
  }
  return date::day_number(d.year, d.month, d.day);
}
std::int64_t first_day_after(Date d) {
  return date::is_real(d) ? date::day_number(d.year, d.month, d.day) + 1 : first_day_from(d);
}

// The day from which nightlies report a release number of at least `n`.
std::int64_t first_nightly_from(std::int64_t n) {
  const std::int64_t minor = (n + kPatches - 1) / kPatches;  // nightlies report patch 0
  return calendar::release_day(minor - 2);
}

// Pieces of [lo, hi] that start at lo and at each cut inside.
std::vector<std::int64_t> starts(std::vector<std::int64_t> cuts, std::int64_t lo, std::int64_t hi) {
  cuts.erase(
      std::remove_if(cuts.begin(), cuts.end(), [&](std::int64_t c) { return c <= lo || c > hi; }),
      cuts.end());
  cuts.push_back(lo);
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  return cuts;
}

void add(Intervals& set, std::int64_t lo, std::int64_t hi) {
  if (!set.empty() && set.back().hi + 1 == lo) {
    set.back().hi = hi;
  } else {
    set.push_back(Interval{lo, hi});
  }
}

Version at(std::int64_t number, Channel channel) {
  return Version{static_cast<std::uint16_t>(number / kPatches),
                 static_cast<std::uint16_t>(number % kPatches), channel};
}

}  // namespace

Range until(std::int64_t lo, std::int64_t stable_hi) {
  const std::int64_t minor = stable_hi / kPatches;
  return Range{lo, stable_hi, linear(minor + 1, kPatches - 1), linear(minor + 2, kPatches - 1)};
}

Coverage analyse(const Expr& selector, Range range) {
  Coverage c;
  c.range = range;
  const Cuts cuts = collect(selector);

  const struct {
    Channel channel;
    std::int64_t end;
    Intervals* set;
  } channels[] = {{Channel::stable(), range.hi, &c.stable},
                  {Channel::beta(), range.beta_end(), &c.beta},
                  {Channel::dev(), range.ahead_end(), &c.dev}};
  for (const auto& ch : channels) {
    const std::vector<std::int64_t> numbers = starts(cuts.numbers, range.lo, ch.end);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      const std::int64_t lo = numbers[i];
      const std::int64_t hi = i + 1 < numbers.size() ? numbers[i + 1] - 1 : ch.end;
      if (lo <= hi && selector.eval(at(lo, ch.channel))) add(*ch.set, lo, hi);
    }
  }

  // Nightlies whose calendar release number lies in the range.
  const std::int64_t first_minor = (range.lo + kPatches - 1) / kPatches;
  const std::int64_t last_minor = range.ahead_end() / kPatches;
  if (first_minor > last_minor) return c;
  c.nights =
      Interval{calendar::release_day(first_minor - 2), calendar::release_day(last_minor - 1) - 1};
  std::vector<std::int64_t> day_cuts;
  for (const Date d : cuts.dates) {
    day_cuts.push_back(first_day_from(d));
    day_cuts.push_back(first_day_after(d));
  }
  for (const std::int64_t n : cuts.numbers) day_cuts.push_back(first_nightly_from(n));
  const std::vector<std::int64_t> days = starts(day_cuts, c.nights.lo, c.nights.hi);
  for (std::size_t i = 0; i < days.size(); ++i) {
    const std::int64_t lo = days[i];
    const std::int64_t hi = i + 1 < days.size() ? days[i + 1] - 1 : c.nights.hi;
    const Version v{static_cast<std::uint16_t>(calendar::nightly_on(lo)), 0,
                    Channel::nightly(date::from_day_number(lo))};
    if (selector.eval(v)) add(c.nightly, lo, hi);
  }
  return c;
}

namespace {

enum Ch { kStable, kBeta, kNightly, kDev };
const char* const kNames[] = {"stable", "beta", "nightly", "dev"};

bool has_nights(const Coverage& c) { return c.nights.lo <= c.nights.hi; }

const Intervals& set_of(const Coverage& c, int ch) {
  switch (ch) {
    case kStable: return c.stable;
    case kBeta: return c.beta;
    case kNightly: return c.nightly;
    default: return c.dev;
  }
}

// All the compilers of a channel in the range: release numbers, or for
// nightlies their dates.
Interval whole_of(const Coverage& c, int ch) {
  switch (ch) {
    case kStable: return Interval{c.range.lo, c.range.hi};
    case kBeta: return Interval{c.range.lo, c.range.beta_end()};
    case kNightly: return c.nights;
    default: return Interval{c.range.lo, c.range.ahead_end()};
  }
}

bool is_full(const Coverage& c, int ch) {
  const Intervals& s = set_of(c, ch);
  return s.size() == 1 && s[0] == whole_of(c, ch);
}

// A channel's set with its end at the range's end told as "and later":
// channels whose ranges end apart are told together when they hold alike.
Intervals open_ended(const Coverage& c, int ch) {
  Intervals s = set_of(c, ch);
  if (!s.empty() && s.back().hi == whole_of(c, ch).hi) s.back().hi = kForever;
  return s;
}

// The nightlies that a set of release numbers takes in: those whose
// calendar number (patch 0) lies in it.
Intervals nightlies_of(const Coverage& c, const Intervals& numbers) {
  Intervals out;
  for (const Interval& n : numbers) {
    const std::int64_t m1 = (n.lo + kPatches - 1) / kPatches;
    const std::int64_t m2 = n.hi / kPatches;
    if (m1 > m2) continue;
    const std::int64_t lo = std::max(calendar::release_day(m1 - 2), c.nights.lo);
    const std::int64_t hi = std::min(calendar::release_day(m2 - 1) - 1, c.nights.hi);
    if (lo <= hi) add(out, lo, hi);
  }
  return out;
}

std::string number(std::int64_t n, bool always_patch = false) {
  std::string s = "1." + std::to_string(n / kPatches);
  if (always_patch || n % kPatches != 0) s += "." + std::to_string(n % kPatches);
  return s;
}
// The last number of a closed interval: a whole minor reads as `1.m`.
std::string last_number(std::int64_t n) {
  if (n % kPatches == kPatches - 1) return "1." + std::to_string(n / kPatches);
  return number(n, true);
}
std::string day(std::int64_t d) { return to_string(date::from_day_number(d)); }

// One piece strictly inside the whole: "1.34", "1.34.2", "1.34 to 1.39",
// "2025-01-01", "2025-01-01 to 2025-02-01"; `single` tells whether it is one
// release (or one day), which reads with "only".
std::string inside(std::int64_t lo, std::int64_t hi, bool days, bool* single) {
  if (days) {
    *single = lo == hi;
    return lo == hi ? day(lo) : day(lo) + " to " + day(hi);
  }
  *single = lo == hi || (lo % kPatches == 0 && hi == lo + kPatches - 1);
  if (lo == hi) return number(lo, true);
  if (*single) return number(lo);
  return number(lo) + " to " + last_number(hi);
}

// A set within its whole [lo, hi], of release numbers or of days.
std::string phrase(const Intervals& set, Interval all, bool days) {
  bool single = false;
  // Everything but one piece inside.
  if (set.size() == 2 && set[0].lo == all.lo && set[1].hi == all.hi) {
    return "except " + inside(set[0].hi + 1, set[1].lo - 1, days, &single);
  }
  std::string out;
  for (const Interval& i : set) {
    if (!out.empty()) out += ", ";
    if (i.lo == all.lo) {
      out += "before " + (days ? day(i.hi + 1) : number(i.hi + 1));
    } else if (i.hi == all.hi) {
      out += days ? "from " + day(i.lo) : number(i.lo) + " and later";
    } else {
      const std::string text = inside(i.lo, i.hi, days, &single);
      out += single ? text + " only" : (days ? "from " : "") + text;
    }
  }
  return out;
}

std::string names(const std::vector<int>& members) {
  std::string out;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i > 0) out += i + 1 == members.size() ? " and " : ", ";
    out += kNames[members[static_cast<std::size_t>(i)]];
  }
  return out;
}

}  // namespace

Status status(const Coverage& c) {
  bool all = true;
  bool none = true;
  for (int ch = kStable; ch <= kDev; ++ch) {
    if (ch == kNightly && !has_nights(c)) continue;
    all = all && is_full(c, ch);
    none = none && set_of(c, ch).empty();
  }
  if (all) return Status::Stale;
  if (none) return Status::Dead;
  return Status::Live;
}

const char* status_name(Status s) {
  switch (s) {
    case Status::Live: return "live";
    case Status::Stale: return "stale";
    case Status::Dead: return "dead";
    case Status::Unreleased: return "not yet released";
    case Status::Impossible: return "impossible day";
  }
  return "";
}

const char* status_key(Status s) {
  switch (s) {
    case Status::Unreleased: return "unreleased";
    case Status::Impossible: return "impossible";
    default: return status_name(s);
  }
}

std::optional<std::string> impossible_day(const Expr& selector) {
  static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
  // In the order written, so that the first slip is the one told.
  std::vector<const Expr*> todo{&selector};
  while (!todo.empty()) {
    const Expr* e = todo.back();
    todo.pop_back();
    std::optional<Date> day;
    if (e->kind == Expr::Kind::Date) day = e->date;
    if ((e->kind == Expr::Kind::Since || e->kind == Expr::Kind::Before) &&
        e->bound.kind == Bound::Kind::Nightly) {
      day = e->bound.date;
    }
    if (day && !date::is_real(*day)) {
      const Date d = *day;
      const std::string text = to_string(d) + ": ";
      if (d.month == 0) return text + "there is no month 0";
      if (d.day == 0) return text + "there is no day 0";
      return text + kMonths[d.month - 1] + " " + std::to_string(d.year) + " has " +
             std::to_string(days_in_month(d.year, d.month)) + " days";
    }
    for (std::size_t i = e->children.size(); i > 0; --i) todo.push_back(&e->children[i - 1]);
  }
  return std::nullopt;
}

std::string describe(const Coverage& c) {
  switch (status(c)) {
    case Status::Stale: return "every compiler";
    case Status::Dead: return "no compiler";
    case Status::Live:
    case Status::Unreleased:
    case Status::Impossible: break;
  }
  const Interval numbers{c.range.lo, kForever};
  const std::size_t present = has_nights(c) ? 4 : 3;

  // Channels that hold on the same release numbers are told together.
  struct Group {
    std::vector<int> members;
    Intervals set;  // open-ended
  };
  std::vector<Group> groups;
  for (const int ch : {kStable, kBeta, kDev}) {
    Intervals s = open_ended(c, ch);
    if (s.empty()) continue;
    auto same =
        std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.set == s; });
    if (same != groups.end()) {
      same->members.push_back(ch);
    } else {
      groups.push_back(Group{{ch}, std::move(s)});
    }
  }
  bool nightly_alone = has_nights(c) && !c.nightly.empty();
  if (nightly_alone) {
    for (Group& g : groups) {
      if (nightlies_of(c, g.set) == c.nightly) {
        g.members.push_back(kNightly);
        std::sort(g.members.begin(), g.members.end());
        nightly_alone = false;
        break;
      }
    }
  }

  struct Told {
    int first;
    std::string text;
  };
  std::vector<Told> told;
  for (const Group& g : groups) {
    const bool full = g.set.size() == 1 && g.set[0] == numbers;
    std::string text;
    if (full) {
      text = names(g.members);
    } else if (g.members.size() == present) {
      text = phrase(g.set, numbers, false);
    } else {
      text = names(g.members) + " " + phrase(g.set, numbers, false);
    }
    told.push_back(Told{g.members.front(), text});
  }
  if (nightly_alone) {
    told.push_back(Told{kNightly, is_full(c, kNightly)
                                      ? std::string("nightly")
                                      : "nightly " + phrase(c.nightly, c.nights, true)});
  }
  std::stable_sort(told.begin(), told.end(),
                   [](const Told& a, const Told& b) { return a.first < b.first; });
  std::string out;
  for (const Told& t : told) {
    if (!out.empty()) out += "; ";
    out += t.text;
  }
  return out;
}

}  // namespace toolgate::cli
