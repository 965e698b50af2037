//! Inputs that are large or unusual but valid: a huge item kept, given `const` and dropped;
//! non-ASCII and raw identifiers wherever an identifier may stand; attribute arguments of every
//! literal kind. (Deep nesting needs source written at test time: tests/generated.rs.)

// The inputs are unusual on purpose (thousands of the same attribute, an undocumented
// `unsafe fn` named `r#unsafe`): clippy's advice on them is not the test's concern.
#![allow(clippy::duplicated_attributes, clippy::missing_safety_doc)]

// `doubled!(cb; [t] x x ...)` calls `cb!` with `t` repeated 2^(number of x) times.
macro_rules! doubled {
    ($cb:ident; [$($t:tt)*]) => {
        $cb!($($t)*);
    };
    ($cb:ident; [$($t:tt)*] x $($rest:tt)*) => {
        doubled!($cb; [$($t)* $($t)*] $($rest)*);
    };
}

// 2^16 elements of two tokens each: an item of more than 131,000 tokens.
macro_rules! huge_items {
    ($($t:tt)*) => {
        #[toolgate::attr(all(), const)]
        pub fn huge_const() -> usize {
            [$($t)*].len()
        }

        #[toolgate::since(1.0)]
        pub fn huge_kept() -> usize {
            [$($t)*].len()
        }

        #[toolgate::before(1.0)]
        pub fn huge_dropped() -> usize {
            compile_error!("a huge item under before(1.0) was kept");
            [$($t)*].len()
        }
    };
}

doubled!(huge_items; [1u8,] x x x x x x x x x x x x x x x x);

// 4,096 outer attributes: a run of 8,192 top-level tokens in front of the `fn` that gets `const`.
macro_rules! many_attributes {
    ($($t:tt)*) => {
        #[toolgate::attr(since(1.0), const)]
        $($t)*
        pub fn after_many_attributes() -> u32 {
            11
        }
    };
}

doubled!(many_attributes; [#[allow(unused)]] x x x x x x x x x x x x);

const HUGE: usize = huge_const();
const AFTER_MANY: u32 = after_many_attributes();

#[test]
fn huge_items_are_kept_and_made_const() {
    assert_eq!((HUGE, huge_kept(), AFTER_MANY), (65536, 65536, 11));
}

// Non-ASCII and raw identifiers as item names, parameters, fields, modules and macro fragments.
#[toolgate::since(1.0)]
pub fn größe() -> u32 {
    1
}

#[toolgate::attr(all(), const)]
pub fn r#match(r#type: u32, straße: u32) -> u32 {
    r#type + straße
}

#[toolgate::attr(all(), const)]
pub fn r#fn() -> u32 {
    3
}

#[toolgate::attr(all(), const)]
pub unsafe fn r#unsafe() -> u32 {
    4
}

#[toolgate::attr(any(stable, beta, nightly), derive(Debug, Default))]
pub struct Ünïcödé {
    pub r#as: u8,
    pub 数: u8,
}

#[toolgate::not(any())]
pub mod r#mod {
    pub const ÉTÉ: u32 = 5;
}

#[toolgate::before(1.0)]
pub fn señal() -> u32 {
    compile_error!("an item under before(1.0) was kept")
}

macro_rules! named {
    ($name:ident = $value:expr) => {
        #[toolgate::attr(since(1.0), const)]
        pub fn $name() -> u32 {
            $value
        }
    };
}

named!(r#async = 6);
named!(añejo = 7);

const IDENTS: [u32; 5] = [r#match(1, 1), r#fn(), unsafe { r#unsafe() }, r#async(), añejo()];

#[test]
fn non_ascii_and_raw_identifiers_pass_through() {
    assert_eq!((größe(), r#mod::ÉTÉ, IDENTS), (1, 5, [2, 3, 4, 6, 7]));
    assert_eq!(format!("{:?}", Ünïcödé::default()), "Ünïcödé { as: 0, 数: 0 }");
}

// Applied: every string form reaches the compiler intact, followed by a `cfg` that removes the
// item. Not applied: literals of every kind, never read.
#[toolgate::attr(all(), doc = "plain", doc = r"raw", doc = r#"raw "quoted" ünï"#, doc = "\u{e9}\t\\\"", cfg(any()))]
pub fn removed_after_string_attributes() {
    compile_error!("the attributes given to attr were not applied");
}

#[toolgate::attr(before(1.0), k = "s", k = r#"s"#, k = b"b", k = br"b", k = 'c', k = b'c', k = '\u{1F600}', k = 1u8, k = 1.5e3f64, k = 0x1F, k = -1, k = 1_000i128)]
pub fn every_literal_kind_unread() -> u32 {
    8
}

#[toolgate::attr(not(since(1.0)), const)]
pub fn unread_const() -> Vec<u32> {
    vec![9]
}

#[test]
fn attribute_arguments_of_every_literal_kind() {
    assert_eq!((every_literal_kind_unread(), unread_const()), (8, vec![9]));
}
