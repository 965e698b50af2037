//! Cases whose source is written at test time, each a small crate that depends on toolgate and
//! is checked by the cargo running these tests: selectors nested 10,000 deep (valid and
//! malformed), selectors naming the exact compiler in use, and the README's pitfalls (where
//! rustc takes no attribute macro, and an attribute written below `#[test]`).

mod common;

use common::Channel;
use std::fmt::Write;
use std::path::{Path, PathBuf};
use std::process::Command;

const DEPTH: usize = 10_000;

/// `keyword(` DEPTH times around `inner`, a line break every 100 levels.
fn nested(keyword: &str, inner: &str) -> String {
    let mut s = String::new();
    for level in 0..DEPTH {
        s.push_str(keyword);
        s.push('(');
        if level % 100 == 99 {
            s.push('\n');
        }
    }
    s.push_str(inner);
    s.push_str(&")".repeat(DEPTH));
    s
}

fn tmp() -> &'static Path {
    Path::new(env!("CARGO_TARGET_TMPDIR"))
}

fn write_crate(name: &str, source: &str) -> PathBuf {
    write_crate_files(name, &[("src/lib.rs", source)])
}

/// A crate of the given files (paths relative to the crate), which depends on toolgate.
fn write_crate_files(name: &str, files: &[(&str, &str)]) -> PathBuf {
    let dir = tmp().join("generated").join(name);
    std::fs::create_dir_all(dir.join("src")).unwrap();
    let manifest = format!(
        "[package]\nname = \"{}\"\nversion = \"0.0.0\"\nedition = \"2021\"\npublish = false\n\n\
         [dependencies]\ntoolgate = {{ path = {:?} }}\n\n[workspace]\n",
        name,
        env!("CARGO_MANIFEST_DIR"),
    );
    std::fs::write(dir.join("Cargo.toml"), manifest).unwrap();
    for (path, text) in files {
        std::fs::write(dir.join(path), text).unwrap();
    }
    dir
}

/// `cargo check` of a generated crate: whether it passed, and what the compiler printed.
fn check(dir: &Path) -> (bool, String) {
    let (ok, _, stderr) = cargo(dir, &["check"]);
    (ok, stderr)
}

/// A cargo command (`check`, `test`, ..., then its arguments) on a generated crate, with the
/// cargo running these tests: whether it passed, its standard output and its standard error.
fn cargo(dir: &Path, command: &[&str]) -> (bool, String, String) {
    let cargo = std::env::var_os("CARGO").unwrap_or_else(|| "cargo".into());
    let out = Command::new(cargo)
        .arg(command[0])
        .args(["--quiet", "--color=never", "--offline"])
        .args(&command[1..])
        .current_dir(dir)
        .env("CARGO_TARGET_DIR", tmp().join("generated-target"))
        .output()
        .unwrap();
    let stderr = String::from_utf8_lossy(&out.stderr).into_owned();
    for crash in ["panicked", "internal compiler error", "stack overflow", "SIGSEGV", "signal:"] {
        assert!(!stderr.contains(crash), "the compiler crashed ({}):\n{}", crash, stderr);
    }
    (out.status.success(), String::from_utf8_lossy(&out.stdout).into_owned(), stderr)
}

#[test]
fn deeply_nested_selectors_are_evaluated() {
    let source = format!(
        "const _: () = assert!(toolgate::cfg!({}));\n\
         const _: () = assert!(!toolgate::cfg!({}));\n\
         #[toolgate::all({})]\npub const KEPT: u8 = 1;\n\
         #[toolgate::any({})]\npub const KEPT: u8 = compile_error!(\"dropped item kept\");\n\
         pub const _USE: u8 = KEPT;\n",
        nested("not", "all()"),
        nested("any", "not(all())"),
        nested("all", "since(1.0)"),
        nested("not", "not(all())"),
    );
    let (ok, stderr) = check(&write_crate("deep-valid", &source));
    assert!(ok, "{}", stderr);
}

