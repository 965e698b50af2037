// The tool's three commands. Each takes the arguments after its name and
// returns the exit status.
#pragma once

#include <string>
#include <vector>

namespace toolgate::cli {

int run_eval(const std::vector<std::string>& args);
int run_expand(const std::vector<std::string>& args);
int run_gates(const std::vector<std::string>& args);

// What `COMMAND --help` prints.
extern const char kEvalHelp[];
extern const char kExpandHelp[];
extern const char kGatesHelp[];

}  // namespace toolgate::cli
