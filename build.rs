//! Builds the C++ library that the macros run, for the compiler that runs this script: asks
//! that compiler (`RUSTC`, never a wrapper) for its version with `-vV`, hands the `release:`
//! and `commit-date:` lines to the C++ compile, which reads them into `COMPILER_VERSION`, and
//! compiles the library, in units made from the list of its sources (`src/units.txt`): whole,
//! or its halves or quarters side by side by cargo's job count. The C++ toolchain comes from
//! the usual variables (see `compile/cxx.rs`).

#[path = "compile/cxx.rs"]
mod cxx;
#[path = "compile/rustc.rs"]
mod rustc;

use std::fs;

use cxx::Cargo;

fn main() {
    let mut cargo = Cargo { lines: String::new() };
    let root = cargo.required("CARGO_MANIFEST_DIR");
    for path in ["build.rs", "compile", "src/units.txt", "src/value", "src/macro", "hosts/compiler"] {
        cargo.add("rerun-if-changed", &(root.clone() + "/" + path));
    }
    let list = cxx::units(&mut cargo, &(root.clone() + "/src/units.txt"));
    let includes = [
        root.clone(),
        root.clone() + "/src/value",
        root.clone() + "/src/macro",
        root + "/hosts/compiler",
    ];
    // The library needs no C++ runtime, so none is linked, whatever the compiler's own is.
    let build = cxx::Build::new(&mut cargo, &cxx::optimisation("-O0"), &includes, true);
    // The whole library takes three times a quarter's time to compile, and cargo has nothing
    // else to run meanwhile: the units follow cargo's job count.
    let groups: &[&[u8]] = match cxx::jobs() {
        0 | 1 => &[b"1234"],
        2 | 3 => &[b"12", b"34"],
        _ => &[b"1", b"2", b"3", b"4"],
    };
    let mut units = Vec::new();
    for quarters in groups {
        units.push(write_unit(&mut cargo, &build.out_dir, quarters, &list));
    }
    // Only the last unit reads the compiler's version: the others start before it is asked.
    let (last, first) = match units.split_last() {
        Some(split) => split,
        None => cargo.fail("no C++ units"),
    };
    let mut running = Vec::new();
    for unit in first {
        running.push((unit, build.spawn(&mut cargo, "toolgate_cpp", unit, &[])));
    }
    let (release, commit_date) = rustc::version_lines(&mut cargo);
    let defines = [
        cxx::define("TOOLGATE_RUSTC_RELEASE", release.as_bytes()),
        cxx::define("TOOLGATE_RUSTC_COMMIT_DATE", commit_date.as_bytes()),
    ];
    running.push((last, build.spawn(&mut cargo, "toolgate_cpp", last, &defines)));
    let mut failures = String::new();
    for (unit, compile) in running {
        cxx::wait(unit, compile, &mut failures);
    }
    if !failures.is_empty() {
        // A version line the library cannot read stops its compile at an assertion that
        // names the line and the fault; that is the user's whole problem, said plainly.
        if let Some(message) = rustc::version_fault(&failures, &release, &commit_date) {
            cargo.fail(&message);
        }
        build.report(&mut cargo, &failures);
    }
    build.archive(&mut cargo, "toolgate_cpp", &units);
    cargo.print();
}

/// The unit of the sources in `quarters`, written to `out_dir`: its path.
fn write_unit(cargo: &mut Cargo, out_dir: &str, quarters: &[u8], list: &[(u8, String)]) -> String {
    let mut text = String::from("// Written by the build script from src/units.txt.\n");
    for (quarter, path) in list {
        if quarters.contains(quarter) {
            text.push_str(&("#include \"".to_string() + path + "\"\n"));
        }
    }
    let unit = out_dir.to_string() + "/toolgate-" + std::str::from_utf8(quarters).unwrap_or("") + ".cpp";
    if let Err(e) = fs::write(&unit, text) {
        cargo.fail(&("cannot write ".to_string() + &unit + ": " + &e.to_string()));
    }
    unit
}

