//! Compiling C++ for a cargo build script, with nothing but std and Rust 1.63. The C++
//! compiler, its flags and the archiver come from the usual variables (`CXX`, `CXXFLAGS`,
//! `AR`, each also as `NAME_<target>`, `NAME_<target with underscores>` and `HOST_NAME`, or
//! `TARGET_NAME` when cargo cross-compiles, the narrowest one set winning); every variable
//! read is declared to cargo, so changing one rebuilds. Two kinds of compiler: GCC's (g++,
//! clang++, c++, MinGW's) and MSVC's (`cl.exe`, `clang-cl`), told apart by the compiler's
//! name; without `CXX`, `cl.exe` for an MSVC target (found as Visual Studio installs it) and
//! `c++` elsewhere. Shared by the crate's build script and the command-line tool's.
//!
//! Written plainly, with few types and no closures, iterator chains or text patterns of std's,
//! messages put together by `text` from their parts: every user of the crate compiles this
//! file before anything else of theirs can start, and each generic of std that it
//! instantiates, each temporary string and its clean-up, is compiled there too.

// Each build script that includes this uses a part of it. The plain matches that clippy
// would turn into `?`, `matches!` or `unwrap_or` are written so on purpose (see above).
#![allow(dead_code)]
#![allow(
    clippy::manual_unwrap_or,
    clippy::manual_unwrap_or_default,
    clippy::match_like_matches_macro,
    clippy::question_mark
)]

use std::env;
#[cfg(windows)]
use std::ffi::OsString;
use std::fs;
use std::io;
use std::path::Path;
use std::process::{self, Child, Command, Output, Stdio};
use std::time::{Duration, SystemTime};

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
            Ok(value) if !trim(&value).is_empty() => Some(value),
            _ => None,
        }
    }

    /// Stops the build with `message`, after the lines so far.
    pub fn fail(&mut self, message: &str) -> ! {
        self.stop(&text(&["error: toolgate: ", message]))
    }

    /// Stops the build with the message made of `parts`.
    pub fn fail_with(&mut self, parts: &[&str]) -> ! {
        self.fail(&text(parts))
    }

    /// Stops the build with the error `line`, after the lines so far.
    pub fn stop(&mut self, line: &str) -> ! {
        self.print();
        eprintln!("{}", line);
        process::exit(1);
    }

    /// Stops the build for want of a C++ compiler (`compiler` is not there), saying
    /// how to get one on the system that runs the build.
    pub fn no_compiler(&mut self, compiler: &str) -> ! {
        let release = match fs::read_to_string("/etc/os-release") {
            Ok(release) => release,
            Err(_) => String::new(),
        };
        let os = if cfg!(windows) { "windows" } else { env::consts::OS };
        self.stop(&text(&[
            "error: toolgate needs a C++17 compiler, and `",
            compiler,
            "` is not there (CXX names the compiler). ",
            how_to_get_cxx(os, &release),
        ]))
    }

    /// A variable cargo sets for every build script.
    pub fn required(&mut self, name: &str) -> String {
        match env::var(name) {
            Ok(value) => value,
            Err(_) => self.fail_with(&[name, " is not set: run this through cargo"]),
        }
    }
}

/// One static library of C++17 sources for this crate.
pub struct Build {
    /// The C++ compiler and the words that come with it (`CXX="ccache g++"`).
    pub cxx: Vec<String>,
    /// The archiver and its words: `ar`, or MSVC's `lib.exe` or LLVM's `llvm-lib`.
    pub ar: Vec<String>,
    /// Whether the compiler takes MSVC's options (`cl.exe`, `clang-cl`).
    pub msvc: bool,
    pub flags: Vec<String>,
    /// Variables the compiler and the archiver run with (MSVC's include and library folders),
    /// which only a Windows machine has to find.
    #[cfg(windows)]
    pub env: Vec<(OsString, OsString)>,
    pub out_dir: String,
    /// When this build began: every object archived was written since.
    pub started: SystemTime,
}

/// The value of the first of NAME_<target>, NAME_<target_underscores>, HOST_NAME (or
/// TARGET_NAME), NAME that is set and not blank. Each name is declared.
fn tool_var(cargo: &mut Cargo, name: &str) -> Option<String> {
    let target = cargo.required("TARGET");
    // A proc-macro is built for the machine that runs cargo: TARGET is HOST unless cargo
    // itself cross-compiles it, and `HOST_CXX` names its compiler, not `TARGET_CXX`.
    let kind = if env_or_empty("HOST") == target { "HOST_" } else { "TARGET_" };
    let mut underscores = String::new();
    for &b in target.as_bytes() {
        underscores.push(if b == b'-' { '_' } else { char::from(b) });
    }
    let keys = [
        text(&[name, "_", &target]),
        text(&[name, "_", &underscores]),
        text(&[kind, name]),
        text(&[name]),
    ];
    let mut found = None;
    for key in &keys {
        let value = cargo.var(key);
        if found.is_none() {
            found = value;
        }
    }
    found
}