#[test]
fn deeply_nested_mistakes_are_reported() {
    let cases = [
        (nested("not", "Stable"), "expected one of `stable`, `beta`, `nightly`, `since`, `before`, `not`, `any`, `all`"),
        (nested("any", "since(2.0)"), "expected rustc release number, like 1.31"),
        (nested("all", "stable beta"), "expected `,`"),
        (nested("not", "since"), "expected `(` after `since`"),
        (nested("any", "nightly(2025-13-01)"), "expected nightly date, like "),
    ];
    let mut source = String::new();
    for (i, (selector, _)) in cases.iter().enumerate() {
        writeln!(source, "#[toolgate::all({})]\npub fn f{}() {{}}", selector, i).unwrap();
    }
    let (ok, stderr) = check(&write_crate("deep-malformed", &source));
    assert!(!ok, "a malformed selector compiled");
    for (_, message) in &cases {
        assert!(stderr.contains(&format!("error: {}", message)), "no {:?} in:\n{}", message, stderr);
    }
    assert_eq!(stderr.matches("error: expected").count(), cases.len(), "{}", stderr);
}

#[test]
fn selectors_naming_the_compiler_in_use() {
    let c = common::expected();
    let (minor, patch) = (c.minor, c.patch);
    let mut holds = vec![
        format!("since(1.{}.{})", minor, patch),
        format!("before(1.{}.{})", minor, patch + 1),
        format!("before(1.{})", minor + 1),
        format!("not(since(1.{}))", minor + 1),
    ];
    let mut fails = vec![
        format!("since(1.{}.{})", minor, patch + 1),
        format!("before(1.{})", minor),
        format!("stable(1.{}.{})", minor, patch + 1),
    ];
    let this_release = [format!("stable(1.{})", minor), format!("stable(1.{}.{})", minor, patch)];
    (if c.is(Channel::Stable) { &mut holds } else { &mut fails }).extend(this_release);
    if let Some((y, m, d)) = c.date {
        let date = format!("{}-{:02}-{:02}", y, m, d);
        holds.extend([format!("nightly({})", date), format!("since({})", date)]);
        fails.extend([format!("before({})", date), format!("nightly({}-{:02}-{:02})", y + 1, m, d)]);
    }
    let mut source = String::new();
    for s in &holds {
        writeln!(source, "const _: () = assert!(toolgate::cfg!({}), {:?});", s, s).unwrap();
    }
    for s in &fails {
        writeln!(source, "const _: () = assert!(!toolgate::cfg!({}), {:?});", s, s).unwrap();
    }
    let (ok, stderr) = check(&write_crate("exact-version", &source));
    assert!(ok, "on {:?}:\n{}\n{}", c, source, stderr);
}

