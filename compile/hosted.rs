//! What C++ code that uses the C++ standard library needs beyond `cxx.rs`: the command-line
//! tool's, which stands above the library. The crate's own library is freestanding, so its
//! build script, which every user of the crate compiles, does not compile this file.

use super::cxx::{env_or_empty, find, text, Cargo};

/// MSVC's options for C++ exceptions and the C runtime that `crt-static` chooses: the static
/// one (`/MT`) or the DLL (`/MD`), as Rust links its own.
pub fn msvc_runtime() -> &'static str {
    let features = env_or_empty("CARGO_CFG_TARGET_FEATURE");
    if find(&text(&[",", &features, ","]), ",crt-static,").is_some() {
        "/EHsc /MT "
    } else {
        "/EHsc /MD "
    }
}

/// Tells cargo to link the C++ standard library of the target, if it has one to name.
pub fn link_runtime(cargo: &mut Cargo) {
    let target = env_or_empty("TARGET");
    let os = env_or_empty("CARGO_CFG_TARGET_OS");
    let target_env = env_or_empty("CARGO_CFG_TARGET_ENV");
    if let Some(runtime) = cxx_runtime(&target, &os, &target_env) {
        cargo.add("rustc-link-lib", runtime);
    }
}

/// The C++ standard library that code above the library links, by target: libc++ where it
/// is the system's, libstdc++ elsewhere, nothing for MSVC (whose headers name their own).
pub fn cxx_runtime(target: &str, os: &str, target_env: &str) -> Option<&'static str> {
    if target_env == "msvc" {
        None
    } else if find(target, "apple").is_some()
        || os == "macos"
        || os == "ios"
        || os == "freebsd"
        || os == "openbsd"
    {
        Some("c++")
    } else {
        Some("stdc++")
    }
}
