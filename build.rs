//! Builds the C++ library that the macros run, for the compiler that runs this script: asks
//! that compiler (`RUSTC`, never a wrapper) for its version with `-vV`, hands the `release:`
//! and `commit-date:` lines to the C++ compile, which reads them into `COMPILER_VERSION`, and
//! compiles the library as one translation unit (`hosts/compiler/library.cpp`). The C++
//! toolchain comes from the usual variables (see `compile/cxx.rs`).

#[path = "compile/cxx.rs"]
mod cxx;

use std::env;
use std::ffi::OsString;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;

fn main() {
    let root = PathBuf::from(cxx::required("CARGO_MANIFEST_DIR"));
    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-changed=compile/cxx.rs");
    for dir in ["src/value", "src/macro", "hosts/compiler"] {
        println!("cargo:rerun-if-changed={}", dir);
    }

    let (release, commit_date) = rustc_version();
    let src = root.join("src");
    let host = root.join("hosts").join("compiler");
    let build = cxx::Build::new(
        cxx::Toolchain::from_env(),
        cxx::optimisation("-O0"),
        &[&src.join("value"), &src.join("macro"), &host],
    );
    let defines: Vec<OsString> = vec![
        cxx::define("TOOLGATE_RUSTC_RELEASE", release.as_bytes()),
        cxx::define("TOOLGATE_RUSTC_COMMIT_DATE", commit_date.as_bytes()),
    ];
    let sources: Vec<(PathBuf, Vec<OsString>)> = units(&host.join("library.cpp"), &build.out_dir)
        .into_iter()
        .map(|unit| (unit, defines.clone()))
        .collect();
    if let Err(failures) = build.library("toolgate_cpp", &sources) {
        // A version line the library cannot read stops its compile at an assertion that
        // names the line and the fault; that is the user's whole problem, said plainly.
        for f in &failures {
            if let Some(message) = version_fault(&f.messages, &release, &commit_date) {
                cxx::fail(&message);
            }
        }
        cxx::report(&failures, &build.toolchain.cxx);
    }
}

/// The translation units to compile: `library.cpp` itself on one core; with more, its
/// files in two units of about the same size, which compile side by side. Each unit pays
/// for the headers once, so more than two gains little for the CPU it costs.
fn units(library: &Path, out_dir: &Path) -> Vec<PathBuf> {
    let jobs = env::var("NUM_JOBS").ok().and_then(|n| n.parse::<usize>().ok()).unwrap_or(1);
    let dir = library.parent().unwrap_or_else(|| Path::new("."));
    let text = fs::read_to_string(library)
        .unwrap_or_else(|e| cxx::fail(&format!("cannot read {}: {}", library.display(), e)));
    let mut files: Vec<(u64, String)> = Vec::new();
    for line in text.lines() {
        if let Some(name) = line.strip_prefix("#include \"").and_then(|l| l.strip_suffix('"')) {
            let path = dir.join(name);
            let size = fs::metadata(&path).map(|m| m.len()).unwrap_or(0);
            match path.to_str() {
                // A path the preprocessor reads back as it is written.
                Some(p) if !p.contains(['"', '\\', '\n'].as_ref()) => files.push((size, p.to_string())),
                _ => return vec![library.to_path_buf()],
            }
        }
    }
    if jobs < 2 || files.len() < 2 {
        return vec![library.to_path_buf()];
    }
    // Largest first, each to the lighter unit.
    files.sort_by(|a, b| b.0.cmp(&a.0));
    let mut halves = [(0u64, String::new()), (0u64, String::new())];
    for (size, path) in files {
        let half = if halves[0].0 <= halves[1].0 { 0 } else { 1 };
        halves[half].0 += size;
        halves[half].1.push_str(&format!("#include \"{}\"\n", path));
    }
    halves
        .iter()
        .enumerate()
        .map(|(i, (_, includes))| {
            let unit = out_dir.join(format!("library-{}.cpp", i));
            if fs::read_to_string(&unit).ok().as_deref() != Some(includes.as_str()) {
                fs::write(&unit, includes)
                    .unwrap_or_else(|e| cxx::fail(&format!("cannot write {}: {}", unit.display(), e)));
            }
            unit
        })
        .collect()
}

/// The `release:` and `commit-date:` values that `$RUSTC -vV` prints (the date empty when
/// there is no such line).
fn rustc_version() -> (String, String) {
    // rustc reads it to pretend to be another version, and so does this script through
    // `rustc -vV`: another value must rebuild the library.
    println!("cargo:rerun-if-env-changed=RUSTC_OVERRIDE_VERSION_STRING");
    let rustc = env::var_os("RUSTC").unwrap_or_else(|| OsString::from("rustc"));
    let shown = rustc.to_string_lossy().into_owned();
    let output = Command::new(&rustc)
        .arg("-vV")
        .output()
        .unwrap_or_else(|e| cxx::fail(&format!("cannot run `{}`: {}", shown, e)));
    let stdout = String::from_utf8_lossy(&output.stdout);
    if !output.status.success() {
        cxx::fail(&format!(
            "`{} -vV` failed ({}):\n{}",
            shown,
            output.status,
            String::from_utf8_lossy(&output.stderr)
        ));
    }
    let release = line_value(&stdout, "release:").unwrap_or_else(|| {
        cxx::fail(&format!("`{} -vV` printed no `release:` line; it printed:\n{}", shown, stdout))
    });
    let date = line_value(&stdout, "commit-date:").unwrap_or_default();
    (release, date)
}

/// The rest of the first line that begins with `key`, without surrounding blanks.
fn line_value(text: &str, key: &str) -> Option<String> {
    text.lines()
        .find(|line| line.starts_with(key))
        .map(|line| line[key.len()..].trim_matches(|c| matches!(c, ' ' | '\t' | '\r')).to_string())
}

