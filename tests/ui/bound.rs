// The argument of `since` and `before` must begin like a release number or a date.

#[toolgate::since("1.34")]
fn string() {}

#[toolgate::since(r"1.34")]
fn raw_string() {}

#[toolgate::since(b"1.34")]
fn byte_string() {}

#[toolgate::since(br"1.34")]
fn raw_byte_string() {}

#[toolgate::before('1')]
fn character() {}

#[toolgate::before(b'1')]
fn byte() {}

#[toolgate::since(latest)]
fn identifier() {}

#[toolgate::since(größe)]
fn non_ascii_identifier() {}

#[toolgate::since(r#match)]
fn raw_identifier() {}

#[toolgate::before(-1)]
fn negative() {}

#[toolgate::since((1.34))]
fn parenthesised() {}

// Empty parentheses inside a selector: the parentheses themselves are blamed.
const EMPTY: bool = toolgate::cfg!(not(since()));

fn main() {}
