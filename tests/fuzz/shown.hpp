// Bytes as a failure report shows them: printable ASCII as itself, a
// backslash doubled, anything else as \xNN, so a report is one readable line.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace toolgate::fuzz {

inline std::string shown(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u == '\\') {
      out += "\\\\";
    } else if (u == '\n') {
      out += "\\n";
    } else if (u >= 0x20 && u < 0x7F) {
      out += c;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    }
  }
  return out;
}

}  // namespace toolgate::fuzz
