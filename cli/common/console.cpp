#include "console.hpp"

#include <cstdio>

#include "diagnostic.hpp"
#include "platform.hpp"
#include "values.hpp"

namespace toolgate::cli {

void out(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }
void err(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stderr); }

bool color_err() {
  static const bool color = use_color(2);
  return color;
}

namespace {

std::string& program_name() {
  static std::string name = "toolgate";
  return name;
}

}  // namespace

void set_program(std::string_view argv0) {
  const std::string path = platform::generic_path(std::string(argv0));
  const std::size_t slash = path.rfind('/');
  std::string_view base = slash == std::string::npos ? std::string_view(path)
                                                     : std::string_view(path).substr(slash + 1);
  // On Windows the name as typed, without its ".exe".
  const std::string_view suffix = platform::executable_suffix();
  if (!suffix.empty() && base.size() > suffix.size() &&
      base.substr(base.size() - suffix.size()) == suffix) {
    base.remove_suffix(suffix.size());
  }
  // Shown in messages as a file name is: a control character in it cannot
  // forge a line of its own.
  program_name() = base.empty() ? "toolgate" : escaped_name(base);
}

const std::string& program() { return program_name(); }

bool output_complete() { return std::fflush(stdout) == 0 && std::ferror(stdout) == 0; }

}  // namespace toolgate::cli
