//! The compiler's side of `gated`'s first look: whether an item holds any attribute that could
//! be a gate. The compiler prints the item natively in one call, and the text is searched for
//! attributes; an item with none but the language's common inert ones goes back as it came,
//! without crossing into the library, whose first walk would cross over for every token of it
//! to find the same. A large item under `gated` with no gate inside then costs about what an
//! identity attribute costs (bench/README.md). The answer only ever errs towards yes (a `#[`
//! inside a literal counts): the library decides what is a gate.

use proc_macro::TokenStream;

/// The language's own attributes that a large item holds most, doc comments among them: none
/// of them is a gate. The library's list (src/macro/gated.cpp) holds these and more.
const INERT: &[&str] = &["doc", "cfg", "allow", "warn", "deny", "forbid", "expect", "inline", "must_use"];

pub fn may_hold_gates(item: &TokenStream) -> bool {
    text_may_hold_gates(&item.to_string())
}

/// Whether the printed item has an attribute (`#`, `!` for an inner one, `[`, each maybe
/// after spaces, as the compiler prints them) whose path is not one plain word of `INERT`.
fn text_may_hold_gates(text: &str) -> bool {
    let bytes = text.as_bytes();
    let spaces = |mut i: usize| {
        while i < bytes.len() && bytes[i].is_ascii_whitespace() {
            i += 1;
        }
        i
    };
    let mut from = 0;
    while let Some(found) = text[from..].find('#') {
        from += found + 1;
        let mut i = spaces(from);
        if bytes.get(i) == Some(&b'!') {
            i = spaces(i + 1);
        }
        if bytes.get(i) != Some(&b'[') {
            continue;
        }
        let start = spaces(i + 1);
        let mut end = start;
        while end < bytes.len() && (bytes[end].is_ascii_alphanumeric() || bytes[end] == b'_') {
            end += 1;
        }
        let path_goes_on = bytes.get(spaces(end)) == Some(&b':');
        if path_goes_on || !INERT.contains(&&text[start..end]) {
            return true;
        }
    }
    false
}

#[cfg(test)]
mod tests {
    use super::text_may_hold_gates;

    #[test]
    fn only_inert_attributes_or_none_say_no() {
        let cases: &[(&str, bool)] = &[
            ("fn f ( ) { }", false),
            ("fn f ( ) { let a = r#\"x\"# ; a # b }", false),
            ("# [doc = \" text \"] # [inline] fn f ( ) { # [allow (unused)] let a = 1 ; }", false),
            ("mod m { # ! [allow (dead_code)] # [cfg (test)] fn f ( ) { } }", false),
            ("#[doc=\"x\"]#[must_use]fn f(){}", false),
            ("struct S { # [toolgate :: since (1.80)] a : u8 }", true),
            ("struct S { # [since (1.80)] a : u8 }", true),
            ("fn f ( ) { # [tg :: before (1.0)] g ( ) ; }", true),
            ("struct S { # [cfg_attr (test , toolgate :: since (1.80))] a : u8 }", true),
            ("# [doc = \"#[toolgate::since(1.0)] in a doc comment\"] fn f ( ) { }", true),
            ("fn f ( ) { # [clippy :: msrv = \"1.80\"] let a = 1 ; }", true),
            ("mod m { # ! [older (1.80)] }", true),
            ("fn f ( ) { # [] g ( ) ; }", true),
        ];
        for &(text, expected) in cases {
            assert_eq!(text_may_hold_gates(text), expected, "{}", text);
        }
    }
}
