//! Builds the C++ library that the macros run, for the compiler that runs this script.
//!
//! 1. Asks that compiler (`RUSTC`, never a wrapper) for its version with `-vV` and hands the
//!    `release:` and `commit-date:` lines to the compile of `src/version.cpp`, which turns
//!    them into `COMPILER_VERSION` (and fails the build, quoting them, if it cannot).
//! 2. Compiles every `src/*.cpp` and `hosts/compiler/bridge.cpp`, one compiler process per
//!    file, in parallel, into `libtoolgate_cpp.a` in `OUT_DIR`, and links it with the C++
//!    runtime.
//!
//! The C++ compiler, its flags and the archiver come from the usual variables: `CXX`,
//! `CXXFLAGS` and `AR`, each also in the forms `NAME_<target>`, `NAME_<target with
//! underscores>` and `HOST_NAME` (or `TARGET_NAME` when cross-compiling this crate), the most
//! narrowest one set winning. `TOOLGATE_WERROR=1` turns warnings into errors (for CI).
//!
//! Uses nothing but std, and compiles with Rust 1.63.

use std::env;
use std::ffi::OsString;
use std::fs;
use std::io;
use std::path::{Path, PathBuf};
use std::process::{self, Child, Command, Output, Stdio};
use std::thread;
use std::time::Duration;

