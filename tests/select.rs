//! The eight selector attributes keep or drop the item they are written on, and `cfg!` gives
//! `true` or `false`, each by what the compiler in use is. The expected answers come from
//! `common::expected()`, read from `rustc -vV` outside the crate.

mod common;

use common::{Channel, Compiler};

// Exactly one of these is kept on any compiler: with none or two the crate does not compile.
#[toolgate::stable]
const CHANNEL: &str = "stable";
#[toolgate::beta]
const CHANNEL: &str = "beta";
#[toolgate::nightly]
const CHANNEL: &str = "nightly";

#[test]
fn exactly_the_channel_in_use_keeps_its_item() {
    let expected = match common::expected().channel {
        Channel::Stable => "stable",
        Channel::Beta => "beta",
        Channel::Nightly | Channel::Dev => "nightly",
    };
    assert_eq!(CHANNEL, expected);
}

// Each case is a module holding `KEPT`: its own `true` if the attribute keeps it, or else the
// `false` that the glob import brings in (a glob import yields to an item of the same name).
mod absent {
    pub const KEPT: bool = false;
}

fn expect(compiler: &Compiler, f: impl Fn(&Compiler) -> bool) -> bool {
    f(compiler)
}

macro_rules! gate_cases {
    ($fn_name:ident { $($name:ident: #[$($attr:tt)*] => $expected:expr;)* }) => {
        $(
            mod $name {
                #[allow(unused_imports)]
                pub use super::absent::*;
                #[$($attr)*]
                pub const KEPT: bool = true;
            }
        )*
        fn $fn_name(c: &Compiler) -> Vec<(&'static str, bool, bool)> {
            vec![$((stringify!($($attr)*), $name::KEPT, expect(c, $expected)),)*]
        }
    };
}

const NIGHTLY_IN_USE: (u16, u8, u8) = (2026, 5, 20);

gate_cases!(attribute_cases {
    stable_bare: #[toolgate::stable] => |c| c.is(Channel::Stable);
    stable_empty: #[toolgate::stable()] => |c| c.is(Channel::Stable);
    stable_1_95: #[toolgate::stable(1.95)] => |c| c.stable_release(95, None);
    stable_1_95_0: #[toolgate::stable(1.95.0)] => |c| c.stable_release(95, Some(0));
    stable_1_95_1: #[toolgate::stable(1.95.1)] => |c| c.stable_release(95, Some(1));
    stable_1_80: #[toolgate::stable(1.80)] => |c| c.stable_release(80, None);
    stable_1_63_trailing: #[toolgate::stable(1.63,)] => |c| c.stable_release(63, None);
    beta_bare: #[toolgate::beta] => |c| c.is(Channel::Beta);
    beta_empty: #[toolgate::beta()] => |c| c.is(Channel::Beta);
    nightly_bare: #[toolgate::nightly] => |c| c.nightly_or_dev();
    nightly_empty: #[toolgate::nightly()] => |c| c.nightly_or_dev();
    nightly_date: #[toolgate::nightly(2026-05-20)] => |c| c.date == Some(NIGHTLY_IN_USE);
    nightly_short_date: #[toolgate::nightly(2026-5-20,)] => |c| c.date == Some(NIGHTLY_IN_USE);
    nightly_old_date: #[toolgate::nightly(2016-01-01)] => |c| c.date == Some((2016, 1, 1));
    since_1_0: #[toolgate::since(1.0)] => |_| true;
    since_1_63: #[toolgate::since(1.63)] => |c| c.at_least(63, 0);
    since_1_64: #[toolgate::since(1.64)] => |c| c.at_least(64, 0);
    since_1_80: #[toolgate::since(1.80)] => |c| c.at_least(80, 0);
    since_1_80_1: #[toolgate::since(1.80.1)] => |c| c.at_least(80, 1);
    since_1_95: #[toolgate::since(1.95)] => |c| c.at_least(95, 0);
    since_1_96: #[toolgate::since(1.96,)] => |c| c.at_least(96, 0);
    since_1_97: #[toolgate::since(1.097)] => |c| c.at_least(97, 0);
    since_1_98: #[toolgate::since(1.98)] => |c| c.at_least(98, 0);
    since_nightly: #[toolgate::since(2026-05-20)] => |c| c.at_or_after_date(NIGHTLY_IN_USE);
    since_next_nightly: #[toolgate::since(2026-05-21)] => |c| c.at_or_after_date((2026, 5, 21));
    since_2016: #[toolgate::since(2016-01-01)] => |c| c.nightly_or_dev();
    before_1_0: #[toolgate::before(1.0)] => |_| false;
    before_1_64: #[toolgate::before(1.64)] => |c| !c.at_least(64, 0);
    before_1_80: #[toolgate::before(1.80)] => |c| !c.at_least(80, 0);
    before_1_95_1: #[toolgate::before(1.95.1)] => |c| !c.at_least(95, 1);
    before_1_97: #[toolgate::before(1.97)] => |c| !c.at_least(97, 0);
    before_next_nightly: #[toolgate::before(2026-05-21)] => |c| !c.at_or_after_date((2026, 5, 21));
    before_3000: #[toolgate::before(2999-12-31)] => |c| !c.is(Channel::Dev);
    not_nightly: #[toolgate::not(nightly)] => |c| !c.nightly_or_dev();
    not_stable_trailing: #[toolgate::not(stable,)] => |c| !c.is(Channel::Stable);
    not_not_beta: #[toolgate::not(not(beta))] => |c| c.is(Channel::Beta);
    not_any: #[toolgate::not(any())] => |_| true;
    not_all: #[toolgate::not(all())] => |_| false;
    any_released: #[toolgate::any(stable, beta)] => |c| !c.nightly_or_dev();
    any_trailing: #[toolgate::any(beta, nightly,)] => |c| !c.is(Channel::Stable);
    any_every_channel: #[toolgate::any(stable, beta, nightly)] => |_| true;
    all_window: #[toolgate::all(since(1.64), before(1.96))] => |c| c.at_least(64, 0) && !c.at_least(96, 0);
    all_two_channels: #[toolgate::all(stable, beta)] => |_| false;
    all_nested: #[toolgate::all(any(all(stable, since(1.80)), beta), not(before(1.0)))]
        => |c| (c.is(Channel::Stable) && c.at_least(80, 0)) || c.is(Channel::Beta);
});

#[test]
fn selector_attributes_keep_exactly_the_items_whose_selector_holds() {
    let compiler = common::expected();
    let wrong: Vec<_> =
        attribute_cases(&compiler).into_iter().filter(|&(_, kept, expected)| kept != expected).collect();
    assert!(wrong.is_empty(), "on {:?}: (selector, kept, expected) {:#?}", compiler, wrong);
}

#[test]
fn cfg_gives_the_value_of_its_selector() {
    let c = common::expected();
    let cases: &[(&str, bool, bool)] = &[
        ("any()", toolgate::cfg!(any()), false),
        ("all()", toolgate::cfg!(all()), true),
        ("not(any())", toolgate::cfg!(not(any())), true),
        ("not(not(all()))", toolgate::cfg!(not(not(all()))), true),
        ("since(1.0)", toolgate::cfg!(since(1.0)), true),
        ("before(1.0,)", toolgate::cfg!(before(1.0,)), false),
        ("stable", toolgate::cfg!(stable), c.is(Channel::Stable)),
        ("beta", toolgate::cfg!(beta), c.is(Channel::Beta)),
        ("nightly", toolgate::cfg!(nightly), c.nightly_or_dev()),
        ("any(stable, beta)", toolgate::cfg!(any(stable, beta)), !c.nightly_or_dev()),
        ("all(stable, beta)", toolgate::cfg!(all(stable, beta)), false),
        ("stable(1.95)", toolgate::cfg!(stable(1.95)), c.stable_release(95, None)),
        ("stable(1.80.0)", toolgate::cfg!(stable(1.80.0)), c.stable_release(80, Some(0))),
        ("stable(1.63)", toolgate::cfg!(stable(1.63)), c.stable_release(63, None)),
        ("since(1.80)", toolgate::cfg!(since(1.80)), c.at_least(80, 0)),
        ("since(1.96)", toolgate::cfg!(since(1.96)), c.at_least(96, 0)),
        ("before(1.97)", toolgate::cfg!(before(1.97)), !c.at_least(97, 0)),
        ("nightly(2026-05-20)", toolgate::cfg!(nightly(2026-05-20)), c.date == Some(NIGHTLY_IN_USE)),
        ("since(2026-05-20)", toolgate::cfg!(since(2026-05-20)), c.at_or_after_date(NIGHTLY_IN_USE)),
        ("before(2026-05-20)", toolgate::cfg!(before(2026-05-20)), !c.at_or_after_date(NIGHTLY_IN_USE)),
        (
            "any(all(since(1.80), not(nightly)), nightly(2026-05-20))",
            toolgate::cfg!(any(all(since(1.80), not(nightly)), nightly(2026-05-20))),
            (c.at_least(80, 0) && !c.nightly_or_dev()) || c.date == Some(NIGHTLY_IN_USE),
        ),
    ];
    let wrong: Vec<_> = cases.iter().filter(|&&(_, got, expected)| got != expected).collect();
    assert!(wrong.is_empty(), "on {:?}: (selector, got, expected) {:#?}", c, wrong);
}

// `cfg!` is an expression, usable where a constant is needed.
const IN_A_CONST: bool = toolgate::cfg!(all(since(1.0), not(before(1.0))));
const _: () = assert!(IN_A_CONST);

#[test]
fn cfg_works_in_const_and_if() {
    let branch = if toolgate::cfg!(any(stable, beta, nightly)) { "taken" } else { "not taken" };
    assert_eq!((IN_A_CONST, branch), (true, "taken"));
}

// A dropped item is not read at all: kept, neither of these would compile.
#[toolgate::before(1.0)]
fn never_compiled() -> u32 {
    compile_error!("an item under before(1.0) was kept");
}

#[toolgate::any(all(stable, beta))]
struct NeverCompiled(UndefinedType);

#[toolgate::all(stable, beta)]
const NEVER: u32 = "not a number";

// Kept, the item compiles as written, its own attributes included.
#[toolgate::since(1.0)]
#[derive(Debug, PartialEq)]
struct Kept(u8);

#[test]
fn kept_item_is_the_item_as_written() {
    assert_eq!(format!("{:?}", Kept(7)), "Kept(7)");
}
