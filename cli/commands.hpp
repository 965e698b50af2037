// The tool's three commands. Each takes the arguments after its name and
// returns the exit status.
#pragma once

#include <string>
#include <vector>

namespace toolgate::cli {

int run_eval(const std::vector<std::string>& args);
int run_expand(const std::vector<std::string>& args);
int run_gates(const std::vector<std::string>& args);

// What `COMMAND --help` prints, with the name the tool was run by.
std::string eval_help();
std::string expand_help();
std::string gates_help();

}  // namespace toolgate::cli
