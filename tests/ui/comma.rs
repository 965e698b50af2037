// A comma is required between selectors, and after the selector of `attr`.

const TWO_WITHOUT_COMMA: bool = toolgate::cfg!(any(stable beta));

const BETA_WITH_GROUP_IN_ANY: bool = toolgate::cfg!(any(beta(1.34)));

#[toolgate::all(stable; beta)]
fn semicolon() {}

// Nothing after the selector: the input has ended, so the whole attribute is blamed.
#[toolgate::attr(stable)]
fn attr_without_attributes() {}

#[toolgate::attr(stable inline)]
fn attr_without_comma() {}

fn main() {}
