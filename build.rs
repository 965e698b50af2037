//! Builds the C++ library that the macros run, for the compiler that runs this script: asks
//! that compiler (`RUSTC`, never a wrapper) for its version with `-vV`, hands the `release:`
//! and `commit-date:` lines to the C++ compile, which reads them into `COMPILER_VERSION`, and
//! compiles the library, in units made from the list of its sources (`src/units.txt`): whole,
//! or its halves or quarters side by side by cargo's job count; `src/macro/gated.cpp` only with
//! the feature `gated`, which defines `TOOLGATE_GATED`. The C++ toolchain comes from
//! the usual variables (see `compile/cxx.rs`).

#[path = "compile/cxx.rs"]
mod cxx;
#[path = "compile/rustc.rs"]
mod rustc;

use std::fs;
use std::process::Child;

use cxx::{text, Cargo};

/// The source of `gated`, compiled only with the crate's feature of that name.
const GATED_SOURCE: &str = "src/macro/gated.cpp";

fn main() {
    let mut cargo = Cargo { lines: String::new() };
    let root = cargo.required("CARGO_MANIFEST_DIR");
    // Paths from the package's root, as cargo reads them.
    cargo.lines.push_str(
        "cargo:rerun-if-changed=build.rs\ncargo:rerun-if-changed=compile\n\
         cargo:rerun-if-changed=src/units.txt\ncargo:rerun-if-changed=src/value\n\
         cargo:rerun-if-changed=src/macro\ncargo:rerun-if-changed=hosts/compiler\n",
    );
    let list = cxx::units(&mut cargo, &text(&[&root, "/src/units.txt"]));
    // `gated` alone would make the library take two thirds as long again to compile, for the
    // few crates that use it: it is their feature, and the others compile none of it.
    let gated = std::env::var_os("CARGO_FEATURE_GATED").is_some();
    let mut defines = Vec::new();
    if gated {
        defines.push(text(&["-DTOOLGATE_GATED=1"]));
    }
    let includes = [
        text(&[&root]),
        text(&[&root, "/src/value"]),
        text(&[&root, "/src/macro"]),
        text(&[&root, "/hosts/compiler"]),
    ];
    // The library needs no C++ runtime, so none is linked, whatever the compiler's own is.
    let build = cxx::Build::new(&mut cargo, &cxx::optimisation("-O0"), &includes, "");
    // The whole library takes three times a quarter's time to compile, and cargo has nothing
    // else to run meanwhile: the units follow cargo's job count.
    let groups: &[&str] = match cxx::jobs() {
        0 | 1 => &["1234"],
        2 | 3 => &["12", "34"],
        _ => &["1", "2", "3", "4"],
    };
    let mut units = Vec::new();
    for quarters in groups {
        // A quarter that the list leaves empty (one that held gated.cpp alone, built
        // without the feature) makes no unit and no object.
        if let Some(unit) = write_unit(&mut cargo, &build.out_dir, quarters, &list, gated) {
            units.push(unit);
        }
    }
    // Only the last unit reads the compiler's version: the others start before it is asked.
    let last = units.len() - 1;
    let mut running: Vec<Child> = Vec::new();
    for unit in &units[..last] {
        running.push(build.spawn(&mut cargo, "toolgate_cpp", unit, &defines));
    }
    let (release, commit_date) = rustc::version_lines(&mut cargo);
    defines.push(cxx::define("TOOLGATE_RUSTC_RELEASE", release.as_bytes()));
    defines.push(cxx::define("TOOLGATE_RUSTC_COMMIT_DATE", commit_date.as_bytes()));
    running.push(build.spawn(&mut cargo, "toolgate_cpp", &units[last], &defines));
    let mut failures = String::new();
    while let Some(compile) = running.pop() {
        cxx::wait(&units[running.len()], compile, &mut failures);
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

/// The unit of the sources in `quarters`, written to `out_dir`: its path; none when the list
/// has no source there (`gated` left out without its feature).
fn write_unit(
    cargo: &mut Cargo,
    out_dir: &str,
    quarters: &str,
    list: &[String],
    gated: bool,
) -> Option<String> {
    let mut unit = String::from("// Written by the build script from src/units.txt.\n");
    let mut any = false;
    for line in list {
        let path = &line[2..];
        if quarters.as_bytes().contains(&line.as_bytes()[0]) && (gated || path != GATED_SOURCE) {
            unit.push_str("#include \"");
            unit.push_str(path);
            unit.push_str("\"\n");
            any = true;
        }
    }
    if !any {
        return None;
    }
    let path = text(&[out_dir, "/toolgate-", quarters, ".cpp"]);
    if let Err(e) = fs::write(path.as_str(), unit) {
        cargo.fail_with(&["cannot write ", &path, ": ", &e.to_string()]);
    }
    Some(path)
}
