// `toolgate eval`: does a selector hold on a compiler?
#include "args.hpp"
#include "command_line.hpp"
#include "commands.hpp"
#include "console.hpp"
#include "expr.hpp"
#include "iter.hpp"
#include "session.hpp"
#include "token.hpp"

namespace toolgate::cli {

std::string eval_help() {
  return "Usage: " + program() +
         " eval [--rustc COMPILER] SELECTOR\n"
         "\n"
         "Prints `true` when SELECTOR holds on COMPILER, else `false`.\n"
         "\n"
         "  SELECTOR          stable, beta, nightly, stable(1.N[.P]), nightly(YYYY-MM-DD),\n"
         "                    since(1.N[.P] | YYYY-MM-DD), before(...), not(s), any(s, ...),\n"
         "                    all(s, ...)\n"
         "  --rustc COMPILER  the compiler to ask about (see `" +
         program() +
         " --help`)\n"
         "  -h, --help        this text\n";
}

// Settles the arguments first, then the compiler, then the selector, and prints an answer only
// once all three are good.
int run_eval(const std::vector<std::string>& args) {
  const Parsed p = parse_args(args, {"--rustc"}, {});
  // `out` returns nothing; the comma operator runs it and then yields kOk as the result.
  if (p.help) return out(eval_help()), kOk;
  if (!p.error.empty()) return usage(p.error, "eval ");
  if (p.positional.size() != 1) {
    // A selector with unquoted spaces arrives from the shell as several arguments.
    return usage(p.positional.empty() ? "no SELECTOR given" : "one SELECTOR only: quote it",
                 "eval ");
  }
  TOOLGATE_TRY(const Version version, compiler_for(p, "eval"));

  local::Session s;
  TOOLGATE_TRY(Lexed l, lex_text(s, "<command line>", p.positional[0]));
  // Needs the source that lexing registered, so it follows lex_text; it precedes parsing, so that
  // errors raised there find the call site set.
  s.set_call_site(whole(s, l.source));
  IterImpl cursor(std::move(l.stream));
  Result<Expr> e = expr::parse(cursor);
  if (!e.ok()) return failed(s, e.take_error());
  // Continues on the same cursor, after parse has taken the selector.
  Result<void> end = token::parse_end(cursor);
  if (!end.ok()) return failed(s, end.take_error());
  out(e.value().eval(version) ? "true\n" : "false\n");
  // The answer is in the output alone: a selector that does not hold prints `false` and still
  // returns kOk.
  return kOk;
}

}  // namespace toolgate::cli
