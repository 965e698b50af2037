/*
 * Turns a command line into one exit status. The entry point records the program's name before
 * dispatch, because the help text reads it, then dispatch answers help and version requests or
 * hands the remaining arguments to a command. Once the command returns, the output is checked, so
 * a failed write overrides the command's own status.
 */
#include "tool.hpp"

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "commands.hpp"
#include "console.hpp"
#include "diagnostic.hpp"

#ifndef TOOLGATE_VERSION
#error "TOOLGATE_VERSION must be defined by the build: the crate's version"
#endif

namespace toolgate::cli {
namespace {

std::string tool_help() {
  const std::string& p = program();
  return "toolgate: compiler-version gates of Rust code, without the compilers\n"
         "\n"
         "Usage: " +
         p +
         " COMMAND [OPTIONS] ...\n"
         "\n"
         "Commands:\n"
         "  eval    Does a selector hold on a compiler? Prints true or false\n"
         "  expand  What one of the ten macros expands to on a compiler, as Rust text\n"
         "  gates   Every gate of a crate, and on which supported compilers it holds\n"
         "\n"
         "Run `" +
         p + " COMMAND --help` for the options of one command,\n`" + p +
         " --version` for the tool's version.\n"
         "\n"
         "COMPILER is what `rustc --version` or `rustc -vV` prints, pasted whole, or 1.N,\n"
         "1.N.P, 1.N.P-beta.K, nightly-YYYY-MM-DD or dev. Without --rustc, the compiler\n"
         "a build would use ($RUSTC, else rustc on PATH) is asked with -vV.\n"
         "\n"
         "Exit status: 0 fine, 1 a finding or an error in the input, 2 a usage error or\n"
         "something that could not be read or done.\n";
}

int help(const std::vector<std::string>& args) {
  // The comma operator prints first and then yields kOk. Only args[0] is looked at, so further
  // words are ignored.
  if (args.empty()) return out(tool_help()), kOk;
  if (args[0] == "eval") return out(eval_help()), kOk;
  if (args[0] == "expand") return out(expand_help()), kOk;
  if (args[0] == "gates") return out(gates_help()), kOk;
  return usage("no command `" + args[0] + "`", "");
}

int dispatch(std::vector<std::string> args) {
  if (args.empty()) {
    // A missing command is an error, so the text that `--help` prints with kOk goes to standard
    // error here.
    err(tool_help());
    return kTrouble;
  }
  const std::string command = args[0];
  // `help eval` leaves {"eval"}, so help and the commands find their own first argument at
  // args[0].
  args.erase(args.begin());
  if (command == "-h" || command == "--help") return out(tool_help()), kOk;
  if (command == "-V" || command == "--version") {
    // Literals are joined at compile time, so TOOLGATE_VERSION must be defined as a quoted string.
    return out("toolgate " TOOLGATE_VERSION "\n"), kOk;
  }
  if (command == "help") return help(args);
  if (command == "eval") return run_eval(args);
  if (command == "expand") return run_expand(args);
  if (command == "gates") return run_gates(args);
  return usage("no command `" + command + "`: expected eval, expand or gates", "");
}

// The message of an exception that got this far, on standard error.
int trouble(const char* what) {
  err(render(what, std::nullopt, color_err()));
  return kTrouble;
}

}  // namespace
}  // namespace toolgate::cli

extern "C" int toolgate_cli_main(int argc, char** argv) {
  using namespace toolgate::cli;
  try {
    set_program(argc > 0 && argv[0] != nullptr ? argv[0] : "");
    std::vector<std::string> args;
    // A null entry becomes an empty argument, as constructing a std::string from null is
    // undefined.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
    const int code = dispatch(std::move(args));
    if (!output_complete()) return trouble("cannot write the output");
    return code;
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, which would otherwise take it.
    return trouble("out of memory");
  } catch (const std::exception& e) {
    return trouble((std::string("internal error: ") + e.what()).c_str());
  } catch (...) {
    return trouble("internal error");
  }
}
