//! Every toolgate macro in use. Run it to see which compiler built it, as toolgate saw that
//! compiler, and what each gate decided.

// ---- the compiler, as the selectors see it --------------------------------------------------

/// The channel, from `cfg!` alone. A nightly with a date sorts before 2999-12-31; a dev build
/// sorts after every nightly date.
const CHANNEL: &str = if toolgate::cfg!(stable) {
    "stable"
} else if toolgate::cfg!(beta) {
    "beta"
} else if toolgate::cfg!(all(nightly, before(2999-12-31))) {
    "nightly"
} else {
    "dev"
};

/// `(release, since(release) holds)` for the releases from 1.63 on.
macro_rules! releases {
    ($($release:tt)*) => {
        &[$((stringify!($release), toolgate::cfg!(since($release)))),*]
    };
}
const RELEASES: &[(&str, bool)] = releases!(
    1.63 1.64 1.65 1.66 1.67 1.68 1.69 1.70 1.71 1.72 1.73 1.74 1.75 1.76 1.77 1.78 1.79
    1.80 1.81 1.82 1.83 1.84 1.85 1.86 1.87 1.88 1.89 1.90 1.91 1.92 1.93 1.94 1.95 1.96
    1.97 1.98 1.99 1.100 1.101 1.102 1.103 1.104 1.105 1.106 1.107 1.108 1.109 1.110
);

// ---- the eight selector attributes ------------------------------------------------------------
//
// Each gate is on an `impl` block that gives its type `KEPT = true`. Where the gate removes the
// block, `KEPT` comes from the trait `Removed` instead: an inherent constant wins over a
// trait's, so the name resolves either way and says what happened.

trait Removed {
    const KEPT: bool = false;
}

macro_rules! gate_types {
    ($($name:ident)*) => {
        $(
            #[allow(dead_code)]
            enum $name {}
            impl Removed for $name {}
        )*
    };
}
gate_types!(Stable Beta Nightly Since134 Before170 NotNightly AnyStableBeta AllSince131Before180);

#[toolgate::stable]
impl Stable {
    const KEPT: bool = true;
}

#[toolgate::beta]
impl Beta {
    const KEPT: bool = true;
}

#[toolgate::nightly]
impl Nightly {
    const KEPT: bool = true;
}

#[toolgate::since(1.34)]
impl Since134 {
    const KEPT: bool = true;
}

#[toolgate::before(1.70)]
impl Before170 {
    const KEPT: bool = true;
}

#[toolgate::not(nightly)]
impl NotNightly {
    const KEPT: bool = true;
}

#[toolgate::any(stable, beta)]
impl AnyStableBeta {
    const KEPT: bool = true;
}

#[toolgate::all(since(1.31), before(1.80))]
impl AllSince131Before180 {
    const KEPT: bool = true;
}

// ---- attr: attributes and `const` where a selector holds -------------------------------------

#[toolgate::attr(since(1.31), derive(Debug, Clone, Copy))]
struct Point {
    x: i32,
    y: i32,
}

// Applied only before 1.33, so on every compiler this crate supports it is left off.
#[toolgate::attr(before(1.33), repr(packed))]
#[allow(dead_code)]
struct Six {
    a: u16,
    b: u32,
}

#[toolgate::attr(since(1.32), const)]
fn answer() -> u32 {
    6 * 7
}

/// Compiles only because `attr` made `answer` a `const fn`.
const ANSWER: u32 = answer();

/// `cfg!` in a `const`.
const RELEASED: bool = toolgate::cfg!(any(stable, beta));

fn kept(yes: bool) -> &'static str {
    if yes {
        "kept"
    } else {
        "removed"
    }
}

fn row(what: &str, decision: &str) {
    println!("  {:<50} {}", what, decision);
}

fn main() {
    // The last release that `since` lets through; the list is in order.
    let release = match RELEASES.iter().rposition(|r| r.1) {
        Some(i) if i + 1 == RELEASES.len() => format!("{} or later", RELEASES[i].0),
        Some(i) => RELEASES[i].0.to_string(),
        None => format!("before {}", RELEASES[0].0),
    };
    println!("built by a {} compiler, release {}", CHANNEL, release);
    println!();
    row("gate", "decision");
    row("----", "--------");
    row("#[toolgate::stable]", kept(Stable::KEPT));
    row("#[toolgate::beta]", kept(Beta::KEPT));
    row("#[toolgate::nightly]", kept(Nightly::KEPT));
    row("#[toolgate::since(1.34)]", kept(Since134::KEPT));
    row("#[toolgate::before(1.70)]", kept(Before170::KEPT));
    row("#[toolgate::not(nightly)]", kept(NotNightly::KEPT));
    row("#[toolgate::any(stable, beta)]", kept(AnyStableBeta::KEPT));
    row("#[toolgate::all(since(1.31), before(1.80))]", kept(AllSince131Before180::KEPT));

    // `cfg!` in an `if`.
    let features = if toolgate::cfg!(nightly) {
        "true: unstable features available"
    } else {
        "false: stable features only"
    };
    row("if toolgate::cfg!(nightly)", features);
    row("const = toolgate::cfg!(any(stable, beta))", if RELEASED { "true" } else { "false" });

    let p = Point { x: 1, y: 2 };
    let copy = p; // `Copy`: `p` stays usable
    let derived = format!("applied: {:?}, x + y = {}", copy, p.x + p.y);
    row("#[toolgate::attr(since(1.31), derive(Debug, ..))]", &derived);
    let size = std::mem::size_of::<Six>();
    let packed = if size == 6 { "applied" } else { "left off" };
    row("#[toolgate::attr(before(1.33), repr(packed))]", &format!("{}: size {}", packed, size));
    row("#[toolgate::attr(since(1.32), const)] fn answer", &format!("const fn: ANSWER = {}", ANSWER));
}
