/*
 * Sorts a command's arguments, left to right, into positionals and name/value pairs kept in the
 * order given, which the lookup then scans.
 */
#include "args.hpp"

namespace toolgate::cli {

Parsed parse_args(const std::vector<std::string>& args, const std::set<std::string>& valued,
                  const std::set<std::string>& flags) {
  Parsed p;
  bool only_positional = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (only_positional || a == "-" || a.empty() || a[0] != '-') {
      p.positional.push_back(a);
      continue;
    }
    if (a == "--") {
      only_positional = true;
      continue;
    }
    if (a == "-h" || a == "--help") {
      p.help = true;
      continue;
    }
    // Only the first `=` splits: `--a=b=c` gives `--a` and `b=c`; without one, the name is the
    // whole argument.
    const std::size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    if (valued.count(name) != 0) {
      if (eq != std::string::npos) {
        p.options.emplace_back(name, a.substr(eq + 1));
      } else if (i + 1 < args.size()) {
        // The next argument is the value even if it starts with `-`; `++i` keeps the loop from
        // reading it again.
        p.options.emplace_back(name, args[++i]);
      } else {
        p.error = "`" + name + "` needs a value";
        return p;
      }
    } else if (flags.count(name) != 0 && eq == std::string::npos) {
      p.options.emplace_back(name, "");
    } else {
      // A flag written with `=` also ends here.
      p.error = "unknown option `" + a + "`";
      return p;
    }
  }
  return p;
}

const std::string* option(const Parsed& p, std::string_view name) {
  const std::string* found = nullptr;
  for (const auto& [n, v] : p.options) {
    // No early exit, so the last one given wins; the pointer is into `p`.
    if (n == name) found = &v;
  }
  return found;
}

}  // namespace toolgate::cli
