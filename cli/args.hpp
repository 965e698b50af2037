// The options and positional arguments of one command.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace toolgate::cli {

struct Parsed {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;  // name, value ("" for flags)
  bool help = false;
  std::string error;
};

// `valued` options take a value (`--x V` or `--x=V`), `flags` take none;
// `--` ends the options, `-` is positional.
Parsed parse_args(const std::vector<std::string>& args, const std::set<std::string>& valued,
                  const std::set<std::string>& flags);

// The value of the last `name` given, if any.
const std::string* option(const Parsed& p, std::string_view name);
inline bool flag(const Parsed& p, std::string_view name) { return option(p, name) != nullptr; }

}  // namespace toolgate::cli
