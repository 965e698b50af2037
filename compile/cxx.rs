//! Compiling C++ for a cargo build script, with nothing but std and Rust 1.63: the C++
//! compiler, its flags and the archiver come from the usual variables (`CXX`, `CXXFLAGS`,
//! `AR`, each also as `NAME_<target>`, `NAME_<target with underscores>` and `HOST_NAME`, or
//! `TARGET_NAME` when cargo cross-compiles, the narrowest one set winning). Every variable
//! read is declared to cargo, so changing one rebuilds. Shared by the crate's build script
//! and the command-line tool's.

use std::env;
use std::ffi::OsString;
use std::fs;
use std::io;
use std::path::{Path, PathBuf};
use std::process::{self, Child, Command, Stdio};

/// A program and the arguments that come with it, from a variable such as `CXX="ccache g++"`.
pub struct Tool {
    pub program: OsString,
    pub args: Vec<String>,
}

impl Tool {
    pub fn command(&self) -> Command {
        let mut cmd = Command::new(&self.program);
        cmd.args(&self.args);
        cmd
    }

    pub fn shown(&self) -> String {
        let mut s = self.program.to_string_lossy().into_owned();
        for a in &self.args {
            s.push(' ');
            s.push_str(a);
        }
        s
    }
}

/// The C++ toolchain of this build: compiler, archiver and the user's flags.
pub struct Toolchain {
    pub cxx: Tool,
    pub ar: Tool,
    pub user_flags: Vec<String>,
}

/// What one compile is: the flags of every file, and where objects go.
pub struct Build {
    pub toolchain: Toolchain,
    pub flags: Vec<OsString>,
    pub out_dir: PathBuf,
}

/// A compile that failed: the source and what the compiler said.
pub struct Failure {
    pub source: PathBuf,
    pub messages: String,
}

/// `env!("...")`-like access to the variables cargo sets for a build script.
pub fn required(name: &str) -> String {
    env::var(name).unwrap_or_else(|_| fail(&format!("{} is not set: run this through cargo", name)))
}

pub fn fail(message: &str) -> ! {
    eprintln!("error: toolgate: {}", message);
    process::exit(1);
}

/// `1` turns it on; declared to cargo like every variable read.
pub fn env_flag(name: &str) -> bool {
    println!("cargo:rerun-if-env-changed={}", name);
    env::var(name).map_or(false, |v| v == "1")
}

impl Toolchain {
    /// The toolchain the variables name for this build's target.
    pub fn from_env() -> Toolchain {
        let target = required("TARGET");
        // A proc-macro is built for the machine that runs cargo: TARGET is HOST unless cargo
        // itself cross-compiles it, and `HOST_CXX` names its compiler, not `TARGET_CXX`.
        let host = env::var("HOST").unwrap_or_default();
        let kind = if host == target { "HOST" } else { "TARGET" };
        let lookup = |name: &str| lookup(name, &target, kind);
        Toolchain {
            cxx: tool(lookup("CXX"), "c++"),
            ar: tool(lookup("AR"), "ar"),
            user_flags: lookup("CXXFLAGS")
                .map(|v| v.split_whitespace().map(str::to_string).collect())
                .unwrap_or_default(),
        }
    }
}

/// The first of NAME_<target>, NAME_<target_underscores>, HOST_NAME (or TARGET_NAME), NAME
/// that is set and not blank. Each name is declared to cargo.
fn lookup(name: &str, target: &str, kind: &str) -> Option<String> {
    let keys = [
        format!("{}_{}", name, target),
        format!("{}_{}", name, target.replace('-', "_")),
        format!("{}_{}", kind, name),
        name.to_string(),
    ];
    let mut found = None;
    for key in &keys {
        println!("cargo:rerun-if-env-changed={}", key);
        if found.is_some() {
            continue;
        }
        if let Some(value) = env::var_os(key) {
            let value = value
                .into_string()
                .unwrap_or_else(|v| fail(&format!("{} is not valid UTF-8: {:?}", key, v)));
            if !value.trim().is_empty() {
                found = Some(value);
            }
        }
    }
    found
}

fn tool(value: Option<String>, default: &str) -> Tool {
    let value = value.unwrap_or_else(|| default.to_string());
    let mut words = value.split_whitespace().map(str::to_string);
    let program = OsString::from(words.next().unwrap_or_else(|| default.to_string()));
    Tool { program, args: words.collect() }
}

