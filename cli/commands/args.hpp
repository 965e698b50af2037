// The options and positional arguments of one command, read against the
// command's table of options: the same table that its --help is written from.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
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

// Where an option goes in the options of its command, a struct of typed
// fields per command: `into<&EvalOptions::rustc>`. The field is named by a
// member pointer, so that a misspelt one does not compile; a flag is a
// `bool`, an option with a value a `std::optional<std::string>` that the
// last one given sets.
struct Binding {
  std::string_view type;  // the struct the field is of (struct_tag<S>()); empty for none
  void (*put)(void* options, std::string value) = nullptr;
  bool flag = false;
};

// A name for the struct S, unique to it, that compilers compare as a
// constant: an address would be one, but not under every sanitizer.
template <class S>
constexpr std::string_view struct_tag() {
#if defined(_MSC_VER) && !defined(__clang__)
  return __FUNCSIG__;
#else
  return __PRETTY_FUNCTION__;
#endif
}

namespace detail {
template <class M>
struct MemberOf;
template <class S, class F>
struct MemberOf<F S::*> {
  using Struct = S;
  using Field = F;
};
template <auto M>
void put(void* options, std::string value) {
  using S = typename MemberOf<decltype(M)>::Struct;
  using F = typename MemberOf<decltype(M)>::Field;
  if constexpr (std::is_same_v<F, bool>) {
    static_cast<S*>(options)->*M = true;
  } else {
    static_assert(std::is_same_v<F, std::optional<std::string>>,
                  "an option's field is a bool (a flag) or a std::optional<std::string>");
    static_cast<S*>(options)->*M = std::move(value);
  }
}
}  // namespace detail

template <auto M>
inline constexpr Binding into{struct_tag<typename detail::MemberOf<decltype(M)>::Struct>(),
                              &detail::put<M>,
                              std::is_same_v<typename detail::MemberOf<decltype(M)>::Field, bool>};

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
  Binding field{};         // where run_with puts it; none in a table read with option()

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

// Whether every option of `table` goes into a field of `S`, a flag into a
// bool and a value into a string: what run_with holds a command's table to
// when it compiles.
template <class S, std::size_t N>
constexpr bool bound_to(const OptionDef (&table)[N]) {
  for (const OptionDef& o : table) {
    // Only into<> sets a type, and with it `put`: the tag is the whole check
    // (a function's address is no constant to every compiler's sanitizers).
    if (o.field.type != struct_tag<S>()) return false;
    if (o.field.flag == o.takes_value()) return false;
  }
  return true;
}

// The options of a parse put into the fields their table binds them to, in
// the order given (the last of an option repeated wins). `type` is the
// struct's tag; an option bound to another struct is the tool's own fault,
// and throws std::logic_error (bound_to rules it out where it compiles).
void fill(const Parsed& p, void* options, std::string_view type);

template <class S>
S options_of(const Parsed& p) {
  S s{};
  fill(p, &s, struct_tag<S>());
  return s;
}

}  // namespace toolgate::cli
