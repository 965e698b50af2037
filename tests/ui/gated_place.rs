// A gate inside `gated` where no `#[cfg]` reaches is one error at that gate, naming the places
// that take one; one inside `cfg_attr` names the fix.

#[toolgate::gated]
fn binary(a: u8, b: u8) -> u8 {
    std::convert::identity(#[toolgate::since(1.0)] a + b)
}

#[toolgate::gated]
fn range() -> [std::ops::Range<u8>; 1] {
    // Also where the gate does not hold.
    [#[toolgate::nightly] 0..3]
}

#[toolgate::gated]
fn inside_an_expression() -> u8 {
    let a = #[toolgate::stable] 1;
    a
}

#[toolgate::gated]
struct InsideCfgAttr {
    #[cfg_attr(test, toolgate::since(1.70))]
    field: u8,
}

#[toolgate::gated(1)]
struct NotAName;

fn main() {}
