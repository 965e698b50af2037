// The argument of `since` and `before`, and a version's place against it.
#pragma once

#include "date.hpp"
#include "error.hpp"
#include "iter.hpp"
#include "release.hpp"
#include "version.hpp"

namespace toolgate {

struct Bound {
  enum class Kind : std::uint8_t { Stable, Nightly };
  Kind kind = Kind::Stable;
  Release release;  // Stable
  Date date;        // Nightly

  static Bound stable(Release r) { return Bound{Kind::Stable, r, Date{}}; }
  static Bound nightly(Date d) { return Bound{Kind::Nightly, Release{}, d}; }
};

enum class Ordering : std::int8_t { Less = -1, Equal = 0, Greater = 1 };

namespace bound {

// A release number when the first token is a literal starting with a digit
// and holding a `.`, a date when it starts with a digit and holds none;
// otherwise "expected rustc release number like 1.85, or nightly date like TODAY"
// over `paren`.
Result<Bound> parse(Group&& paren, IterImpl& cursor);

// Every pair is ordered. Against a date, stable and beta come before every
// nightly and dev after; against a release, only the numbers count.
Ordering partial_cmp(const Version& version, const Bound& bound);
bool ge(const Version& version, const Bound& bound);
bool lt(const Version& version, const Bound& bound);

}  // namespace bound
}  // namespace toolgate
