// `const` needs a function item, with its `fn` at the top level; blamed at the `const`.
// The selector holds on every compiler, so the error does too.

#[toolgate::attr(all(), const)]
struct Unit;

#[toolgate::attr(all(), const,)]
enum Choice {
    A,
}

struct Host;

#[toolgate::attr(all(), const)]
impl Host {
    fn method() {}
}

#[toolgate::attr(all(), const)]
mod module {
    pub fn inner() {}
}

#[toolgate::attr(all(), const)]
static NUMBER: u8 = 0;

fn main() {}
