// `toolgate gates --fix`: each rewrite as text before and after, the gates
// it must leave alone, and how it writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cargo.hpp"
#include "run.hpp"

namespace toolgate::cli::test {
namespace {

namespace fs = std::filesystem;

// The tool's own wording, matched up to the end of the report's line, so a change to the message
// there has to be made here too.
const char kUnclearWhy[] = "its expression is not read with certainty, so it is not folded";

// The range of every case: 1.60 (rust-version) to 1.90.
// A version for cargo 1.63, which a test run as another user may find.
const char kCrate[] = "[package]\nname = \"x\"\nversion = \"0.1.0\"\nrust-version = \"1.60\"\n";

// The tool runs inside the case's folder, so the report names files as `src/lib.rs` whatever the
// temporary path is.
How in_dir(const std::string& dir) {
  How how;
  how.cwd = dir;
  return how;
}

// What the run printed and returned, beside the text that src/lib.rs holds once the run is over.
struct Fixed {
  Outcome outcome;
  std::string after;
};

// Writes a crate of one file into dir, runs `gates --fix` on its src folder and reads the file
// back. A second call on the same dir overwrites both files, which lets a test feed a result in
// again. The file is read whatever the exit status was, so callers check the status themselves.
// Extra options in more go before the path.
Fixed fix(const TempDir& dir, const std::string& before, const Args& more = {}) {
  dir.write("Cargo.toml", kCrate);
  const std::string file = dir.write("src/lib.rs", before);
  Args args{"gates", "--until", "1.90", "--fix"};
  args.insert(args.end(), more.begin(), more.end());
  args.push_back("src");
  // The braces run the tool with after still empty; the file is read only on the next line, when
  // the process has ended and its writes are done.
  Fixed f{run(args, in_dir(dir.path())), ""};
  f.after = slurp(file);
  return f;
}

// One source text and what --fix must make of it, byte for byte, blank lines and indentation
// included.
struct Rewrite {
  const char* what;
  std::string before;
  std::string after;
};

// The audited range starts at 1.63, toolgate's own minimum, and ends at 1.90. So since(1.50) and
// not(before(1.50)) hold on every compiler and lose only their attribute, while before(1.40) and
// stable(1.50) hold on none and take their item with them. Order matters for `attr`: its
// attributes go in front of all others on the item, so of two stale ones, `inline` and then
// `must_use`, the result is `#[must_use]` above `#[inline]`. Derives below a derive stay in place,
// since they expand in written order.
const Rewrite kRewrites[] = {
    {"stale selector on its own line", "/// Doc.\n#[toolgate::since(1.50)]\npub fn f() {}\n",
     "/// Doc.\npub fn f() {}\n"},
    {"stale selector before the item", "#[toolgate::not(before(1.50))] struct A;\n", "struct A;\n"},
    {"stale selector by an alias", "use toolgate::since as s;\n\n#[s(1.50)]\nfn f() {}\n",
     "fn f() {}\n"},
    {"dead selector: the item with its docs and attributes",
     "fn a() {}\n\n/// Old.\n#[inline]\n#[toolgate::before(1.40)]\n#[must_use]\npub fn old() -> u8 "
     "{\n    0\n}\n\nfn b() {}\n",
     "fn a() {}\n\nfn b() {}\n"},
    {"a removed item or attribute takes the comment that ends its line",
     "fn a() {}\n#[toolgate::before(1.40)]\nfn old() {} // the old way\n#[toolgate::since(1.50)] "
     "// "
     "1.50 has it\nfn new() {}\n#[toolgate::before(1.40)]\nfn older() {} /// Docs of keep.\nfn "
     "keep() "
     "{}\n",
     "fn a() {}\nfn new() {}\n/// Docs of keep.\nfn keep() {}\n"},
    {"imports of toolgate that nothing uses any more go",
     "use toolgate::{attr as gate, since};\n\n#[since(1.50)]\nfn f() {}\n#[gate(since(1.50), "
     "inline)]\nfn g() {}\n",
     "fn f() {}\n#[inline]\nfn g() {}\n"},
    {"an import still used stays; one the file never used is not the rewrite's",
     "use toolgate::before;\nuse toolgate::{cfg, since, nightly};\n#[since(1.50)]\nfn f() {}\nfn "
     "g() "
     "-> bool {\n    cfg!(nightly)\n}\n#[nightly]\nfn h() {}\n",
     "use toolgate::before;\nuse toolgate::{cfg, nightly};\nfn f() {}\nfn g() -> bool {\n    "
     "cfg!(nightly)\n}\n#[nightly]\nfn h() {}\n"},
    {"the last entries of braces go with the comma before them",
     "use toolgate::{cfg, before, since};\n#[since(1.50)]\nfn f() {}\n#[before(1.40)]\nfn old() "
     "{}\nconst A: bool = cfg!(nightly);\n",
     "use toolgate::{cfg};\nfn f() {}\nconst A: bool = cfg!(nightly);\n"},
    {"`cfg` is used only as `cfg!`: a variable of that name is no use",
     "use toolgate::cfg;\nfn n() -> u8 {\n    let cfg = 1;\n    cfg\n}\nconst A: bool = "
     "cfg!(since(1.50));\n",
     "fn n() -> u8 {\n    let cfg = 1;\n    cfg\n}\nconst A: bool = true;\n"},
    {"dead selector: the last item of a block",
     "mod m {\n    fn a() {}\n\n    #[toolgate::stable(1.50)]\n    fn old() {}\n}\n",
     "mod m {\n    fn a() {}\n}\n"},
    {"dead selector: an item with a where clause and an arrow",
     "#[toolgate::before(1.40)]\nfn f<T>() -> impl Fn() -> T\nwhere\n    T: Clone,\n    T: "
     "Default,\n{\n    || T::default()\n}\nfn keep() {}\n",
     "fn keep() {}\n"},
    {"dead selector: a const whose value has braces",
     "#[toolgate::before(1.40)]\nconst X: S = S { a: 1 };\nfn keep() {}\n", "fn keep() {}\n"},
    {"dead selector: a use with braces",
     "#[toolgate::before(1.40)]\nuse std::{fmt, io};\nfn keep() {}\n", "fn keep() {}\n"},
    {"dead selector: the stale gates inside the item go with it",
     "#[toolgate::before(1.40)]\nmod old {\n    #[toolgate::since(1.50)]\n    fn f() {}\n}\nfn "
     "keep() {}\n",
     "fn keep() {}\n"},
    {"stale attr: its attributes, one a line",
     "    #[toolgate::attr(since(1.50), derive(Debug, Clone), repr(C))]\n    struct S;\n",
     "    #[derive(Debug, Clone)]\n    #[repr(C)]\n    struct S;\n"},
    {"stale attr: its attributes, on the item's line",
     "#[toolgate::attr(since(1.50), inline, must_use)] fn f() -> u8 { 0 }\n",
     "#[inline] #[must_use] fn f() -> u8 { 0 }\n"},
    {"stale attr below other attributes: its attributes before them all, as the macro puts them",
     "mod m {\n    /// Doc.\n    #[repr(C)]\n    #[toolgate::attr(since(1.50), "
     "allow(dead_code), "
     "must_use)]\n    struct S;\n}\n",
     "mod m {\n    #[allow(dead_code)]\n    #[must_use]\n    /// Doc.\n    #[repr(C)]\n    "
     "struct S;\n}\n"},
    {"stale attr of derives below a derive: where it stands, as the derives expand in that order",
     "/// Doc.\n#[derive(Debug)]\n#[must_use]\n#[toolgate::attr(since(1.50), "
     "derive(Clone))]\nstruct "
     "S;\n",
     "/// Doc.\n#[derive(Debug)]\n#[must_use]\n#[derive(Clone)]\nstruct S;\n"},
    {"stale attr after a lint level on the same line: the lint level still wins",
     "#[deny(dead_code)] #[toolgate::attr(since(1.50), allow(dead_code))] fn f() {}\n",
     "#[allow(dead_code)] #[deny(dead_code)] fn f() {}\n"},
    {"two stale attr: the later one's attributes first",
     "#[toolgate::attr(since(1.50), inline)]\n#[toolgate::attr(since(1.50), must_use)]\nfn f() -> "
     "u8 {\n    0\n}\n#[cold]\n#[toolgate::attr(since(1.50), "
     "inline)]\n#[toolgate::attr(since(1.50), "
     "must_use)]\nfn g() {}\n",
     "#[must_use]\n#[inline]\nfn f() -> u8 {\n    0\n}\n#[must_use]\n#[inline]\n#[cold]\nfn g() "
     "{}\n"},
    {"stale attr: an inner attribute", "#![toolgate::attr(since(1.50), allow(dead_code))]\n",
     "#![allow(dead_code)]\n"},
    {"stale attr const: after the visibility, before the qualifiers",
     "#[toolgate::attr(since(1.50), const)]\npub unsafe fn f() {}\n"
     "#[toolgate::attr(since(1.50), const,)]\npub(crate) async unsafe fn g() {}\n"
     "#[toolgate::attr(since(1.50), const)]\n#[inline]\nextern \"C\" fn h() {}\n"
     "#[toolgate::attr(since(1.50), const)] fn i() {}\n",
     "pub const unsafe fn f() {}\npub(crate) const async unsafe fn g() {}\n#[inline]\nconst "
     "extern \"C\" fn h() {}\nconst fn i() {}\n"},
    {"dead attr: the attribute alone",
     "#[toolgate::attr(before(1.40), repr(packed))]\nstruct S(u8, u32);\n"
     "#[toolgate::attr(before(1.40), const)]\nfn f() {}\n",
     "struct S(u8, u32);\nfn f() {}\n"},
    {"cfg!: true where stale, false where dead",
     "const A: bool = toolgate::cfg!(since(1.50));\nconst B: bool = ::toolgate::cfg![before(1.40)] "
     "|| x;\n",
     "const A: bool = true;\nconst B: bool = x;\n"},
    {"in cfg_attr: the only attribute",
     "#[cfg_attr(test, toolgate::since(1.50))]\nfn f() {}\n#[cfg_attr(test, "
     "toolgate::attr(before(1.40), "
     "cold))]\nfn g() {}\n",
     "fn f() {}\nfn g() {}\n"},
    {"in cfg_attr: one of several",
     "#[cfg_attr(test, inline, toolgate::since(1.50))]\nfn f() {}\n"
     "#[cfg_attr(test, toolgate::since(1.50), inline)]\nfn g() {}\n",
     "#[cfg_attr(test, inline)]\nfn f() {}\n#[cfg_attr(test, inline)]\nfn g() {}\n"},
    {"in cfg_attr: every attribute taken out, the cfg_attr goes",
     "#[cfg_attr(test, toolgate::since(1.50), toolgate::attr(before(1.40), cold))]\nfn f() {}\n"
     "#[cfg_attr(test, toolgate::since(1.50), toolgate::not(before(1.50)),)]\nfn g() {}\n",
     "fn f() {}\nfn g() {}\n"},
    {"in cfg_attr: stale attr gives its attributes",
     "#[cfg_attr(test, toolgate::attr(since(1.50), inline, cold))]\nfn f() {}\n",
     "#[cfg_attr(test, inline, cold)]\nfn f() {}\n"},
    {"a frontmatter is no Rust: skipped, and kept byte for byte",
     "#!/usr/bin/env cargo\n---\n[dependencies]\ntoolgate = \"0.1\" # toolgate::cfg!(since(1.50))\n"
     "---\n#![feature(frontmatter)]\n#[toolgate::since(1.50)]\nfn f() {}\n",
     "#!/usr/bin/env cargo\n---\n[dependencies]\ntoolgate = \"0.1\" # toolgate::cfg!(since(1.50))\n"
     "---\n#![feature(frontmatter)]\nfn f() {}\n"},
    {"a frontmatter that does not lex as Rust",
     "---\n[package]\nname = 'x-y'\n---\n#[toolgate::since(1.50)]\nfn f() {}\n",
     "---\n[package]\nname = 'x-y'\n---\nfn f() {}\n"},
    {"a frontmatter of more dashes, with an info string, after blank lines",
     "\n----cargo\n[package]\nedition = \"2024\"\n---\n----\n#[toolgate::before(1.40)]\nfn "
     "old() {}\nfn keep() {}\n",
     "\n----cargo\n[package]\nedition = \"2024\"\n---\n----\nfn keep() {}\n"},
    {"a byte-order mark and CRLF kept",
     "\xEF\xBB\xBF#[toolgate::since(1.50)]\r\nfn f() {}\r\n#[toolgate::attr(since(1.50), inline, "
     "cold)]\r\nfn g() {}\r\nconst A: bool = toolgate::cfg!(before(1.40));\r\n",
     "\xEF\xBB\xBF"
     "fn f() {}\r\n#[inline]\r\n#[cold]\r\nfn g() {}\r\nconst A: bool = false;\r\n"},
};

// cfg! folded into the expression around it, exactly as short-circuiting
// evaluates it: since(1.50) is stale (true), before(1.40) dead (false).
const Rewrite kFolds[] = {
    {"`true ||` is true, `false &&` is false, with what follows unevaluated",
     "fn f(x: u8) -> [bool; 2] {\n    [toolgate::cfg!(since(1.50)) || x == 3, "
     "toolgate::cfg!(before(1.40)) "
     "&& g()]\n}\n",
     "fn f(x: u8) -> [bool; 2] {\n    [true, false]\n}\n"},
    {"a `true` operand of `&&` and a `false` one of `||` drop out, either side",
     "fn f(x: u8, y: bool) -> [bool; 4] {\n    use toolgate::cfg;\n    [cfg!(since(1.50)) && x > "
     "1, x > 1 "
     "&& cfg!(since(1.50)), cfg!(before(1.40)) || y, y || cfg!(before(1.40))]\n}\n",
     "fn f(x: u8, y: bool) -> [bool; 4] {\n    [x > 1, x > 1, y, y]\n}\n"},
    {"precedence: `&&` binds tighter than `||`",
     "fn f(a: bool, b: bool) -> [bool; 3] {\n    [a && toolgate::cfg!(since(1.50)) || b, a || "
     "toolgate::cfg!(before(1.40)) && b, toolgate::cfg!(before(1.40)) && a || b]\n}\n",
     "fn f(a: bool, b: bool) -> [bool; 3] {\n    [a || b, a, b]\n}\n"},
    {"`!` and parentheses",
     "fn f(a: bool) -> [bool; 4] {\n    [!toolgate::cfg!(since(1.50)), toolgate::cfg!(since(1.50)) "
     "&& "
     "(toolgate::cfg!(before(1.40)) || !toolgate::cfg!(before(1.40))), a && "
     "(toolgate::cfg!(before(1.40)) || a), !(toolgate::cfg!(before(1.40)) || a)]\n}\n",
     "fn f(a: bool) -> [bool; 4] {\n    [false, true, a && a, !(a)]\n}\n"},
    {"an operand over lines keeps its layout",
     "fn f(x: bool, y: bool) -> bool {\n    x\n        && toolgate::cfg!(since(1.50))\n        && "
     "y\n}\n",
     "fn f(x: bool, y: bool) -> bool {\n    x\n        && y\n}\n"},
    {"`if true` and `if false` with their `else`; a block kept",
     "fn f(x: bool) -> u8 {\n    if toolgate::cfg!(since(1.50)) {\n        a();\n    } else {\n    "
     "    "
     "b();\n    }\n    if toolgate::cfg!(before(1.40)) {\n        c();\n    }\n    let v = if "
     "toolgate::cfg!(before(1.40)) { 1 } else { 2 };\n    if x { 1 } else if "
     "toolgate::cfg!(since(1.50)) "
     "{ 2 } else { v }\n}\n",
     "fn f(x: bool) -> u8 {\n    {\n        a();\n    }\n    let v = { 2 };\n    if x { 1 } else { "
     "2 "
     "}\n}\n"},
    {"`else if false` goes, with or without an `else` after it",
     "fn f(x: bool) -> u8 {\n    if x { 1 } else if toolgate::cfg!(before(1.40)) { 2 } else { 3 "
     "}\n}\nfn "
     "g(x: bool) {\n    if x {\n        a();\n    } else if toolgate::cfg!(before(1.40)) {\n       "
     " "
     "b();\n    }\n}\n",
     "fn f(x: bool) -> u8 {\n    if x { 1 } else { 3 }\n}\nfn g(x: bool) {\n    if x {\n        "
     "a();\n    }\n}\n"},
    {"match guards: `if true` goes, an arm guarded by `false` goes whole",
     "fn f(n: u8) -> u8 {\n    match n {\n        0 if toolgate::cfg!(since(1.50)) => 1,\n        "
     "1 if "
     "toolgate::cfg!(before(1.40)) => {\n            2\n        }\n        2 if "
     "toolgate::cfg!(before(1.40)) => 3,\n        _ => 4,\n    }\n}\n",
     "fn f(n: u8) -> u8 {\n    match n {\n        0 => 1,\n        _ => 4,\n    }\n}\n"},
};

// Folding works from the inside out by Rust's precedence. In `a || cfg!(before(1.40)) && b` the
// `&&` binds first: `false && b` is false, `a || false` is `a`. In `a && (cfg!(before(1.40)) ||
// a)` the parentheses go once `a` is alone in them, giving `a && a`, but `!(cfg!(before(1.40)) ||
// a)` becomes `!(a)` with them kept. A taken `if` keeps its block, so the scope of what it
// declares does not change.
TEST(Fix, ConstantsFoldedExactly) {
  for (const Rewrite& r : kFolds) {
    TempDir dir;
    const Fixed f = fix(dir, r.before);
    EXPECT_EQ(f.after, r.after) << r.what << "\n" << f.outcome.out << f.outcome.err;
    EXPECT_EQ(f.outcome.code, 0) << r.what << "\n" << f.outcome.out << f.outcome.err;
    // The report has to tell a fold from a plain replacement, because a fold also changes code
    // around the gate; the text alone would not show which one was told.
    EXPECT_NE(f.outcome.out.find("`, folded into its expression\n"), std::string::npos)
        << r.what << "\n"
        << f.outcome.out;
  }
  // A constant that stands alone is only replaced, and says so.
  TempDir dir;
  // With no operator, `if` or guard around the constant there is nothing to fold into, so the
  // message names the literal that took its place.
  const Fixed f = fix(dir, "const A: bool = toolgate::cfg!(since(1.50));\n");
  EXPECT_NE(f.outcome.out.find(": since(1.50): stale: replaced by `true`\n"), std::string::npos)
      << f.outcome.out;
}

// Where folding the constant would skip an operand's effects, or the
// expression is not one to read with certainty, the gate stays.
TEST(Fix, ConstantsThatCannotBeFoldedLeaveTheirGate) {
  // `g() || true` is true whatever g() returns, yet g() still runs, so writing `true` would drop a
  // call. That differs from `true || g()`, where g() never ran, and from `y || false`, which is
  // just `y`. In the closure and in the input of `assert!` the constant comes first, and it is the
  // surroundings that stop the fold.
  const struct {
    const char* what;
    const char* expr;
    const char* why;
  } cases[] = {
      {"`e || true`", "g() || toolgate::cfg!(since(1.50))",
       "`true` follows an operand of `||` whose effects it would skip"},
      {"`e && false`", "g() && toolgate::cfg!(before(1.40))",
       "`false` follows an operand of `&&` whose effects it would skip"},
      {"in a closure", "(|x: bool| toolgate::cfg!(since(1.50)) || x)(g())", kUnclearWhy},
      {"in another macro's input",
       "std::hint::black_box(assert!(toolgate::cfg!(since(1.50)) || g()))",
       "inside another macro's input: its tokens are that macro's to read"},
      {"a `while` condition", "{ while toolgate::cfg!(before(1.40)) {} true }",
       "a `while` condition: a loop of a constant is no plain rewrite"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // The expression becomes the tail of a function that returns bool, alone on its line, so
    // nothing but its own shape can decide whether it folds.
    const std::string before = std::string("fn f() -> bool {\n    ") + c.expr + "\n}\n";
    const Fixed f = fix(dir, before);
    EXPECT_EQ(f.after, before) << c.what;
    // The newline after the reason makes the match reach the end of the line: a longer or
    // different reason does not pass.
    EXPECT_NE(f.outcome.out.find(std::string(": left as it was: ") + c.why + "\n"),
              std::string::npos)
        << c.what << "\n"
        << f.outcome.out;
    // Status 1 says that a stale or dead gate is still in the code, even though nothing went wrong
    // while reading or writing.
    EXPECT_EQ(f.outcome.code, 1) << c.what;
  }
  // Only the gate that cannot be folded stays; the others are rewritten.
  TempDir dir;
  // Two gates with the same selector in one file: the first follows `g() ||` and stays, the second
  // comes before `|| B` and makes the whole expression `true`, since B would not have been
  // evaluated.
  const Fixed f =
      fix(dir,
          "fn f() -> bool {\n    g() || toolgate::cfg!(since(1.50))\n}\nconst A: bool = "
          "toolgate::cfg!(since(1.50)) || B;\n");
  EXPECT_EQ(f.after,
            "fn f() -> bool {\n    g() || toolgate::cfg!(since(1.50))\n}\nconst A: bool = true;\n");
  // The counts choose the words: `1 gate`, `1 file` and `it was`, where 0 or 2 would give the
  // plural.
  EXPECT_NE(f.outcome.out.find("rewrote 1 gate in 1 file; 1 left as it was\n"), std::string::npos)
      << f.outcome.out;
}

// Nesting as deep as a file can hold: no step of --fix recurses on it, and
// each shape comes out as it does shallow. since(1.50) is stale (true),
// before(1.40) dead (false).
TEST(Fix, DeepNestingIsRewrittenInFull) {
  // Deep enough that a step calling itself once for each level would be likely to run out of
  // stack. It also shows up work that grows with the square of the depth, as a test that does not
  // finish in reasonable time.
  constexpr std::size_t kDepth = 100000;
  // Repeats s n times. The exact size is reserved first, so that the buffer is not grown and
  // copied again while the text is built.
  const auto times = [](const std::string& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::string stale = "toolgate::cfg!(since(1.50))";
  const std::string dead = "toolgate::cfg!(before(1.40))";
  // Two texts are built side by side: chain_before opens with the dead `if`, chain_after leaves it
  // out, and both then receive the same live branches.
  std::string chain_before = "fn f(x: u32) -> u32 {\n    if " + dead + " { 0 }";
  std::string chain_after = "fn f(x: u32) -> u32 {\n    ";
  // Starts at 1 because the dead `if` is the first link of the chain: 99999 live branches follow
  // it, and the two final `else` lines close both texts.
  for (std::size_t i = 1; i < kDepth; ++i) {
    const std::string branch = "if x == " + std::to_string(i) + " { " + std::to_string(i) + " }";
    chain_before += " else " + branch;
    // The first live branch follows the removed `if`, so its `else` must go with it: `if dead { 0
    // } else if x == 1 { 1 }` becomes `if x == 1 { 1 }`. Later branches keep theirs.
    chain_after += (i == 1 ? "" : " else ") + branch;
  }
  chain_before += " else { 0 }\n}\n";
  chain_after += " else { 0 }\n}\n";
  // The number of gates is kept in each row because one shape has a gate at every level, 100000 in
  // all, and the others have one. At depth 2 the `&&` shape is `(a && (a && true))`: the inner
  // pair shrinks to `a` and loses its parentheses, and the outer one stays as `(a && a)`, hence
  // kDepth - 1 in the expected text. Under `!` the parentheses stay at each level.
  const struct {
    const char* what;
    std::string before;
    std::string after;
    std::size_t gates;
  } cases[] = {
      {"a constant inside parentheses",
       "const A: bool = " + times("(", kDepth) + stale + times(")", kDepth) + ";\n",
       "const A: bool = true;\n", 1},
      {"an operand left under `!` keeps every parenthesis",
       "fn f(a: bool) -> bool {\n    " + times("!(", kDepth) + "a && " + stale +
           times(")", kDepth) + "\n}\n",
       "fn f(a: bool) -> bool {\n    " + times("!(", kDepth) + "a" + times(")", kDepth) + "\n}\n",
       1},
      {"`&&` inside `&&`: only the innermost parentheses go",
       "fn f(a: bool) -> bool {\n    " + times("(a && ", kDepth) + stale + times(")", kDepth) +
           "\n}\n",
       "fn f(a: bool) -> bool {\n    " + times("(a && ", kDepth - 1) + "a" +
           times(")", kDepth - 1) + "\n}\n",
       1},
      {"`if true` inside `if true`, a gate at every level",
       "fn f() {\n" + times("if " + stale + " {\n", kDepth) + times("}\n", kDepth) + "}\n",
       "fn f() {\n" + times("{\n", kDepth) + times("}\n", kDepth) + "}\n", kDepth},
      {"`if false` before a chain of `else if`", chain_before, chain_after, 1},
      {"an attribute inside modules inside modules",
       times("mod m { ", kDepth) + "#[toolgate::since(1.50)] fn f() {}" + times(" }", kDepth) +
           "\n",
       times("mod m { ", kDepth) + "fn f() {}" + times(" }", kDepth) + "\n", 1},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const Fixed f = fix(dir, c.before);
    EXPECT_EQ(f.outcome.code, 0) << c.what << "\n" << f.outcome.err;
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both texts whole when they differ,
    // and these run to hundreds of thousands of bytes or more. The sizes and the first 200 bytes
    // are enough to see which way a rewrite went wrong.
    EXPECT_TRUE(f.after == c.after) << c.what << ": the rewrite differs from the "
                                    << c.after.size() << " bytes expected; it has "
                                    << f.after.size() << " bytes, starting "
                                    << f.after.substr(0, 200);
    // The text stops at `0 left`, before the words that follow the count.
    const std::string told = "rewrote " + std::to_string(c.gates) +
                             (c.gates == 1 ? " gate" : " gates") + " in 1 file; 0 left";
    EXPECT_NE(f.outcome.out.find(told), std::string::npos) << c.what;
    // The rewrite is read again: nothing is left for the audit.
    const Outcome audit =
        run({"gates", "--until", "1.90", "--deny-stale", "src"}, in_dir(dir.path()));
    // The audit reads the rewritten file from disk, so the output must still lex and nest
    // properly, and the audit itself has to cope with the same depth.
    EXPECT_EQ(audit.code, 0) << c.what << "\n" << audit.err;
  }
}

// Inside `#[toolgate::gated]`, by the macro's rules: a dead node goes with
// its comma, its doc comments and attributes; the stale gate's attribute
// goes; `gated` goes with the last gate of its item.
const Rewrite kInnerRewrites[] = {
    {"fields: a dead one with its doc comment, attributes, comma and comment; a stale one's "
     "attribute",
     "#[toolgate::gated]\n#[derive(Debug)]\npub struct S {\n    pub a: u8,\n    /// Old.\n"
     "    #[allow(dead_code)]\n    #[toolgate::before(1.40)]\n    b: u16, // the old way\n"
     "    #[toolgate::since(1.50)]\n    c: u32,\n    #[toolgate::since(1.80)]\n    d: u8,\n}\n",
     "#[toolgate::gated]\n#[derive(Debug)]\npub struct S {\n    pub a: u8,\n    c: u32,\n"
     "    #[toolgate::since(1.80)]\n    d: u8,\n}\n"},
    // The comma before the last element stays, as the macro leaves it.
    {"the last field, without a trailing comma",
     "#[toolgate::gated]\nstruct S { a: u8, #[toolgate::before(1.40)] b: u8 }\n",
     "struct S { a: u8, }\n"},
    {"the only tuple field", "#[toolgate::gated]\nstruct T(#[toolgate::before(1.40)] u8);\n",
     "struct T();\n"},
    {"a variant and a field of one",
     "#[toolgate::gated]\nenum E {\n    A(u8, #[toolgate::before(1.40)] u8),\n"
     "    #[toolgate::before(1.40)]\n    B,\n    C,\n}\n",
     "enum E {\n    A(u8,),\n    C,\n}\n"},
    {"arms: with a comma, ending in a block without one, the last; a stale one's attribute",
     "#[toolgate::gated]\nfn f(x: u8) -> u8 {\n    match x {\n        #[toolgate::before(1.40)]\n"
     "        0 => 1,\n        #[toolgate::before(1.40)]\n        1 => {\n            2\n"
     "        }\n        #[toolgate::since(1.50)]\n        2 => 3,\n        _ => 4,\n"
     "        #[toolgate::before(1.40)]\n        _ => 5\n    }\n}\n",
     "fn f(x: u8) -> u8 {\n    match x {\n        2 => 3,\n        _ => 4,\n    }\n}\n"},
    {"statements and a tail",
     "#[toolgate::gated]\nfn f() -> u8 {\n    #[toolgate::before(1.40)]\n    let a = 1;\n"
     "    #[toolgate::since(1.50)]\n    let a = 2;\n    #[toolgate::before(1.40)]\n"
     "    g(a);\n    #[toolgate::before(1.40)]\n    if a > 1 {\n        g(a);\n    }\n"
     "    #[toolgate::since(1.80)]\n    g(a);\n    #[toolgate::before(1.40)]\n    a\n}\n",
     "#[toolgate::gated]\nfn f() -> u8 {\n    let a = 2;\n    #[toolgate::since(1.80)]\n"
     "    g(a);\n}\n"},
    {"elements: call arguments, array and tuple elements, struct expression fields",
     "#[toolgate::gated]\nfn f() {\n    g(1, #[toolgate::before(1.40)] 2);\n"
     "    let _ = [#[toolgate::before(1.40)] 1, 2, #[toolgate::since(1.50)] 3];\n"
     "    let _ = (1, #[toolgate::before(1.40)] 2, 3);\n"
     "    let _ = S { a: 1, #[toolgate::before(1.40)] b: 2 };\n}\n",
     "fn f() {\n    g(1,);\n    let _ = [2, 3];\n    let _ = (1, 3);\n    let _ = S { a: 1, };\n}\n"},
    // As the macro leaves it: `(b)` would be `b` itself. Calls and arrays
    // get no comma, nor an element gone with what holds it.
    {"a tuple left with one element, its last, keeps it a tuple with a comma",
     "#[toolgate::gated]\nfn f() {\n    let _ = (#[toolgate::before(1.40)] 1, 2);\n"
     "    let _ = (#[toolgate::before(1.40)] 1, #[toolgate::before(1.40)] 2, 3);\n"
     "    let _ = (1, #[toolgate::before(1.40)] 2);\n"
     "    let _ = (#[toolgate::before(1.40)] 1, #[toolgate::since(1.50)] 2 /* two */);\n"
     "    let _ = (#[toolgate::before(1.40)] (#[toolgate::before(1.40)] 1, 2), 3);\n"
     "    let _ = (\n        #[toolgate::before(1.40)]\n        1,\n        2\n    );\n"
     "    g(#[toolgate::before(1.40)] 1, 2);\n    let _ = [#[toolgate::before(1.40)] 1, 2];\n}\n",
     "fn f() {\n    let _ = (2,);\n    let _ = (3,);\n    let _ = (1,);\n"
     "    let _ = (2, /* two */);\n    let _ = (3,);\n    let _ = (\n        2,\n    );\n"
     "    g(2);\n    let _ = [2];\n}\n"},
    {"fn, closure and generic parameters",
     "#[toolgate::gated]\nfn f<#[toolgate::before(1.40)] T, U>(#[toolgate::before(1.40)] a: "
     "u8, b: U) {\n    let _ = |#[toolgate::since(1.50)] x: u8, #[toolgate::before(1.40)] y: "
     "u8| x;\n}\n",
     "fn f<U>(b: U) {\n    let _ = |x: u8,| x;\n}\n"},
    {"attr on a node: stale its attributes, dead nothing",
     "#[toolgate::gated]\nfn f(x: u8) -> u8 {\n    /// Doc.\n"
     "    #[toolgate::attr(since(1.50), allow(unused_variables))]\n    let a = 1;\n"
     "    #[toolgate::attr(before(1.40), allow(unused_variables))]\n    let b = 2;\n    x\n}\n",
     "fn f(x: u8) -> u8 {\n    #[allow(unused_variables)]\n    /// Doc.\n    let a = 1;\n"
     "    let b = 2;\n    x\n}\n"},
    {"nested gated items go with their last gate",
     "#[toolgate::gated]\nmod m {\n    #[toolgate::gated]\n    fn f() {\n"
     "        #[toolgate::before(1.40)]\n        g();\n        h();\n    }\n}\n",
     "mod m {\n    fn f() {\n        h();\n    }\n}\n"},
    {"a gated item removed by its own dead gate, with what it holds",
     "#[toolgate::before(1.40)]\n#[toolgate::gated]\nstruct S {\n"
     "    #[toolgate::since(1.50)]\n    a: u8,\n}\nstruct T;\n",
     "struct T;\n"},
    {"the prefix given to gated, and imports inside the item that nothing uses any more",
     "use toolgate as tg;\n\n#[tg::gated(tg)]\nfn f() {\n    #[allow(unused_imports)]\n"
     "    use toolgate::{before as older, since};\n    #[older(1.40)]\n    g();\n"
     "    #[tg::since(1.50)]\n    h();\n    #[since(1.80)]\n    h();\n}\n",
     "use toolgate as tg;\n\n#[tg::gated(tg)]\nfn f() {\n    #[allow(unused_imports)]\n"
     "    use toolgate::{since};\n    h();\n    #[since(1.80)]\n    h();\n}\n"},
};

// The inner table obeys two rules worth knowing before adding a row. `#[toolgate::gated]` goes
// only when no gate is left inside its item, so a live since(1.80) keeps it. A tuple must remain a
// tuple: `(1, 2)` that loses its first element becomes `(2,)`, because `(2)` is just the number,
// while the call `g(1, 2)` becomes `g(2)`.
TEST(Fix, EachRewrite) {
  // Both tables are copied into one list so that outer and inner gates go through the very same
  // checks, the audit and the second run included.
  std::vector<Rewrite> all(std::begin(kRewrites), std::end(kRewrites));
  all.insert(all.end(), std::begin(kInnerRewrites), std::end(kInnerRewrites));
  for (const Rewrite& r : all) {
    TempDir dir;
    const Fixed f = fix(dir, r.before);
    EXPECT_EQ(f.after, r.after) << r.what << "\n" << f.outcome.out << f.outcome.err;
    // Live gates such as since(1.80) do not count as left over: the status is 0 as long as each
    // stale or dead gate was rewritten.
    EXPECT_EQ(f.outcome.code, 0) << r.what << "\n" << f.outcome.out << f.outcome.err;
    // Nothing stale or dead is left for the audit, and a second run changes nothing.
    const Outcome audit =
        run({"gates", "--until", "1.90", "--deny-stale", "src"}, in_dir(dir.path()));
    // --deny-stale makes the audit fail on what --fix should have removed, which catches a gate
    // that was neither rewritten nor told as left.
    EXPECT_EQ(audit.code, 0) << r.what << "\n" << audit.out << audit.err;
    // Uses the same folder, with the rewritten text as the new input. A rewrite that uncovers
    // another one, such as an import that becomes unused only after the first pass, would show
    // here as a change.
    const Fixed again = fix(dir, f.after);
    EXPECT_EQ(again.after, f.after) << r.what;
    // The unchanged text alone would not prove it: a run could rewrite a file to the same bytes.
    // The counts show that no gate was taken for one to rewrite.
    EXPECT_NE(again.outcome.out.find("rewrote 0 gates in 0 files; 0 left as they were\n"),
              std::string::npos)
        << r.what << "\n"
        << again.outcome.out;
  }
}

// A source that --fix must return untouched, with the line that says why. The test expects exactly
// one gate left, so a new row may hold only one stale, dead or impossible gate.
struct Left {
  const char* what;
  std::string before;
  // Line and column count from 1, and the column is that of the `#`, or of the path when the gate
  // is inside `cfg_attr` or is a `cfg!`. In `#[cfg_attr(test, toolgate::before(1.40))]` 17
  // characters come before the path, so it is told as 1:18.
  const char* told;  // the line of the gate
};

// What these share is that the rewrite would have to decide something the text does not settle:
// what another macro does with its tokens, whether a `cfg_attr` predicate holds, which day was
// meant. An impossible day outranks the status: any(stable, beta, since(2020-04-31)) holds on all
// of 1.63 to 1.90 and would be stale, but is told as an impossible day and kept.
const Left kLeft[] = {
    {"inside a macro_rules! body",
     "macro_rules! m {\n    () => {\n        #[toolgate::since(1.50)]\n        fn f() {}\n    "
     "};\n}\n",
     "src/lib.rs:3:9: since(1.50): stale: left as it was: inside a `macro_rules!` body\n"},
    {"inside the input of another macro",
     "lazy! {\n    #[toolgate::since(1.50)]\n    fn f() {}\n}\n",
     "src/lib.rs:2:5: since(1.50): stale: left as it was: inside the input of the macro `lazy!`\n"},
    {"dead in a cfg_attr", "#[cfg_attr(test, toolgate::before(1.40))]\nfn f() {}\n",
     "src/lib.rs:1:18: before(1.40): dead: left as it was: inside `cfg_attr`: whether the item is "
     "kept depends on its predicate\n"},
    {"const in a cfg_attr", "#[cfg_attr(test, toolgate::attr(since(1.50), const))]\nfn f() {}\n",
     "src/lib.rs:1:18: since(1.50): stale: left as it was: inside `cfg_attr`: `const` cannot be "
     "applied by an attribute\n"},
    {"const on no fn", "#[toolgate::attr(since(1.50), const)]\nstruct S;\n",
     "src/lib.rs:1:1: since(1.50): stale: left as it was: it is on no fn item\n"},
    {"const on a const fn", "#[toolgate::attr(since(1.50), const)]\npub const fn f() {}\n",
     "src/lib.rs:1:1: since(1.50): stale: left as it was: it is `const` already\n"},
    {"const on a field inside gated",
     "#[toolgate::gated]\nstruct S {\n    #[toolgate::attr(since(1.50), const)]\n    a: u8,\n}\n",
     "src/lib.rs:3:5: since(1.50) on a field: stale: left as it was: it is on no fn item\n"},
    {"an inner gate in a macro_rules! body",
     "macro_rules! m {\n    () => {\n        #[toolgate::gated]\n        struct S {\n            "
     "#[toolgate::before(1.40)]\n            a: u8,\n        }\n    };\n}\n",
     "src/lib.rs:5:13: before(1.40) on a field: dead: left as it was: inside a `macro_rules!` "
     "body\n"},
    {"dead as an inner attribute", "#![toolgate::before(1.40)]\nfn f() {}\n",
     "src/lib.rs:1:1: before(1.40): dead: left as it was: an inner attribute: what it is on is the "
     "module around it\n"},
    {"cfg! in an expression macro's input", "fn c() { assert!(toolgate::cfg! { since(1.0) }); }\n",
     "src/lib.rs:1:18: since(1.0): stale: left as it was: inside another macro's input: its tokens "
     "are that macro's to read\n"},
    {"stale attr of a lint level below a derive, which would see it",
     "#[derive(Debug)]\n#[toolgate::attr(since(1.50), allow(dead_code))]\nstruct S;\n",
     "src/lib.rs:2:1: since(1.50): stale: left as it was: a `#[derive]` above it would see its "
     "attributes, which it does not see now\n"},
    {"`if false` without `else` whose value is used",
     "fn f() {\n    let _v = if toolgate::cfg!(before(1.40)) {\n        g()\n    };\n}\n",
     "src/lib.rs:2:17: before(1.40): dead: left as it was: an `if false` without `else` whose "
     "value is used\n"},
    // A day the calendar lacks is a slip whatever it holds on: no rewrite
    // guesses the day meant.
    {"a nightly of an impossible day", "#[toolgate::nightly(2025-02-30)]\nfn f() {}\n",
     "src/lib.rs:1:1: nightly(2025-02-30): impossible day: left as it was: 2025-02-30: February "
     "2025 has 28 days\n"},
    {"an impossible day stale as a bound",
     "fn c() -> bool {\n    toolgate::cfg!(any(stable, beta, since(2020-04-31)))\n}\n",
     "src/lib.rs:2:5: any(stable, beta, since(2020-04-31)): impossible day: left as it was: "
     "2020-04-31: April 2020 has 30 days\n"},
    {"stale attr that applies a gate",
     "#[toolgate::attr(since(1.50), toolgate::since(1.70))]\nfn f() {}\n",
     "src/lib.rs:1:1: since(1.50): stale: left as it was: it applies a toolgate attribute of its "
     "own\n"},
};

// Three things are checked together, because each could hold without the others: the file is
// unchanged, the report gives the place and the reason, and the totals count the gate as left.
TEST(Fix, WhatCannotBeRewrittenSafelyIsLeftAndNamed) {
  for (const Left& l : kLeft) {
    TempDir dir;
    const Fixed f = fix(dir, l.before);
    EXPECT_EQ(f.after, l.before) << l.what;
    EXPECT_NE(f.outcome.out.find(l.told), std::string::npos) << l.what << "\n" << f.outcome.out;
    // Without this a gate could be named as left and still be counted among those rewritten.
    EXPECT_NE(f.outcome.out.find("rewrote 0 gates in 0 files; 1 left as it was\n"),
              std::string::npos)
        << l.what << "\n"
        << f.outcome.out;
    EXPECT_EQ(f.outcome.code, 1) << l.what;  // something was left
  }
}

// Standard output is compared whole, so that it stays a diff which other programs can read; the
// report that a real run prints there is expected on standard error.
TEST(Fix, DryRunPrintsADiffAndWritesNothing) {
  TempDir dir;
  // Holds one gate of each status: since(1.50) is stale, before(1.40) dead, and since(1.70) live,
  // because it splits 1.63 to 1.90. The live one also keeps the import of `cfg` in use, so the
  // first line survives.
  const std::string before =
      "use toolgate::cfg;\n\n#[toolgate::since(1.50)]\nfn a() {}\n\nfn b() -> bool {\n    "
      "cfg!(since(1.70))\n}\n\n#[toolgate::before(1.40)]\nfn old() {}\n";
  // The file has 11 lines and loses 4: the stale attribute, the blank line above the dead item,
  // its attribute and the item. That leaves 7, as the hunk header `-1,11 +1,7` says.
  const Fixed f = fix(dir, before, {"--dry-run"});
  // The option must not touch the file, although the run works out the full rewrite to print it.
  EXPECT_EQ(f.after, before);
  EXPECT_EQ(f.outcome.out,
            "--- src/lib.rs\n"
            "+++ src/lib.rs\n"
            "@@ -1,11 +1,7 @@\n"
            " use toolgate::cfg;\n"
            " \n"
            "-#[toolgate::since(1.50)]\n"
            " fn a() {}\n"
            " \n"
            " fn b() -> bool {\n"
            "     cfg!(since(1.70))\n"
            " }\n"
            "-\n"
            "-#[toolgate::before(1.40)]\n"
            "-fn old() {}\n");
  // What it did goes to standard error, out of the diff's way.
  EXPECT_EQ(
      f.outcome.err,
      "supported: 1.63 to 1.90 (rust-version in Cargo.toml is 1.60, below toolgate's own 1.63)\n"
      "src/lib.rs:3:1: since(1.50): stale: attribute removed\n"
      "src/lib.rs:10:1: before(1.40): dead: item removed\n"
      "1 file, 3 gates: 1 live, 1 stale, 1 dead, 0 malformed\n"
      "would rewrite 2 gates in 1 file; 0 left as they were\n");
  // Nothing was left, so the status is 0 even though the stale and dead gates are still in the
  // file: a dry run answers as the real one would.
  EXPECT_EQ(f.outcome.code, 0);
}

// Sets the crate up by hand, because fix() writes and runs in one go and leaves no moment to
// change the file's mode in between.
TEST(Fix, WritesInPlaceKeepingPermissions) {
  TempDir dir;
  dir.write("Cargo.toml", kCrate);
  const std::string file = dir.write("src/lib.rs", "#[toolgate::since(1.50)]\nfn f() {}\n");
  // 0750 is a mode that a newly created source file would not get by default, so a rewrite that
  // does not carry the old mode over is caught.
  ASSERT_EQ(chmod(file.c_str(), 0750), 0);
  const Outcome o = run({"gates", "--until", "1.90", "--fix", "src"}, in_dir(dir.path()));
  EXPECT_EQ(o.code, 0) << o.out << o.err;
  EXPECT_EQ(slurp(file), "fn f() {}\n");
  // The word `struct` is needed: a function and a type are both called `stat`, and the bare name
  // would mean the function.
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // st_mode also holds the type of the file; the mask 07777 keeps the permission bits together
  // with set-user-ID, set-group-ID and sticky.
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  // No temporary file stays behind.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path() + "/src")) {
    names.push_back(e.path().filename().string());
  }
  // The folder must hold that one name and no other, so a temporary file left by the rewrite would
  // fail the comparison whatever it is called.
  EXPECT_EQ(names, std::vector<std::string>{"lib.rs"});
}

// A file that a new file in its place would not be, as it is: named and
// left, with nothing told as done, and status 2. As root, the owner of the
// file is given back; as another user, a file it cannot give back is left.
TEST(Fix, AFileThatCannotBeRewrittenInPlaceIsLeft) {
  // A gate that would be rewritten in any ordinary file, so that what stops it here can only be
  // the file or its folder.
  const char kGated[] = "#[toolgate::since(1.50)]\nfn f() {}\n";
  // make runs after the file is written and before the tool, and changes only owners, modes or
  // links. These helpers are lambdas without a capture, since only such a lambda converts to a
  // plain function pointer.
  const struct {
    const char* what;
    // Makes the case from the file; returns a second name that must keep the old text.
    std::string (*make)(const TempDir& dir, const std::string& file);
    // Such a case runs the tool as another user, for which the test itself must be root.
    bool as_nobody;
    // The reason is matched in the error on standard error, not in the line of the gate, which has
    // the same general wording for each refusal.
    const char* why;  // empty: rewritten
  } cases[] = {
      {"hard-linked",
       [](const TempDir& d, const std::string& f) {
         // The second name lies outside src, the only path given to the tool, so it is not audited
         // as a file of its own. Putting a new file in the place of one name would leave the other
         // with the old contents.
         const std::string other = d.path() + "/other.rs";
         fs::create_hard_link(f, other);
         return other;
       },
       false, "it has 2 names (hard links), which a rewrite would part"},
      {"read-only",
       [](const TempDir&, const std::string& f) {
         // Root may write a file whatever its write bits say, so when the tests run as root the
         // refusal has to come from the mode and not from a failed write.
         chmod(f.c_str(), 0444);
         return std::string();
       },
       false, "it is read-only"},
      {"owned by root, written by another user",
       [](const TempDir& d, const std::string& f) {
         // File and folders are opened to everyone, so neither permission is in the way. What
         // remains is that a new file would belong to the user who made it, who cannot give it to
         // root.
         chmod(f.c_str(), 0666);
         chmod(d.path().c_str(), 0777);
         chmod((d.path() + "/src").c_str(), 0777);
         return std::string();
       },
       true, "its owner or group could not be kept"},
      {"in a folder that the writer cannot write",
       [](const TempDir& d, const std::string& f) {
         // Here the file belongs to 65534 and its folders, at 0755, can be written by their owner
         // alone. Write access to the file is not enough, since a replacement has to be created
         // beside it.
         EXPECT_EQ(chown(f.c_str(), 65534, 65534), 0);
         chmod(d.path().c_str(), 0755);
         chmod((d.path() + "/src").c_str(), 0755);
         return std::string();
       },
       true, "its folder cannot be written: Permission denied"},
      {"owned by another user, written by root",
       [](const TempDir&, const std::string& f) {
         // Root can give the new file back to its old owner, so this is the one case that is
         // rewritten. The owner comparison below is what proves it.
         EXPECT_EQ(chown(f.c_str(), 65534, 65534), 0);
         return std::string();
       },
       false, ""},
  };
  for (const auto& c : cases) {
    // Each case runs for real and as a dry run, in a fresh folder each time. A dry run that
    // promised a rewrite which the real run then refuses would fail here.
    for (const bool dry : {false, true}) {
      TempDir dir;
      dir.write("Cargo.toml", kCrate);
      const std::string file = dir.write("src/lib.rs", kGated);
      const std::string other = c.make(dir, file);
      struct stat before {};
      // Taken after make, so the baseline is the owner and mode that the case set, not those the
      // file was created with.
      ASSERT_EQ(stat(file.c_str(), &before), 0);
      How how = in_dir(dir.path());
      if (c.as_nobody) {
        if (geteuid() != 0) continue;  // only root can make the case
        how.as_nobody = true;
        // The other user may not be able to reach the build folder, so it runs a copy placed in
        // the case's own. That works because both cases of this kind open the folder to others,
        // with 0777 or 0755; a new one has to do so too.
        how.binary = dir.path() + "/toolgate";
        fs::copy_file(TOOLGATE_BIN, how.binary);
        chmod(how.binary.c_str(), 0755);
      }
      Args args{"gates", "--until", "1.90", "--fix"};
      if (dry) args.push_back("--dry-run");
      args.push_back("src");
      const Outcome o = run(args, how);
      // A dry run keeps standard output for the diff, so the lines about gates have to be looked
      // for on standard error.
      const std::string report = dry ? o.err : o.out;
      struct stat after {};
      // The path is looked up again, because after a rewrite a different file may stand under the
      // same name. Owner, group and mode must be the same whether it was rewritten or left.
      ASSERT_EQ(stat(file.c_str(), &after), 0);
      EXPECT_EQ(after.st_uid, before.st_uid) << c.what;
      EXPECT_EQ(after.st_gid, before.st_gid) << c.what;
      EXPECT_EQ(after.st_mode, before.st_mode) << c.what;
      if (!other.empty()) {
        // Only the hard-linked case returns a name here; the others return an empty string and
        // skip this check.
        EXPECT_EQ(slurp(other), kGated) << c.what;
      }
      // An empty reason marks a case that must succeed. It is checked on its own and leaves the
      // loop early, since what follows expects a refusal.
      if (*c.why == '\0') {
        EXPECT_EQ(slurp(file), dry ? kGated : "fn f() {}\n") << c.what;
        EXPECT_NE(report.find("stale: attribute removed\n"), std::string::npos) << report;
        EXPECT_EQ(o.code, 0) << c.what << "\n" << o.out << o.err;
        continue;
      }
      EXPECT_EQ(slurp(file), kGated) << c.what;
      // The gate must not first be told as done and then taken back: the tool has to know that the
      // file cannot be replaced before it reports on its gates.
      EXPECT_EQ(report.find("attribute removed"), std::string::npos) << c.what << "\n" << report;
      EXPECT_NE(report.find("src/lib.rs:1:1: since(1.50): stale: left as it was: its file cannot "
                            "be rewritten in place\n"),
                std::string::npos)
          << c.what << "\n"
          << report;
      EXPECT_NE(report.find(std::string(dry ? "would rewrite" : "rewrote") +
                            " 0 gates in 0 files; 1 left as it was\n"),
                std::string::npos)
          << c.what << "\n"
          << report;
      // The particular cause is told once for the file, on standard error in both modes, and names
      // the path as the user gave it.
      EXPECT_NE(o.err.find(std::string("error: cannot rewrite `src/lib.rs` in place: ") + c.why +
                           "; it is left as it was\n"),
                std::string::npos)
          << c.what << "\n"
          << o.err;
      if (dry) {
        EXPECT_EQ(o.out, "") << c.what;  // no diff of a rewrite that cannot be
      }
      // Status 2 stands for trouble with the file, and outranks the 1 that a gate left for its own
      // sake would give.
      EXPECT_EQ(o.code, 2) << c.what;
    }
  }
}

// Through a link the file may lie anywhere: it is not written.
TEST(Fix, NothingIsWrittenThroughALink) {
  // Two separate folders, so that the file behind the link is truly outside the tree that the tool
  // was asked to rewrite.
  TempDir dir;
  TempDir outside;
  const std::string real = outside.write("real.rs", "#[toolgate::since(1.50)]\nfn f() {}\n");
  dir.write("Cargo.toml", kCrate);
  fs::create_directories(dir.path() + "/src");
  // The link is made by hand under the name lib.rs: fix() would write a regular file there, or
  // write through the link itself.
  fs::create_symlink(real, dir.path() + "/src/lib.rs");
  const Outcome o = run({"gates", "--until", "1.90", "--fix", "src"}, in_dir(dir.path()));
  // Read by its real path, so that a rewrite which followed the link would be seen.
  EXPECT_EQ(slurp(real), "#[toolgate::since(1.50)]\nfn f() {}\n");
  EXPECT_NE(o.out.find("src/lib.rs:1:1: since(1.50): stale: left as it was: reached through a "
                       "symbolic link\n"),
            std::string::npos)
      << o.out;
  // A link is a reason to leave the gate, like those of kLeft, and not a failure to write: status
  // 1, where a file that cannot be replaced gives 2.
  EXPECT_EQ(o.code, 1);
}

// --dry-run means nothing without --fix, and the rewrite has no form in `json` or `github`. These
// runs name `.` in the test's own working folder, so refusing the options before touching a file
// matters.
TEST(Fix, UsageErrors) {
  for (const Args& args :
       {Args{"gates", "--dry-run", "."}, Args{"gates", "--fix", "--format", "json", "."},
        Args{"gates", "--fix", "--format", "github", "."}}) {
    const Outcome o = run(args);
    EXPECT_EQ(o.code, 2) << args[1];
    // Nothing may reach standard output, where a program reading the result could take it for a
    // report.
    EXPECT_EQ(o.out, "") << args[1];
  }
}

}  // namespace
}  // namespace toolgate::cli::test

namespace toolgate::cli::test {
namespace {

// The fixture program built and run on the stable compiler, before and after
// `--fix` with the MSRV raised from 1.60 to 1.80: the same output, and no
// gate left stale or dead.
TEST(FixOnCargo, TheProgramPrintsTheSame) {
  // Without cargo the program cannot be built at all, so the test is told as skipped and not as
  // passed.
  if (!cargo_program()) GTEST_SKIP() << "no cargo on PATH";
  // The first argument runs the tool in a folder that the helper chooses; the two lists after it
  // are the rewrite and then the audit. Both name the same --msrv, since a gate is stale or dead
  // only against a range: with a lower one in the audit, gates that --fix missed could count as
  // live.
  expect_fix_keeps_output(
      [](const Args& args, const std::string& cwd) { return run(args, in_dir(cwd)); },
      {"gates", "--msrv", "1.80", "--fix", "src"},
      {"gates", "--msrv", "1.80", "--deny-stale", "src"});
}

}  // namespace
}  // namespace toolgate::cli::test