/// The plain message for a compile stopped by the library's reading of the version lines:
/// its assertion says `toolgate-version-fault: LINE: FAULT`.
fn version_fault(messages: &str, release: &str, commit_date: &str) -> Option<String> {
    const MARK: &str = "toolgate-version-fault: ";
    let at = messages.find(MARK)? + MARK.len();
    let rest = &messages[at..];
    // g++ quotes the assertion's text, clang does not; either way it ends the line.
    let fault = &rest[..rest.find(|c| c == '"' || c == '\n').unwrap_or(rest.len())];
    let (line, what) = fault.split_once(": ")?;
    let value = if line == "commit-date" { commit_date } else { release };
    Some(format!(
        "cannot read the version of the Rust compiler: `rustc -vV` printed `{}: {}`, and {}",
        line, value, what
    ))
}

// Run by tests/build_script.rs, which includes this file as a module.
#[cfg(test)]
mod tests {
    use super::*;
    use std::fs;
    use std::process;

    #[test]
    fn version_lines_are_found_and_trimmed() {
        let output = "rustc 1.97.0-nightly (e50aa6fba 2026-05-19)\nbinary: rustc\n\
            commit-date: 2026-05-19\r\nhost: x86_64-unknown-linux-gnu\nrelease:  1.97.0-nightly \n";
        let cases: &[(&str, &str, Option<&str>)] = &[
            (output, "release:", Some("1.97.0-nightly")),
            (output, "commit-date:", Some("2026-05-19")),
            ("release: 1.63.0", "release:", Some("1.63.0")),
            ("release:\n", "release:", Some("")),
            // Only at the start of a line.
            ("xrelease: 1.0.0\n", "release:", None),
            ("binary: rustc\n", "release:", None),
            ("", "commit-date:", None),
        ];
        for (text, key, expected) in cases {
            assert_eq!(line_value(text, key).as_deref(), *expected, "{:?} in {:?}", key, text);
        }
    }

    #[test]
    fn a_version_fault_becomes_one_plain_message() {
        let messages = "library.cpp:44:1: error: static assertion failed: \
            toolgate-version-fault: commit-date: the commit date is not a calendar day\n \"noise\"";
        assert_eq!(
            version_fault(messages, "1.97.0-nightly", "2026-02-30").as_deref(),
            Some(
                "cannot read the version of the Rust compiler: `rustc -vV` printed \
                 `commit-date: 2026-02-30`, and the commit date is not a calendar day"
            )
        );
        assert_eq!(version_fault("error: something else", "1.0.0", ""), None);
    }

    #[test]
    fn defines_escape_everything_outside_the_plain_set() {
        let cases: &[(&[u8], &str)] = &[
            (b"1.95.0", r#"-DV="1.95.0""#),
            (b"1.96.0-beta.3", r#"-DV="1.96.0-beta.3""#),
            (b"", r#"-DV="""#),
            (b"a b:c_d+e", r#"-DV="a b:c_d+e""#),
            (b"\"", r#"-DV="\042""#),
            (b"\\", r#"-DV="\134""#),
            // Three digits always: the digit after an escape stays a digit.
            (b"\x017", r#"-DV="\0017""#),
            (b"??=", r#"-DV="\077\077\075""#),
            (b"$(x)`;\n", r#"-DV="\044\050x\051\140\073\012""#),
            (b"\xff\xc3", r#"-DV="\377\303""#),
        ];
        for (value, expected) in cases {
            assert_eq!(cxx::define("V", value), OsString::from(*expected), "{:?}", value);
        }
    }

    // What the C++ compiler makes of the escaped text is the text itself, byte for byte.
    #[test]
    fn defines_reach_the_cxx_compiler_unchanged() {
        let value: Vec<u8> = (1..=255u8).chain(b"7\"\\??=0".iter().copied()).collect();
        let dir = env::temp_dir().join(format!("toolgate-define-{}", process::id()));
        fs::create_dir_all(&dir).unwrap();
        let source = dir.join("echo.cpp");
        let program = dir.join("echo");
        fs::write(
            &source,
            "#include <cstdio>\nint main() { std::fwrite(V, 1, sizeof(V) - 1, stdout); }\n",
        )
        .unwrap();
        let cxx = env::var("CXX").unwrap_or_else(|_| String::from("c++"));
        let status = Command::new(&cxx)
            .arg(cxx::define("V", &value))
            .arg(&source)
            .arg("-o")
            .arg(&program)
            .status()
            .unwrap();
        assert!(status.success(), "{} failed", cxx);
        let output = Command::new(&program).output().unwrap();
        fs::remove_dir_all(&dir).unwrap();
        assert_eq!(output.stdout, value);
    }

    #[test]
    fn the_cxx_runtime_follows_the_target() {
        let cases = [
            ("x86_64-unknown-linux-gnu", "linux", "gnu", Some("stdc++")),
            ("x86_64-unknown-linux-musl", "linux", "musl", Some("stdc++")),
            ("x86_64-pc-windows-gnu", "windows", "gnu", Some("stdc++")),
            ("aarch64-apple-darwin", "macos", "", Some("c++")),
            ("aarch64-apple-ios", "ios", "", Some("c++")),
            ("x86_64-unknown-freebsd", "freebsd", "", Some("c++")),
            ("x86_64-pc-windows-msvc", "windows", "msvc", None),
        ];
        for (target, os, target_env, expected) in cases {
            assert_eq!(cxx::cxx_runtime(target, os, target_env), expected, "{}", target);
        }
    }
}
