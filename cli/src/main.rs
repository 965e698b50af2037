//! `cargo toolgate`: hands its arguments to the tool's C++ entry, as cargo runs subcommands
//! (`cargo toolgate gates` runs `cargo-toolgate toolgate gates`).

mod run;

use std::env;
use std::ffi::OsString;

fn main() {
    let mut args: Vec<OsString> = env::args_os().collect();
    // Run by cargo, the subcommand's name comes first, and the tool names
    // itself in its messages as the user typed it; run by hand, the name is
    // the program's own.
    if args.get(1).map_or(false, |a| a == "toolgate") {
        args.remove(1);
        args[0] = OsString::from("cargo toolgate");
    }
    run::run(args);
}
