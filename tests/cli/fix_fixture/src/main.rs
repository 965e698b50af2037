//! Each line it prints comes from a gate. With the MSRV at 1.80 the gates
//! on 1.56, 1.61, 1.65 and 1.70 are stale or dead; the others stay live.
//! Its expansion before and after `--fix` is the same on every compiler of
//! the range, the order of attributes included.
#![allow(dead_code)] // fields that only give a size

use std::mem::size_of;

#[toolgate::since(1.56)]
fn greeting() -> &'static str {
    "hello"
}

#[toolgate::before(1.56)]
fn greeting() -> &'static str {
    "hello from an old compiler"
}

/// The new way, from 1.70 on.
#[toolgate::since(1.70)]
fn api() -> &'static str {
    "the new API"
}

/// The old way, before 1.70.
#[inline]
#[toolgate::before(1.70)]
fn api() -> &'static str {
    "the fallback"
}

#[toolgate::attr(since(1.65), repr(C, packed))]
struct Packed(u8, u32);

#[toolgate::attr(before(1.70), repr(packed))]
struct Six(i16, i32);

#[cfg_attr(not(test), toolgate::attr(since(1.65), repr(C), repr(packed)))]
struct Five(u8, u32);

/// Derived in the order the macro puts them: Clone's impl, then Debug's.
#[derive(Debug)]
#[toolgate::attr(since(1.65), derive(Clone))]
struct Pair(u8, u8);

// The lint level written above the gate comes after what the gate applies,
// and wins.
#[allow(unused_mut)]
#[toolgate::attr(since(1.65), warn(unused_mut))]
fn count() -> u8 {
    let mut n = [1];
    n[0]
}

#[toolgate::before(1.65)] // its trailing comment goes with it
fn count_old() -> u8 {
    0
}

#[toolgate::attr(since(1.61), const)]
pub fn answer() -> u32 {
    42
}

#[toolgate::nightly]
fn channel() -> &'static str {
    "a nightly"
}

#[toolgate::not(nightly)]
fn channel() -> &'static str {
    "a release"
}

const NEW: bool = toolgate::cfg!(since(1.70));
const OLD: bool = toolgate::cfg!(before(1.70));

fn main() {
    println!("{}", greeting());
    println!("{}", api());
    println!("Packed: {} bytes", size_of::<Packed>());
    println!("Six: {} bytes", size_of::<Six>());
    println!("Five: {} bytes", size_of::<Five>());
    println!("answer: {}", answer());
    println!("{:?} {}", Pair(1, 2).clone(), count());
    println!("channel: {}", channel());
    println!("new: {}, old: {}", NEW, OLD);
    if toolgate::cfg!(any(stable, beta)) {
        println!("stable or beta");
    }
}
