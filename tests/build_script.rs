//! The build step's own tests (at the end of build.rs): finding the version lines, escaping
//! them for the C++ compile, choosing the C++ runtime, and reading the C++ tools' variables.

#[allow(dead_code)]
#[path = "../build.rs"]
mod build_script;
