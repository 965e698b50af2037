//! Compiling C++ for a cargo build script, with nothing but std and Rust 1.63. The C++
//! compiler, its flags and the archiver come from the usual variables (`CXX`, `CXXFLAGS`,
//! `AR`, each also as `NAME_<target>`, `NAME_<target with underscores>` and `HOST_NAME`, or
//! `TARGET_NAME` when cargo cross-compiles, the narrowest one set winning); every variable
//! read is declared to cargo, so changing one rebuilds. Shared by the crate's build script and
//! the command-line tool's.
//!
//! Written plainly, with few types, generics and formatting macros: every user of the crate
//! compiles this file before anything else of theirs can start.

// Each build script that includes this uses a part of it.
#![allow(dead_code)]

use std::env;
use std::fs;
use std::process::{self, Child, Command, Stdio};

/// The lines for cargo, printed together.
pub struct Cargo {
    pub lines: String,
}

impl Cargo {
    pub fn add(&mut self, key: &str, value: &str) {
        self.lines.push_str("cargo:");
        self.lines.push_str(key);
        self.lines.push('=');
        self.lines.push_str(value);
        self.lines.push('\n');
    }

    pub fn print(&mut self) {
        print!("{}", self.lines);
        self.lines.clear();
    }

    /// A variable's value (none when unset, blank or not UTF-8), declared to cargo.
    pub fn var(&mut self, name: &str) -> Option<String> {
        self.add("rerun-if-env-changed", name);
        match env::var(name) {
            Ok(value) if !value.trim().is_empty() => Some(value),
            _ => None,
        }
    }

    /// Stops the build with `message`, after the lines so far.
    pub fn fail(&mut self, message: &str) -> ! {
        self.print();
        eprintln!("error: toolgate: {}", message);
        process::exit(1);
    }

    /// A variable cargo sets for every build script.
    pub fn required(&mut self, name: &str) -> String {
        match env::var(name) {
            Ok(value) => value,
            Err(_) => self.fail(&(name.to_string() + " is not set: run this through cargo")),
        }
    }
}

/// One static library of C++17 sources for this crate.
pub struct Build {
    /// The C++ compiler and the words that come with it (`CXX="ccache g++"`).
    pub cxx: Vec<String>,
    pub ar: Vec<String>,
    pub flags: Vec<String>,
    pub out_dir: String,
}

/// The first of NAME_<target>, NAME_<target_underscores>, HOST_NAME (or TARGET_NAME), NAME
/// that is set and not blank, split into words; `default` when none is. Each name is declared.
fn tool_words(cargo: &mut Cargo, name: &str, default: &str) -> Vec<String> {
    let target = cargo.required("TARGET");
    // A proc-macro is built for the machine that runs cargo: TARGET is HOST unless cargo
    // itself cross-compiles it, and `HOST_CXX` names its compiler, not `TARGET_CXX`.
    let kind = if env::var("HOST").unwrap_or_default() == target { "HOST_" } else { "TARGET_" };
    let keys = [
        name.to_string() + "_" + &target,
        name.to_string() + "_" + &target.replace('-', "_"),
        kind.to_string() + name,
        name.to_string(),
    ];
    let mut found = None;
    for key in &keys {
        let value = cargo.var(key);
        if found.is_none() {
            found = value;
        }
    }
    let value = found.unwrap_or_else(|| default.to_string());
    value.split_whitespace().map(String::from).collect()
}

/// cargo's optimisation level as the C++ compiler spells it; `debug` for a debug build.
pub fn optimisation(debug: &str) -> String {
    match env::var("OPT_LEVEL").unwrap_or_default().as_str() {
        "" | "0" => debug.to_string(),
        "s" | "z" => "-Os".to_string(),
        _ => "-O2".to_string(),
    }
}

impl Build {
    /// Position-independent code with hidden symbols, line tables in debug builds, `-Werror`
    /// where `TOOLGATE_WERROR=1`, the include folders given. The user's flags come after ours,
    /// so they override them, except that objects are always machine code: link-time-
    /// optimisation bytecode would leave rustc's linker with nothing to link.
    pub fn new(cargo: &mut Cargo, opt: &str, includes: &[String]) -> Build {
        let mut cxx = tool_words(cargo, "CXX", "c++");
        let mut ar = tool_words(cargo, "AR", "ar");
        if cxx.is_empty() {
            cxx.push("c++".to_string());
        }
        if ar.is_empty() {
            ar.push("ar".to_string());
        }
        let mut flags: Vec<String> = Vec::new();
        for flag in [opt, "-std=c++17", "-fPIC", "-fvisibility=hidden", "-ffunction-sections",
                     "-fdata-sections", "-Wall", "-Wextra"] {
            flags.push(flag.to_string());
        }
        if cargo.var("TOOLGATE_WERROR").as_deref() == Some("1") {
            flags.push("-Werror".to_string());
        }
        if !matches!(env::var("DEBUG").unwrap_or_default().as_str(), "" | "false" | "0" | "none") {
            flags.push("-g1".to_string());
        }
        for dir in includes {
            flags.push("-I".to_string() + dir);
        }
        flags.extend(tool_words(cargo, "CXXFLAGS", ""));
        flags.push("-fno-lto".to_string());
        let out_dir = cargo.required("OUT_DIR");
        Build { cxx, ar, flags, out_dir }
    }

    /// Compiles the sources side by side, at most `jobs` at once (each with the `extra`
    /// flags), into `lib<name>.a`, linked into the crate with the C++ runtime. On a failed
    /// compile, the messages of every failing compiler, each after a line naming its source.
    pub fn library(
        &self,
        cargo: &mut Cargo,
        name: &str,
        sources: &[String],
        extra: &[String],
        jobs: usize,
    ) -> Result<(), String> {
        let mut running: Vec<(String, Child)> = Vec::new();
        let mut failures = String::new();
        for source in sources {
            if running.len() >= jobs.max(1) {
                let (done, child) = running.remove(0);
                wait(&done, child, &mut failures);
            }
            running.push(self.spawn(cargo, name, source, extra));
        }
        self.finish(cargo, name, sources, running, failures)
    }

