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
// with the error of `parse` below for that kind written into `error`
// (error.hpp's fail). The selector parser's one reader for the three.
bool read(Kind kind, Group&& paren, IterImpl& cursor, Bound& out, Error& error);
}  // namespace argument

// The forms with a Result are inline: only what uses them compiles them.

namespace release {
// The float literal `1.MINOR`, then optionally `.` and an integer literal
// PATCH; both plain decimal digits up to 65535, into `out`. No message: see
// `parse`.
bool try_parse(IterImpl& cursor, Release& out);
// As try_parse, failing over `paren` with "expected rustc release number, like 1.31".
inline Result<Release> parse(Group&& paren, IterImpl& cursor) {
  Bound read;
  Error error(Span{}, "");
  if (!argument::read(argument::Kind::Release, TOOLGATE_MOVE(paren), cursor, read, error)) {
    return TOOLGATE_MOVE(error);
  }
  return read.release;
}
}  // namespace release

namespace date {
// Five tokens, `YEAR - MONTH - DAY`, each number plain decimal digits; year
// below 3000, month at most 12, day at most 31, into `out`. No message: see
// `parse`.
bool try_parse(IterImpl& cursor, Date& out);
// As try_parse, failing over `paren` with "expected nightly date, like TODAY".
inline Result<Date> parse(Group&& paren, IterImpl& cursor) {
  Bound read;
  Error error(Span{}, "");
  if (!argument::read(argument::Kind::Date, TOOLGATE_MOVE(paren), cursor, read, error)) {
    return TOOLGATE_MOVE(error);
  }
  return read.date;
}
}  // namespace date

namespace bound {
// A release number when the first token is a literal starting with a digit
// and holding a `.`, a date when it starts with a digit and holds none;
// otherwise "expected rustc release number like 1.85, or nightly date like TODAY"
// over `paren`.
inline Result<Bound> parse(Group&& paren, IterImpl& cursor) {
  Bound read;
  Error error(Span{}, "");
  if (!argument::read(argument::Kind::Bound, TOOLGATE_MOVE(paren), cursor, read, error)) {
    return TOOLGATE_MOVE(error);
  }
  return read;
}
}  // namespace bound

}  // namespace toolgate
