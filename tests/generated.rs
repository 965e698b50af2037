//! Cases whose source is written at test time, each a small crate that depends on toolgate and
//! is checked by the cargo running these tests: selectors nested 10,000 deep (valid and
//! malformed), selectors naming the exact compiler in use, and the README's pitfalls (where
//! rustc takes no attribute macro, an attribute written below `#[test]`, a derive above a
//! selector, a glob import of toolgate, and documentation built by one compiler).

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

/// The README's pitfalls of attribute order and of glob imports: each fails with exactly the
/// errors that the README quotes (where rustc's wording changed after 1.63, either form), and
/// the way around it builds.
#[test]
fn derive_order_and_glob_imports() {
    const GONE: &[&str] = &[
        "error[E0425]: cannot find type `Gone` in this scope",
        "error[E0412]: cannot find type `Gone` in this scope",
    ];
    const DEBUG: &[&str] = &[
        "error[E0119]: conflicting implementations of trait `Debug` for type `Id`",
        "error[E0119]: conflicting implementations of trait `std::fmt::Debug` for type `Id`",
    ];
    const CLONE: &[&str] = &[
        "error[E0119]: conflicting implementations of trait `Clone` for type `Id`",
        "error[E0119]: conflicting implementations of trait `std::clone::Clone` for type `Id`",
    ];
    const SELECTOR: &[&str] = &["error: expected one of `stable`, `beta`, `nightly`, `since`, \
                                 `before`, `not`, `any`, `all`"];
    const AMBIGUOUS: &[&str] = &["error[E0659]: `cfg` is ambiguous"];
    let cases: [(&str, &str, &[&[&str]]); 6] = [
        (
            "derive-above-a-removing-selector",
            "#[derive(Debug)]\n#[toolgate::before(1.0)]\npub struct Gone {\n    pub a: u8,\n}\n",
            &[GONE],
        ),
        (
            "derive-below-a-removing-selector",
            "#[toolgate::before(1.0)]\n#[derive(Debug)]\npub struct Gone {\n    pub a: u8,\n}\n",
            &[],
        ),
        (
            "same-derive-above-two-alternatives",
            "#[derive(Debug, Clone)]\n#[toolgate::since(1.80)]\npub struct Id(pub u64);\n\
             #[derive(Debug, Clone)]\n#[toolgate::before(1.80)]\npub struct Id(pub u32);\n",
            &[DEBUG, CLONE],
        ),
        (
            "same-derive-below-two-alternatives",
            "#[toolgate::since(1.80)]\n#[derive(Debug, Clone)]\npub struct Id(pub u64);\n\
             #[toolgate::before(1.80)]\n#[derive(Debug, Clone)]\npub struct Id(pub u32);\n\
             pub fn shown() -> String { format!(\"{:?}\", Id(1).clone()) }\n",
            &[],
        ),
        (
            "glob-import",
            "use toolgate::*;\n#[since(1.0)]\npub fn kept() {}\n\
             pub fn unix() -> bool { cfg!(unix) }\n",
            &[SELECTOR, AMBIGUOUS],
        ),
        (
            "named-imports",
            "use toolgate::{before, since};\n#[since(1.0)]\npub fn kept() {}\n\
             #[before(1.0)]\npub fn dropped() {}\n\
             pub fn unix() -> bool { cfg!(unix) && toolgate::cfg!(since(1.0)) }\n",
            &[],
        ),
    ];
    let mut wrong = Vec::new();
    for (name, source, expected) in &cases {
        let (ok, stderr) = check(&write_crate(&format!("pitfall-{}", name), source));
        let errors: Vec<&str> = stderr
            .lines()
            .filter(|l| l.starts_with("error") && !l.starts_with("error: could not compile"))
            .collect();
        let as_expected = ok == expected.is_empty()
            && errors.len() == expected.len()
            && errors.iter().zip(expected.iter()).all(|(got, forms)| forms.contains(got));
        if !as_expected {
            wrong.push(format!("{} (expected {:?}):\n{}\n{}", name, expected, source, stderr));
        }
    }
    assert!(wrong.is_empty(), "{}", wrong.join("\n"));
}

/// The README's pitfall with documentation: a crate's docs show the items of the compiler that
/// builds them, and an item that the compiler's selector removes has no page; a public item
/// whose body calls gated private helpers has its page on every compiler.
#[test]
fn docs_show_the_items_of_the_compiler_that_builds_them() {
    let source = "/// On 1.81 and later.\n#[toolgate::since(1.81)]\npub fn newer() {}\n\n\
                  /// Before 1.81.\n#[toolgate::before(1.81)]\npub fn older() {}\n\n\
                  /// On every compiler.\npub fn api() -> u8 { imp() }\n\
                  #[toolgate::since(1.81)]\nfn imp() -> u8 { 1 }\n\
                  #[toolgate::before(1.81)]\nfn imp() -> u8 { 0 }\n";
    let dir = write_crate("pitfall-docs", source);
    let (ok, _, stderr) = cargo(&dir, &["doc", "--no-deps"]);
    assert!(ok, "{}", stderr);
    let docs = tmp().join("generated-target").join("doc").join("pitfall_docs");
    let newer = common::expected().at_least(81, 0);
    let pages = [("newer", newer), ("older", !newer), ("api", true)];
    for (name, shown) in pages {
        let page = docs.join(format!("fn.{}.html", name));
        assert_eq!(page.exists(), shown, "{}: {:?}", page.display(), common::expected());
    }
}