/// A tool's variable as the `cc` crate reads it: a value that names an existing file is the
/// program itself (a path with spaces); any other is split into words (`ccache g++`).
pub fn words(value: &str) -> Vec<String> {
    let mut words = Vec::new();
    if Path::new(value).is_file() {
        words.push(text(&[value]));
    } else {
        push_words(&mut words, value);
    }
    words
}

/// Pushes the words of `text`, split at blanks.
fn push_words(list: &mut Vec<String>, text: &str) {
    let bytes = text.as_bytes();
    let mut start = 0;
    for i in 0..bytes.len() + 1 {
        if i == bytes.len() || bytes[i].is_ascii_whitespace() {
            if start < i {
                list.push(String::from(&text[start..i]));
            }
            start = i + 1;
        }
    }
}

/// The parts joined: the one way messages and paths are put together here.
pub fn text(parts: &[&str]) -> String {
    let mut out = String::new();
    for part in parts {
        out.push_str(part);
    }
    out
}

/// `text` without blanks around it.
pub fn trim(text: &str) -> &str {
    let bytes = text.as_bytes();
    let (mut start, mut end) = (0, bytes.len());
    while start < end && bytes[start].is_ascii_whitespace() {
        start += 1;
    }
    while end > start && bytes[end - 1].is_ascii_whitespace() {
        end -= 1;
    }
    &text[start..end]
}

/// Whether `text` begins with `prefix`, compared as bytes (std's `starts_with` on text is
/// generic over its patterns).
pub fn begins(text: &str, prefix: &str) -> bool {
    text.as_bytes().starts_with(prefix.as_bytes())
}

/// Where `needle` first begins in `text`.
pub fn find(text: &str, needle: &str) -> Option<usize> {
    let (text, needle) = (text.as_bytes(), needle.as_bytes());
    let mut at = 0;
    while at + needle.len() <= text.len() {
        if &text[at..at + needle.len()] == needle {
            return Some(at);
        }
        at += 1;
    }
    None
}

/// The line of `text` that begins at `*at`, without its line end, and `*at` moved past it;
/// none at the end. Read in a loop rather than collected, so that no list is built for it.
pub fn next_line<'a>(text: &'a str, at: &mut usize) -> Option<&'a str> {
    let bytes = text.as_bytes();
    let start = *at;
    if start >= bytes.len() {
        return None;
    }
    let mut end = start;
    while end < bytes.len() && bytes[end] != b'\n' {
        end += 1;
    }
    *at = end + 1;
    if end > start && bytes[end - 1] == b'\r' {
        end -= 1;
    }
    Some(&text[start..end])
}

/// A variable's value, empty when unset or not UTF-8: one function for the many that have a
/// default, instead of a generic `unwrap_or_default` at each.
pub fn env_or_empty(name: &str) -> String {
    match env::var(name) {
        Ok(value) => value,
        Err(_) => String::new(),
    }
}

/// A path's last part: `cl.exe` of `C:\VS\cl.exe`, `clang++` of `/usr/bin/clang++`.
fn file_name(path: &str) -> &str {
    let bytes = path.as_bytes();
    let mut start = bytes.len();
    while start > 0 && bytes[start - 1] != b'/' && bytes[start - 1] != b'\\' {
        start -= 1;
    }
    &path[start..]
}

/// A program's name without its folder or `.exe`, in lower case: `cl`, `clang-cl-14`, `g++`.
pub fn stem(program: &str) -> String {
    let mut name = file_name(program).to_ascii_lowercase();
    if name.len() >= 4 && &name[name.len() - 4..] == ".exe" {
        name.truncate(name.len() - 4);
    }
    name
}

/// The compiler among `words`: the first, or the second after a compiler cache.
pub fn compiler(words: &[String]) -> &str {
    if words.is_empty() {
        return "";
    }
    if words.len() > 1 {
        let first = stem(&words[0]);
        if first == "ccache" || first == "sccache" || first == "distcc" || first == "icecc" {
            return &words[1];
        }
    }
    &words[0]
}

/// Whether `words` run a compiler with MSVC's options: `cl.exe` or `clang-cl` by any path,
/// version suffix or compiler cache.
pub fn is_msvc(words: &[String]) -> bool {
    let name = stem(compiler(words));
    name == "cl" || begins(&name, "clang-cl")
}

