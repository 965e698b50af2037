// `#[toolgate::gated]` on our own host: every place a gate reaches, kept and
// removed on each kind of compiler, the names it answers to, and its errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "lib.hpp"
#include "outcome.hpp"
#include "support.hpp"

namespace toolgate {
namespace {

using lib::Entry;

// As cargo compiles a crate with `rust-version = "1.63"`.
class Gated : public test::CrateMsrvTest {
 protected:
  // Passes the version in explicitly, so one test can pose as several compilers. Returns the raw
  // tokens for tests that compare dumps; those that compare text go through `expand`. Empty `args`
  // stand for the bare `#[toolgate::gated]`.
  TokenStream run(std::string_view item, Version v, std::string_view args = "") {
    return lib::answer(Entry::Gated, test::rust(args), test::rust(item), v);
  }
  // The output as Rust text, or the error it reports.
  std::string expand(std::string_view item, Version v, std::string_view args = "") {
    TokenStream out = run(item, v, args);
    const std::string printed = test::print(out);
    // `rfind` with position 0 is a prefix test: output that mentions `compile_error` further in is
    // still returned as ordinary text. The stream is moved from only here, after `printed` has
    // been made from it.
    if (printed.rfind("compile_error", 0) == 0) return test::compile_error_text(std::move(out));
    return printed;
  }
};

// Replaces all occurrences, working on its own copy of the text. `from` must not be empty: an
// empty string is found at every position, so the loop would never end.
std::string replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    // Steps over the text just put in, so a `to` that contains `from` is not expanded again:
    // replacing `a` by `aa` in `a` gives `aa` and stops.
    at += to.size();
  }
  return text;
}

// A kind of compiler: a gate that holds there, the mark that a kept arm or
// statement then carries for clippy, and a gate that does not hold.
struct Compiler {
  // Used in the failure message alone, to tell which row of the table a mismatch belongs to.
  const char* name;
  // The first number is the minor release: 80 stands for 1.80, where `since(1.70)` holds and
  // `since(1.81)` does not.
  Version version;
  // Must hold on `version`. It is the text between `#[` and `]`, because the places supply the
  // brackets themselves.
  const char* keep;
  // Ends in a space, because it is pasted directly in front of the next token of the expected
  // text. It has to agree with `keep`: a gate that names a release gives `clippy::msrv` with that
  // release, and one that holds by channel or date gives the `allow`.
  const char* mark;
  // Must fail on `version`. It needs no mark, since nothing of the gated node is left to carry
  // one.
  const char* remove;
};

// The releases named in `keep` are above the crate's 1.63. With a release at or below that no mark
// would be written, and the `{mark}` places would no longer match. On beta the number comes from
// inside `all`, so the mark says 1.75.
const Compiler kCompilers[] = {
    {"stable", Version{80, 0, Channel::stable()}, "toolgate::since(1.70)",
     "#[clippy::msrv = \"1.70\"] ", "toolgate::since(1.81)"},
    {"beta", Version{81, 0, Channel::beta()}, "toolgate::all(beta, since(1.75))",
     "#[clippy::msrv = \"1.75\"] ", "toolgate::stable"},
    {"nightly", Version{82, 0, Channel::nightly(Date{2024, 9, 1})}, "toolgate::nightly",
     "#[allow(clippy::incompatible_msrv)] ", "toolgate::not(nightly)"},
    {"dev", Version{83, 0, Channel::dev()}, "toolgate::since(2024-01-01)",
     "#[allow(clippy::incompatible_msrv)] ", "toolgate::before(2024-01-01)"},
};

// Every place: the item with `{gate}` for the gate, what it is where the
// gate holds (`{mark}` for the mark of kept arms and statements) and where it
// does not. Our printer spaces out a closure's bars and a `<…>` after a comma.
struct Place {
  const char* what;
  // Names the gate as `{gate}` inside its own `#[…]`. Where it appears twice, both gates get the
  // same selector, so they hold or fail together.
  const char* item;
  // A place without `{mark}` states that no mark is written there, even for a release above the
  // crate's. That goes for fields, arguments and parameters, and also for `if` statements, macro
  // calls and tail expressions.
  const char* kept;
  // Compared as it stands, so it must not contain `{mark}`.
  const char* removed;
};

