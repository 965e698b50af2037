//! What both binaries do: hand a command line to the tool's C++ entry and exit with its status.

use std::ffi::{CString, OsString};
use std::os::raw::{c_char, c_int};
use std::os::unix::ffi::OsStringExt;
use std::process;

extern "C" {
    fn toolgate_cli_main(argc: c_int, argv: *mut *mut c_char) -> c_int;
}

/// Runs the tool on `args` (the program's name first, by which the tool names itself).
pub fn run(args: Vec<OsString>) -> ! {
    let mut owned = Vec::new();
    for arg in args {
        // The bytes as they are: a path need not be UTF-8.
        match CString::new(arg.into_vec()) {
            Ok(c) => owned.push(c),
            Err(_) => {
                eprintln!("error: an argument holds a NUL byte");
                process::exit(2);
            }
        }
    }
    let mut argv: Vec<*mut c_char> = owned.iter().map(|a| a.as_ptr() as *mut c_char).collect();
    argv.push(std::ptr::null_mut());
    // SAFETY: argv holds argc NUL-terminated strings that live across the call, then a null.
    let status = unsafe { toolgate_cli_main(owned.len() as c_int, argv.as_mut_ptr()) };
    process::exit(status);
}