/// The archiver for a compiler without `AR`: MSVC's `lib.exe` for `cl.exe`, LLVM's
/// `llvm-lib` for `clang-cl`, from the compiler's folder where it has one, else by name;
/// `ar` for the others.
pub fn default_archiver(cxx: &[String], msvc: bool) -> String {
    if !msvc {
        return text(&["ar"]);
    }
    let compiler = compiler(cxx);
    let mut name = "lib.exe";
    if begins(&stem(compiler), "clang") {
        name = if cfg!(windows) { "llvm-lib.exe" } else { "llvm-lib" };
    }
    let folder = &compiler[..compiler.len() - file_name(compiler).len()];
    let beside = text(&[folder, name]);
    if !folder.is_empty() && Path::new(beside.as_str()).is_file() {
        return beside;
    }
    text(&[name])
}

/// cargo's optimisation level as the C++ compiler spells it; `debug` for a debug build.
pub fn optimisation(debug: &str) -> String {
    let level = env_or_empty("OPT_LEVEL");
    text(&[match level.as_str() {
        "" | "0" => debug,
        "s" | "z" => "-Os",
        _ => "-O2",
    }])
}

impl Build {
    /// Warnings, as errors, only where `TOOLGATE_WERROR=1` (the project's own checks): a
    /// build that succeeds shows the compiler's messages to no one, and GCC's warnings cost
    /// it 5% of the compile. Line tables in debug builds, the include folders given; GCC's
    /// kind makes position-independent code with hidden symbols.
    /// Code that uses the C++ runtime gets C++ exceptions and, with MSVC, `hosted`: the options
    /// that choose the C runtime (`hosted::msvc_runtime()`, by `crt-static`). With `hosted`
    /// empty the code is freestanding: built without exceptions or RTTI and, with MSVC, naming
    /// no C runtime (`/Zl`), so it links with whichever one Rust chooses; a flag that needs a
    /// runtime is refused. The user's flags come after ours, so they override them, except
    /// that objects are always machine code: link-time-optimisation bytecode would leave
    /// rustc's linker with nothing to link.
    pub fn new(cargo: &mut Cargo, opt: &str, includes: &[String], hosted: &str) -> Build {
        let freestanding = hosted.is_empty();
        let target_env = env_or_empty("CARGO_CFG_TARGET_ENV");
        let mut cxx = match tool_var(cargo, "CXX") {
            Some(value) => words(&value),
            None if target_env == "msvc" => words(&find_msvc(cargo)),
            None => Vec::new(),
        };
        if cxx.is_empty() {
            cxx.push(text(&["c++"]));
        }
        let msvc = is_msvc(&cxx);
        let ar = match tool_var(cargo, "AR") {
            Some(value) => words(&value),
            None => words(&default_archiver(&cxx, msvc)),
        };
        let werror = match cargo.var("TOOLGATE_WERROR") {
            Some(value) => value == "1",
            None => false,
        };
        let debug = env_or_empty("DEBUG");
        let debug = !(debug.is_empty() || debug == "false" || debug == "0" || debug == "none");
        let mut flags = Vec::new();
        let mut ours = String::new();
        if msvc {
            ours.push_str("/nologo /c /std:c++17 /utf-8 ");
            ours.push_str(match opt {
                "-O0" => "/Od ",
                "-Os" => "/O1 ",
                _ => "/O2 ",
            });
            ours.push_str(if freestanding { "/EHs-c- /GR- /Zl " } else { hosted });
            ours.push_str(if werror { "/W4 /WX " } else { "" });
            ours.push_str(if debug { "/Z7 " } else { "" });
        } else {
            // `-pipe`: the assembler reads as the compiler writes, instead of after it.
            ours.push_str(opt);
            ours.push_str(" -pipe -std=c++17 -fPIC -fvisibility=hidden -ffunction-sections");
            ours.push_str(" -fdata-sections ");
            if freestanding {
                ours.push_str("-fno-exceptions -fno-rtti ");
            }
            if werror {
                ours.push_str("-Wall -Wextra -Werror ");
                ours.push_str(if freestanding { "-pedantic-errors " } else { "" });
            }
            ours.push_str(if debug { "-g1 " } else { "" });
        }
        push_words(&mut flags, &ours);
        for dir in includes {
            flags.push(text(&[if msvc { "/I" } else { "-I" }, dir]));
        }
        if let Some(value) = tool_var(cargo, "CXXFLAGS") {
            push_words(&mut flags, &value);
        }
        // Freestanding code links no runtime, and rustc links none of the C++ compiler's into
        // a crate: such a flag would build a library whose every call is left unresolved.
        if freestanding {
            let mut flag = runtime_flag(&cxx);
            if flag.is_none() {
                flag = runtime_flag(&flags);
            }
            if let Some(flag) = flag {
                cargo.fail_with(&[
                    "`",
                    flag,
                    "` (in CXX or CXXFLAGS) needs a runtime of the C++ compiler's, which rustc \
                     does not link into a crate; build toolgate without it (the sanitizers check \
                     toolgate's C++ in its own CMake builds)",
                ]);
            }
        }
        // `cl.exe` makes whole-program objects of `/GL`, which only its own linker reads;
        // clang-cl ignores `/GL` but not `-flto`.
        let cl = msvc && !begins(&stem(compiler(&cxx)), "clang");
        flags.push(text(&[if cl { "/GL-" } else { "-fno-lto" }]));
        let out_dir = cargo.required("OUT_DIR");
        let started = SystemTime::now();
        Build {
            cxx,
            ar,
            msvc,
            flags,
            #[cfg(windows)]
            env: Vec::new(),
            out_dir,
            started,
        }
    }

