// The options and positional arguments of one command, read against the
// command's table of options: the same table that its --help is written from.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace toolgate::cli {

// A run of entries of a constant table: a whole C array, or none. The table
// outlives every copy (they live for the whole program).
template <class T>
class Table {
 public:
  constexpr Table() = default;
  template <std::size_t N>
  constexpr Table(const T (&entries)[N]) : begin_(entries), end_(entries + N) {}  // NOLINT
  constexpr const T* begin() const { return begin_; }
  constexpr const T* end() const { return end_; }
  constexpr std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
  constexpr bool empty() const { return begin_ == end_; }

 private:
  const T* begin_ = nullptr;
  const T* end_ = nullptr;
};

// One option as the parser takes it and --help shows it:
//
//   -x, --name VALUE  help, whose later lines
//                     are indented under the first
//
// `{program}` in the help stands for the name the tool was run by.
struct OptionDef {
  std::string_view name;   // `--rustc`
  char short_name = '\0';  // `h` for `-h`; none when '\0'
  std::string_view value;  // what --help calls its value; empty for a flag
  std::string_view help;   // lines split by '\n'

  constexpr bool takes_value() const { return !value.empty(); }
};

// `-h, --help`, which every command takes and lists last.
inline constexpr OptionDef kHelpOption{"--help", 'h', "", "this text"};

struct Parsed {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;  // long name, value ("" for flags)
  bool help = false;
  std::string error;
  Table<OptionDef> known;  // the options parsed against, but for --help
};

// `--name V`, `--name=V`, `-x V` and `-xV` give a value to an option that
// takes one; `--name` and `-x` set a flag. `--` ends the options; `-` and
// everything not starting with `-` are positional. The first argument that
// is no option of `options` ends the parse with `error` set.
Parsed parse_args(const std::vector<std::string>& args, Table<OptionDef> options);

// The value of the last `name` (a long name) given, if any. Asking about a
// name that is not in the table parsed against is the tool's own fault,
// and throws std::logic_error: a misspelt name must not read as "not given".
const std::string* option(const Parsed& p, std::string_view name);
inline bool flag(const Parsed& p, std::string_view name) { return option(p, name) != nullptr; }

}  // namespace toolgate::cli
