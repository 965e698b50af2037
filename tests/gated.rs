//! `#[toolgate::gated]`: the gates inside an item keep or remove their node, in every place a
//! `#[cfg]` reaches, by what the compiler in use is (`common::expected()`, read from `rustc -vV`
//! outside the crate). Each place holds a pair of gates of which exactly one holds, so that the
//! crate compiles only if the macro removed exactly the other; the values then say which one.
//! Only with the crate's feature `gated`, which alone has the macro.
#![cfg(feature = "gated")]
// Each pair leaves one alternative, and what is left reads to clippy as written by hand: a
// `return` that is now the tail, a push right after the `Vec::new()`, a `let` then its name.
#![allow(clippy::needless_return, clippy::vec_init_then_push, clippy::let_and_return)]

mod common;

use common::{Channel, Compiler};

use toolgate as tg;

#[toolgate::gated]
mod places {
    // Debug alone reads the fields; an inner attribute passes through as written.
    #![allow(dead_code)]
    // Fields, with their commas, of structs and of variants; variants; attr on a field.
    #[derive(Debug, Default)]
    pub struct Fields {
        pub base: u8,
        #[toolgate::since(1.80)]
        pub since_1_80: u8,
        #[toolgate::before(1.80)]
        pub before_1_80: u8,
        #[toolgate::attr(nightly, allow(dead_code))]
        pub any_channel: u8
    }

