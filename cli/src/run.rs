//! What both binaries do: hand a command line to the tool's C++ entry and exit with its status.

use std::ffi::{CString, OsString};
use std::os::raw::{c_char, c_int};
use std::process;

extern "C" {
    fn toolgate_cli_main(argc: c_int, argv: *mut *mut c_char) -> c_int;
}

/// The bytes the tool reads for one argument: on Unix the bytes as they are (a path need not
/// be UTF-8); elsewhere UTF-8, which every argument Windows can give is but a lone surrogate.
#[cfg(unix)]
fn bytes_of(arg: OsString, _: usize) -> Result<Vec<u8>, String> {
    use std::os::unix::ffi::OsStringExt;
    Ok(arg.into_vec())
}

#[cfg(not(unix))]
fn bytes_of(arg: OsString, index: usize) -> Result<Vec<u8>, String> {
    match arg.into_string() {
        Ok(s) => Ok(s.into_bytes()),
        Err(_) => Err(format!(
            "argument {} is not valid Unicode (it holds a lone surrogate), so it cannot be read \
             as UTF-8",
            index
        )),
    }
}

/// Runs the tool on `args` (the program's name first, by which the tool names itself).
pub fn run(args: Vec<OsString>) -> ! {
    let mut owned = Vec::new();
    for (index, arg) in args.into_iter().enumerate() {
        let bytes = match bytes_of(arg, index) {
            Ok(bytes) => bytes,
            Err(why) => {
                eprintln!("error: {}", why);
                process::exit(2);
            }
        };
        match CString::new(bytes) {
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
