// Compiler versions: the record, its channel, stable release numbers, the
// bounds of `since` and `before` with a version's place against them, and
// the reading of what `rustc -vV` prints. No tokens here: the library, our
// host and the tool all stand on this.
#pragma once

#include "date.hpp"
#include "text.hpp"

namespace toolgate {

struct Channel {
  enum class Kind : u8 { Stable, Beta, Nightly, Dev };
  Kind kind = Kind::Stable;
  Date date;  // Nightly only

  TOOLGATE_INLINE static constexpr Channel stable() { return Channel{Kind::Stable, Date{}}; }
  TOOLGATE_INLINE static constexpr Channel beta() { return Channel{Kind::Beta, Date{}}; }
  TOOLGATE_INLINE static constexpr Channel nightly(Date d) { return Channel{Kind::Nightly, d}; }
  TOOLGATE_INLINE static constexpr Channel dev() { return Channel{Kind::Dev, Date{}}; }

  friend constexpr bool operator==(const Channel& a, const Channel& b) {
    return a.kind == b.kind && (a.kind != Kind::Nightly || a.date == b.date);
  }
  friend constexpr bool operator!=(const Channel& a, const Channel& b) { return !(a == b); }
};

struct Version {
  u16 minor = 0;
  u16 patch = 0;
  Channel channel;
};

// A stable release number as users write it: `1.34`, `1.34.2`.
struct Release {
  u16 minor = 0;
  Option<u16> patch;  // only when written
};

// A place in the order of release numbers, 1.minor.patch, wide enough for
// the one after 1.65535.65535.
struct ReleasePoint {
  u32 minor = 0;
  u32 patch = 0;
};

// Where a selector's answer can change because of one release number it
// names (in `stable(…)`, `since(…)` or `before(…)`): the minor's first patch
// and the next minor (`stable(1.75)` holds on all of 1.75, and betas have no
// patches), and for a written patch that patch and the one after it
// (`stable(1.75.2)` holds on one patch). Between two consecutive points of
// all a selector's release numbers every stable or beta compiler gets the
// same answer: the MSRV floor and the tool's coverage both cut there.
struct ChangePoints {
  ReleasePoint at[4];
  usize count = 0;
  TOOLGATE_INLINE const ReleasePoint* begin() const { return at; }
  TOOLGATE_INLINE const ReleasePoint* end() const { return at + count; }
};
ChangePoints change_points(const Release& release);

// The argument of `since` and `before`.
struct Bound {
  enum class Kind : u8 { Stable, Nightly };
  Kind kind = Kind::Stable;
  Release release;  // Stable
  Date date;        // Nightly