    /// Starts the compile of one source of library `name`, its old object removed first.
    pub fn spawn(&self, cargo: &mut Cargo, name: &str, source: &str, extra: &[String]) -> Child {
        let object = self.object(name, source);
        remove(cargo, &object);
        let mut cmd = self.command(&self.cxx);
        for flag in &self.flags {
            cmd.arg(flag.as_str());
        }
        for flag in extra {
            cmd.arg(flag.as_str());
        }
        if self.msvc {
            // `/Tp` names the source as C++ whatever its path: clang-cl off Windows would take
            // `/work/x.cpp` for its option `/wo`.
            cmd.arg(text(&["/Tp", source]).as_str()).arg(text(&["/Fo", &object]).as_str());
        } else {
            cmd.arg("-c").arg(source).arg("-o").arg(object.as_str());
        }
        match cmd.spawn() {
            Ok(child) => child,
            Err(e) if not_found(&e) => cargo.no_compiler(&self.cxx[0]),
            Err(e) => cargo.fail_with(&[
                "cannot run the C++ compiler `",
                &joined(&self.cxx),
                "` (",
                &e.to_string(),
                "); a C++17 compiler is needed: set CXX to name one",
            ]),
        }
    }

    /// `words` as a command with no input, its output taken, in this build's variables.
    fn command(&self, words: &[String]) -> Command {
        let mut cmd = Command::new(words[0].as_str());
        for word in &words[1..] {
            cmd.arg(word.as_str());
        }
        #[cfg(windows)]
        for (key, value) in &self.env {
            cmd.env(key, value);
        }
        cmd.stdin(Stdio::null()).stdout(Stdio::piped()).stderr(Stdio::piped());
        cmd
    }

    /// Where the object of `source` goes: named by the source's file name, which is unique
    /// within each library here.
    pub fn object(&self, name: &str, source: &str) -> String {
        let extension = if self.msvc { ".obj" } else { ".o" };
        text(&[&self.out_dir, "/", name, "-", file_name(source), extension])
    }

    /// Whether `file` exists and was written since this build began (with two seconds of
    /// slack for file systems that keep coarse times).
    fn written(&self, file: &str) -> bool {
        match fs::metadata(file) {
            Ok(metadata) => match metadata.modified() {
                Ok(modified) => modified + Duration::from_secs(2) >= self.started,
                Err(_) => true,
            },
            Err(_) => false,
        }
    }