// Run by tests/build_script.rs, which includes this file as a module.
#[cfg(test)]
mod tests {
    use super::*;
    use std::env;
    use std::fs;
    use std::process::{self, Command};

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
            assert_eq!(rustc::line_value(text, key).as_deref(), *expected, "{:?} in {:?}", key, text);
        }
    }

    #[test]
    fn a_version_fault_becomes_one_plain_message() {
        let messages = "library.cpp:44:1: error: static assertion failed: \
            toolgate-version-fault: commit-date: the commit date is not a calendar day\n \"noise\"";
        assert_eq!(
            rustc::version_fault(messages, "1.97.0-nightly", "2026-02-30").as_deref(),
            Some(
                "cannot read the version of the Rust compiler: `rustc -vV` printed \
                 `commit-date: 2026-02-30`, and the commit date is not a calendar day"
            )
        );
        assert_eq!(rustc::version_fault("error: something else", "1.0.0", ""), None);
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
            assert_eq!(cxx::define("V", value), *expected, "{:?}", value);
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

    fn strings(words: &[&str]) -> Vec<String> {
        words.iter().map(|w| w.to_string()).collect()
    }

    // As cc reads CC and CXX: a value naming an existing file is that program, spaces and
    // all; any other is the program and its words.
    #[test]
    fn tool_variables_are_a_program_or_its_words() {
        let dir = env::temp_dir().join(format!("toolgate-words-{}", process::id()));
        fs::create_dir_all(dir.join("my tools")).unwrap();
        let spaced = dir.join("my tools").join("g++").to_string_lossy().into_owned();
        fs::write(&spaced, "").unwrap();
        let missing = dir.join("no tools").join("g++").to_string_lossy().into_owned();
        let cases: Vec<(&str, Vec<&str>)> = vec![
            ("g++", vec!["g++"]),
            ("ccache g++", vec!["ccache", "g++"]),
            ("  clang++\t-m32\n --target=x ", vec!["clang++", "-m32", "--target=x"]),
            ("", vec![]),
            (&spaced, vec![&spaced]),
            // A path that does not exist is not taken whole.
            (&missing, missing.split(' ').collect()),
        ];
        let results: Vec<Vec<String>> = cases.iter().map(|(value, _)| cxx::words(value)).collect();
        fs::remove_dir_all(&dir).unwrap();
        for ((value, expected), got) in cases.iter().zip(results) {
            assert_eq!(got, strings(expected), "{:?}", value);
        }
    }

    #[test]
    fn msvc_compilers_are_known_by_name() {
        let cases: &[(&[&str], bool)] = &[
            (&["cl.exe"], true),
            (&["CL.EXE"], true),
            (&["cl"], true),
            (&[r"C:\Program Files\Microsoft Visual Studio\VC\bin\Hostx64\x64\cl.exe"], true),
            (&["clang-cl"], true),
            (&["clang-cl-14", "--target=x86_64-pc-windows-msvc"], true),
            (&["/usr/lib/llvm-14/bin/clang-cl"], true),
            (&["ccache", "clang-cl"], true),
            (&[r"C:\tools\sccache.exe", "cl.exe"], true),
            (&["g++"], false),
            (&["c++"], false),
            (&["clang++"], false),
            (&["clang"], false),
            (&["x86_64-w64-mingw32-g++"], false),
            (&["ccache", "g++"], false),
            // Only a compiler cache stands before the compiler.
            (&["cl.exe-wrapper", "g++"], false),
            (&["env", "cl.exe"], false),
            (&[], false),
        ];
        for (words, expected) in cases {
            assert_eq!(cxx::is_msvc(&strings(words)), *expected, "{:?}", words);
        }
    }

    #[test]
    fn the_archiver_comes_from_beside_an_msvc_compiler() {
        let dir = env::temp_dir().join(format!("toolgate-archiver-{}", process::id()));
        let with = dir.join("with");
        let without = dir.join("without");
        fs::create_dir_all(&with).unwrap();
        fs::create_dir_all(&without).unwrap();
        let llvm_lib = if cfg!(windows) { "llvm-lib.exe" } else { "llvm-lib" };
        for file in ["lib.exe", llvm_lib] {
            fs::write(with.join(file), "").unwrap();
        }
        let at = |folder: &std::path::Path, file: &str| {
            folder.join(file).to_string_lossy().into_owned()
        };
        let cases = [
            (vec![at(&with, "cl.exe")], true, at(&with, "lib.exe")),
            (vec![at(&with, "clang-cl")], true, at(&with, llvm_lib)),
            (vec!["ccache".to_string(), at(&with, "clang-cl-14")], true, at(&with, llvm_lib)),
            (vec![at(&without, "cl.exe")], true, "lib.exe".to_string()),
            (vec![at(&without, "clang-cl")], true, llvm_lib.to_string()),
            (vec!["cl.exe".to_string()], true, "lib.exe".to_string()),
            (vec!["clang-cl".to_string()], true, llvm_lib.to_string()),
            (vec![at(&with, "g++")], false, "ar".to_string()),
        ];
        let results: Vec<String> =
            cases.iter().map(|(cxx, msvc, _)| cxx::default_archiver(cxx, *msvc)).collect();
        fs::remove_dir_all(&dir).unwrap();
        for ((cxx, _, expected), got) in cases.iter().zip(results) {
            assert_eq!(&got, expected, "{:?}", cxx);
        }
    }

    #[test]
    fn text_is_cut_into_lines_trimmed_and_searched() {
        let cases: &[(&str, &[&str])] = &[
            ("", &[]),
            ("a", &["a"]),
            ("a\n", &["a"]),
            ("a\r\nb", &["a", "b"]),
            ("\n", &[""]),
            ("\n\nx\r", &["", "", "x"]),
            ("a\rb\n", &["a\rb"]),
        ];
        for (text, expected) in cases {
            assert_eq!(cxx::lines(text), *expected, "{:?}", text);
        }
        let trimmed = [("", ""), (" \t", ""), (" a b\r\n", "a b"), ("a", "a"), ("\u{a0}a", "\u{a0}a")];
        for (text, expected) in trimmed {
            assert_eq!(cxx::trim(text), expected, "{:?}", text);
        }
        for (text, needle, expected) in [
            ("abc", "", Some(0)),
            ("", "", Some(0)),
            ("", "a", None),
            ("abcabc", "ca", Some(2)),
            ("ab", "abc", None),
            ("aab", "ab", Some(1)),
            ("x: y: z", ": ", Some(1)),
        ] {
            assert_eq!(cxx::find(text, needle), expected, "{:?} in {:?}", needle, text);
        }
    }
}
