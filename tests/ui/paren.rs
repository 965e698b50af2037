// A keyword that needs parentheses, followed by something else: blamed at that token.

const BRACKETS: bool = toolgate::cfg!(since[1.34]);

const BRACES: bool = toolgate::cfg!(any{stable});

const NO_PARENS: bool = toolgate::cfg!(not nightly);

#[toolgate::all(before[1.34])]
fn brackets_inside_attribute() {}

fn main() {}