// A removed node takes the comma after it along, while a comma before it stays. So `a: u8,
// #[{gate}] b: u16` at the end of a struct leaves `a: u8, `, and a closure's last parameter leaves
// `| a: u8, |`. A lone element left in a tuple gets a comma, as in `(2,)`. A group with nothing
// left prints as `{}` or `()`, without inner spaces.
const Place kPlaces[] = {
    {"named field", "struct S { a: u8, #[{gate}] b: u16, c: u32 }", "struct S { a: u8, b: u16, c: u32 }",
     "struct S { a: u8, c: u32 }"},
    {"last field", "struct S { a: u8, #[{gate}] b: u16 }", "struct S { a: u8, b: u16 }",
     "struct S { a: u8, }"},
    {"field with a generic type", "struct S { #[{gate}] a: HashMap<K, V>, b: u8 }",
     "struct S { a: HashMap<K, V>, b: u8 }", "struct S { b: u8 }"},
    {"tuple field", "struct S(u8, #[{gate}] pub u16);", "struct S(u8, pub u16);", "struct S(u8,);"},
    {"union field", "union U { a: u8, #[{gate}] b: u16 }", "union U { a: u8, b: u16 }",
     "union U { a: u8, }"},
    {"variant", "enum E { A, #[{gate}] B(u8), C { x: u8 } }", "enum E { A, B(u8), C { x: u8 } }",
     "enum E { A, C { x: u8 } }"},
    {"variant after a discriminant", "enum E { A = 1 << 2, #[{gate}] B = 8, }",
     "enum E { A = 1 << 2, B = 8, }", "enum E { A = 1 << 2, }"},
    {"field of a variant", "enum E { A { #[{gate}] x: u8, y: u16 }, B(#[{gate}] u8) }",
     "enum E { A { x: u8, y: u16 }, B(u8) }", "enum E { A { y: u16 }, B() }"},
    {"match arm", "fn f(x: u8) -> u8 { match x { #[{gate}] 0 => 1, _ => 2 } }",
     "fn f(x: u8) -> u8 { match x { {mark}0 => 1, _ => 2 } }", "fn f(x: u8) -> u8 { match x { _ => 2 } }"},
    {"match arm with a block", "fn f(x: u8) { match x { 0 => {} #[{gate}] 1 => { g() } _ => {} } }",
     "fn f(x: u8) { match x { 0 => {} {mark}1 => { g() } _ => {} } }",
     "fn f(x: u8) { match x { 0 => {} _ => {} } }"},
    {"let statement", "fn f() { #[{gate}] let a = 1; let b = 2; }", "fn f() { {mark}let a = 1; let b = 2; }",
     "fn f() { let b = 2; }"},
    {"expression statement", "fn f() { #[{gate}] g(1); h(); }", "fn f() { {mark}g(1); h(); }",
     "fn f() { h(); }"},
    {"block-like statement", "fn f() { #[{gate}] if a { b(); } else { c(); } d(); }",
     "fn f() { if a { b(); } else { c(); } d(); }", "fn f() { d(); }"},
    {"macro call statement", "fn f() { #[{gate}] println!(\"{}\", 1); h(); }",
     "fn f() { println!(\"{}\", 1); h(); }", "fn f() { h(); }"},
    {"macro call item", "mod m { #[{gate}] m!(a); fn h() {} }", "mod m { m!(a); fn h() {} }",
     "mod m { fn h() {} }"},
    {"item in a block", "fn f() { #[{gate}] fn g() {} g(); }", "fn f() { {mark}fn g() {} g(); }",
     "fn f() { g(); }"},
    {"tail expression", "fn f() -> u8 { let a = 1; #[{gate}] a }", "fn f() -> u8 { let a = 1; a }",
     "fn f() -> u8 { let a = 1; }"},
    {"field of a struct expression", "fn f() -> S { S { a: 1, #[{gate}] b: 2 } }",
     "fn f() -> S { S { a: 1, b: 2 } }", "fn f() -> S { S { a: 1, } }"},
    {"call argument", "fn f() { g(1, #[{gate}] 2, 3); }", "fn f() { g(1, 2, 3); }",
     "fn f() { g(1, 3); }"},
    {"method argument", "fn f() { x.g::<u8, u16>(#[{gate}] 1); }", "fn f() { x.g::<u8, u16>(1); }",
     "fn f() { x.g::<u8, u16>(); }"},
    {"array element", "fn f() { let v = [1, #[{gate}] 2]; }", "fn f() { let v = [1, 2]; }",
     "fn f() { let v = [1,]; }"},
    {"tuple element", "fn f() { let t = (#[{gate}] 1, 2); }", "fn f() { let t = (1, 2); }",
     "fn f() { let t = (2,); }"},
    {"fn parameter", "fn f(a: u8, #[{gate}] b: Vec<u8, A>) {}", "fn f(a: u8, b: Vec<u8, A>) {}",
     "fn f(a: u8,) {}"},
    {"closure parameter", "fn f() { let c = |a: u8, #[{gate}] b: u8| a; }",
     "fn f() { let c = | a: u8, b: u8 | a; }", "fn f() { let c = | a: u8, | a; }"},
    {"generic parameter", "fn f<T, #[{gate}] U: Into<u8>>() {}", "fn f<T, U: Into<u8>>() {}",
     "fn f<T, >() {}"},
    {"generic parameter of a type", "struct S<#[{gate}] T, U>(U);", "struct S<T, U>(U);",
     "struct S<U>(U);"},
    {"item of an impl", "impl S { #[{gate}] fn f() {} fn g() {} }", "impl S { {mark}fn f() {} fn g() {} }",
     "impl S { fn g() {} }"},
    {"item of a trait", "trait T { #[{gate}] fn f(); fn g(); }", "trait T { {mark}fn f(); fn g(); }",
     "trait T { fn g(); }"},
    {"item of a module", "mod m { #[{gate}] pub struct S; }", "mod m { {mark}pub struct S; }", "mod m {}"},
    {"statement in a closure in an argument", "fn f() { g(|| { #[{gate}] h(); }); }",
     "fn f() { g(|| { {mark}h(); }); }", "fn f() { g(|| {}); }"},
    {"statement after a condition", "fn f() { if a == b { #[{gate}] g(); } }",
     "fn f() { if a == b { {mark}g(); } }", "fn f() { if a == b {} }"},
    // Parameters are read in their node's own group: gates on both nest.
    {"generic parameter of a gated item", "mod m { #[{gate}] fn f<#[{gate}] T, U>() {} }",
     "mod m { {mark}fn f<T, U>() {} }", "mod m {}"},
    {"closure parameter in a gated statement",
     "fn f() { #[{gate}] let c = |#[{gate}] a: u8, b: u8| 1; g(); }",
     "fn f() { {mark}let c = |a: u8, b: u8 | 1; g(); }", "fn f() { g(); }"},
};

