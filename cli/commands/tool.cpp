/*
 * Turns a command line into the run of one command and an exit status. toolgate_cli_main stores
 * the program's name, copies the arguments and calls dispatch, which answers help and version
 * itself or finds the command in kCommands and passes the rest to run_command. Failures travel
 * back as ToolError values that become a status at the end, while exceptions are caught only in
 * the entry point. The name must be set before anything is printed, since with_program puts it
 * into every help text.
 */
#include "tool.hpp"

#include <algorithm>
#include <exception>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "commands.hpp"
#include "console.hpp"
#include "diagnostic.hpp"
#include "platform.hpp"
#include "tool_error.hpp"

#ifndef TOOLGATE_VERSION
#error "TOOLGATE_VERSION must be defined by the build: the crate's version"
#endif

namespace toolgate::cli {
namespace {

// Where the help of an option or positional starts, in the lists of --help.
constexpr std::size_t kHelpColumn = 20;

const char kToolHelpHead[] =
    "toolgate: compiler-version gates of Rust code, without the compilers\n"
    "\n"
    "Usage: {program} COMMAND [OPTIONS] ...\n"
    "\n"
    "Commands:\n";

const char kToolHelpTail[] =
    "\n"
    "Run `{program} COMMAND --help` for the options of one command,\n"
    "`{program} --version` for the tool's version.\n"
    "\n"
    "COMPILER is what `rustc --version` or `rustc -vV` prints, pasted whole, or 1.N,\n"
    "1.N.P, 1.N.P-beta.K, nightly-YYYY-MM-DD or dev. Without --rustc, the compiler\n"
    "a build would use ($RUSTC, else rustc on PATH) is asked with -vV.\n"
    "\n"
    "Exit status: 0 fine, 1 a finding or an error in the input, 2 a usage error or\n"
    "something that could not be read or done.\n";

// One entry of a list: the label, then its help from kHelpColumn on, each
// later line of it indented to there. A label too long for its column has
// the help start on the next line.
void list_entry(std::string& out, std::string_view label, std::string_view help) {
  out += "  ";
  out += label;
  // The two leading spaces, the label and a gap of at least two must fit in 20 columns, so a label
  // of up to 16 characters shares its line with the help. `--dry-run` has 9 and is followed by 9
  // spaces; one of 17 goes on a line of its own. The test also keeps the subtraction below from
  // wrapping.
  if (2 + label.size() + 2 > kHelpColumn) {
    out += '\n';
    out.append(kHelpColumn, ' ');
  } else {
    out.append(kHelpColumn - 2 - label.size(), ' ');
  }
  // A help text should not end in a newline, which would leave a line of bare indentation.
  for (const char c : help) {
    out += c;
    if (c == '\n') out.append(kHelpColumn, ' ');
  }
  out += '\n';
}

std::string label(const OptionDef& o) {
  std::string s;
  if (o.short_name != '\0') s = std::string("-") + o.short_name + ", ";
  s += o.name;
  if (o.takes_value()) s += " " + std::string(o.value);
  return s;
}

const Command* command_named(std::string_view name) {
  for (const Command* c : kCommands) {
    if (c->name == name) return c;
  }
  return nullptr;
}

Result<int, ToolError> help(const std::vector<std::string>& args) {
  // out returns nothing, so the comma makes kOk the value returned. Arguments after the first are
  // ignored.
  if (args.empty()) return out(tool_help()), kOk;
  if (const Command* c = command_named(args[0])) return out(command_help(*c)), kOk;
  return ToolError::usage("no command `" + args[0] + "`", "");
}

Result<int, ToolError> dispatch(std::vector<std::string> args) {
  // Without a command the same help is shown as a usage error, so a script that forgot the command
  // does not see success.
  if (args.empty()) return ToolError::shown_as(ToolError::Kind::Usage, tool_help());
  // A copy, not a reference: the erase below moves the next argument into the first place.
  const std::string name = args[0];
  args.erase(args.begin());
  if (name == "-h" || name == "--help") return out(tool_help()), kOk;
  if (name == "-V" || name == "--version") {
    return out("toolgate " TOOLGATE_VERSION "\n"), kOk;
  }
  // The built-in words are matched before the table, so a command of the same name in kCommands
  // would not be reached.
  if (name == "help") return help(args);
  if (const Command* c = command_named(name)) return run_command(*c, args);
  return ToolError::usage("no command `" + name + "`: expected " + command_names(), "");
}

// The message of an exception that got this far, on standard error.
int trouble(const char* what) { return show(ToolError::trouble(what)); }

}  // namespace

std::string with_program(std::string_view text) {
  static constexpr std::string_view kMark = "{program}";
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = text.find(kMark); at != std::string_view::npos;
       at = text.find(kMark, from)) {
    out.append(text.substr(from, at - from));
    out += program();
    // The search goes on behind the mark in the source text, so a program name that itself
    // contains the mark is not expanded again.
    from = at + kMark.size();
  }
  out.append(text.substr(from));
  return out;
}

