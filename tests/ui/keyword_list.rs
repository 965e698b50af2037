// Where a selector must begin and none does. Keywords match exactly: not by case, not raw.

const EMPTY: bool = toolgate::cfg!();

const EMPTY_NOT: bool = toolgate::cfg!(not());

const CAPITALISED: bool = toolgate::cfg!(Stable);

const RAW: bool = toolgate::cfg!(r#stable);

const NON_ASCII: bool = toolgate::cfg!(stäble);

const LITERAL: bool = toolgate::cfg!(1.34);

const PARENTHESISED: bool = toolgate::cfg!((stable));

const DOUBLE_COMMA: bool = toolgate::cfg!(any(stable,,));

const LEADING_COMMA: bool = toolgate::cfg!(all(,stable));

#[toolgate::not(Nightly)]
fn capitalised_in_attribute() {}

#[toolgate::any(beta, r#nightly)]
fn raw_in_attribute() {}

#[toolgate::attr(, inline)]
fn no_selector_in_attr() {}

fn main() {}