fn main() {
    let root = PathBuf::from(required("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(required("OUT_DIR"));
    let target = required("TARGET");
    let vars = ToolVars::new(&target);

    println!("cargo:rerun-if-changed=build.rs");

    let (release, commit_date) = rustc_version();

    let src = root.join("src");
    let host_dir = root.join("hosts").join("compiler");
    println!("cargo:rerun-if-changed={}", src.display());
    let mut sources = Vec::new();
    for entry in read_dir(&src) {
        println!("cargo:rerun-if-changed={}", entry.display());
        if entry.extension().map_or(false, |e| e == "cpp") {
            sources.push(entry);
        }
    }
    if sources.is_empty() {
        fail(&format!("no C++ sources in {}", src.display()));
    }
    for name in ["bridge.cpp", "abi.h"] {
        println!("cargo:rerun-if-changed={}", host_dir.join(name).display());
    }
    sources.push(host_dir.join("bridge.cpp"));

    let cxx = vars.command("CXX", "c++");
    let user_flags = vars.flags("CXXFLAGS");
    let ar = vars.command("AR", "ar");
    let werror = env_flag("TOOLGATE_WERROR");

    let mut common: Vec<OsString> = vec![
        optimisation().into(),
        "-std=c++17".into(),
        "-fPIC".into(),
        "-fvisibility=hidden".into(),
        "-ffunction-sections".into(),
        "-fdata-sections".into(),
        "-Wall".into(),
        "-Wextra".into(),
    ];
    if werror {
        common.push("-Werror".into());
    }
    // Line tables only: file and line in backtraces for a fraction of what full debug
    // information costs to compile.
    if env::var("DEBUG").map_or(false, |d| d != "false" && d != "0" && d != "none") {
        common.push("-g1".into());
    }
    common.push("-I".into());
    common.push(src.clone().into());
    common.push("-I".into());
    common.push(host_dir.into());
    // The user's flags come last, so that they override ours.
    common.extend(user_flags.into_iter().map(OsString::from));

    let jobs: Vec<Job> = sources
        .iter()
        .map(|source| {
            let object = out_dir.join(object_name(&root, source));
            let mut args = common.clone();
            if source.file_name().map_or(false, |n| n == "version.cpp") {
                args.push(define("TOOLGATE_RUSTC_RELEASE", &release));
                args.push(define("TOOLGATE_RUSTC_COMMIT_DATE", &commit_date));
            }
            args.push("-c".into());
            args.push(source.clone().into());
            args.push("-o".into());
            args.push(object.clone().into());
            Job { source: source.clone(), object, args }
        })
        .collect();

    let objects: Vec<PathBuf> = jobs.iter().map(|j| j.object.clone()).collect();
    compile_all(&cxx, jobs);

    let archive = out_dir.join("libtoolgate_cpp.a");
    // `ar` adds to an existing archive; start afresh so no stale member stays.
    if let Err(e) = fs::remove_file(&archive) {
        if e.kind() != io::ErrorKind::NotFound {
            fail(&format!("cannot remove {}: {}", archive.display(), e));
        }
    }
    let mut archive_cmd = ar.to_command();
    archive_cmd.arg("crs").arg(&archive).args(&objects);
    let output = run(&mut archive_cmd, &ar.program);
    if !output.status.success() {
        fail(&format!(
            "`{} crs` failed ({}):\n{}",
            ar.program.to_string_lossy(),
            output.status,
            String::from_utf8_lossy(&output.stderr)
        ));
    }

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=toolgate_cpp");
    let os = env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();
    let target_env = env::var("CARGO_CFG_TARGET_ENV").unwrap_or_default();
    if let Some(runtime) = cxx_runtime(&target, &os, &target_env) {
        println!("cargo:rustc-link-lib={}", runtime);
    }
}

/// The `release:` and `commit-date:` values that `$RUSTC -vV` prints (the date empty when
/// there is no such line), as raw bytes.
fn rustc_version() -> (Vec<u8>, Vec<u8>) {
    let rustc = env::var_os("RUSTC").unwrap_or_else(|| OsString::from("rustc"));
    let shown = rustc.to_string_lossy().into_owned();
    let output = run(Command::new(&rustc).arg("-vV"), &rustc);
    if !output.status.success() {
        fail(&format!(
            "`{} -vV` failed ({}):\n{}",
            shown,
            output.status,
            String::from_utf8_lossy(&output.stderr)
        ));
    }
    let release = line_value(&output.stdout, b"release:").unwrap_or_else(|| {
        fail(&format!(
            "`{} -vV` printed no `release:` line; it printed:\n{}",
            shown,
            String::from_utf8_lossy(&output.stdout)
        ))
    });
    let date = line_value(&output.stdout, b"commit-date:").unwrap_or_default();
    (release, date)
}

/// The rest of the first line that begins with `key`, without surrounding blanks.
fn line_value(text: &[u8], key: &[u8]) -> Option<Vec<u8>> {
    text.split(|&b| b == b'\n')
        .find(|line| line.starts_with(key))
        .map(|line| trim(&line[key.len()..]).to_vec())
}

fn trim(mut s: &[u8]) -> &[u8] {
    let blank = |b: &u8| matches!(*b, b' ' | b'\t' | b'\r');
    while s.first().map_or(false, blank) {
        s = &s[1..];
    }
    while s.last().map_or(false, blank) {
        s = &s[..s.len() - 1];
    }
    s
}

/// `-DNAME="value"`, every byte outside `[A-Za-z0-9 .:_+-]` written as an octal escape, so
/// that nothing the compiler prints can end the string or the command-line argument.
fn define(name: &str, value: &[u8]) -> OsString {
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

/// cargo's optimisation level for this crate, as the C++ compiler spells it. Debug builds
/// take `-O0`, the fastest to compile.
fn optimisation() -> &'static str {
    match env::var("OPT_LEVEL").as_deref() {
        Ok("0") | Err(_) => "-O0",
        Ok("s") | Ok("z") => "-Os",
        Ok(_) => "-O2",
    }
}

/// The C++ standard library to link, by target: libc++ where it is the system's, libstdc++
/// elsewhere, nothing for MSVC (whose runtime comes on its own).
fn cxx_runtime(target: &str, os: &str, target_env: &str) -> Option<&'static str> {
    if target_env == "msvc" {
        None
    } else if target.contains("apple")
        || matches!(os, "macos" | "ios" | "freebsd" | "openbsd")
    {
        Some("c++")
    } else {
        Some("stdc++")
    }
}

/// One compile: `source` into `object`.
struct Job {
    source: PathBuf,
    object: PathBuf,
    args: Vec<OsString>,
}

/// Runs every job, at most NUM_JOBS (or as many as the machine has threads) at once, the
/// largest sources first so the longest compile does not start last. Each compiler writes its
/// messages to a file beside its object, read only if it fails; on a failure, shows every
/// failing compiler's messages and stops the build.
fn compile_all(cxx: &Tool, mut jobs: Vec<Job>) {
    let limit = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse::<usize>().ok())
        .or_else(|| thread::available_parallelism().ok().map(|n| n.get()))
        .unwrap_or(1)
        .max(1);
    // Popped from the end: smallest first in the vector.
    jobs.sort_by_key(|j| fs::metadata(&j.source).map(|m| m.len()).unwrap_or(0));
    let total = jobs.len();

    let mut running: Vec<(Job, Child)> = Vec::new();
    let mut failures: Vec<String> = Vec::new();
    let mut cannot_start: Option<io::Error> = None;
    loop {
        while running.len() < limit {
            let job = match jobs.pop() {
                Some(job) => job,
                None => break,
            };
            match spawn(cxx, &job) {
                Ok(child) => running.push((job, child)),
                Err(e) => {
                    // The same for every file: start no more, finish those running.
                    cannot_start = Some(e);
                    jobs.clear();
                }
            }
        }
        if running.is_empty() {
            break;
        }
        let mut finished = None;
        for (i, (_, child)) in running.iter_mut().enumerate() {
            match child.try_wait() {
                Ok(Some(status)) => finished = Some((i, Ok(status))),
                Ok(None) => continue,
                Err(e) => finished = Some((i, Err(e))),
            }
            break;
        }
        let (i, result) = match finished {
            Some(f) => f,
            None => {
                thread::sleep(Duration::from_millis(2));
                continue;
            }
        };
        let (job, _) = running.swap_remove(i);
        match result {
            Ok(status) if status.success() => {}
            Ok(status) => {
                let messages = fs::read(messages_file(&job)).unwrap_or_default();
                failures.push(format!(
                    "{} failed ({}):\n{}",
                    job.source.display(),
                    status,
                    String::from_utf8_lossy(&messages)
                ));
            }
            Err(e) => failures.push(format!("{}: {}", job.source.display(), e)),
        }
    }

    if let Some(e) = cannot_start {
        fail(&format!(
            "cannot run the C++ compiler `{}` ({}); a C++17 compiler is needed: set CXX to name one",
            cxx.shown(),
            e
        ));
    }
    if !failures.is_empty() {
        // The messages go out as cargo warnings, which cargo shows for a failed build too;
        // the error itself says where to look.
        for f in &failures {
            for line in f.lines() {
                println!("cargo:warning={}", line);
            }
        }
        fail(&format!(
            "the C++ compile failed ({} of {} files; compiler `{}`, which CXX chooses); \
             its messages are in the warnings above",
            failures.len(),
            total,
            cxx.shown()
        ));
    }
}

