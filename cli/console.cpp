/*
 * Writes to the standard streams and reports usage errors found on the command line.
 */
#include "console.hpp"

#include <cstdio>

#include "diagnostic.hpp"

namespace toolgate::cli {

void out(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }
void err(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stderr); }

bool color_err() {
  // Decided once, on the first call, and kept for the rest of the process; 2 is standard error.
  static const bool color = use_color(2);
  return color;
}

int usage(std::string_view message, std::string_view command) {
  err(render(message, std::nullopt, color_err()));
  err("Run `toolgate " + std::string(command) + "--help` for usage.\n");
  return kTrouble;
}

// The flush pushes out buffered bytes, and ferror also catches a write that failed earlier, which
// out does not report.
bool output_complete() { return std::fflush(stdout) == 0 && std::ferror(stdout) == 0; }

}  // namespace toolgate::cli