std::string command_help(const Command& c) {
  std::string s = "Usage: {program} " + std::string(c.name);
  if (!c.usage.empty()) s += " " + std::string(c.usage);
  s += "\n\n";
  s += c.description;
  s += "\n\n";
  for (const Positional& a : c.positionals) list_entry(s, a.name, a.help);
  for (const OptionDef& o : c.options) list_entry(s, label(o), o.help);
  list_entry(s, label(kHelpOption), kHelpOption.help);
  if (!c.after.empty()) {
    s += "\n";
    s += c.after;
    s += "\n";
  }
  return with_program(s);
}

std::string tool_help() {
  std::size_t width = 0;
  for (const Command* c : kCommands) width = std::max(width, c->name.size());
  std::string s = kToolHelpHead;
  for (const Command* c : kCommands) {
    s += "  ";
    s += c->name;
    // Pads to the longest name plus two: with a longest name of 7, `gates` gets 4 spaces. The
    // width is a maximum over the same table, so the subtraction cannot wrap.
    s.append(width + 2 - c->name.size(), ' ');
    s += c->summary;
    s += "\n";
  }
  s += kToolHelpTail;
  return with_program(s);
}

std::string command_names() {
  std::string s;
  constexpr std::size_t n = std::size(kCommands);
  for (std::size_t i = 0; i < n; ++i) {
    // The last separator is the word: three names give `a, b or c`, two give `a or b`, and one
    // stands alone.
    if (i > 0) s += i + 1 == n ? " or " : ", ";
    s += kCommands[i]->name;
  }
  return s;
}

int run_command(const Command& command, const std::vector<std::string>& args) {
  const Parsed p = parse_args(args, command.options);
  // Looked at before the error, so a request for help wins if the parser set both.
  if (p.help) return out(command_help(command)), kOk;
  if (!p.error.empty()) return show(ToolError::usage(p.error, std::string(command.name) + " "));
  return command.run(p);
}

}  // namespace toolgate::cli

extern "C" int toolgate_cli_main(int argc, char** argv) {
  using namespace toolgate::cli;
  // Everything that can throw is inside, because the caller may be C or Rust, which cannot catch a
  // C++ exception.
  try {
    platform::setup_console();
    set_program(argc > 0 && argv[0] != nullptr ? argv[0] : "");
    std::vector<std::string> args;
    // A null entry becomes an empty string, as building a std::string from a null pointer is
    // undefined.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
    const int code = status_of(dispatch(std::move(args)));
    // Standard output is buffered, so a failed write may show only at this flush. It is checked
    // after the command and replaces even a status of success, since the answer did not arrive
    // whole.
    if (!output_complete()) return trouble("cannot write the output");
    return code;
  } catch (const std::bad_alloc&) {
    return trouble("out of memory");
  } catch (const std::exception& e) {
    return trouble((std::string("internal error: ") + e.what()).c_str());
  } catch (...) {
    return trouble("internal error");
  }
}