/// Where the compile of `job` writes its messages.
fn messages_file(job: &Job) -> PathBuf {
    job.object.with_extension("messages")
}

fn spawn(cxx: &Tool, job: &Job) -> io::Result<Child> {
    let messages = fs::File::create(messages_file(job))?;
    let mut cmd = cxx.to_command();
    cmd.args(&job.args)
        .stdin(Stdio::null())
        .stdout(messages.try_clone()?)
        .stderr(messages);
    cmd.spawn()
}

/// A program and the arguments that come with it, from a variable such as `CXX="ccache g++"`.
struct Tool {
    program: OsString,
    args: Vec<String>,
}

impl Tool {
    fn to_command(&self) -> Command {
        let mut cmd = Command::new(&self.program);
        cmd.args(&self.args);
        cmd
    }

    fn shown(&self) -> String {
        let mut s = self.program.to_string_lossy().into_owned();
        for a in &self.args {
            s.push(' ');
            s.push_str(a);
        }
        s
    }
}

/// The variable names a tool or flag setting is looked up under, narrowest first.
struct ToolVars {
    target: String,
    target_underscores: String,
    kind: &'static str,
}

impl ToolVars {
    fn new(target: &str) -> ToolVars {
        // This crate is a proc-macro, so it is built for the machine that runs cargo: TARGET
        // is HOST unless cargo itself cross-compiles it, and `HOST_CXX` is the variable that
        // names its compiler, not `TARGET_CXX` (which is for the user's cross target).
        let host = env::var("HOST").unwrap_or_default();
        ToolVars {
            target: target.to_string(),
            target_underscores: target.replace('-', "_"),
            kind: if host == target { "HOST" } else { "TARGET" },
        }
    }

    /// The first of NAME_<target>, NAME_<target_underscores>, HOST_NAME (or TARGET_NAME), NAME
    /// that is set and not blank. Each name read is registered with cargo.
    fn lookup(&self, name: &str) -> Option<String> {
        let keys = [
            format!("{}_{}", name, self.target),
            format!("{}_{}", name, self.target_underscores),
            format!("{}_{}", self.kind, name),
            name.to_string(),
        ];
        for key in &keys {
            println!("cargo:rerun-if-env-changed={}", key);
            if let Some(value) = env::var_os(key) {
                let value = value.into_string().unwrap_or_else(|v| {
                    fail(&format!("{} is not valid UTF-8: {:?}", key, v))
                });
                if !value.trim().is_empty() {
                    return Some(value);
                }
            }
        }
        None
    }

