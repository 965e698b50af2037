//! The include and library folders that code using the C++ standard library needs from MSVC
//! and the Windows SDK, for the command-line tool's build only: the crate's library is
//! freestanding and needs none of them, so its build script does not compile this file.
//!
//! The compiler is the one `cxx.rs` chose (its discovery of `cl.exe`); beside it are MSVC's
//! own folders (`include`, `lib\<arch>` of the same tools version). The SDK is where its
//! installer records it (`KitsRoot10` under `HKLM\SOFTWARE\Microsoft\Windows Kits\Installed
//! Roots`), else in the conventional folder, in its newest version that is complete for the
//! target. A developer prompt's own `INCLUDE` and `LIB` are used as they are. The choices are
//! made by functions of folders and text, which the tests run on made-up trees on any system;
//! only reading the machine (variables, the registry) is Windows'.

// Each program that includes this uses a part of it.
#![allow(dead_code)]

use std::ffi::OsString;
use std::fs;
use std::path::{Path, PathBuf};

/// Include and library folders, in the order the compiler is to search them.
#[derive(Debug, Default, PartialEq, Eq)]
pub struct Folders {
    pub include: Vec<PathBuf>,
    pub lib: Vec<PathBuf>,
}

impl Folders {
    /// `INCLUDE` and `LIB` of these folders and then `more`'s, each list joined by `;`, as
    /// MSVC's tools read them.
    pub fn environment(&self, more: &Folders) -> Vec<(OsString, OsString)> {
        vec![
            (OsString::from("INCLUDE"), joined(&self.include, &more.include)),
            (OsString::from("LIB"), joined(&self.lib, &more.lib)),
        ]
    }
}

fn joined(first: &[PathBuf], second: &[PathBuf]) -> OsString {
    let mut list = OsString::new();
    for folder in first.iter().chain(second) {
        if !list.is_empty() {
            list.push(";");
        }
        list.push(folder.as_os_str());
    }
    list
}

/// The folders of the MSVC tools that `cl` belongs to, for code for `arch` (MSVC's name: `x64`,
/// `x86`, `arm64`): `cl.exe` is in `<tools>\bin\Host<host>\<target>`, and beside `bin` are
/// `include` and `lib\<arch>`. None when `cl` is not in that layout or a folder is missing.
pub fn msvc_folders(cl: &Path, arch: &str) -> Option<Folders> {
    let target = cl.parent()?;
    let host = target.parent()?;
    let bin = host.parent()?;
    let host_name = host.file_name()?.to_string_lossy().to_ascii_lowercase();
    let bin_name = bin.file_name()?.to_string_lossy().to_ascii_lowercase();
    if !host_name.starts_with("host") || bin_name != "bin" {
        return None;
    }
    let tools = bin.parent()?;
    let include = tools.join("include");
    let lib = tools.join("lib").join(arch);
    if !include.is_dir() || !lib.is_dir() {
        return None;
    }
    Some(Folders { include: vec![include], lib: vec![lib] })
}

/// The SDK's root folder from what `reg query "<Installed Roots>" /v KitsRoot10` printed: the
/// value of the `KitsRoot10` line (`    KitsRoot10    REG_SZ    C:\Program Files (x86)\...`),
/// which may hold blanks. None when no such line has a value.
pub fn kits_root(reg_output: &str) -> Option<PathBuf> {
    let mut at = 0;
    while let Some(line) = crate::cxx::next_line(reg_output, &mut at) {
        let line = crate::cxx::trim(line);
        let rest = match line.strip_prefix("KitsRoot10") {
            Some(rest) if rest.starts_with(|c: char| c.is_ascii_whitespace()) => {
                crate::cxx::trim(rest)
            }
            _ => continue,
        };
        // The value's type, then the value.
        let kind_end = rest.find(|c: char| c.is_ascii_whitespace()).unwrap_or(rest.len());
        let value = crate::cxx::trim(&rest[kind_end..]);
        if rest.starts_with("REG_") && !value.is_empty() {
            return Some(PathBuf::from(value));
        }
    }
    None
}

/// The numbers of an SDK version folder's name (`10.0.22621.0`), compared part by part; none
/// for a name that is not such a version (`wdf`, `10.0.x`).
pub fn version(name: &str) -> Option<Vec<u64>> {
    let mut parts = Vec::new();
    for part in name.split('.') {
        if part.is_empty() || !part.bytes().all(|b| b.is_ascii_digit()) || part.len() > 9 {
            return None;
        }
        parts.push(part.parse().ok()?);
    }
    Some(parts)
}

