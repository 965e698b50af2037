//! Conditional compilation by the compiler that compiles your code.
//!
//! Each macro decides against the compiler that built this crate, which is the compiler that
//! runs it: its channel (stable, beta, nightly, dev), its release number and, for a nightly,
//! its date. A selector attribute keeps the item it is on or removes it; [`attr`] applies
//! attributes or makes a function `const`; [`cfg!`] gives `true` or `false`; `gated` (with the
//! feature `gated`) applies the gates written inside an item.
//!
//! Selectors: `stable`, `beta`, `nightly`, `stable(1.N[.P])`, `nightly(YYYY-MM-DD)`,
//! `since(1.N[.P] | YYYY-MM-DD)`, `before(…)`, `not(s)`, `any(s, …)`, `all(s, …)`.
//! A mistake in a selector is a compile error at the tokens that caused it.
//!
//! The macros are written in C++ (`src/`); this crate root registers them with the compiler
//! and hands them the compiler's own tokens through a table of handles that lives for one
//! call (see `table.rs` and `host.rs`).

extern crate proc_macro;

mod abi;
mod host;
#[cfg(feature = "gated")]
mod quick;
mod table;

use host::expand;
use proc_macro::TokenStream;

/// Keeps the item on a stable compiler; `stable(1.N)` or `stable(1.N.P)` on that stable
/// release only.
///
/// ```
/// #[toolgate::stable]
/// fn channel() -> &'static str { "stable" }
/// #[toolgate::not(stable)]
/// fn channel() -> &'static str { "not stable" }
///
/// assert!(channel().contains("stable"));
/// ```
#[proc_macro_attribute]
pub fn stable(args: TokenStream, item: TokenStream) -> TokenStream {
    expand(abi::ENTRY_STABLE, args, item)
}

/// Keeps the item on a beta compiler.
///
/// ```
/// #[toolgate::beta]
/// const ON_BETA: bool = true;
/// #[toolgate::not(beta)]
/// const ON_BETA: bool = false;
///
/// let _ = ON_BETA;
/// ```
#[proc_macro_attribute]
pub fn beta(args: TokenStream, item: TokenStream) -> TokenStream {
    expand(abi::ENTRY_BETA, args, item)
}

/// Keeps the item on a nightly or development compiler; `nightly(YYYY-MM-DD)` on the nightly
/// of that date only.
///
/// ```
/// #[toolgate::nightly]
/// fn features() -> &'static str { "unstable features available" }
/// #[toolgate::not(nightly)]
/// fn features() -> &'static str { "stable features only" }
///
/// assert!(features().contains("features"));
/// ```
#[proc_macro_attribute]
pub fn nightly(args: TokenStream, item: TokenStream) -> TokenStream {
    expand(abi::ENTRY_NIGHTLY, args, item)
}

/// Keeps the item on the given release and later (`since(1.34)`, `since(1.34.1)`; beta and
/// nightly compilers by their number), or on nightlies of the given date and later
/// (`since(2025-01-01)`, and on development compilers).
///
/// ```
/// #[toolgate::since(1.34)]
/// fn has_try_from() -> bool { true }
///
/// assert!(has_try_from());
/// ```
#[proc_macro_attribute]
pub fn since(args: TokenStream, item: TokenStream) -> TokenStream {
    expand(abi::ENTRY_SINCE, args, item)
}

/// Keeps the item on compilers before the given release (`before(1.34)`) or before the
/// nightly of the given date (`before(2025-01-01)`, and on stable and beta compilers).
///
/// ```
/// #[toolgate::before(1.34)]
/// fn old_compiler() -> bool { true }
/// #[toolgate::since(1.34)]
/// fn old_compiler() -> bool { false }
///
/// assert!(!old_compiler());
/// ```
#[proc_macro_attribute]
pub fn before(args: TokenStream, item: TokenStream) -> TokenStream {
    expand(abi::ENTRY_BEFORE, args, item)
}

