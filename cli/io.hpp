// Reading whole files and standard input, with the system's reason on failure.
#pragma once

#include <string>

namespace toolgate::cli {

struct Read {
  bool ok = false;
  std::string bytes;  // when ok
  std::string why;    // when not: the system's words
};

Read read_file(const std::string& path);
Read read_stdin();

}  // namespace toolgate::cli
