// The tool's commands, each defined once: its name, its help texts, its
// options and what runs it. The dispatch, `toolgate --help`, `toolgate help
// COMMAND`, `COMMAND --help` and the message for an unknown command all read
// this table, and the parser reads each command's options.
//
// A new command is a NAME_command.cpp defining `const Command kName` (its
// options a struct that run_with fills from its table), its declaration
// and its entry in kCommands below, and its file in CMakeLists.txt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "args.hpp"
#include "tool_error.hpp"

namespace toolgate::cli {

// A positional argument as --help lists it, before the options.
struct Positional {
  std::string_view name;  // `SELECTOR`
  std::string_view help;  // lines split by '\n'
};

// The texts hold `{program}` where the name the tool was run by goes.
struct Command {
  std::string_view name;
  std::string_view summary;  // one line, in the tool's --help
  // What follows `Usage: PROGRAM NAME `: every option and positional named
  // (a test holds it to that); later lines as they are to be printed.
  std::string_view usage;
  std::string_view description;  // the paragraphs between the usage and the list
  Table<Positional> positionals;
  Table<OptionDef> options;  // all but --help, which every command takes
  std::string_view after;    // after the list (an example, the exit status); may be empty
  // The work itself, once the options parsed and --help was not asked for.
  int (*run)(const Parsed& p);
};

extern const Command kEval;
extern const Command kExpand;
extern const Command kGates;

// In the order the tool's --help lists them.
inline constexpr const Command* kCommands[] = {&kEval, &kExpand, &kGates};

// `--rustc COMPILER`, of eval and expand, into the `rustc` of their options.
template <class S>
inline constexpr OptionDef kRustcOption{"--rustc", '\0', "COMPILER",
                                        "the compiler to ask about (see `{program} --help`)",
                                        into<&S::rustc>};

// The run of a command whose options are the struct S, filled from `table`
// (the command's table of options, which must bind each of them into S):
// `body` gets them with the positional arguments, and returns the exit
// status of its work done or its failure, which is shown here.
template <class S, const auto& table,
          Result<int, ToolError> (*body)(const S&, const std::vector<std::string>&)>
int run_with(const Parsed& p) {
  static_assert(bound_to<S>(table),
                "an option of the table goes into no field of S, or into one of the wrong kind");
  return status_of(body(options_of<S>(p), p.positional));
}

// `text` with each `{program}` replaced by the name the tool was run by.
std::string with_program(std::string_view text);

// What `COMMAND --help` prints.
std::string command_help(const Command& command);

// What `toolgate --help` prints.
std::string tool_help();

// "eval, expand or gates": the commands there are, for the message that
// names a command there is not.
std::string command_names();

// Runs `command` on the arguments after its name: its help, a usage error
// in its options, or its own work. Returns the exit status.
int run_command(const Command& command, const std::vector<std::string>& args);

}  // namespace toolgate::cli
