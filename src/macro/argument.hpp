// The arguments inside a selector's parentheses: stable release numbers
// (`stable(1.34)`), nightly dates (`nightly(2025-01-01)`), and the bounds of
// `since` and `before`, which are one or the other.
#pragma once

#include "error.hpp"
#include "iter.hpp"
#include "version.hpp"

namespace toolgate {

namespace release {
// The float literal `1.MINOR`, then optionally `.` and an integer literal
// PATCH; both plain decimal digits up to 65535. No message: see `parse`.
Option<Release> try_parse(IterImpl& cursor);
// As try_parse, failing over `paren` with "expected rustc release number, like 1.31".
Result<Release> parse(Group&& paren, IterImpl& cursor);
}  // namespace release

namespace date {
// Five tokens, `YEAR - MONTH - DAY`, each number plain decimal digits; year
// below 3000, month at most 12, day at most 31. No message: see `parse`.
Option<Date> try_parse(IterImpl& cursor);
// As try_parse, failing over `paren` with "expected nightly date, like TODAY".
Result<Date> parse(Group&& paren, IterImpl& cursor);
}  // namespace date

namespace bound {
// A release number when the first token is a literal starting with a digit
// and holding a `.`, a date when it starts with a digit and holds none;
// otherwise "expected rustc release number like 1.85, or nightly date like TODAY"
// over `paren`.
Result<Bound> parse(Group&& paren, IterImpl& cursor);
}  // namespace bound

}  // namespace toolgate
