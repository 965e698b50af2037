// What the tool writes: standard output for answers, standard error for
// messages, colour on standard error only where it is a terminal.
#pragma once

#include <string>
#include <string_view>

namespace toolgate::cli {

// Exit statuses of every command.
constexpr int kOk = 0;
constexpr int kFinding = 1;  // the input holds something to act on
constexpr int kTrouble = 2;  // a usage error, or the work could not be done

void out(std::string_view s);
void err(std::string_view s);
// Whether standard error gets colour, asked once.
bool color_err();

// The name the tool was run by, for the messages that say how to run it:
// the last part of argv[0] (`toolgate`, or `cargo toolgate` as the cargo
// subcommand sets it), or `toolgate` when argv[0] is empty.
void set_program(std::string_view argv0);
const std::string& program();

// Standard output flushed; false when something written to it was lost
// (a full disk, a closed pipe that did not end the process).
bool output_complete();

}  // namespace toolgate::cli
