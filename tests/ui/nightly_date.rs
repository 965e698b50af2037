// A date is YEAR-MONTH-DAY with year below 3000, month up to 12, day up to 31. Anything else
// inside `nightly(...)`, or a bound starting with a digit and holding no `.`, is blamed over the
// whole argument. The date in the message is today's; in these tests it is fixed.

#[toolgate::nightly(2025-13-01)]
fn month_thirteen() {}

#[toolgate::nightly(2025-12-32)]
fn day_thirty_two() {}

#[toolgate::nightly(3000-01-01)]
fn year_three_thousand() {}

#[toolgate::nightly(2025/01/01)]
fn slashes() {}

#[toolgate::nightly(2025-01)]
fn no_day() {}

#[toolgate::nightly(20250101)]
fn no_dashes() {}

#[toolgate::nightly(2025u16-01-01)]
fn suffixed_year() {}

#[toolgate::nightly(1.5-01-01)]
fn float_year() {}

#[toolgate::nightly(x-01-01)]
fn identifier_year() {}

#[toolgate::nightly("2025-01-01")]
fn string() {}

#[toolgate::nightly('1')]
fn character() {}

#[toolgate::since(2025)]
fn year_only() {}

#[toolgate::since(1e5)]
fn exponent() {}

#[toolgate::before(0x1F)]
fn hexadecimal() {}

#[toolgate::before(1u8)]
fn suffixed_integer() {}

const EMPTY: bool = toolgate::cfg!(nightly());

fn main() {}
