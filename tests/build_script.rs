//! The build step's own tests (at the end of build.rs): finding the version lines, escaping
//! them for the C++ compile, and choosing the C++ runtime.

#[allow(dead_code)]
#[path = "../build.rs"]
mod build_script;