// Runs each place against each compiler in both directions, so a new row in either table is
// combined with all rows of the other. The pair of name and place in the message is what
// identifies a failing combination.
TEST_F(Gated, EveryPlaceKeptAndRemovedOnEveryCompiler) {
  for (const Compiler& c : kCompilers) {
    for (const Place& p : kPlaces) {
      const std::string item = replace(p.item, "{gate}", c.keep);
      // For a place without `{mark}` the second `replace` changes nothing, so a mark written where
      // none belongs makes the comparison fail.
      EXPECT_EQ(expand(item, c.version), replace(p.kept, "{mark}", c.mark))
          << c.name << ", " << p.what;
      EXPECT_EQ(expand(replace(p.item, "{gate}", c.remove), c.version), p.removed)
          << c.name << ", " << p.what;
    }
  }
}

// Where a node ends: each item holds one removed gate (`R`) among code that
// a naive split by `;` or `,` would cut wrongly; only the gated node goes.
TEST_F(Gated, NodesEndWhereRustSaysTheyDo) {
  // On 1.80 `before(1.70)` fails, so an `R` always removes its node. An `if` statement ends at the
  // brace of its last `else`, without a `;`, and `h();` must survive it. `match x { … }.unwrap();`
  // runs on past its brace up to the `;`, and cutting at the brace would leave `.unwrap();`
  // behind.
  const Version v{80, 0, Channel::stable()};
  struct Case {
    // Angle brackets are not token groups, so the comma in `Vec::<u8, A>::new()` lies at the same
    // level as the one that ends the argument. In `a < b, R c` the `<` is a comparison and the
    // comma does end it. The `>` of `->` closes nothing, which matters in `Box<dyn Fn(u8) ->
    // Vec<u8>>`.
    const char* item;
    // In the printer's spacing rather than the item's: `|y| y` comes out as `| y | y`. An
    // invisible group whose content is removed stays behind empty, as `«»`.
    const char* expected;
  } cases[] = {
      {"fn f() { if a { b; } else if c { d; } else { e; } R g(); h(); }",
       "fn f() { if a { b; } else if c { d; } else { e; } h(); }"},
      {"fn f() { R if a { b; } else if c { d; } else { e; } h(); }", "fn f() { h(); }"},
      {"fn f() { R 'outer: loop { break 'outer; } h(); }", "fn f() { h(); }"},
      {"fn f() { R let Some(x) = y else { return; }; h(); }", "fn f() { h(); }"},
      {"fn f() { R m! { a; b } h(); }", "fn f() { h(); }"},
      {"fn f() { R m!(a; b); h(); }", "fn f() { h(); }"},
      {"fn f() { R unsafe { a(); } h(); }", "fn f() { h(); }"},
      {"fn f() { R match x { _ => {} }.unwrap(); h(); }", "fn f() { h(); }"},
      {"fn f() { R impl<T: Fn() -> u8> S<T> where T: Copy { fn g() {} } h(); }",
       "fn f() { h(); }"},
      {"fn f() { R use a::{b, c}; h(); }", "fn f() { h(); }"},
      {"fn f() { R const C: [u8; 2] = [1, 2]; h(); }", "fn f() { h(); }"},
      {"fn f() { R struct S<const N: usize>([u8; N]); h(); }", "fn f() { h(); }"},
      {"fn f() { R while let Some(x) = it.next() { g(x); } h(); }", "fn f() { h(); }"},
      {"fn f() { R for x in 0..n { g(x); } h(); }", "fn f() { h(); }"},
      {"fn f() { R x = if a { 1 } else { 2 }; h(); }", "fn f() { h(); }"},
      {"fn f() { R const { 1 }; h(); }", "fn f() { h(); }"},
      {"mod m { R extern \"C\" { fn g(); } fn h() {} }", "mod m { fn h() {} }"},
      {"mod m { R pub(crate) unsafe extern \"C\" fn g() {} fn h() {} }", "mod m { fn h() {} }"},
      {"mod m { R macro_rules! g { () => {}; } fn h() {} }", "mod m { fn h() {} }"},
      {"mod m { R type T<A> = Vec<A>; fn h() {} }", "mod m { fn h() {} }"},
      {"fn f(x: u8) { match x { 0 => if a { b } else { c } R 1 => d, _ => e } }",
       "fn f(x: u8) { match x { 0 => if a { b } else { c } _ => e } }"},
      {"fn f(x: u8) { match x { A | B => g(|y| y), R C(z) if z > 1 => {}, _ => e } }",
       "fn f(x: u8) { match x { A | B => g(| y | y), _ => e } }"},
      {"fn f() { g(a < b, R c); }", "fn f() { g(a < b,); }"},
      {"fn f() { g(Vec::<u8, A>::new(), R 2); }", "fn f() { g(Vec::<u8, A>::new(),); }"},
      // Unary operators, casts and macro calls are not binary ones.
      {"fn f() { g(R &mut *x, R -1, R !a, R x as u8, R m!(a + b), R *p?, R y.h::<u8>(), 3); }",
       "fn f() { g(3); }"},
      {"fn f() { let s = S { a: if x { 1 } else { 2 }, R b: { 3 } }; }",
       "fn f() { let s = S { a: if x { 1 } else { 2 }, }; }"},
      {"fn f(g: impl Fn(u8, u8) -> u8, R h: u8) {}", "fn f(g: impl Fn(u8, u8) -> u8,) {}"},
      {"struct S { a: Box<dyn Fn(u8) -> Vec<u8>>, R b: u8, c: u8 }",
       "struct S { a: Box<dyn Fn(u8) -> Vec<u8>>, c: u8 }"},
      {"fn f<'a, R T: Iterator<Item = (u8, u8)>, const N: usize>() {}",
       "fn f<'a, const N: usize>() {}"},
      {"impl<R T, U> S<U> { fn g() { R h(); } }", "impl<U> S<U> { fn g() {} }"},
      {"fn f() { let c = move |a, R b| { R g(); a }; }", "fn f() { let c = move | a, | { a }; }"},
      {"fn f() -> u8 { if a || b { R g(); } 1 }", "fn f() -> u8 { if a || b {} 1 }"},
      // Statements and items a declarative macro passed on in invisible groups.
      {"fn f() { «R g();» h(); }", "fn f() { «» h(); }"},
      {"mod m { «R fn g() {}» «fn h() {}» }", "mod m { «» «fn h() {}» }"},
  };
  for (const Case& c : cases) {
    // Every capital `R` in the item becomes the gate, so no name in these items may contain that
    // letter.
    EXPECT_EQ(expand(replace(c.item, "R", "#[toolgate::before(1.70)]"), v), c.expected) << c.item;
  }
}

