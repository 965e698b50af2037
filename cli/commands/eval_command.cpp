// `toolgate eval`: does a selector hold on a compiler?
#include <optional>
#include <string>
#include <vector>

#include "args.hpp"
#include "command_line.hpp"
#include "commands.hpp"
#include "console.hpp"
#include "expr.hpp"
#include "iter.hpp"
#include "session.hpp"
#include "token.hpp"
#include "tool_error.hpp"

namespace toolgate::cli {
namespace {

// Filled by run_with from kOptions; an empty rustc makes compiler_for ask the compiler a build
// would use.
struct EvalOptions {
  std::optional<std::string> rustc;
};

// The compiler is settled before the selector is read, so when both are bad the compiler's failure
// is the one reported. parse and parse_end share one cursor: parse takes a selector from the
// front, and parse_end checks that nothing follows it. A selector that does not hold is still a
// success: `false` is printed and kOk returned.
Result<int, ToolError> run(const EvalOptions& o, const std::vector<std::string>& positional) {
  if (positional.size() != 1) {
    return ToolError::usage(
        positional.empty() ? "no SELECTOR given" : "one SELECTOR only: quote it", "eval ");
  }
  TOOLGATE_TRY(const Version version, compiler_for(o.rustc, "eval"));

  local::Session s;
  TOOLGATE_TRY(Lexed l, lex_text(s, "<command line>", positional[0]));
  s.set_call_site(whole(s, l.source));
  IterImpl cursor(std::move(l.stream));
  Result<Expr> e = expr::parse(cursor);
  if (!e.ok()) return ToolError::from(s, e.error());
  Result<void> end = token::parse_end(cursor);
  if (!end.ok()) return ToolError::from(s, end.error());
  out(e.value().eval(version) ? "true\n" : "false\n");
  return kOk;
}

const Positional kPositionals[] = {
    {"SELECTOR",
     "stable, beta, nightly, stable(1.N[.P]), nightly(YYYY-MM-DD),\n"
     "since(1.N[.P] | YYYY-MM-DD), before(...), not(s),\n"
     "any(s, ...), all(s, ...)"},
};

constexpr OptionDef kOptions[] = {kRustcOption<EvalOptions>};

}  // namespace

// The extern declaration in commands.hpp gives this const external linkage, which kCommands needs
// to point at it.
const Command kEval{
    "eval",
    "Does a selector hold on a compiler? Prints true or false",
    "[--rustc COMPILER] SELECTOR",
    "Prints `true` when SELECTOR holds on COMPILER, else `false`.",
    kPositionals,
    kOptions,
    "",
    run_with<EvalOptions, kOptions, run>,
};

}  // namespace toolgate::cli