    /// Archives the objects of `sources`, each first checked to be one this build wrote,
    /// afresh as the static library `name` (`lib<name>.a`, or `<name>.lib` with MSVC), and
    /// tells cargo to link all of it (code that uses the C++ runtime links that too:
    /// `hosted::link_runtime`).
    pub fn archive(&self, cargo: &mut Cargo, name: &str, sources: &[String]) {
        let archive = if self.msvc {
            text(&[&self.out_dir, "/", name, ".lib"])
        } else {
            text(&[&self.out_dir, "/lib", name, ".a"])
        };
        remove(cargo, &archive);
        let target = cargo.required("TARGET");
        let format = target_format(&target, &env_or_empty("CARGO_CFG_TARGET_OS"));
        let archiver = stem(compiler(&self.ar));
        let mut cmd = self.command(&self.ar);
        if archiver == "lib" || begins(&archiver, "llvm-lib") {
            cmd.arg("/NOLOGO").arg(text(&["/OUT:", &archive]).as_str());
        } else if format == MACH_O {
            cmd.arg("crs").arg(archive.as_str());
        } else {
            // No symbol index: the library is linked whole, which needs none, and GNU ar
            // builds it by loading every plugin it has for link-time code (LLVM's, where
            // LLVM is installed, takes longer than the whole archive). Apple's linker is
            // left the index it expects.
            cmd.arg("crS").arg(archive.as_str());
        }
        for source in sources {
            let object = self.object(name, source);
            // A compiler that exits 0 without writing (a broken wrapper, a full disk) must
            // not leave an older build's object to be archived, and whatever else it wrote
            // (bitcode, an empty file, text) builds a crate that rustc then cannot load, with
            // errors that never name toolgate.
            let fault = if self.written(&object) {
                object_fault(&read(&object), format)
            } else {
                Some("not there: the compiler exited without error but wrote nothing")
            };
            if let Some(fault) = fault {
                cargo.fail_with(&[
                    "the C++ compiler `",
                    &joined(&self.cxx),
                    "` was to write ",
                    &object,
                    " for ",
                    source,
                    ", but it is ",
                    fault,
                    " (target ",
                    &target,
                    "); CXX and CXXFLAGS choose the compiler and its options",
                ]);
            }
            cmd.arg(object.as_str());
        }
        let fault = match cmd.output() {
            Ok(output) if output.status.success() && self.written(&archive) => {
                archive_fault(&read(&archive), format, sources.len())
            }
            Ok(output) => Some(text(&["is not there; the archiver said:\n", &said(output)])),
            Err(e) => Some(text(&["is not there: ", &e.to_string()])),
        };
        if let Some(fault) = fault {
            cargo.fail_with(&[
                "the archiver `",
                &joined(&self.ar),
                "` was to write ",
                &archive,
                ", but it ",
                &fault,
                " (target ",
                &target,
                "); AR chooses the archiver",
            ]);
        }
        cargo.add("rustc-link-search", &text(&["native=", &self.out_dir]));
        // Whole: every unit is needed, and unused code still falls to the linker's
        // section collection.
        cargo.add("rustc-link-lib", &text(&["static:+whole-archive=", name]));
    }

    /// Shows the compilers' messages as cargo warnings (which cargo shows for a failed build
    /// too) and stops the build, saying where to look.
    pub fn report(&self, cargo: &mut Cargo, failures: &str) -> ! {
        let mut at = 0;
        while let Some(line) = next_line(failures, &mut at) {
            cargo.add("warning", line);
        }
        cargo.fail_with(&[
            "the C++ compile failed (compiler `",
            &joined(&self.cxx),
            "`, which CXX chooses); its messages are in the warnings above",
        ])
    }
}

/// How to install a C++17 compiler on the system `os` (Rust's name for it), for Linux by the
/// `ID` and `ID_LIKE` lines of its `/etc/os-release` text, `release`.
pub fn how_to_get_cxx(os: &str, release: &str) -> &'static str {
    const DEBIAN: &str = "On Debian and Ubuntu: apt install g++";
    const FEDORA: &str = "On Fedora: dnf install gcc-c++";
    const ALPINE: &str = "On Alpine: apk add g++";
    match os {
        "windows" => {
            return "On Windows: Visual Studio Build Tools with the \"Desktop development with \
                    C++\" workload"
        }
        "macos" => return "On macOS: xcode-select --install",
        "linux" => {}
        _ => return "Install clang++ or g++ with the system's packages",
    }
    let mut ids = String::new();
    let mut at = 0;
    while let Some(line) = next_line(release, &mut at) {
        if begins(line, "ID=") || begins(line, "ID_LIKE=") {
            // The value, quoted or not: its quotes are blanks here.
            ids.push(' ');
            let equals = match find(line, "=") {
                Some(at) => at,
                None => 0,
            };
            for &b in &line.as_bytes()[equals + 1..] {
                ids.push(if b == b'"' || b == b'\'' { ' ' } else { char::from(b) });
            }
        }
    }
    // Each name between blanks, as a word.
    ids.push(' ');
    if find(&ids, " debian ").is_some() || find(&ids, " ubuntu ").is_some() {
        return DEBIAN;
    }
    if find(&ids, " fedora ").is_some()
        || find(&ids, " rhel ").is_some()
        || find(&ids, " centos ").is_some()
    {
        return FEDORA;
    }
    if find(&ids, " alpine ").is_some() {
        return ALPINE;
    }
    "On Debian and Ubuntu: apt install g++; on Fedora: dnf install gcc-c++; on Alpine: apk add g++"
}

/// The first of `words` that makes the compiler's code call a runtime of its own: the
/// sanitizers' (`-fsanitize=`, MSVC's `/fsanitize=`) and coverage counting's.
pub fn runtime_flag(words: &[String]) -> Option<&str> {
    for word in words {
        let flag = word.as_str();
        if begins(flag, "-fsanitize=")
            || begins(flag, "/fsanitize=")
            || begins(flag, "-fprofile-generate")
            || begins(flag, "-fprofile-instr-generate")
            || flag == "--coverage"
            || flag == "-fprofile-arcs"
        {
            return Some(flag);
        }
    }
    None
}

/// `words` with a space between each two.
fn joined(words: &[String]) -> String {
    let mut text = String::new();
    for word in words {
        if !text.is_empty() {
            text.push(' ');
        }
        text.push_str(word);
    }
    text
}