// A tuple that removals leave with one element is still a tuple, as
// `#[cfg]` leaves it: `(b,)`, never the value `(b)`. Parentheses after what
// ends an operand are a call's and go as they are, as do brackets.
TEST_F(Gated, ATupleLeftWithOneElementStaysATuple) {
  const Version v{80, 0, Channel::stable()};
  struct Case {
    // In `(R 1, 2)` the removal takes `1,` and leaves `2`, which needs a comma added to give
    // `(2,)`. In `(1, R 2, R 3)` the comma after `1` is already there and must not be doubled. Two
    // elements left, as in `(2, 3)`, or none, as in `()`, get nothing added.
    const char* item;
    // The tokens before the parenthesis decide. `return` and `match` look like names but do not
    // end an operand, so a tuple follows them. After `g`, `x.m`, `g()`, `a[0]` or `h?` the same
    // `(R 1, 2)` is an argument list and becomes `(2)`.
    const char* expected;
  } cases[] = {
      {"fn f() { let t = (R 1, 2); }", "fn f() { let t = (2,); }"},
      {"fn f() { let t = (1, R 2, R 3); }", "fn f() { let t = (1,); }"},
      {"fn f() { let t = (R 1, R 2, 3); }", "fn f() { let t = (3,); }"},
      {"fn f() { let t = (R 1, 2, R 3); }", "fn f() { let t = (2,); }"},
      {"fn f() { let t = (R 1, 2,); }", "fn f() { let t = (2,); }"},
      {"fn f() { let t = (R 1, R 2); }", "fn f() { let t = (); }"},
      {"fn f() { let t = (R 1, 2, 3); }", "fn f() { let t = (2, 3); }"},
      {"fn f() { let t = ((R 1, 2), R 3, (4, R 5)); }", "fn f() { let t = ((2,), (4,)); }"},
      {"fn f() -> (u8,) { (R 1, 2) }", "fn f() -> (u8,) { (2,) }"},
      {"fn f() -> (u8,) { return (R 1, 2); }", "fn f() -> (u8,) { return (2,); }"},
      {"fn f() { match (R a, b) { _ => {} } }", "fn f() { match (b,) { _ => {} } }"},
      {"fn f() { g(&(R 1, 2), || (R 3, 4)); }", "fn f() { g(&(2,), || (4,)); }"},
      {"const C: (u8,) = (R 1, 2);", "const C: (u8,) = (2,);"},
      // Calls: of a path, a method, what a call, an index or a `?` gives.
      {"fn f() { g(R 1, 2); S(R 1, 2); x.m(R 1, 2); }", "fn f() { g(2); S(2); x.m(2); }"},
      {"fn f() { g()(R 1, 2); a[0](R 1, 2); h?(R 1, 2); }",
       "fn f() { g()(2); a[0](2); h? (2); }"},
      {"fn f() { let v = [R 1, 2]; }", "fn f() { let v = [2]; }"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expand(replace(c.item, "R", "#[toolgate::before(1.70)]"), v), c.expected) << c.item;
  }
}