    /// Starts the compile of one source of library `name`.
    pub fn spawn(&self, cargo: &mut Cargo, name: &str, source: &str, extra: &[String]) -> (String, Child) {
        let mut cmd = Command::new(&self.cxx[0]);
        cmd.args(&self.cxx[1..]).args(&self.flags).args(extra);
        cmd.args(["-c", source, "-o", &self.object(name, source)]);
        cmd.stdin(Stdio::null()).stdout(Stdio::piped()).stderr(Stdio::piped());
        match cmd.spawn() {
            Ok(child) => (source.to_string(), child),
            Err(e) => cargo.fail(
                &("cannot run the C++ compiler `".to_string() + &self.cxx.join(" ") + "` ("
                    + &e.to_string() + "); a C++17 compiler is needed: set CXX to name one"),
            ),
        }
    }

    /// Where the object of `source` goes: named by the source's file name, which is unique
    /// within each library here.
    fn object(&self, name: &str, source: &str) -> String {
        let file = source.rsplit(&['/', '\\'][..]).next().unwrap_or(source);
        self.out_dir.clone() + "/" + name + "-" + file + ".o"
    }

    /// Waits for the compiles still `running` and archives the objects of all `sources` as
    /// `lib<name>.a`, linked into the crate with the C++ runtime; or gives every failing
    /// compiler's messages (added to `failures`, those of compiles waited for before).
    pub fn finish(
        &self,
        cargo: &mut Cargo,
        name: &str,
        sources: &[String],
        running: Vec<(String, Child)>,
        mut failures: String,
    ) -> Result<(), String> {
        for (source, child) in running {
            wait(&source, child, &mut failures);
        }
        let objects: Vec<String> = sources.iter().map(|source| self.object(name, source)).collect();
        if !failures.is_empty() {
            return Err(failures);
        }
        let archive = self.out_dir.clone() + "/lib" + name + ".a";
        // `ar` adds to an existing archive; start afresh so no stale member stays.
        let _ = fs::remove_file(&archive);
        let archived = Command::new(&self.ar[0])
            .args(&self.ar[1..])
            .arg("crs")
            .arg(&archive)
            .args(&objects)
            .status()
            .map_or(false, |status| status.success());
        if !archived {
            cargo.fail(&("`".to_string() + &self.ar.join(" ") + " crs` failed; AR chooses it"));
        }
        cargo.add("rustc-link-search", &("native=".to_string() + &self.out_dir));
        cargo.add("rustc-link-lib", &("static=".to_string() + name));
        let target = env::var("TARGET").unwrap_or_default();
        let os = env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();
        let target_env = env::var("CARGO_CFG_TARGET_ENV").unwrap_or_default();
        if let Some(runtime) = cxx_runtime(&target, &os, &target_env) {
            cargo.add("rustc-link-lib", runtime);
        }
        Ok(())
    }

    /// Shows the compilers' messages as cargo warnings (which cargo shows for a failed build
    /// too) and stops the build, saying where to look.
    pub fn report(&self, cargo: &mut Cargo, failures: &str) -> ! {
        for line in failures.lines() {
            cargo.add("warning", line);
        }
        cargo.fail(
            &("the C++ compile failed (compiler `".to_string() + &self.cxx.join(" ")
                + "`, which CXX chooses); its messages are in the warnings above"),
        )
    }
}

/// Waits for the compile of `source`; what it said goes to `failures` if it failed.
fn wait(source: &str, child: Child, failures: &mut String) {
    match child.wait_with_output() {
        Ok(output) if output.status.success() => {}
        Ok(output) => {
            failures.push_str(&(source.to_string() + " failed:\n"));
            failures.push_str(&String::from_utf8_lossy(&output.stderr));
            failures.push_str(&String::from_utf8_lossy(&output.stdout));
        }
        Err(e) => failures.push_str(&(source.to_string() + ": " + &e.to_string() + "\n")),
    }
}

/// How many compilers may run at once: cargo's job count.
pub fn jobs() -> usize {
    env::var("NUM_JOBS").ok().and_then(|n| n.parse::<usize>().ok()).unwrap_or(1)
}

/// `-DNAME="value"`, every byte outside `[A-Za-z0-9 .:_+-]` written as an octal escape, so
/// that nothing the compiler prints can end the string or the command-line argument.
pub fn define(name: &str, value: &[u8]) -> String {
    let mut arg = "-D".to_string() + name + "=\"";
    for &b in value {
        if b.is_ascii_alphanumeric() || b" .:_+-".contains(&b) {
            arg.push(char::from(b));
        } else {
            // Always three digits: a digit that follows cannot join the escape.
            arg.push('\\');
            arg.push(char::from(b'0' + (b >> 6)));
            arg.push(char::from(b'0' + ((b >> 3) & 7)));
            arg.push(char::from(b'0' + (b & 7)));
        }
    }
    arg.push('"');
    arg
}

/// The C++ standard library to link, by target: libc++ where it is the system's, libstdc++
/// elsewhere, nothing for MSVC (whose runtime comes on its own).
pub fn cxx_runtime(target: &str, os: &str, target_env: &str) -> Option<&'static str> {
    if target_env == "msvc" {
        None
    } else if target.contains("apple") || matches!(os, "macos" | "ios" | "freebsd" | "openbsd") {
        Some("c++")
    } else {
        Some("stdc++")
    }
}