/// Keeps the item where the selector inside does not hold.
///
/// ```
/// #[toolgate::not(nightly)]
/// fn released() -> bool { true }
/// #[toolgate::nightly]
/// fn released() -> bool { false }
///
/// let _ = released();
/// ```
#[proc_macro_attribute]
pub fn not(args: TokenStream, item: TokenStream) -> TokenStream {
    expand(abi::ENTRY_NOT, args, item)
}

/// Keeps the item where at least one of the selectors holds.
///
/// ```
/// #[toolgate::any(stable, beta)]
/// fn released() -> bool { true }
/// #[toolgate::not(any(stable, beta))]
/// fn released() -> bool { false }
///
/// let _ = released();
/// ```
#[proc_macro_attribute]
pub fn any(args: TokenStream, item: TokenStream) -> TokenStream {
    expand(abi::ENTRY_ANY, args, item)
}

/// Keeps the item where every one of the selectors holds.
///
/// ```
/// #[toolgate::all(since(1.31), before(1.34))]
/// fn between() -> bool { true }
/// #[toolgate::not(all(since(1.31), before(1.34)))]
/// fn between() -> bool { false }
///
/// assert!(!between());
/// ```
#[proc_macro_attribute]
pub fn all(args: TokenStream, item: TokenStream) -> TokenStream {
    expand(abi::ENTRY_ALL, args, item)
}

/// Applies attributes where the selector holds (`attr(selector, attribute, …)`), or makes a
/// function `const` there (`attr(selector, const)`). Where it does not hold, the item stays
/// as written.
///
/// ```
/// #[toolgate::attr(since(1.31), derive(Debug, Clone, Copy))]
/// struct Point(i32, i32);
///
/// #[toolgate::attr(since(1.32), const)]
/// fn answer() -> u32 { 42 }
///
/// const ANSWER: u32 = answer();
/// assert_eq!(format!("{:?} {}", Point(1, 2), ANSWER), "Point(1, 2) 42");
/// ```
#[proc_macro_attribute]
pub fn attr(args: TokenStream, item: TokenStream) -> TokenStream {
    expand(abi::ENTRY_ATTR, args, item)
}

/// `true` where the selector holds, `false` elsewhere; an expression, usable in a `const`.
///
/// ```
/// const RELEASED: bool = toolgate::cfg!(any(stable, beta));
///
/// if toolgate::cfg!(nightly) {
///     assert!(!RELEASED);
/// }
/// ```
#[proc_macro]
pub fn cfg(input: TokenStream) -> TokenStream {
    expand(abi::ENTRY_CFG, input, TokenStream::new())
}

/// Applies the gates written inside the item, wherever a `#[cfg]` would reach: fields and
/// variants, match arms, statements and a block's tail, fields of struct expressions, call
/// arguments, array and tuple elements, fn and closure parameters, generic parameters. A
/// selector attribute there keeps or removes its node (with its comma); `attr` applies its
/// attributes through `cfg_attr`. Gates are the paths `toolgate::NAME`, `::toolgate::NAME`,
/// those through a `use toolgate as P;` inside the item or a name given here
/// (`#[tg::gated(tg)]`: a macro is not told the path it was called by), and names imported
/// by a `use` inside the item. An item without gates inside comes back unchanged.
///
/// ```
/// #[toolgate::gated]
/// fn limits() -> Vec<u32> {
///     let mut v = vec![1];
///     #[toolgate::since(1.0)]
///     v.push(2);
///     #[toolgate::before(1.0)]
///     v.push(3);
///     v
/// }
///
/// assert_eq!(limits(), [1, 2]);
/// ```
///
/// Only with the crate's feature `gated` (`toolgate = { version = "0.1", features =
/// ["gated"] }`): its part of the library is compiled in every build that has it.
#[cfg(feature = "gated")]
#[proc_macro_attribute]
pub fn gated(args: TokenStream, item: TokenStream) -> TokenStream {
    if args.is_empty() && !quick::may_hold_gates(&item) {
        return item;
    }
    expand(abi::ENTRY_GATED, args, item)
}