// Compares dumps, not text, because a dump also records the spacing of punctuation and the spans
// of groups. A token built anew would show there even if it printed the same.
TEST_F(Gated, ItemWithoutGatesComesBackAsItCame) {
  const Version v{80, 0, Channel::stable()};
  // Look-alikes of a gate: built-in attributes, another crate's `since`, a bare `since` that
  // nothing imports, and the word in a doc string. On 1.80 `since(1.70)` holds, so taking one for
  // a gate would drop its attribute and change the dump.
  const char* items[] = {
      "struct S { #[cfg(test)] a: u8, #[cfg_attr(test, allow(dead_code))] b: u8 }",
      "fn f(x: u8) -> u8 { match x { #[allow(unused)] 0 => «1», _ => 2 } }",
      "mod m { #[other::since(1.70)] fn f() {} #[since(1.70)] fn g() {} }",
      "impl S { #[doc = \"since\"] fn f() { let a = [1, 2]; } }",
  };
  for (const char* item : items) {
    EXPECT_EQ(test::dump(run(item, v)), test::dump(test::rust(item))) << item;
  }
}

TEST_F(Gated, NamesOfTheGates) {
  const Version v{80, 0, Channel::stable()};
  struct Case {
    // What stands in the parentheses of `gated(…)`: nothing, or the name the crate is imported as.
    // With `tg` here, `#[tg::before(1.70)]` is a gate without any `use` in the item.
    const char* args;
    // Imports count wherever they stand in the item: in the `old` case the `use` comes after the
    // struct that relies on it. Names therefore cannot be settled in a single pass from front to
    // back.
    const char* item;
    // Where an unknown name is left alone, the item also holds a real `toolgate::before` on `b`.
    // That `b` goes while `a` keeps its attribute shows that the item was processed, not merely
    // handed back. The `use` lines themselves stay.
    const char* expected;
  } cases[] = {
      {"", "struct S { #[::toolgate::before(1.70)] a: u8, b: u8 }", "struct S { b: u8 }"},
      {"", "mod m { use toolgate::before; struct S { #[before(1.70)] a: u8, b: u8 } }",
       "mod m { use toolgate::before; struct S { b: u8 } }"},
      {"", "mod m { struct S { #[old(1.70)] a: u8, b: u8 } use ::toolgate::{since, before as old}; }",
       "mod m { struct S { b: u8 } use::toolgate::{ since, before as old }; }"},
      {"", "mod m { use toolgate as tg; struct S { #[tg::before(1.70)] a: u8, b: u8 } }",
       "mod m { use toolgate as tg; struct S { b: u8 } }"},
      {"", "mod m { use toolgate::*; struct S { #[before(1.70)] a: u8, b: u8 } }",
       "mod m { use toolgate::*; struct S { b: u8 } }"},
      {"tg", "struct S { #[tg::before(1.70)] a: u8, b: u8 }", "struct S { b: u8 }"},
      // Names the item does not import are rustc's to resolve.
      {"", "struct S { #[before(1.70)] a: u8, #[toolgate::before(1.70)] b: u8 }",
       "struct S { #[before(1.70)] a: u8, }"},
      {"", "struct S { #[tg::before(1.70)] a: u8, #[toolgate::before(1.70)] b: u8 }",
       "struct S { #[tg::before(1.70)] a: u8, }"},
      {"", "mod m { use other::before; struct S { #[before(1.70)] a: u8, #[toolgate::before(1.70)] b: u8 } }",
       "mod m { use other::before; struct S { #[before(1.70)] a: u8, } }"},
      // A nested `gated` has had its gates applied by the outer one.
      {"", "mod m { #[toolgate::gated] fn f() { #[toolgate::before(1.70)] g(); h(); } }",
       "mod m { fn f() { h(); } }"},
  };
  // `expand` takes the item first and the arguments last, the reverse of the table. Both are
  // strings, so swapping them would still compile.
  for (const Case& c : cases) EXPECT_EQ(expand(c.item, v, c.args), c.expected) << c.item;
}

