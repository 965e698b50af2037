// `attr` needs at least one attribute (or `const`) after its selector; the whole attribute is
// blamed, whatever the selector says.

#[toolgate::attr(stable,)]
struct AfterStable;

#[toolgate::attr(all(),)]
fn after_all() {}

#[toolgate::attr(any(),)]
fn after_any() {}

fn main() {}
