// The tool as one call: what `main` does with its arguments, for the
// `toolgate` executable and for any other program that hands its command
// line over (a `cargo-toolgate` binary written in Rust, say).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// argv[0] is the program's name and argv[1..argc) the arguments, as main
// gets them. Returns the exit status; never throws and never aborts: an
// exception (running out of memory included) is told on standard error
// and ends the call with status 2.
int toolgate_cli_main(int argc, char** argv);

#ifdef __cplusplus
}
#endif