    #[derive(Debug, Default)]
    pub struct Tuple(pub u8, #[toolgate::nightly] pub [u8; 2], #[toolgate::not(nightly)] pub u8);

    #[derive(Debug)]
    pub enum Variant {
        Base,
        #[toolgate::beta]
        Beta { #[toolgate::since(1.80)] since_1_80: u8, #[toolgate::before(1.80)] before_1_80: u16 },
        #[toolgate::not(beta)]
        NotBeta(#[toolgate::stable] u8, #[toolgate::not(stable)] u16),
    }

    // Generic parameters: the default that is left is the size.
    pub struct Width<#[toolgate::since(1.80)] T = u16, #[toolgate::before(1.80)] T = u8>(pub T);

    // Fn parameters and call arguments; a block-like statement.
    pub fn add(a: u32, #[toolgate::since(1.80)] b: u32) -> u32 {
        #[allow(unused_mut)] // where the block below goes
        let mut sum = a;
        #[toolgate::since(1.80)]
        {
            sum += b;
        }
        sum
    }

    pub fn statements() -> Vec<String> {
        let mut seen = Vec::new();
        #[toolgate::since(1.80)]
        seen.push(String::from("since 1.80"));
        #[toolgate::before(1.80)]
        seen.push(String::from("before 1.80"));
        #[toolgate::nightly]
        let channel = "nightly let";
        #[toolgate::not(nightly)]
        let channel = "release let";
        seen.push(channel.into());
        // An item in a block, and a nested one that `gated` opens again.
        #[toolgate::stable]
        #[toolgate::gated]
        fn item() -> &'static str {
            #[toolgate::since(1.0)]
            return "stable item";
        }
        #[toolgate::not(stable)]
        fn item() -> &'static str {
            "other item"
        }
        seen.push(item().into());
        // A macro's input is the macro's own: the gates go outside its call.
        let fields = Fields {
            base: 1,
            #[toolgate::since(1.80)]
            since_1_80: 2,
            #[toolgate::before(1.80)]
            before_1_80: 3,
            any_channel: 4,
        };
        seen.push(format!("{:?}", fields));
        seen.push(format!("{:?}", Tuple::default()));
        #[toolgate::beta]
        let variant = Variant::Beta { #[toolgate::since(1.80)] since_1_80: 5, #[toolgate::before(1.80)] before_1_80: 6 };
        #[toolgate::not(beta)]
        let variant = Variant::NotBeta(#[toolgate::stable] 7, #[toolgate::not(stable)] 8);
        seen.push(format!("{:?}", variant));
        seen.push(format!("{:?}", Variant::Base));
        seen.push(format!("width {}", std::mem::size_of::<Width>()));
        let sum = add(1, #[toolgate::since(1.80)] 2);
        seen.push(format!("add {}", sum));
        let array = [1, #[toolgate::since(1.80)] 2, #[toolgate::before(1.80)] 3];
        seen.push(format!("array {:?}", array));
        let tuple = ("tuple", #[toolgate::nightly] "nightly", #[toolgate::not(nightly)] "release");
        seen.push(format!("{} {}", tuple.0, tuple.1));
        // One element left, first or last, and the tuple is one still.
        let single: (&str,) = (#[toolgate::nightly] "single nightly", #[toolgate::not(nightly)] "single release");
        seen.push(single.0.into());
        let closure = |a: u32, #[toolgate::since(1.80)] b: u32, #[toolgate::before(1.80)] b: u64| {
            format!("closure {} {}", a, b)
        };
        seen.push(closure(1, 2));
        let arm = match 0u8 {
            #[toolgate::nightly]
            0 => "nightly arm",
            #[toolgate::stable]
            0 => {
                "stable arm"
            }
            _ => "other arm",
        };
        seen.push(arm.into());
        seen.push(tail().into());
        seen
    }

    fn tail() -> &'static str {
        #[toolgate::since(1.80)]
        {
            "since 1.80 tail"
        }
        #[toolgate::before(1.80)]
        {
            "before 1.80 tail"
        }
    }
}

// Items without a gate inside: a `#` in a literal, inert attributes, attributes of other paths.
#[toolgate::gated]
/// An item's own doc comment, and one inside.
#[inline]
fn without_gates() -> &'static str {
    #[allow(unused_variables)]
    let unused = 1;
    /// An item in a block, documented.
    #[inline]
    fn inner() {}
    inner();
    #[rustfmt::skip]
    let text = "#[toolgate::since(1.0)] is only text";
    text
}

// Names: imported inside the item, renamed, and the prefix given to `gated`.
#[toolgate::gated]
mod names {
    #[allow(unused_imports)]
    use toolgate::{before as older, since};

    pub fn seen() -> Vec<&'static str> {
        let mut seen = Vec::new();
        #[since(1.80)]
        seen.push("imported since");
        #[older(1.80)]
        seen.push("renamed before");
        seen
    }
}

#[tg::gated(tg)]
fn prefixed() -> &'static str {
    #[tg::nightly]
    let s = "prefixed nightly";
    #[tg::not(nightly)]
    let s = "prefixed release";
    s
}

fn expected(c: &Compiler) -> Vec<String> {
    let since_1_80 = c.at_least(80, 0);
    let pick = |yes: bool, a: &str, b: &str| String::from(if yes { a } else { b });
    let fields = if since_1_80 {
        "Fields { base: 1, since_1_80: 2, any_channel: 4 }"
    } else {
        "Fields { base: 1, before_1_80: 3, any_channel: 4 }"
    };
    let variant = match (c.is(Channel::Beta), since_1_80, c.is(Channel::Stable)) {
        (true, true, _) => "Beta { since_1_80: 5 }",
        (true, false, _) => "Beta { before_1_80: 6 }",
        (false, _, true) => "NotBeta(7)",
        (false, _, false) => "NotBeta(8)",
    };
    vec![
        pick(since_1_80, "since 1.80", "before 1.80"),
        pick(c.nightly_or_dev(), "nightly let", "release let"),
        pick(c.is(Channel::Stable), "stable item", "other item"),
        fields.into(),
        pick(c.nightly_or_dev(), "Tuple(0, [0, 0])", "Tuple(0, 0)"),
        variant.into(),
        "Base".into(),
        pick(since_1_80, "width 2", "width 1"),
        pick(since_1_80, "add 3", "add 1"),
        pick(since_1_80, "array [1, 2]", "array [1, 3]"),
        pick(c.nightly_or_dev(), "tuple nightly", "tuple release"),
        pick(c.nightly_or_dev(), "single nightly", "single release"),
        "closure 1 2".into(),
        match c.channel {
            Channel::Nightly | Channel::Dev => "nightly arm".into(),
            Channel::Stable => "stable arm".into(),
            Channel::Beta => "other arm".into(),
        },
        pick(since_1_80, "since 1.80 tail", "before 1.80 tail"),
    ]
}

#[test]
fn every_place_keeps_exactly_the_nodes_whose_gate_holds() {
    let c = common::expected();
    assert_eq!(places::statements(), expected(&c), "on {:?}", c);
}

#[test]
fn items_without_gates_are_as_written() {
    assert_eq!(without_gates(), "#[toolgate::since(1.0)] is only text");
}

#[test]
fn gates_by_imported_renamed_and_given_names() {
    let c = common::expected();
    let since_1_80 = c.at_least(80, 0);
    let expected: Vec<&str> = if since_1_80 { vec!["imported since"] } else { vec!["renamed before"] };
    assert_eq!(names::seen(), expected, "on {:?}", c);
    let prefixed_expected = if c.nightly_or_dev() { "prefixed nightly" } else { "prefixed release" };
    assert_eq!(prefixed(), prefixed_expected, "on {:?}", c);
}
