// toolgate: evaluate a selector, expand a macro, audit every gate of a crate.
#include <string>
#include <vector>

#include "console.hpp"
#include "platform.hpp"
#include "tool.hpp"

int main(int argc, char** argv) {
  // UTF-8 on every host: on Windows, the wide command line, not the ANSI
  // code page's rendering of it.
  toolgate::Result<std::vector<std::string>, std::string> args =
      toolgate::cli::platform::arguments(argc, argv);
  if (!args.ok()) {
    toolgate::cli::platform::setup_console();
    toolgate::cli::err("error: " + args.error() + "\n");
    return 2;
  }
  std::vector<char*> pointers;
  for (std::string& a : args.value()) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  return toolgate_cli_main(static_cast<int>(args.value().size()), pointers.data());
}
