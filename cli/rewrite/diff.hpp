// A unified diff of two texts by lines, as `diff -u` prints it, for
// --fix --dry-run.
#pragma once

#include <string>
#include <string_view>

namespace toolgate::cli {

// Empty when the texts are the same. `name` heads both sides, so that
// `patch -p0` applies it from the folder the paths are relative to.
std::string unified_diff(std::string_view name, std::string_view before, std::string_view after);

}  // namespace toolgate::cli