// `attr` decides about attributes, not about the node: with `since(1.81)` on 1.80 the attribute
// vanishes and the field stays. Where it holds, the attributes go into `cfg_attr(all(), …)`, whose
// empty `all()` is true for rustc. `const` is put into the signature instead, and the fn then
// carries a mark.
TEST_F(Gated, AttrAndMarksInside) {
  const Version v{80, 0, Channel::stable()};
  struct Case {
    // A mark is written only for a release above the crate's 1.63: `since(1.60)` leaves none.
    // `since(1.70)` with `since(1.75)` gives the single mark 1.75, and a 1.66 already on the
    // statement gives way to 1.72.
    const char* item;
    const char* expected;
  } cases[] = {
      {"struct S { #[toolgate::attr(since(1.70), allow(dead_code))] a: u8 }",
       "struct S { #[cfg_attr(all(), allow(dead_code))] a: u8 }"},
      {"struct S { #[toolgate::attr(since(1.81), allow(dead_code))] a: u8 }", "struct S { a: u8 }"},
      {"mod m { #[toolgate::attr(since(1.70), const)] pub fn f() {} }",
       "mod m { #[clippy::msrv = \"1.70\"] pub const fn f() {} }"},
      // One mark, the highest, also over one the statement had.
      {"fn f() { #[toolgate::since(1.70)] #[toolgate::since(1.75)] let a = 1; }",
       "fn f() { #[clippy::msrv = \"1.75\"] let a = 1; }"},
      {"fn f() { #[clippy::msrv = \"1.66\"] #[toolgate::since(1.72)] g(); }",
       "fn f() { #[clippy::msrv = \"1.72\"] g(); }"},
      // Other attributes stay with their node, in their order.
      {"fn f() { #[allow(unused)] #[toolgate::since(1.60)] #[inline] let a = 1; }",
       "fn f() { #[allow(unused)] #[inline] let a = 1; }"},
      {"struct S { #[cfg(test)] #[toolgate::since(1.70)] #[cfg_attr(test, allow(x))] a: u8 }",
       "struct S { #[cfg(test)] #[cfg_attr(test, allow(x))] a: u8 }"},
      // Where one gate of several fails, the node goes.
      {"fn f() { #[toolgate::since(1.70)] #[toolgate::nightly] g(); }", "fn f() {}"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand(c.item, v), c.expected) << c.item;
}

TEST_F(Gated, ErrorsAtTheGate) {
  const Version v{80, 0, Channel::stable()};
  // The tail shared by the messages about a misplaced gate. It is spelled out in full, so a change
  // to the library's wording has to be repeated here.
  const std::string places =
      "a gate goes on an item, a field, a variant, a match arm, a statement, a block's tail "
      "expression, a field of a struct expression, a call argument, an array or tuple element, a "
      "parameter or a generic parameter";
  struct Case {
    const char* args;
    const char* item;
    // A `std::string`, unlike in the other tables, because the rows are built with `+ places`: a
    // `const char*` into such a temporary would dangle once the row is initialized.
    std::string expected;
  } cases[] = {
      {"", "fn f() { g(#[toolgate::since(1.70)] a + b); }",
       "not on a binary or range expression: " + places +
           " @ fn f() { g([[#[toolgate::since(1.70)]]] a + b); }"},
      {"", "fn f() { let v = [#[toolgate::since(1.70)] 0..3]; }",
       "not on a binary or range expression: " + places +
           " @ fn f() { let v = [[[#[toolgate::since(1.70)]]] 0..3]; }"},
      // Also where the gate does not hold.
      {"", "fn f() { let v = [#[toolgate::since(1.81)] 0..=3]; }",
       "not on a binary or range expression: " + places +
           " @ fn f() { let v = [[[#[toolgate::since(1.81)]]] 0..=3]; }"},
      {"", "fn f() { g(#[toolgate::since(1.70)] -a != b); }",
       "not on a binary or range expression: " + places +
           " @ fn f() { g([[#[toolgate::since(1.70)]]] -a != b); }"},
      {"", "fn f() { g(#[toolgate::since(1.70)] x.h() * 2); }",
       "not on a binary or range expression: " + places +
           " @ fn f() { g([[#[toolgate::since(1.70)]]] x.h() * 2); }"},
      {"", "fn f() -> bool { #[toolgate::since(1.70)] a == b }",
       "not on a binary or range expression: " + places +
           " @ fn f() -> bool { [[#[toolgate::since(1.70)]]] a == b }"},
      {"", "fn f() { let a = #[toolgate::since(1.70)] 1; }",
       "not inside an expression: " + places +
           " @ fn f() { let a = [[#[toolgate::since(1.70)]]] 1; }"},
      {"", "struct S { #[cfg_attr(test, toolgate::since(1.70))] a: u8 }",
       "a gate inside `cfg_attr` cannot be applied: rustc decides the predicate after toolgate "
       "has run; write the gate as an attribute of its own, outside the `cfg_attr` @ struct S { "
       "#[cfg_attr(test, [[toolgate::since(1.70)]])] a: u8 }"},
      {"", "struct S { #[toolgate::since(x)] a: u8 }",
       "expected rustc release number like 1.85, or nightly date like 2025-02-25 @ struct S { "
       "#[toolgate::since([[x]])] a: u8 }"},
      {"1", "struct S { a: u8 }",
       "expected nothing or the name the crate is imported as (`gated(tg)`) @ [[1]]"},
  };
  // The text after ` @ ` is the source the span lies in, with the span itself in `[[…]]`. So the
  // comparison covers the place as well as the message: the whole attribute for a misplaced gate,
  // but just the path and its arguments inside a `cfg_attr`.
  for (const Case& c : cases) EXPECT_EQ(expand(c.item, v, c.args), c.expected) << c.item;
}

// `expand` lexes, expands and prints the item, so a recursion per level in any of these steps
// could exhaust the stack here.
TEST_F(Gated, DepthNeedsNoStack) {
  // Far deeper than a thread's stack would take one call per level.
  constexpr int kDepth = 20000;
  std::string item = "fn f() ";
  for (int i = 0; i < kDepth; ++i) item += "{ ";
  // The gate sits at the deepest level, so the work must reach the bottom and carry the change
  // back up. `h();` keeps the innermost block from being empty, which would print as `{}` rather
  // than `{ h(); }`.
  item += "#[toolgate::before(1.70)] g(); h();";
  for (int i = 0; i < kDepth; ++i) item += " }";
  // Same layout as the item, without the gated call. With a depth of 2 it would read `fn f() { {
  // h(); } }`, the first brace being the body of `f`.
  std::string expected = "fn f() ";
  for (int i = 0; i < kDepth; ++i) expected += "{ ";
  expected += "h();";
  for (int i = 0; i < kDepth; ++i) expected += " }";
  EXPECT_EQ(expand(item, Version{80, 0, Channel::stable()}), expected);
}

}  // namespace
}  // namespace toolgate