  TOOLGATE_INLINE static Bound stable(Release r) { return Bound{Kind::Stable, r, Date{}}; }
  TOOLGATE_INLINE static Bound nightly(Date d) { return Bound{Kind::Nightly, Release{}, d}; }
};

enum class Ordering : i8 { Less = -1, Equal = 0, Greater = 1 };

namespace bound {

// Every version has a place against every bound. Against a date, stable and
// beta come before every nightly and dev after; against a release, only the
// numbers count.
Ordering compare(const Version& version, const Bound& bound);
TOOLGATE_INLINE bool ge(const Version& version, const Bound& bound) {
  return compare(version, bound) != Ordering::Less;
}
TOOLGATE_INLINE bool lt(const Version& version, const Bound& bound) {
  return compare(version, bound) == Ordering::Less;
}

}  // namespace bound

// The compiler that built the library, read from its version output when the
// library was compiled.
extern const Version COMPILER_VERSION;

namespace version {

// What is wrong with a version output that cannot be read, and in words, for
// the messages of the build and of the tool.
#define TOOLGATE_FAULT_RELEASE "the release is not of the form 1.N.P or 1.N.P-SUFFIX"
#define TOOLGATE_FAULT_SUFFIX "the suffix is none of -beta, -beta.N, -nightly or -dev"
#define TOOLGATE_FAULT_COMMIT_DATE "the commit date is not a calendar day"
enum class Fault : u8 {
  None,
  NoRelease,   // no release line, or not `1.N.P[-suffix]`
  Suffix,      // a suffix other than -beta, -beta.N, -nightly, -dev
  CommitDate,  // a nightly's commit date that is not a calendar day
};

struct Parsed {
  Fault fault = Fault::NoRelease;
  Version version;
  constexpr bool ok() const { return fault == Fault::None; }
};

namespace detail {

// The value of the first line `key value` in `text`, if there is one.
constexpr Option<Str> line_value(Str text, Str key) {
  while (!text.empty()) {
    const usize eol = text.find('\n');
    const Str line = text.substr(0, eol);
    if (line.substr(0, key.size()) == key) return text::trim(line.substr(key.size()));
    if (eol == Str::npos) break;
    text.remove_prefix(eol + 1);
  }
  return kNone;
}

// `YYYY-MM-DD`, a real calendar day.
constexpr Option<Date> take_date(Str s) {
  const Option<u64> y = text::take_decimal(s, 9999);
  if (!y || s.empty() || s.front() != '-') return kNone;
  s.remove_prefix(1);
  const Option<u64> m = text::take_decimal(s, 12);
  if (!m || s.empty() || s.front() != '-') return kNone;
  s.remove_prefix(1);
  const Option<u64> d = text::take_decimal(s, 31);
  if (!d || !s.empty()) return kNone;
  const Date date{static_cast<u16>(*y), static_cast<u8>(*m), static_cast<u8>(*d)};
  if (!date::is_real(date)) return kNone;
  return date;
}

constexpr bool is_beta_suffix(Str s) {
  if (s == "beta") return true;
  if (s.substr(0, 5) != "beta.") return false;
  return text::parse_decimal(s.substr(5), kU32Max / 10).has_value();
}

}  // namespace detail

// The values of the `release:` and `commit-date:` lines (the date may be
// empty). A nightly records the day after its commit date, the date of its
// toolchain; a nightly without a commit date is a local build, Dev.
constexpr Parsed read_release(Str release, Str commit_date) {
  Str s = text::trim(release);
  if (s.substr(0, 2) != "1.") return {};
  s.remove_prefix(2);
  const Option<u64> minor = text::take_decimal(s, kU16Max);
  if (!minor || s.empty() || s.front() != '.') return {};
  s.remove_prefix(1);
  const Option<u64> patch = text::take_decimal(s, kU16Max);
  if (!patch || (!s.empty() && s.front() != '-')) return {};
  Parsed p{Fault::None,
           Version{static_cast<u16>(*minor), static_cast<u16>(*patch), Channel::stable()}};
  if (s.empty()) return p;
  s.remove_prefix(1);
  if (s == "dev") {
    p.version.channel = Channel::dev();
  } else if (detail::is_beta_suffix(s)) {
    p.version.channel = Channel::beta();
  } else if (s == "nightly") {
    const Str date = text::trim(commit_date);
    if (date.empty() || date == "unknown") {
      p.version.channel = Channel::dev();
    } else if (const Option<Date> d = detail::take_date(date)) {
      p.version.channel = Channel::nightly(date::next_day(*d));
    } else {
      p.fault = Fault::CommitDate;
    }
  } else {
    p.fault = Fault::Suffix;
  }
  return p;
}

// What the compiler prints for `rustc -vV` (the `release:` and `commit-date:`
// lines) or `rustc --version` (`rustc 1.95.0 (59807616e 2026-04-14)`).
constexpr Parsed read_output(Str text) {
  if (const Option<Str> release = detail::line_value(text, "release:")) {
    return read_release(*release, detail::line_value(text, "commit-date:").value_or(""));
  }
  // One line, the parenthesis optional.
  Str line = text::trim(text.substr(0, text.find('\n')));
  if (line.substr(0, 6) == "rustc ") line = text::trim(line.substr(6));
  const usize space = line.find(' ');
  const Str release = line.substr(0, space);
  Str date;
  if (space != Str::npos) {
    const Str rest = text::trim(line.substr(space));
    const usize close = rest.find(')');
    if (rest.empty() || rest.front() != '(' || close == Str::npos) return {};
    const Str inside = rest.substr(1, close - 1);
    const usize last_space = inside.rfind(' ');
    if (last_space == Str::npos) return {};
    date = inside.substr(last_space + 1);
  }
  return read_release(release, date);
}

}  // namespace version
}  // namespace toolgate