/// The folders of the newest SDK version under `root` that is complete for `arch`: headers in
/// `Include\<version>\{ucrt,um,shared}` and libraries in `Lib\<version>\{ucrt,um}\<arch>`. An
/// update or an uninstall can leave a version's headers without its libraries; such a version
/// is passed over for an older whole one.
pub fn sdk_folders(root: &Path, arch: &str) -> Option<Folders> {
    let mut versions = Vec::new();
    for entry in fs::read_dir(root.join("Include")).ok()?.flatten() {
        let name = entry.file_name().to_string_lossy().into_owned();
        if let Some(numbers) = version(&name) {
            versions.push((numbers, name));
        }
    }
    versions.sort();
    for (_, name) in versions.iter().rev() {
        let include = root.join("Include").join(name);
        let lib = root.join("Lib").join(name);
        let folders = Folders {
            include: vec![include.join("ucrt"), include.join("um"), include.join("shared")],
            lib: vec![lib.join("ucrt").join(arch), lib.join("um").join(arch)],
        };
        if folders.include.iter().chain(&folders.lib).all(|folder| folder.is_dir()) {
            return Some(folders);
        }
    }
    None
}

/// The SDK's folders: under the root the installer recorded, else under the conventional one
/// in `programs` (`ProgramFiles(x86)`, then `ProgramFiles`).
pub fn find_sdk(recorded: Option<&Path>, programs: &[PathBuf], arch: &str) -> Option<Folders> {
    if let Some(root) = recorded {
        if let Some(folders) = sdk_folders(root, arch) {
            return Some(folders);
        }
    }
    for folder in programs {
        if let Some(folders) = sdk_folders(&folder.join("Windows Kits").join("10"), arch) {
            return Some(folders);
        }
    }
    None
}

/// The variables MSVC's compiler runs with to build code that includes standard headers:
/// nothing for other compilers (clang-cl finds MSVC and the SDK itself) or where `INCLUDE` is
/// set (a developer prompt's, used as it is); else `INCLUDE` and `LIB` of MSVC beside the
/// compiler and of the SDK. Stops the build, saying why, when they cannot be found.
#[cfg(windows)]
pub fn environment(
    cargo: &mut crate::cxx::Cargo,
    build: &crate::cxx::Build,
) -> Vec<(OsString, OsString)> {
    use crate::cxx;
    use std::env;
    use std::process::{Command, Stdio};

    let target = cargo.required("TARGET");
    cargo.var("LIB");
    if !target.ends_with("-msvc") || !build.msvc || cargo.var("INCLUDE").is_some() {
        return Vec::new();
    }
    let compiler = cxx::compiler(&build.cxx);
    if cxx::stem(compiler).starts_with("clang") {
        return Vec::new();
    }
    // The compiler by its path, or as a program on PATH is found.
    let mut cl = PathBuf::from(compiler);
    if cl.parent().map_or(true, |folder| folder.as_os_str().is_empty()) {
        for folder in env::split_paths(&env::var_os("PATH").unwrap_or_default()) {
            if folder.join(compiler).is_file() {
                cl = folder.join(compiler);
                break;
            }
        }
    }
    let arch = cxx::msvc_arch(&target);
    let msvc = match msvc_folders(&cl, arch) {
        Some(folders) => folders,
        None => cargo.fail_with(&[
            "the tool's C++ needs the include and library folders of MSVC, and `",
            &cl.to_string_lossy(),
            "` has no `include` and `lib\\",
            arch,
            "` beside its `bin`; build it in a developer prompt (which sets INCLUDE and LIB)",
        ]),
    };
    let mut recorded = None;
    for view in [None, Some("/reg:32")] {
        let mut cmd = Command::new("reg");
        cmd.args(["query", r"HKLM\SOFTWARE\Microsoft\Windows Kits\Installed Roots"]);
        cmd.args(["/v", "KitsRoot10"]).args(view).stdin(Stdio::null()).stderr(Stdio::null());
        if let Ok(output) = cmd.output() {
            recorded = kits_root(&String::from_utf8_lossy(&output.stdout));
        }
        if recorded.is_some() {
            break;
        }
    }
    let mut programs = Vec::new();
    for name in ["ProgramFiles(x86)", "ProgramFiles"] {
        cargo.add("rerun-if-env-changed", name);
        if let Some(folder) = env::var_os(name) {
            programs.push(PathBuf::from(folder));
        }
    }
    match find_sdk(recorded.as_deref(), &programs, arch) {
        Some(sdk) => msvc.environment(&sdk),
        None => cargo.fail_with(&[
            "the tool's C++ needs the Windows SDK, and none was found complete for ",
            arch,
            " (Include\\<version>\\ucrt, um and shared; Lib\\<version>\\ucrt and um) where its \
             installer records it (KitsRoot10) or in Windows Kits\\10 under Program Files: \
             install it with Visual Studio's \"Desktop development with C++\" workload, or \
             build in a developer prompt (which sets INCLUDE and LIB)",
        ]),
    }
}
