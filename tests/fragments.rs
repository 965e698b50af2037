//! Tokens that reach the macros through `macro_rules!` fragments arrive wrapped in invisible
//! groups: the selector and the `attr` arguments are read as if they were not there, and a kept
//! item keeps them, so an expression keeps its grouping.

// `$v:literal` as the argument of a selector attribute.
macro_rules! gated_by_literal {
    ($v:literal => $name:ident kept) => {
        #[toolgate::since($v)]
        pub fn $name() -> bool {
            true
        }
    };
    ($v:literal => $name:ident dropped) => {
        #[toolgate::before($v)]
        pub fn $name() -> bool {
            compile_error!("before($v) kept its item")
        }
    };
    ($v:literal => stable($name:ident) dropped) => {
        #[toolgate::stable($v)]
        pub const $name: () = compile_error!("stable($v) kept its item");
    };
}

gated_by_literal!(1.0 => since_literal kept);
gated_by_literal!(1.34 => before_literal dropped);
gated_by_literal!(1.0 => before_one dropped);
gated_by_literal!(1.0 => stable(STABLE_1_0) dropped);

// A selector and an attribute as `$m:meta`, and a whole selector given to `cfg!`.
macro_rules! with_meta {
    ($sel:meta, $m:meta, $name:ident) => {
        #[toolgate::attr($sel, $m)]
        #[derive(Debug)]
        pub struct $name(pub u8);
    };
}

with_meta!(all(), derive(Clone, Copy, PartialEq), Both);
with_meta!(since(1.0), derive(Default), Defaulted);

macro_rules! cfg_of {
    ($sel:meta) => {
        toolgate::cfg!($sel)
    };
    ($a:tt, $b:literal) => {
        toolgate::cfg!(any($a, since($b)))
    };
}

// `$v:vis` in front of a function that receives `const`, and an `$e:expr` in its body.
macro_rules! const_fn {
    ($v:vis fn $name:ident() = $e:expr) => {
        #[toolgate::attr(all(), const)]
        $v fn $name() -> i32 {
            $e * 2
        }
    };
}

mod made {
    const_fn!(pub fn public() = 1 + 2);
    const_fn!(pub(crate) fn in_crate() = 2 + 1);
    const_fn!(fn private() = 1 + 2);
    pub const PRIVATE: i32 = private();
}

const FROM_FRAGMENTS: [i32; 3] = [made::public(), made::in_crate(), made::PRIVATE];

// An `$e:expr` inside an item that a selector attribute keeps, and a whole `$i:item`.
macro_rules! kept {
    ($e:expr) => {
        #[toolgate::since(1.0)]
        fn times_two() -> i32 {
            $e * 2
        }
        #[toolgate::attr(all(), inline)]
        fn plus_one_times_two() -> i32 {
            ($e + 1) * 2
        }
    };
    (item $i:item) => {
        #[toolgate::not(before(1.0))]
        $i
    };
}

kept!(1 + 2);
kept!(item pub fn whole_item() -> &'static str { "kept" });

#[test]
fn fragments_reach_the_macros_intact() {
    assert!(since_literal());
    assert_eq!(Both(1), Both(1).clone());
    assert_eq!(format!("{:?}", Defaulted::default()), "Defaulted(0)");
    assert_eq!(FROM_FRAGMENTS, [6, 6, 6]);
    assert_eq!((times_two(), plus_one_times_two()), (6, 8));
    assert_eq!(whole_item(), "kept");
}

#[test]
fn cfg_reads_selectors_from_fragments() {
    assert_eq!(
        [cfg_of!(all()), cfg_of!(not(since(1.0))), cfg_of!(beta, 1.0), cfg_of!(beta, 1.999)],
        [true, false, true, toolgate::cfg!(beta)],
    );
}