/// cargo's optimisation level as the C++ compiler spells it.
pub fn optimisation(debug_level: &'static str) -> &'static str {
    match env::var("OPT_LEVEL").as_deref() {
        Ok("0") | Err(_) => debug_level,
        Ok("s") | Ok("z") => "-Os",
        Ok(_) => "-O2",
    }
}

impl Build {
    /// Flags for C++17 code linked into a Rust crate: position-independent, hidden symbols,
    /// line tables in debug builds; `-Werror` where `TOOLGATE_WERROR=1`. The user's flags come
    /// after ours, so they override them, except that objects are always real machine code:
    /// link-time-optimisation bytecode would leave rustc's linker with nothing to link.
    pub fn new(toolchain: Toolchain, opt: &str, includes: &[&Path]) -> Build {
        let mut flags: Vec<OsString> = vec![
            opt.into(),
            "-std=c++17".into(),
            "-fPIC".into(),
            "-fvisibility=hidden".into(),
            "-ffunction-sections".into(),
            "-fdata-sections".into(),
            "-Wall".into(),
            "-Wextra".into(),
        ];
        if env_flag("TOOLGATE_WERROR") {
            flags.push("-Werror".into());
        }
        if env::var("DEBUG").map_or(false, |d| d != "false" && d != "0" && d != "none") {
            flags.push("-g1".into());
        }
        for dir in includes {
            flags.push("-I".into());
            flags.push(dir.into());
        }
        flags.extend(toolchain.user_flags.iter().map(OsString::from));
        flags.push("-fno-lto".into());
        Build { toolchain, flags, out_dir: PathBuf::from(required("OUT_DIR")) }
    }

    /// Compiles every source (in parallel, each with its own extra flags) and archives the
    /// objects as `lib<name>.a` in OUT_DIR, linked into the crate with the C++ runtime. On a
    /// failed compile, returns what each failing compiler said.
    pub fn library(&self, name: &str, sources: &[(PathBuf, Vec<OsString>)]) -> Result<(), Vec<Failure>> {
        for (source, _) in sources {
            println!("cargo:rerun-if-changed={}", source.display());
        }
        let mut running = Vec::new();
        for (i, (source, extra)) in sources.iter().enumerate() {
            let object = self.out_dir.join(format!("{}-{}.o", name, i));
            match self.spawn(source, extra, &object) {
                Ok(child) => running.push((source, object, child)),
                Err(e) => fail(&format!(
                    "cannot run the C++ compiler `{}` ({}); a C++17 compiler is needed: set CXX to name one",
                    self.toolchain.cxx.shown(),
                    e
                )),
            }
        }
        let mut objects = Vec::new();
        let mut failures = Vec::new();
        for (source, object, child) in running {
            let output = child.wait_with_output().unwrap_or_else(|e| fail(&e.to_string()));
            if output.status.success() {
                objects.push(object);
            } else {
                let mut messages = String::from_utf8_lossy(&output.stderr).into_owned();
                messages.push_str(&String::from_utf8_lossy(&output.stdout));
                failures.push(Failure { source: source.clone(), messages });
            }
        }
        if !failures.is_empty() {
            return Err(failures);
        }
        self.archive(name, &objects);
        Ok(())
    }

    fn spawn(&self, source: &Path, extra: &[OsString], object: &Path) -> io::Result<Child> {
        let mut cmd = self.toolchain.cxx.command();
        cmd.args(&self.flags)
            .args(extra)
            .arg("-c")
            .arg(source)
            .arg("-o")
            .arg(object)
            .stdin(Stdio::null())
            .stdout(Stdio::piped())
            .stderr(Stdio::piped());
        cmd.spawn()
    }

    fn archive(&self, name: &str, objects: &[PathBuf]) {
        let archive = self.out_dir.join(format!("lib{}.a", name));
        // `ar` adds to an existing archive; start afresh so no stale member stays.
        if let Err(e) = fs::remove_file(&archive) {
            if e.kind() != io::ErrorKind::NotFound {
                fail(&format!("cannot remove {}: {}", archive.display(), e));
            }
        }
        let ar = &self.toolchain.ar;
        let output = ar
            .command()
            .arg("crs")
            .arg(&archive)
            .args(objects)
            .output()
            .unwrap_or_else(|e| fail(&format!("cannot run `{}`: {}", ar.shown(), e)));
        if !output.status.success() {
            fail(&format!(
                "`{} crs` failed ({}):\n{}",
                ar.shown(),
                output.status,
                String::from_utf8_lossy(&output.stderr)
            ));
        }
        println!("cargo:rustc-link-search=native={}", self.out_dir.display());
        println!("cargo:rustc-link-lib=static={}", name);
        let target = env::var("TARGET").unwrap_or_default();
        let os = env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();
        let target_env = env::var("CARGO_CFG_TARGET_ENV").unwrap_or_default();
        if let Some(runtime) = cxx_runtime(&target, &os, &target_env) {
            println!("cargo:rustc-link-lib={}", runtime);
        }
    }
}

/// Shows each failing compiler's messages as cargo warnings (which cargo shows for a failed
/// build too) and stops the build, saying where to look.
pub fn report(failures: &[Failure], cxx: &Tool) -> ! {
    for f in failures {
        println!("cargo:warning={} failed:", f.source.display());
        for line in f.messages.lines() {
            println!("cargo:warning={}", line);
        }
    }
    fail(&format!(
        "the C++ compile failed (compiler `{}`, which CXX chooses); its messages are in the warnings above",
        cxx.shown()
    ))
}

/// `-DNAME="value"`, every byte outside `[A-Za-z0-9 .:_+-]` written as an octal escape, so
/// that nothing the compiler prints can end the string or the command-line argument.
pub fn define(name: &str, value: &[u8]) -> OsString {
    let mut arg = format!("-D{}=\"", name);
    for &b in value {
        if b.is_ascii_alphanumeric() || b" .:_+-".contains(&b) {
            arg.push(char::from(b));
        } else {
            // Always three digits: a digit that follows cannot join the escape.
            arg.push_str(&format!("\\{:03o}", b));
        }
    }
    arg.push('"');
    arg.into()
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
