/*
 * Splits a command's arguments into positionals and options against its table, then hands the
 * values to typed fields. parse_args stores long names even for short spellings, and option and
 * fill look them up again in the table kept in Parsed::known. Bad input from the user ends as text
 * in Parsed::error, while a mismatch between code and table throws. The help option is recognised
 * by the address of kHelpOption.
 */
#include "args.hpp"

#include <stdexcept>

namespace toolgate::cli {
namespace {

const OptionDef* long_named(Table<OptionDef> options, std::string_view name) {
  if (name == kHelpOption.name) return &kHelpOption;
  for (const OptionDef& o : options) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

const OptionDef* short_named(Table<OptionDef> options, char c) {
  if (c == kHelpOption.short_name) return &kHelpOption;
  for (const OptionDef& o : options) {
    if (o.short_name != '\0' && o.short_name == c) return &o;
  }
  return nullptr;
}

}  // namespace

Parsed parse_args(const std::vector<std::string>& args, Table<OptionDef> options) {
  Parsed p;
  p.known = options;
  bool only_positional = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone `-` and the empty string are caught here, so a[1] below is a real character.
    if (only_positional || a == "-" || a.empty() || a[0] != '-') {
      p.positional.push_back(a);
      continue;
    }
    if (a == "--") {
      only_positional = true;
      continue;
    }
    // The option, as the user spelt it, and a value written into the same
    // argument (`--name=V`, `-xV`).
    const OptionDef* def = nullptr;
    std::string spelt;
    bool attached = false;
    std::string value;
    if (a[1] == '-') {
      const std::size_t eq = a.find('=');
      // Without a `=`, eq is npos and substr returns the whole argument; `--rustc=1.56` splits
      // into `--rustc` and `1.56`.
      spelt = a.substr(0, eq);
      def = long_named(options, spelt);
      attached = eq != std::string::npos;
      if (attached) value = a.substr(eq + 1);
    } else {
      spelt = a.substr(0, 2);
      def = short_named(options, a[1]);
      attached = a.size() > 2;
      if (attached) value = a.substr(2);
      // `-xyz` for a flag `-x` is no bundle of flags, only an unknown word.
      if (def != nullptr && attached && !def->takes_value()) def = nullptr;
    }
    if (def == nullptr) {
      p.error = "unknown option `" + a + "`";
      return p;
    }
    if (!def->takes_value()) {
      if (attached) {
        p.error = "`" + spelt + "` takes no value";
        return p;
      }
      if (def == &kHelpOption) {
        p.help = true;
      } else {
        p.options.emplace_back(def->name, "");
      }
      continue;
    }
    if (!attached) {
      if (i + 1 == args.size()) {
        p.error = "`" + spelt + "` needs a value";
        return p;
      }
      // The next argument is taken whatever it looks like: `--rustc --help` gives rustc the value
      // `--help`. The increment keeps the loop from reading it again.
      value = args[++i];
    }
    p.options.emplace_back(def->name, std::move(value));
  }
  return p;
}

const std::string* option(const Parsed& p, std::string_view name) {
  const OptionDef* def = long_named(p.known, name);
  if (def == nullptr || def == &kHelpOption) {
    throw std::logic_error("`" + std::string(name) + "` is no option of this command");
  }
  const std::string* found = nullptr;
  for (const auto& [n, v] : p.options) {
    // There is no break, so a later repeat replaces an earlier one. The pointer leads into p and
    // is good only as long as p is.
    if (n == name) found = &v;
  }
  return found;
}

void fill(const Parsed& p, void* options, std::string_view type) {
  for (const auto& [name, value] : p.options) {
    const OptionDef* def = long_named(p.known, name);
    // put casts the void pointer to the struct it was made for, so the tag must match before it is
    // called.
    if (def == nullptr || def->field.type != type || def->field.put == nullptr) {
      throw std::logic_error("`" + name + "` goes into no field of this command's options");
    }
    def->field.put(options, value);
  }
}

}  // namespace toolgate::cli