    fn command(&self, name: &str, default: &str) -> Tool {
        let value = self.lookup(name).unwrap_or_else(|| default.to_string());
        let mut words = value.split_whitespace().map(str::to_string);
        let program = OsString::from(words.next().unwrap_or_else(|| default.to_string()));
        Tool { program, args: words.collect() }
    }

    fn flags(&self, name: &str) -> Vec<String> {
        self.lookup(name)
            .map(|v| v.split_whitespace().map(str::to_string).collect())
            .unwrap_or_default()
    }
}

/// `src/attr.cpp` -> `src-attr.o`, `hosts/compiler/bridge.cpp` -> `hosts-compiler-bridge.o`.
fn object_name(root: &Path, source: &Path) -> String {
    let relative = source.strip_prefix(root).unwrap_or(source).with_extension("o");
    let parts: Vec<String> =
        relative.iter().map(|p| p.to_string_lossy().into_owned()).collect();
    parts.join("-")
}

/// The files of a directory, sorted by name.
fn read_dir(dir: &Path) -> Vec<PathBuf> {
    let entries = fs::read_dir(dir)
        .unwrap_or_else(|e| fail(&format!("cannot read {}: {}", dir.display(), e)));
    let mut files = Vec::new();
    for entry in entries {
        let entry =
            entry.unwrap_or_else(|e| fail(&format!("cannot read {}: {}", dir.display(), e)));
        let path = entry.path();
        if path.is_file() {
            files.push(path);
        }
    }
    files.sort();
    files
}

fn run(cmd: &mut Command, program: &OsString) -> Output {
    cmd.output().unwrap_or_else(|e| fail(&cannot_run(program, &e)))
}

fn cannot_run(program: &OsString, e: &io::Error) -> String {
    format!("cannot run `{}`: {}", program.to_string_lossy(), e)
}

fn required(name: &str) -> String {
    env::var(name).unwrap_or_else(|_| fail(&format!("{} is not set: run this through cargo", name)))
}

fn env_flag(name: &str) -> bool {
    println!("cargo:rerun-if-env-changed={}", name);
    env::var(name).map_or(false, |v| v == "1")
}

fn fail(message: &str) -> ! {
    eprintln!("error: toolgate: {}", message);
    process::exit(1);
}

// Run by tests/build_script.rs, which includes this file as a module.
#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn version_lines_are_found_and_trimmed() {
        let output: &[u8] = b"rustc 1.97.0-nightly (e50aa6fba 2026-05-19)\nbinary: rustc\n\
            commit-date: 2026-05-19\r\nhost: x86_64-unknown-linux-gnu\nrelease:  1.97.0-nightly \n";
        let cases: &[(&[u8], &[u8], Option<&[u8]>)] = &[
            (output, b"release:", Some(b"1.97.0-nightly")),
            (output, b"commit-date:", Some(b"2026-05-19")),
            (b"release: 1.63.0", b"release:", Some(b"1.63.0")),
            (b"release:\n", b"release:", Some(b"")),
            // Only at the start of a line.
            (b"xrelease: 1.0.0\n", b"release:", None),
            (b"binary: rustc\n", b"release:", None),
            (b"", b"commit-date:", None),
        ];
        for (text, key, expected) in cases {
            assert_eq!(
                line_value(text, key).as_deref(),
                *expected,
                "{:?} in {:?}",
                String::from_utf8_lossy(key),
                String::from_utf8_lossy(text)
            );
        }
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
            assert_eq!(define("V", value), OsString::from(*expected), "{:?}", value);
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
            .arg(define("V", &value))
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
            assert_eq!(cxx_runtime(target, os, target_env), expected, "{}", target);
        }
    }

    #[test]
    fn objects_are_named_by_their_path() {
        let root = Path::new("/r");
        let cases = [
            ("/r/src/attr.cpp", "src-attr.o"),
            ("/r/hosts/compiler/bridge.cpp", "hosts-compiler-bridge.o"),
        ];
        for (source, expected) in cases {
            assert_eq!(object_name(root, Path::new(source)), expected);
        }
    }
}