/// The README's pitfalls: where rustc takes no attribute macro, each case is refused with rustc's
/// own error (the same from 1.63 to nightly), and never crashes the compiler; items, wherever
/// they are, take the attribute.
#[test]
fn places_that_take_no_attribute_macro() {
    const NOT_HERE: &str = "expected non-macro attribute, found attribute macro `toolgate::since`";
    const STATEMENT: &str = "custom attributes cannot be applied to statements";
    let refused = [
        ("field", "pub struct S { #[toolgate::since(1.0)] pub a: u8 }", NOT_HERE),
        ("tuple-field", "pub struct S(#[toolgate::since(1.0)] pub u8);", NOT_HERE),
        (
            "struct-expression-field",
            "pub struct S { pub a: u8 }\npub fn f() -> S { S { #[toolgate::since(1.0)] a: 1 } }",
            NOT_HERE,
        ),
        ("variant", "pub enum E { #[toolgate::since(1.0)] A }", NOT_HERE),
        (
            "match-arm",
            "pub fn f(x: u8) -> u8 { match x { #[toolgate::since(1.0)] 0 => 1, _ => 2 } }",
            NOT_HERE,
        ),
        ("parameter", "pub fn f(#[toolgate::since(1.0)] x: u8) -> u8 { x }", NOT_HERE),
        ("generic-parameter", "pub fn f<#[toolgate::since(1.0)] T>(x: T) -> T { x }", NOT_HERE),
        ("let-statement", "pub fn f() -> u8 {\n#[toolgate::since(1.0)]\nlet x = 1;\nx\n}", STATEMENT),
        (
            "expression-statement",
            "pub fn f(v: &mut Vec<u8>) {\n#[toolgate::since(1.0)]\nv.push(1);\n}",
            STATEMENT,
        ),
        (
            "expression",
            "pub fn f() -> u8 { #[toolgate::since(1.0)] 1 }",
            "attributes on expressions are experimental",
        ),
        // 1.63 says "non-inline modules", later compilers "file modules".
        (
            "file-module",
            "#[toolgate::since(1.0)]\nmod m;\npub use m::X;",
            "modules in proc macro input are unstable",
        ),
        (
            "inner-attribute",
            "pub mod m { #![toolgate::since(1.0)] pub const X: u8 = 1; }",
            "inner macro attributes are unstable",
        ),
    ];
    let accepted = [
        ("inline-module", "#[toolgate::since(1.0)]\nmod m { pub const X: u8 = 1; }\npub use m::X;"),
        ("item-in-a-body", "pub fn f() -> u8 {\n#[toolgate::since(1.0)]\nfn g() -> u8 { 1 }\ng()\n}"),
        ("impl-item", "pub struct S;\nimpl S { #[toolgate::since(1.0)] pub fn f() {} }"),
        ("trait-item", "pub trait T { #[toolgate::since(1.0)] fn f() {} }"),
        ("extern-item", "extern \"C\" { #[toolgate::since(1.0)] pub fn abs(x: i32) -> i32; }"),
    ];
    let cases = refused.iter().map(|&(name, source, message)| (name, source, Some(message)));
    let cases = cases.chain(accepted.iter().map(|&(name, source)| (name, source, None)));
    let mut wrong = Vec::new();
    for (name, source, refused_with) in cases {
        let files = [("src/lib.rs", source), ("src/m.rs", "pub const X: u8 = 1;\n")];
        let (ok, stderr) = check(&write_crate_files(&format!("place-{}", name), &files));
        let as_expected = match refused_with {
            None => ok,
            Some(message) => !ok && stderr.contains(message),
        };
        if !as_expected {
            wrong.push(format!("{} (expected {:?}):\n{}\n{}", name, refused_with, source, stderr));
        }
    }
    assert!(wrong.is_empty(), "{}", wrong.join("\n"));
}

/// The README's pitfall with `#[test]`: it expands first, so a toolgate attribute below it
/// comes too late for the harness. `attr`'s `ignore` is not applied there (the test runs), and a
/// test function dropped there leaves the harness pointing at nothing; above `#[test]`, both work.
#[test]
fn toolgate_attributes_below_test_come_too_late() {
    let ignore = "#[test]\n#[toolgate::attr(all(), ignore)]\nfn ignore_below_test() {}\n\n\
                  #[toolgate::attr(all(), ignore)]\n#[test]\nfn ignore_above_test() {}\n\n\
                  #[toolgate::before(1.0)]\n#[test]\nfn dropped_above_test() {}\n";
    // One line per test (`--quiet` would make libtest terse), in the order of their names.
    let dir = write_crate("test-order-ignore", ignore);
    let (ok, stdout, stderr) =
        cargo(&dir, &["test", "--lib", "--", "--format=pretty", "--test-threads=1"]);
    assert!(ok, "{}\n{}", stdout, stderr);
    let report: Vec<&str> =
        stdout.lines().filter(|l| l.starts_with("test ") && l.contains(" ... ")).collect();
    let expected = ["test ignore_above_test ... ignored", "test ignore_below_test ... ok"];
    assert_eq!(report, expected, "{}", stdout);

    let dropped = "#[test]\n#[toolgate::before(1.0)]\nfn dropped_below_test() {}\n";
    let dir = write_crate("test-order-dropped", dropped);
    let (ok, _, stderr) = cargo(&dir, &["check", "--tests"]);
    let message = "error[E0425]: cannot find function `dropped_below_test` in this scope";
    assert!(!ok && stderr.contains(message), "{}", stderr);
}