/// Removes `file` if it is there: what this build archives, it wrote.
fn remove(cargo: &mut Cargo, file: &str) {
    if fs::symlink_metadata(file).is_ok() {
        if let Err(e) = fs::remove_file(file) {
            cargo.fail_with(&["cannot remove the old ", file, ": ", &e.to_string()]);
        }
    }
}

/// Whether a program could not start because it is not there. On Unix, the system's code for
/// a missing file (`ENOENT`, 2 on every Unix) read as it is: `ErrorKind` would bring the
/// decoding of every code the system has into each user's build script.
#[cfg(unix)]
fn not_found(e: &io::Error) -> bool {
    match e.raw_os_error() {
        Some(2) => true,
        _ => false,
    }
}

/// Elsewhere by its kind: Windows' std reports a program that PATH does not have by its kind
/// alone, with no code of the system's.
#[cfg(not(unix))]
fn not_found(e: &io::Error) -> bool {
    e.kind() == io::ErrorKind::NotFound
}

/// The bytes of `file`; none when it cannot be read (which its check then reports as empty).
fn read(file: &str) -> Vec<u8> {
    match fs::read(file) {
        Ok(bytes) => bytes,
        Err(_) => Vec::new(),
    }
}

/// What a program printed, its errors first (MSVC's tools print theirs on stdout).
fn said(output: Output) -> String {
    let mut bytes = output.stderr;
    bytes.extend_from_slice(&output.stdout);
    String::from_utf8_lossy(&bytes).into_owned()
}

/// Waits for the compile of `source`; what it said goes to `failures` if it failed.
pub fn wait(source: &str, child: Child, failures: &mut String) {
    match child.wait_with_output() {
        Ok(output) if output.status.success() => {}
        Ok(output) => {
            failures.push_str(source);
            failures.push_str(" failed:\n");
            failures.push_str(&said(output));
        }
        Err(e) => {
            failures.push_str(source);
            failures.push_str(": ");
            failures.push_str(&e.to_string());
            failures.push('\n');
        }
    }
}

/// MSVC's compiler where a Windows machine has it: `cl.exe` on PATH in a developer prompt
/// (`VCINSTALLDIR` set), else in the newest Visual Studio with the C++ tools, as its
/// installer's `vswhere.exe` reports it. The library needs no include folder or library of
/// MSVC's, so the compiler's path is all it takes; `lib.exe` is beside it. The tool's build
/// finds its folders from this path (`msvc.rs`).
#[cfg(windows)]
fn find_msvc(cargo: &mut Cargo) -> String {
    match find_cl(cargo) {
        Some(cl) => cl,
        None => cargo.no_compiler("cl.exe"),
    }
}

// Elsewhere an MSVC target is a cross build, and its compiler is named by CXX or on PATH.
#[cfg(not(windows))]
fn find_msvc(_: &mut Cargo) -> String {
    text(&["cl.exe"])
}

#[cfg(windows)]
fn find_cl(cargo: &mut Cargo) -> Option<String> {
    if cargo.var("VCINSTALLDIR").is_some() {
        for folder in env::split_paths(&env::var_os("PATH").unwrap_or_default()) {
            if folder.join("cl.exe").is_file() {
                return Some(text(&["cl.exe"]));
            }
        }
    }
    let programs = env::var_os("ProgramFiles(x86)")?;
    let installer = Path::new(&programs).join("Microsoft Visual Studio").join("Installer");
    let mut cmd = Command::new(installer.join("vswhere.exe"));
    cmd.args(["-latest", "-products", "*", "-requires"]);
    cmd.arg("Microsoft.VisualStudio.Component.VC.Tools.x86.x64");
    cmd.args(["-property", "installationPath"]).stdin(Stdio::null()).stderr(Stdio::null());
    let output = cmd.output().ok()?;
    let installation = String::from_utf8_lossy(&output.stdout).into_owned();
    let vc = Path::new(trim(next_line(&installation, &mut 0)?)).join("VC");
    let default = vc.join("Auxiliary").join("Build").join("Microsoft.VCToolsVersion.default.txt");
    let version = fs::read_to_string(default).ok()?;
    let host = msvc_arch(&env_or_empty("HOST"));
    let target = msvc_arch(&env_or_empty("TARGET"));
    let bin = vc.join("Tools").join("MSVC").join(trim(&version)).join("bin");
    let cl = bin.join(text(&["Host", host])).join(target).join("cl.exe");
    if cl.is_file() {
        Some(cl.to_string_lossy().into_owned())
    } else {
        None
    }
}

