//! Each line it prints comes through a gate inside an item. With the MSRV at
//! 1.80 the gates on 1.56, 1.65 and 1.70 are stale or dead and go; the
//! nightly ones stay, and so does the `gated` of the items that hold them.
#![allow(dead_code)] // fields that only give a size

use std::mem::size_of;
use toolgate as tg;

#[toolgate::gated]
#[derive(Debug, Default)]
struct Config {
    name: &'static str,
    /// Only before 1.65.
    #[toolgate::before(1.65)]
    legacy: u64,
    #[toolgate::since(1.70)]
    level: u8,
    #[toolgate::nightly]
    nightly_only: u16,
}

#[toolgate::gated]
enum Shape {
    Dot,
    #[toolgate::before(1.56)]
    Old(u8),
    Line(u8, #[toolgate::since(1.56)] u8),
}

#[toolgate::gated]
fn describe(n: u8) -> &'static str {
    match n {
        #[toolgate::before(1.70)]
        0 => "zero, the old way",
        #[toolgate::since(1.70)]
        0 => "zero",
        #[toolgate::before(1.65)]
        1 => {
            "one, the old way"
        }
        _ => "many",
    }
}

#[toolgate::gated]
fn pick<#[toolgate::before(1.65)] T, U: Default>() -> U {
    U::default()
}

fn sum(parts: &[u32], extra: u32) -> u32 {
    parts.iter().sum::<u32>() + extra
}

#[toolgate::gated]
fn total(a: u32, #[toolgate::before(1.65)] b: u32) -> u32 {
    #[toolgate::since(1.56)]
    let base = a * 2;
    #[toolgate::before(1.56)]
    let base = a;
    let parts = [base, #[toolgate::before(1.70)] 100, 1];
    let pair = (base, #[toolgate::since(1.65)] 2);
    // Its first element gone, a tuple still: `(base)` would be a u32.
    let one: (u32,) = (#[toolgate::before(1.65)] 0, base);
    let add = |x: u32, #[toolgate::before(1.65)] y: u32| x + 1;
    let out = sum(&parts, #[toolgate::since(1.65)] add(pair.1), #[toolgate::before(1.65)] 7);
    #[toolgate::since(1.56)]
    out.max(pair.0 + one.0)
}

// A nightly has a field more, which the struct update fills.
#[toolgate::gated]
fn config() -> Config {
    #[toolgate::nightly]
    return Config { name: "gated", level: 3, ..Default::default() };
    #[toolgate::not(nightly)]
    Config {
        name: "gated",
        #[toolgate::before(1.65)]
        legacy: 1,
        #[toolgate::since(1.70)]
        level: 3,
    }
}

#[toolgate::gated]
fn imported() -> u8 {
    #[allow(unused_imports)]
    use toolgate::{before, since as newer};
    #[newer(1.65)]
    let v = 1;
    #[before(1.65)]
    let v = 2;
    v + 1
}

#[tg::gated(tg)]
fn renamed() -> String {
    #[tg::not(nightly)]
    let word = "renamed";
    #[tg::nightly]
    let word = "renamed, on a nightly";
    #[tg::since(1.65)]
    let mark = "!";
    format!("{}{}", word, mark)
}

#[toolgate::gated]
mod outer {
    #[toolgate::gated]
    pub fn inner() -> u8 {
        #[toolgate::before(1.70)]
        return 0;
        #[toolgate::since(1.70)]
        7
    }
}

fn main() {
    let c = config();
    println!("{} {} bytes", c.name, size_of::<Config>());
    println!("Shape: {} bytes", size_of::<Shape>());
    println!("{} {} {}", describe(0), describe(1), describe(2));
    println!("pick: {}", pick::<u8>());
    println!("total: {}", total(5));
    println!("imported: {}", imported());
    println!("{}", renamed());
    println!("inner: {}", outer::inner());
}
