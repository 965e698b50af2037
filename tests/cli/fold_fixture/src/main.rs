//! With the MSRV at 1.80, `since(1.70)` is stale (true) and `before(1.70)`
//! dead (false): each cfg! below folds into its expression, but for the one
//! whose constant follows an operand with effects. What the program prints,
//! the count of those effects included, stays the same.
use std::cell::Cell;
use toolgate::cfg;
use toolgate::since;

thread_local! {
    static CALLS: Cell<u32> = const { Cell::new(0) };
}

fn effect(v: bool) -> bool {
    CALLS.with(|c| c.set(c.get() + 1));
    v
}

#[since(1.65)]
fn label() -> &'static str {
    "labelled"
}

fn main() {
    let x = std::hint::black_box(3);
    let a = cfg!(since(1.70)) || x == 3;
    let b = cfg!(before(1.70)) && effect(true);
    let c = cfg!(since(1.70)) && effect(x > 1);
    let d = effect(false) || cfg!(before(1.70));
    let e = !cfg!(since(1.70));
    let f = cfg!(since(1.70)) && (cfg!(before(1.70)) || effect(true));
    let g = x > 1
        && cfg!(since(1.70))
        && effect(x < 5);
    // Left as it is: folding would skip the effect.
    let h = effect(true) || cfg!(since(1.70));
    let n = if cfg!(since(1.70)) { 1 } else { 2 };
    if cfg!(before(1.70)) {
        println!("old");
    }
    if cfg!(since(1.70)) {
        println!("new");
    } else {
        println!("old");
    }
    let m = match x {
        0 if cfg!(since(1.70)) => "zero",
        3 if cfg!(before(1.70)) => "old three",
        _ => "other",
    };
    println!("{a} {b} {c} {d} {e} {f} {g} {h} {n} {m} {}", label());
    // Left as it is: another macro's input (a literal here would draw
    // clippy's print_literal).
    println!("old: {}", cfg!(before(1.70)));
    println!("effects: {}", CALLS.with(Cell::get));
}
