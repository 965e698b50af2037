//! The compiler's side of `gated`'s first look: whether an item holds any attribute that could
//! be a gate, read natively from the compiler's tokens. An item with none goes back as it came
//! without crossing into the library, whose first walk would cross over for every token of it
//! to find the same: a large item under `gated` with no gate inside then costs what an identity
//! attribute costs (bench/README.md). The answer only ever errs towards yes: the library
//! decides what is a gate.

use proc_macro::{token_stream, Delimiter, TokenStream, TokenTree};

/// The language's own attributes that a large item holds most: none of them is a gate. The
/// library's list (src/macro/gated.cpp) holds these and more.
const INERT: &[&str] = &["doc", "cfg", "allow", "warn", "deny", "forbid", "expect", "inline", "must_use"];

/// Whether some attribute at any depth of `item` is not one of the inert ones. Nesting is
/// followed with a stack of its own.
pub fn may_hold_gates(item: &TokenStream) -> bool {
    // One call into the compiler, which prints the item natively: every attribute prints with
    // its `#`.
    if !item.to_string().contains('#') {
        return false;
    }
    let mut levels: Vec<(token_stream::IntoIter, bool)> = vec![(item.clone().into_iter(), false)];
    while let Some((iter, after_hash)) = levels.last_mut() {
        let tree = match iter.next() {
            Some(tree) => tree,
            None => {
                levels.pop();
                continue;
            }
        };
        let was_after_hash = *after_hash;
        *after_hash = match &tree {
            TokenTree::Punct(p) => p.as_char() == '#' || (was_after_hash && p.as_char() == '!'),
            _ => false,
        };
        if let TokenTree::Group(group) = tree {
            if was_after_hash && group.delimiter() == Delimiter::Bracket && !inert(&group.stream()) {
                return true;
            }
            levels.push((group.stream().into_iter(), false));
        }
    }
    false
}

/// An attribute whose path is one plain word of `INERT`.
fn inert(attribute: &TokenStream) -> bool {
    let mut trees = attribute.clone().into_iter();
    let first = match trees.next() {
        Some(TokenTree::Ident(ident)) => ident.to_string(),
        _ => return false,
    };
    let path_goes_on = matches!(trees.next(), Some(TokenTree::Punct(p)) if p.as_char() == ':');
    !path_goes_on && INERT.contains(&first.as_str())
}
