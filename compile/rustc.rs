//! What the Rust compiler of this build says of itself, for the C++ compile that reads it
//! into the library's version constant.

// Plain matches rather than `?` or `unwrap_or`, as in cxx.rs: every user compiles this.
#![allow(clippy::manual_unwrap_or_default, clippy::question_mark)]

use std::env;
use std::process::Command;

use super::cxx::{self, text, Cargo};

/// The `release:` and `commit-date:` values that `$RUSTC -vV` prints (the date empty when
/// there is no such line).
pub fn version_lines(cargo: &mut Cargo) -> (String, String) {
    // rustc reads it to pretend to be another version, and so does this script through
    // `rustc -vV`: another value must rebuild the library.
    cargo.add("rerun-if-env-changed", "RUSTC_OVERRIDE_VERSION_STRING");
    let rustc = match env::var("RUSTC") {
        Ok(rustc) => rustc,
        Err(_) => text(&["rustc"]),
    };
    let output = match Command::new(rustc.as_str()).arg("-vV").output() {
        Ok(output) => output,
        Err(e) => cargo.fail_with(&["cannot run `", &rustc, "`: ", &e.to_string()]),
    };
    let stdout = String::from_utf8_lossy(&output.stdout).into_owned();
    if !output.status.success() {
        let stderr = String::from_utf8_lossy(&output.stderr).into_owned();
        cargo.fail_with(&["`", &rustc, " -vV` failed:\n", &stderr]);
    }
    let release = match line_value(&stdout, "release:") {
        Some(release) => release,
        None => cargo.fail_with(&[
            "`",
            &rustc,
            " -vV` printed no `release:` line; it printed:\n",
            &stdout,
        ]),
    };
    match line_value(&stdout, "commit-date:") {
        Some(date) => (release, date),
        None => (release, String::new()),
    }
}

/// The rest of the first line that begins with `key`, without surrounding blanks.
pub fn line_value(text: &str, key: &str) -> Option<String> {
    let mut at = 0;
    while let Some(line) = cxx::next_line(text, &mut at) {
        if line.len() >= key.len() && &line.as_bytes()[..key.len()] == key.as_bytes() {
            return Some(String::from(cxx::trim(&line[key.len()..])));
        }
    }
    None
}

/// The plain message for a compile stopped by the library's reading of the version lines:
/// its assertion says `toolgate-version-fault: LINE: FAULT`.
pub fn version_fault(messages: &str, release: &str, commit_date: &str) -> Option<String> {
    const MARK: &str = "toolgate-version-fault: ";
    let rest = match cxx::find(messages, MARK) {
        Some(at) => &messages[at + MARK.len()..],
        None => return None,
    };
    // g++ quotes the assertion's text, clang does not; either way it ends the line.
    let mut end = 0;
    while end < rest.len() && rest.as_bytes()[end] != b'"' && rest.as_bytes()[end] != b'\n' {
        end += 1;
    }
    let fault = &rest[..end];
    let colon = match cxx::find(fault, ": ") {
        Some(colon) => colon,
        None => return None,
    };
    let (line, what) = (&fault[..colon], &fault[colon + 2..]);
    let value = if line == "commit-date" { commit_date } else { release };
    Some(text(&[
        "cannot read the version of the Rust compiler: `rustc -vV` printed `",
        line,
        ": ",
        value,
        "`, and ",
        what,
    ]))
}
