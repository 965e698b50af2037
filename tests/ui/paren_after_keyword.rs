// `since`, `before`, `not`, `any` and `all` need parentheses. For the attributes the keyword is
// the attribute's own name, so the whole attribute is blamed; inside a selector, the keyword.

#[toolgate::since]
fn since_bare() {}

#[toolgate::before()]
fn before_empty() {}

#[toolgate::not]
struct NotBare;

#[toolgate::any()]
struct AnyEmpty;

#[toolgate::all]
struct AllBare;

const KEYWORD_AT_END: bool = toolgate::cfg!(any(since));

fn main() {}
