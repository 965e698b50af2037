//! `attr` applies attributes through `cfg_attr`, or makes a function `const`, where its selector
//! holds, and leaves the item exactly as written where it does not.

// The items are inputs in the shapes `attr(S, const)` must take (an `unsafe extern` function
// with no docs, bounds both inline and in `where`), not code to tidy for clippy.
#![allow(clippy::missing_safety_doc, clippy::multiple_bound_locations)]

// Several attributes, the last one followed by a comma.
#[toolgate::attr(all(), derive(Debug, Clone), derive(PartialEq), repr(C),)]
struct Several(u8, u16);

#[toolgate::attr(since(1.0), derive(Debug, Default))]
struct One(u8);

#[test]
fn attributes_are_applied_where_the_selector_holds() {
    let s = Several(1, 2);
    assert_eq!(s.clone(), s);
    assert_eq!(format!("{:?} {:?}", s, One::default()), "Several(1, 2) One(0)");
    assert_eq!((s.0, s.1, One::default().0), (1, 2, 0));
    assert_eq!(std::mem::size_of::<Several>(), 4);
}

// Applied, `cfg(any())` removes the item, so the `compile_error!` inside is never seen.
#[toolgate::attr(all(), cfg(any()))]
fn removed_by_applied_cfg() {
    compile_error!("the cfg given to attr was not applied");
}

// Not applied: the item stays, and without its `cfg(any())`.
#[toolgate::attr(before(1.0), cfg(any()))]
fn left_untouched() -> u32 {
    7
}

// The attribute tokens are not read where the selector fails.
#[toolgate::attr(before(1.0), no such attribute = [1, 'x', "y"], r#type(größe))]
fn attribute_tokens_not_read() -> u32 {
    8
}

// `const` where the selector fails: a struct is no error, and a function stays non-const (as a
// `const fn`, allocating would not compile).
#[toolgate::attr(before(1.0), const)]
struct NotAFunction;

#[toolgate::attr(any(), const)]
fn stays_a_plain_fn() -> Box<u32> {
    Box::new(9)
}

#[test]
fn items_are_untouched_where_the_selector_fails() {
    let _ = NotAFunction;
    assert_eq!((left_untouched(), attribute_tokens_not_read(), *stays_a_plain_fn()), (7, 8, 9));
}

// `const` inserted before the qualifiers, after attributes and visibility.
#[toolgate::attr(all(), const)]
fn plain() -> u32 {
    1
}

#[toolgate::attr(since(1.0), const,)]
/// Documented.
#[inline]
pub fn public() -> u32 {
    2
}

#[toolgate::attr(all(), const)]
pub(crate) unsafe fn crate_unsafe() -> u32 {
    3
}

#[toolgate::attr(all(), const)]
extern "C" fn with_abi() -> u32 {
    4
}

#[toolgate::attr(all(), const)]
pub unsafe extern "C" fn unsafe_with_abi() -> u32 {
    5
}

#[toolgate::attr(all(), const)]
fn generic<T: Copy>(x: T) -> T
where
    T: Sized,
{
    x
}

struct Holder;

impl Holder {
    #[toolgate::attr(all(), const)]
    pub fn associated() -> u32 {
        7
    }
}

// Each of these is evaluated by the compiler: it builds only if `const` was inserted.
const CONSTS: [u32; 7] = [
    plain(),
    public(),
    unsafe { crate_unsafe() },
    with_abi(),
    unsafe { unsafe_with_abi() },
    generic(6u32),
    Holder::associated(),
];

#[test]
fn const_functions_are_usable_in_const_items() {
    assert_eq!(CONSTS, [1, 2, 3, 4, 5, 6, 7]);
}
