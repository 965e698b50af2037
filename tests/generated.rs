//! Cases whose source is written at test time, each a small crate that depends on toolgate and
//! is checked by the cargo running these tests: selectors nested 10,000 deep (valid and
//! malformed), and selectors naming the exact compiler in use.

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
    let dir = tmp().join("generated").join(name);
    std::fs::create_dir_all(dir.join("src")).unwrap();
    let manifest = format!(
        "[package]\nname = \"{}\"\nversion = \"0.0.0\"\nedition = \"2021\"\npublish = false\n\n\
         [dependencies]\ntoolgate = {{ path = {:?} }}\n\n[workspace]\n",
        name,
        env!("CARGO_MANIFEST_DIR"),
    );
    std::fs::write(dir.join("Cargo.toml"), manifest).unwrap();
    std::fs::write(dir.join("src/lib.rs"), source).unwrap();
    dir
}

/// `cargo check` of a generated crate: whether it passed, and what the compiler printed.
fn check(dir: &Path) -> (bool, String) {
    let cargo = std::env::var_os("CARGO").unwrap_or_else(|| "cargo".into());
    let out = Command::new(cargo)
        .args(["check", "--quiet", "--color=never", "--offline"])
        .current_dir(dir)
        .env("CARGO_TARGET_DIR", tmp().join("generated-target"))
        .output()
        .unwrap();
    let stderr = String::from_utf8_lossy(&out.stderr).into_owned();
    for crash in ["panicked", "internal compiler error", "stack overflow", "SIGSEGV", "signal:"] {
        assert!(!stderr.contains(crash), "the compiler crashed ({}):\n{}", crash, stderr);
    }
    (out.status.success(), stderr)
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
