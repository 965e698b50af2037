//! Builds the `toolgate` tool's C++ (this folder, our own host in `hosts/local`, the library in
//! `src`) into a static library for `src/main.rs`, with the compile logic the crate's own
//! build script uses. It needs nothing but the C++ standard library: manifests are read by
//! cargo itself (`cargo metadata`), at run time.

#[path = "../compile/cxx.rs"]
mod cxx;
#[path = "../compile/hosted.rs"]
mod hosted;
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
    let folders = [root.clone() + "/src/value", root.clone() + "/src/macro", root.clone() + "/hosts/local"];
    for folder in &folders {
        cargo.add("rerun-if-changed", folder);
    }
    // The library from its one list of sources (what it lists under hosts/ is the compiler's
    // host, which the tool does not use); our host by its folder; the tool's own parts from
    // their one list, which CMake reads too.
    let list = root.clone() + "/src/units.txt";
    cargo.add("rerun-if-changed", &list);
    let mut sources = Vec::new();
    for line in cxx::units(&mut cargo, &list) {
        let path = &line[2..];
        if path.starts_with("src/") {
            sources.push(root.clone() + "/" + path);
        }
    }
    sources.extend(cpp_files(&mut cargo, &folders[2]));
    let mut includes: Vec<String> = folders.to_vec();
    for path in tool_sources(&mut cargo, &cli) {
        let part = match path.rfind('/') {
            Some(slash) => cli.clone() + "/" + &path[..slash],
            None => cli.clone(),
        };
        if !includes.contains(&part) {
            cargo.add("rerun-if-changed", &part);
            includes.push(part);
        }
        sources.push(cli.clone() + "/" + &path);
    }
    cargo.add("rerun-if-changed", "../compile");
    let (release, commit_date) = rustc::version_lines(&mut cargo);
    // The tool stands above the library and uses the C++ standard library: its runtime is
    // linked, and with MSVC it needs the include and library folders of MSVC and the SDK,
    // found beside the compiler that the library's discovery chose.
    #[cfg_attr(not(windows), allow(unused_mut))]
    let mut build =
        cxx::Build::new(&mut cargo, &cxx::optimisation("-O2"), &includes, hosted::msvc_runtime());
    // Elsewhere an MSVC target is a cross build, whose folders are the user's.
    #[cfg(windows)]
    {
        build.env = msvc_environment(&mut cargo, &build);
    }
    let defines = [
        cxx::define("TOOLGATE_RUSTC_RELEASE", release.as_bytes()),
        cxx::define("TOOLGATE_RUSTC_COMMIT_DATE", commit_date.as_bytes()),
        cxx::define("TOOLGATE_VERSION", cargo.required("CARGO_PKG_VERSION").as_bytes()),
        cxx::define("TOOLGATE_MSRV", crate_msrv(&mut cargo, &root).as_bytes()),
        // The tool expands `gated` too, whichever of the crate's features a user takes.
        cxx::text(&["-DTOOLGATE_GATED=1"]),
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
        build.report(&mut cargo, &failures);
    }
    build.archive(&mut cargo, "toolgate_tool", &sources);
    hosted::link_runtime(&mut cargo);
    // The Windows side of the tool's platform layer reads the wide command line (shell32) and
    // the owner of a file (advapi32).
    if cargo.required("TARGET").contains("-windows-") {
        cargo.add("rustc-link-lib", "shell32");
        cargo.add("rustc-link-lib", "advapi32");
    }
    cargo.print();
}

/// The tool's sources as `sources.txt` lists them: paths from the tool's folder, one a line,
/// `#` starting a comment.
fn tool_sources(cargo: &mut Cargo, cli: &str) -> Vec<String> {
    let list = cli.to_string() + "/sources.txt";
    cargo.add("rerun-if-changed", &list);
    let text = match fs::read_to_string(&list) {
        Ok(text) => text,
        Err(e) => cargo.fail(&("cannot read ".to_string() + &list + ": " + &e.to_string())),
    };
    let mut paths = Vec::new();
    for line in text.lines() {
        let line = line.trim_end_matches('\r');
        if !line.is_empty() && !line.starts_with('#') {
            paths.push(line.to_string());
        }
    }
    paths
}

/// The crate's rust-version, `1.N`, from its Cargo.toml: the oldest compiler the tool lets a
/// range start at, written there alone. Read from the file since cargo 1.63 tells a build
/// script no rust-version, and this one is the crate's, not the tool's.
fn crate_msrv(cargo: &mut Cargo, root: &str) -> String {
    let path = root.to_string() + "/Cargo.toml";
    cargo.add("rerun-if-changed", &path);
    let manifest = match fs::read_to_string(&path) {
        Ok(text) => text,
        Err(e) => cargo.fail(&("cannot read ".to_string() + &path + ": " + &e.to_string())),
    };
    for line in manifest.lines() {
        let value = line.strip_prefix("rust-version = \"").and_then(|v| v.strip_suffix('"'));
        if let Some(value) = value {
            let minor = value.strip_prefix("1.").unwrap_or("");
            if !minor.is_empty() && minor.bytes().all(|b| b.is_ascii_digit()) {
                return value.to_string();
            }
        }
    }
    cargo.fail(&("no rust-version = \"1.N\" line in ".to_string() + &path))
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
