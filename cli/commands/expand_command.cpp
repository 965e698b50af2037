// `toolgate expand`: what one of the macros makes of its input on a compiler.
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "args.hpp"
#include "attr.hpp"
#include "command_line.hpp"
#include "commands.hpp"
#include "compiler.hpp"
#include "console.hpp"
#include "diagnostic.hpp"
#include "expand.hpp"
#include "expr.hpp"
#include "io.hpp"
#include "iter.hpp"
#include "lib.hpp"
#include "memory.hpp"
#include "platform.hpp"
#include "printer.hpp"
#include "session.hpp"
#include "token.hpp"
#include "tool_error.hpp"

namespace toolgate::cli {
namespace {

std::optional<lib::Entry> entry_named(std::string_view name) {
  if (name.substr(0, 10) == "toolgate::") name.remove_prefix(10);
  if (name == "cfg!") name = "cfg";
  for (int i = 0; i <= static_cast<int>(lib::Entry::Gated); ++i) {
    const auto e = static_cast<lib::Entry>(i);
    if (name == lib::name(e)) return e;
  }
  return std::nullopt;
}

// The invocation as the user would write it, lexed so that the spans of the
// messages point into it; its argument tokens in a stream of their own.
struct Call {
  TokenStream args;
};

Result<Call, ToolError> lex_call(local::Session& s, lib::Entry entry,
                                 const std::string& args_text) {
  // ARGS must be Rust tokens of their own before they are put in place.
  TOOLGATE_TRY(const Lexed alone, lex_text(s, "<args>", args_text));
  const bool no_args = alone.stream.is_empty();
  const bool is_cfg = entry == lib::Entry::Cfg;
  const std::string name = lib::name(entry);
  // A line comment in ARGS must not swallow the closing parenthesis.
  const std::string close = args_text.find("//") != std::string::npos ? "\n)" : ")";
  const std::string written = is_cfg    ? "toolgate::cfg!(" + args_text + close
                              : no_args ? "#[toolgate::" + name + "]"
                                        : "#[toolgate::" + name + "(" + args_text + close + "]";
  TOOLGATE_TRY(const Lexed call, lex_text(s, is_cfg ? "<invocation>" : "<attribute>", written));
  s.set_call_site(whole(s, call.source));
  // The argument tokens: inside the last group at the top level (cfg) or in
  // the attribute's brackets.
  std::vector<Handle> arg_trees;
  const std::vector<Handle>& top = s.stream(call.stream.handle());
  Handle g = top.back();
  if (!is_cfg) g = s.stream(s.tree(g).stream).back();
  if (!no_args) arg_trees = s.stream(s.tree(g).stream);
  return Call{TokenStream::adopt(s.add_stream(arg_trees))};
}

// The macros learn the crate's MSRV from cargo's CARGO_PKG_RUST_VERSION,
// read through the host's environment: --msrv puts it there, as cargo would
// for a crate with that `rust-version`.
bool set_crate_msrv(const ReleaseArg& msrv) {
  const std::string text = release_text(msrv);
  return platform::set_env("CARGO_PKG_RUST_VERSION", text);
}

// ITEM from the command line or, for `-`, standard input.
Result<TokenStream, ToolError> lex_item(local::Session& s, const std::string& text) {
  std::string item_text = text;
  std::string item_name = "<item>";
  if (item_text == "-") {
    Result<std::string, ReadFailure> in = read_stdin();
    if (!in.ok()) return ToolError::finding("cannot read standard input: " + in.error().why);
    item_text = in.take();
    item_name = "<stdin>";
  }
  TOOLGATE_TRY(Lexed l, lex_text(s, item_name, item_text));
  return std::move(l.stream);
}

struct ExpandOptions {
  std::optional<std::string> rustc;
  std::optional<std::string> msrv;
};

Result<int, ToolError> run(const ExpandOptions& o, const std::vector<std::string>& positional) {
  if (positional.size() < 2 || positional.size() > 3) {
    return ToolError::usage(
        positional.size() < 2 ? "expected MACRO and ARGS" : "too many arguments", "expand ");
  }
  const std::optional<lib::Entry> entry = entry_named(positional[0]);
  if (!entry) {
    return ToolError::usage(
        "no macro `" + positional[0] +
            "`: expected stable, beta, nightly, since, before, not, any, all, attr, cfg or gated",
        "expand ");
  }
  const bool has_item = positional.size() == 3;
  if (*entry == lib::Entry::Cfg && has_item) {
    return ToolError::usage("`cfg` takes no ITEM", "expand ");
  }
  TOOLGATE_TRY(const Version version, compiler_for(o.rustc, "expand"));
  if (const std::optional<std::string>& m = o.msrv) {
    const std::optional<ReleaseArg> msrv = parse_release_arg(*m);
    if (!msrv) {
      return ToolError::usage("--msrv: expected a release like 1.56, not `" + *m + "`", "expand ");
    }
    if (!set_crate_msrv(*msrv)) {
      return ToolError::trouble("cannot set CARGO_PKG_RUST_VERSION for --msrv");
    }
  }

  local::Session s;
  TOOLGATE_TRY(Call call, lex_call(s, *entry, positional[1]));
  TOOLGATE_TRY(TokenStream item, has_item ? lex_item(s, positional[2])
                                          : Result<TokenStream, ToolError>(TokenStream()));

  Result<TokenStream> result = lib::expand(*entry, std::move(call.args), std::move(item), version);
  if (!result.ok()) {
    Error e = result.take_error();
    // The error as the tool shows it, and what the compiler would be
    // handed, on standard output.
    ToolError f = ToolError::from(s, e);
    f.output = local::print(into_compile_error(std::move(e))) + "\n";
    return f;
  }
  const TokenStream expansion = result.take();
  if (expansion.is_empty()) {
    err(render_note("expands to nothing: the selector does not hold, and the item is removed",
                    color_err()));
  } else {
    out(local::print(expansion) + "\n");
  }
  return kOk;
}

const Positional kPositionals[] = {
    {"MACRO",
     "stable, beta, nightly, since, before, not, any, all,\n"
     "attr, cfg or gated"},
    {"ARGS",
     "the text inside the attribute's or the invocation's\n"
     "parentheses; empty for none"},
    {"ITEM", "the item's text, or - for standard input (not for cfg)"},
};

constexpr OptionDef kOptions[] = {
    kRustcOption<ExpandOptions>,
    {"--msrv", '\0', "1.N",
     "the crate's rust-version, as cargo tells the macros\n"
     "(default: CARGO_PKG_RUST_VERSION, if set): an item kept on\n"
     "compilers above it gets its #[clippy::msrv]",
     into<&ExpandOptions::msrv>},
};

}  // namespace

const Command kExpand{
    "expand",
    "What one of the macros expands to on a compiler, as Rust text",
    "[--rustc COMPILER] [--msrv 1.N] MACRO ARGS [ITEM]",
    "Prints, as Rust text, what a toolgate macro expands to on COMPILER.",
    kPositionals,
    kOptions,
    "Example: {program} expand --rustc 1.32 attr 'since(1.31), const' 'pub fn f() {}'",
    run_with<ExpandOptions, kOptions, run>,
};

}  // namespace toolgate::cli
