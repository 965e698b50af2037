// The arguments inside a selector's parentheses: stable release numbers
// (`stable(1.34)`), nightly dates (`nightly(2025-01-01)`), and the bounds of
// `since` and `before`, which are one or the other.
#pragma once

#include "error.hpp"
#include "iter.hpp"
#include "version.hpp"

namespace toolgate {

namespace argument {
// What an argument is read as: `stable(1.34)`'s, `nightly(2025-01-01)`'s, or
// the bound of `since` and `before`, which is one or the other.
enum class Kind : u8 { Release, Date, Bound };

// The argument inside `paren`, read from `cursor` (over its trees) as `kind`,
// into `out` (a release as Bound::stable, a date as Bound::nightly); or false,
// with the error written into `error` (error.hpp's fail), over `paren`:
// "expected rustc release number, like 1.31" for a release, "expected nightly
// date, like TODAY" for a date, and for a bound, which is a release number
// when its first token is a literal that starts with a digit and holds a `.`
// and a date when it holds none, "expected rustc release number like 1.85, or
// nightly date like TODAY" when it is neither. The selector parser's one
// reader for the three.
bool read(Kind kind, Group&& paren, IterImpl& cursor, Bound& out, Error& error);
}  // namespace argument

namespace release {
// The float literal `1.MINOR`, then optionally `.` and an integer literal
// PATCH; both plain decimal digits up to 65535, into `out`. No message: the
// failing form, over `paren` with "expected rustc release number, like 1.31",
// is argument::read (and release::parse in results.hpp).
bool try_parse(IterImpl& cursor, Release& out);
}  // namespace release

namespace date {
// Five tokens, `YEAR - MONTH - DAY`, each number plain decimal digits; year
// below 3000, month at most 12, day at most 31, into `out`. No message: the
// failing form, "expected nightly date, like TODAY", is argument::read.
bool try_parse(IterImpl& cursor, Date& out);
}  // namespace date

}  // namespace toolgate
