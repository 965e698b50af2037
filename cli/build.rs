//! Builds the `toolgate` tool's C++ (this folder, our own host in `hosts/local`, the library in
//! `src`) into a static library for `src/main.rs`, with the compile logic the crate's own
//! build script uses. The tool reads Cargo.toml with toml++, a header-only library found on
//! the compiler's include path or in `TOOLGATE_TOMLPLUSPLUS_DIR`.

#[path = "../compile/cxx.rs"]
mod cxx;
// Only Windows has MSVC's and the SDK's folders to find: elsewhere their logic is not compiled.
#[cfg(windows)]
#[path = "../compile/msvc.rs"]
mod msvc;
#[path = "../compile/rustc.rs"]
mod rustc;

use std::fs;
use std::process::Child;

use cxx::Cargo;
#[cfg(windows)]
use msvc::environment as msvc_environment;

fn main() {
    let mut cargo = Cargo { lines: String::new() };
    let cli = cargo.required("CARGO_MANIFEST_DIR");
    let root = cli.clone() + "/..";
    let folders = [root.clone() + "/src/value", root.clone() + "/src/macro", root.clone() + "/hosts/local", cli];
    for folder in &folders {
        cargo.add("rerun-if-changed", folder);
    }
    // The library from its one list of sources (what it lists under hosts/ is the compiler's
    // host, which the tool does not use); our host and the tool's own by their folders.
    let list = root.clone() + "/src/units.txt";
    cargo.add("rerun-if-changed", &list);
    let mut sources = Vec::new();
    for (_, path) in cxx::units(&mut cargo, &list) {
        if path.starts_with("src/") {
            sources.push(root.clone() + "/" + &path);
        }
    }
    for folder in &folders[2..] {
        sources.extend(cpp_files(&mut cargo, folder));
    }
    cargo.add("rerun-if-changed", "../compile");
    let mut includes: Vec<String> = folders.to_vec();
    if let Some(dir) = cargo.var("TOOLGATE_TOMLPLUSPLUS_DIR") {
        includes.push(dir);
    }
    let (release, commit_date) = rustc::version_lines(&mut cargo);
    // The tool stands above the library and uses the C++ standard library: its runtime is
    // linked, and with MSVC it needs the include and library folders of MSVC and the SDK,
    // found beside the compiler that the library's discovery chose.
    let mut build = cxx::Build::new(&mut cargo, &cxx::optimisation("-O2"), &includes, false);
    build.env = msvc_environment(&mut cargo, &build);
    let defines = [
        cxx::define("TOOLGATE_RUSTC_RELEASE", release.as_bytes()),
        cxx::define("TOOLGATE_RUSTC_COMMIT_DATE", commit_date.as_bytes()),
        cxx::define("TOOLGATE_VERSION", cargo.required("CARGO_PKG_VERSION").as_bytes()),
    ];
    // The sources side by side, as many at once as cargo has jobs.
    let mut running: Vec<(&String, Child)> = Vec::new();
    let mut failures = String::new();
    for source in &sources {
        if running.len() >= cxx::jobs().max(1) {
            let (done, child) = running.remove(0);
            cxx::wait(done, child, &mut failures);
        }
        running.push((source, build.spawn(&mut cargo, "toolgate_tool", source, &defines)));
    }
    for (source, child) in running {
        cxx::wait(source, child, &mut failures);
    }
    if !failures.is_empty() {
        if let Some(message) = rustc::version_fault(&failures, &release, &commit_date) {
            cargo.fail(&message);
        }
        if failures.contains("toml++/toml.h") {
            cargo.fail(
                "toml++ is not on the C++ compiler's include path: install it (Debian and \
                 Ubuntu: libtomlplusplus-dev; Homebrew: tomlplusplus) or set \
                 TOOLGATE_TOMLPLUSPLUS_DIR to the folder that holds toml++/toml.h",
            );
        }
        build.report(&mut cargo, &failures);
    }
    build.archive(&mut cargo, "toolgate_tool", &sources);
    // The Windows side of the tool's platform layer reads the wide command line (shell32) and
    // the owner of a file (advapi32).
    if cargo.required("TARGET").contains("-windows-") {
        cargo.add("rustc-link-lib", "shell32");
        cargo.add("rustc-link-lib", "advapi32");
    }
    cargo.print();
}

/// The C++ sources of a folder, sorted; a program's own `main.cpp` is not the tool's.
fn cpp_files(cargo: &mut Cargo, folder: &str) -> Vec<String> {
    let entries = match fs::read_dir(folder) {
        Ok(entries) => entries,
        Err(e) => cargo.fail(&("cannot read ".to_string() + folder + ": " + &e.to_string())),
    };
    let mut files = Vec::new();
    for entry in entries.flatten() {
        let path = entry.path();
        let is_source = path.extension().map_or(false, |e| e == "cpp")
            && path.file_name().map_or(false, |n| n != "main.cpp");
        if is_source {
            files.push(path.to_string_lossy().into_owned());
        }
    }
    files.sort();
    files
}

// Elsewhere an MSVC target is a cross build, whose folders are the user's.
#[cfg(not(windows))]
fn msvc_environment(
    _: &mut Cargo,
    _: &cxx::Build,
) -> Vec<(std::ffi::OsString, std::ffi::OsString)> {
    Vec::new()
}
