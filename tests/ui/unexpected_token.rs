// Tokens left after a complete selector or argument: blamed at the first leftover one.

#[toolgate::not(nightly, beta)]
fn leftover_in_not() {}

// `beta` takes no argument; the group is made by the attribute, so the whole attribute is blamed.
#[toolgate::beta(1.34)]
fn beta_with_argument() {}

#[toolgate::since(1.34,,)]
fn second_comma() {}

#[toolgate::stable(1.34 x)]
fn after_release() {}

#[toolgate::before(1.34.0 x)]
fn after_patch() {}

#[toolgate::nightly(2025-01-01 x)]
fn after_date() {}

#[toolgate::attr(all(), const, inline)]
fn attribute_after_const() {}

#[toolgate::attr(all(), const inline)]
fn attribute_after_const_without_comma() {}

const TWO_SELECTORS: bool = toolgate::cfg!(stable, beta);

const BETA_WITH_GROUP: bool = toolgate::cfg!(beta(1.34));

const BETA_WITH_GROUP_IN_NOT: bool = toolgate::cfg!(not(beta(1.34)));

const STABLE_THEN_BRACKETS: bool = toolgate::cfg!(stable [1.34]);

fn main() {}
