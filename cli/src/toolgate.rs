//! `toolgate`: the tool under its own name, its arguments handed over as they are (a first
//! argument `toolgate` is no subcommand's name here, as it is for `cargo-toolgate`).

mod run;

fn main() {
    run::run(std::env::args_os().collect());
}
