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