/// MSVC's name for the machine of a Rust target.
#[cfg(windows)]
pub fn msvc_arch(target: &str) -> &'static str {
    if target.starts_with("i686") || target.starts_with("i586") {
        "x86"
    } else if target.starts_with("aarch64") {
        "arm64"
    } else {
        "x64"
    }
}

/// How many compilers may run at once: cargo's job count.
pub fn jobs() -> usize {
    let jobs = env_or_empty("NUM_JOBS");
    match decimal(jobs.as_bytes()) {
        Some(jobs) => jobs,
        None => 1,
    }
}

/// `-DNAME="value"`, every byte outside `[A-Za-z0-9 .:_+-]` written as an octal escape, so
/// that nothing the compiler prints can end the string or the command-line argument.
pub fn define(name: &str, value: &[u8]) -> String {
    let mut arg = text(&["-D", name, "=\""]);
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

/// The `QUARTER PATH` lines of the list of the library's sources, as they are: the quarter is
/// the first byte, the path from the third.
pub fn units(cargo: &mut Cargo, file: &str) -> Vec<String> {
    let list = match fs::read_to_string(file) {
        Ok(list) => list,
        Err(e) => cargo.fail_with(&["cannot read ", file, ": ", &e.to_string()]),
    };
    let mut units = Vec::new();
    let mut at = 0;
    while let Some(line) = next_line(&list, &mut at) {
        let bytes = line.as_bytes();
        if line.is_empty() || bytes[0] == b'#' {
            continue;
        }
        if bytes.len() < 3 || bytes[0] < b'1' || bytes[0] > b'4' || bytes[1] != b' ' {
            cargo.fail_with(&["not a line of the list of sources in ", file, ": ", line]);
        }
        units.push(text(&[line]));
    }
    units
}

/// The object formats that rustc's linkers read: ELF, Mach-O and COFF.
pub const ELF: u8 = 0;
pub const MACH_O: u8 = 1;
pub const COFF: u8 = 2;

/// The object format the linker of `target` reads: Mach-O on Apple's systems, COFF on
/// Windows (MSVC's and MinGW's) and UEFI, ELF on the others.
pub fn target_format(target: &str, os: &str) -> u8 {
    if find(target, "-apple-").is_some() {
        MACH_O
    } else if os == "windows" || os == "uefi" {
        COFF
    } else {
        ELF
    }
}

/// A little-endian number of `bytes[at..at + width]`; 0 past the end.
fn number(bytes: &[u8], at: usize, width: usize) -> u32 {
    let mut value = 0;
    if at + width <= bytes.len() {
        let mut i = at + width;
        while i > at {
            i -= 1;
            value = value << 8 | u32::from(bytes[i]);
        }
    }
    value
}

/// The class that marks a COFF file with more than 65,535 sections (`/bigobj`, `-mbig-obj`),
/// which begins like MSVC's anonymous objects (import entries, `/GL`'s whole-program code).
const BIGOBJ_CLASS: [u8; 16] = [
    0xc7, 0xa1, 0xba, 0xd1, 0xee, 0xba, 0xa9, 0x4b, 0xaf, 0x20, 0xfa, 0xf6, 0x6a, 0xa4, 0xdc, 0xb8,
];

/// Whether `machine` is a COFF machine field of a system that Windows runs on: x86, x86-64,
/// ARM, ARM64 and its EC and X kinds.
fn coff_machine(machine: u32) -> bool {
    machine == 0x14c
        || machine == 0x8664
        || machine == 0xaa64
        || machine == 0x1c4
        || machine == 0xa641
        || machine == 0xa64e
}

/// The number that the decimal digits `digits` write, blanks after them allowed; none for
/// no digit or anything else.
fn decimal(digits: &[u8]) -> Option<usize> {
    let mut value: usize = 0;
    let mut seen = 0;
    for &b in digits {
        if b == b' ' && seen > 0 {
            break;
        }
        if !b.is_ascii_digit() {
            return None;
        }
        let digit = usize::from(b - b'0');
        if value > (usize::MAX - digit) / 10 {
            return None;
        }
        value = value * 10 + digit;
        seen += 1;
    }
    if seen == 0 {
        None
    } else {
        Some(value)
    }
}

/// Why `bytes` are no object that the linker of a target of `format` can link, or none when
/// they are one: the format by its first bytes, then, for each, that it is an object to link
/// and not an executable, a library or code for a later compiler.
pub fn object_fault(bytes: &[u8], format: u8) -> Option<&'static str> {
    let found = if bytes.is_empty() {
        return Some("an empty file");
    } else if bytes.starts_with(b"BC\xc0\xde") || bytes.starts_with(b"\xde\xc0\x17\x0b") {
        return Some(
            "LLVM bitcode (link-time optimisation), which rustc's linker does not read",
        );
    } else if bytes.starts_with(b"!<thin>\n") {
        return Some("a thin archive, which names objects instead of holding them");
    } else if bytes.starts_with(b"!<arch>\n") {
        return Some("an archive, not an object");
    } else if bytes.starts_with(b"\x7fELF") {
        // The type is in the file's own byte order, which byte 5 gives (2: big-endian).
        let kind = if bytes.len() > 17 && bytes[5] == 2 {
            u32::from(bytes[16]) << 8 | u32::from(bytes[17])
        } else {
            number(bytes, 16, 2)
        };
        if kind != 1 {
            return Some("an ELF file but no relocatable object");
        }
        ELF
    } else if number(bytes, 0, 4) == 0xfeed_facf || number(bytes, 0, 4) == 0xfeed_face {
        if number(bytes, 12, 4) != 1 {
            return Some("a Mach-O file but no object");
        }
        MACH_O
    } else if number(bytes, 0, 4) == 0xffff_0000 {
        // MSVC's anonymous header: a big object by its class, or what only MSVC's linker reads.
        if bytes.len() < 32 || bytes[12..28] != BIGOBJ_CLASS {
            return Some(
                "an anonymous COFF object (MSVC's /GL whole-program code or an import entry), \
                 which rustc's linker cannot link",
            );
        }
        COFF
    } else if coff_machine(number(bytes, 0, 2)) && bytes.len() >= 20 && number(bytes, 16, 2) == 0 {
        // A machine that Windows runs on, and no optional header, which images have.
        COFF
    } else {
        return Some("no object file");
    };
    if found == format {
        return None;
    }
    // Each pair written out, so that no text is put together for it.
    Some(match (found, format) {
        (ELF, MACH_O) => "an object in ELF, where the target links Mach-O",
        (ELF, _) => "an object in ELF, where the target links COFF",
        (MACH_O, ELF) => "an object in Mach-O, where the target links ELF",
        (MACH_O, _) => "an object in Mach-O, where the target links COFF",
        (_, ELF) => "an object in COFF, where the target links ELF",
        _ => "an object in COFF, where the target links Mach-O",
    })
}

/// Why `bytes` are no archive of `objects` objects that the linker of a target of `format`
/// can link, or none when they are one. Each member is read: the index and names that
/// archivers add (GNU's, BSD's, MSVC's) are skipped, and every other member is an object.
pub fn archive_fault(bytes: &[u8], format: u8, objects: usize) -> Option<String> {
    if bytes.is_empty() {
        return Some(text(&["is empty"]));
    }
    if bytes.starts_with(b"!<thin>\n") {
        return Some(text(&["is a thin archive, which names objects instead of holding them"]));
    }
    if !bytes.starts_with(b"!<arch>\n") {
        return Some(text(&["is no archive"]));
    }
    let mut at = 8;
    let mut found = 0;
    while at < bytes.len() {
        // A header of 60 characters: the name in the first 16, the size at 48, then "`\n".
        if at + 60 > bytes.len() || &bytes[at + 58..at + 60] != b"`\n" {
            return Some(text(&["is cut short or damaged"]));
        }
        let mut name = &bytes[at..at + 16];
        let size = match decimal(&bytes[at + 48..at + 58]) {
            Some(size) if at + 60 + size <= bytes.len() => size,
            _ => return Some(text(&["is cut short or damaged"])),
        };
        let mut data = &bytes[at + 60..at + 60 + size];
        // BSD's long names come first in the data, padded with NULs, their length after `#1/`.
        if name.starts_with(b"#1/") {
            let length = match decimal(&name[3..]) {
                Some(length) if length <= size => length,
                _ => return Some(text(&["is cut short or damaged"])),
            };
            name = &data[..length];
            data = &data[length..];
        }
        // The name up to its padding (blanks in the header, NULs in BSD's data).
        let mut end = name.len();
        while end > 0 && (name[end - 1] == b' ' || name[end - 1] == 0) {
            end -= 1;
        }
        let name = &name[..end];
        // The indexes and the table of long names: GNU's and MSVC's `/`, `//` and `/SYM64/`,
        // MSVC's `/<ECSYMBOLS>/` and the like, BSD's `__.SYMDEF` and its kinds.
        let index = name == b"/"
            || name == b"//"
            || name == b"/SYM64/"
            || (name.starts_with(b"/<") && name.ends_with(b">/"))
            || name.starts_with(b"__.SYMDEF");
        if !index {
            if let Some(fault) = object_fault(data, format) {
                return Some(text(&["holds ", fault]));
            }
            found += 1;
        }
        at += 60 + size + size % 2;
    }
    if found != objects {
        return Some(text(&[
            "holds ",
            &found.to_string(),
            " objects of the ",
            &objects.to_string(),
            " it was given",
        ]));
    }
    None
}
