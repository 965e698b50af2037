// toolgate: evaluate a selector, expand a macro, audit every gate of a crate.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "attr.hpp"
#include "compiler.hpp"
#include "coverage.hpp"
#include "diagnostic.hpp"
#include "expand.hpp"
#include "gates.hpp"
#include "io.hpp"
#include "iter.hpp"
#include "lexer.hpp"
#include "lib.hpp"
#include "manifest.hpp"
#include "printer.hpp"
#include "session.hpp"
#include "token.hpp"

namespace fs = std::filesystem;
using namespace toolgate;
using namespace toolgate::cli;

namespace {

constexpr int kOk = 0;
constexpr int kFinding = 1;
constexpr int kUsage = 2;

const char kToolHelp[] =
    "toolgate: compiler-version gates of Rust code, without the compilers\n"
    "\n"
    "Usage: toolgate COMMAND [OPTIONS] ...\n"
    "\n"
    "Commands:\n"
    "  eval    Does a selector hold on a compiler? Prints true or false\n"
    "  expand  What one of the ten macros expands to on a compiler, as Rust text\n"
    "  gates   Every gate of a crate, and on which supported compilers it holds\n"
    "\n"
    "Run `toolgate COMMAND --help` for the options of one command.\n"
    "\n"
    "COMPILER is what `rustc --version` or `rustc -vV` prints, pasted whole, or 1.N,\n"
    "1.N.P, 1.N.P-beta.K, nightly-YYYY-MM-DD or dev. Without --rustc, the compiler\n"
    "a build would use ($RUSTC, else rustc on PATH) is asked with -vV.\n"
    "\n"
    "Exit status: 0 fine, 1 a finding or an error in the input, 2 a usage error.\n";

const char kEvalHelp[] =
    "Usage: toolgate eval [--rustc COMPILER] SELECTOR\n"
    "\n"
    "Prints `true` when SELECTOR holds on COMPILER, else `false`.\n"
    "\n"
    "  SELECTOR          stable, beta, nightly, stable(1.N[.P]), nightly(YYYY-MM-DD),\n"
    "                    since(1.N[.P] | YYYY-MM-DD), before(...), not(s), any(s, ...),\n"
    "                    all(s, ...)\n"
    "  --rustc COMPILER  the compiler to ask about (see `toolgate --help`)\n"
    "  -h, --help        this text\n";

const char kExpandHelp[] =
    "Usage: toolgate expand [--rustc COMPILER] MACRO ARGS [ITEM]\n"
    "\n"
    "Prints, as Rust text, what a toolgate macro expands to on COMPILER.\n"
    "\n"
    "  MACRO             stable, beta, nightly, since, before, not, any, all, attr or cfg\n"
    "  ARGS              the text inside the attribute's or the invocation's\n"
    "                    parentheses; empty for none\n"
    "  ITEM              the item's text, or - for standard input (not for cfg)\n"
    "  --rustc COMPILER  the compiler to ask about (see `toolgate --help`)\n"
    "  -h, --help        this text\n"
    "\n"
    "Example: toolgate expand --rustc 1.32 attr 'since(1.31), const' 'pub fn f() {}'\n";

const char kGatesHelp[] =
    "Usage: toolgate gates [--msrv 1.N] [--until 1.N] [--deny-stale] [--format text|json] PATH...\n"
    "\n"
    "Finds every use of toolgate in the .rs files under each PATH (skipping target/\n"
    "and hidden folders) and tells on which compilers of the supported range each\n"
    "selector holds: every stable, beta, nightly and dev compiler whose release\n"
    "number lies from --msrv to --until, exactly. A gate that holds on every one of\n"
    "them is stale (it can go), one that holds on none is dead (it hides dead code).\n"
    "\n"
    "  --msrv 1.N        first release of the range (default: rust-version of the\n"
    "                    nearest Cargo.toml above each file, else 1.0)\n"
    "  --until 1.N       last release of the range (default: the current stable\n"
    "                    release by the six-week release calendar)\n"
    "  --deny-stale      exit 1 when a gate is stale or dead, for CI\n"
    "  --format FORMAT   text (default) or json: one object per line and gate, with\n"
    "                    file, line, column, selector, holds and status\n"
    "  -h, --help        this text\n";

void out(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }
void err(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stderr); }

bool color_err() {
  static const bool color = use_color(2);
  return color;
}

int usage(std::string_view message, std::string_view synopsis_of) {
  err(render(message, std::nullopt, color_err()));
  err("Run `toolgate " + std::string(synopsis_of) + "--help` for usage.\n");
  return kUsage;
}

// Options and positional arguments of one command.
struct Parsed {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;  // name, value ("" for flags)
  bool help = false;
  std::string error;
};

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
    const std::size_t eq = a.find('=');
    const std::string name = a.substr(0, eq);
    if (valued.count(name) != 0) {
      if (eq != std::string::npos) {
        p.options.emplace_back(name, a.substr(eq + 1));
      } else if (i + 1 < args.size()) {
        p.options.emplace_back(name, args[++i]);
      } else {
        p.error = "`" + name + "` needs a value";
        return p;
      }
    } else if (flags.count(name) != 0 && eq == std::string::npos) {
      p.options.emplace_back(name, "");
    } else {
      p.error = "unknown option `" + a + "`";
      return p;
    }
  }
  return p;
}

const std::string* option(const Parsed& p, std::string_view name) {
  const std::string* found = nullptr;
  for (const auto& [n, v] : p.options) {
    if (n == name) found = &v;
  }
  return found;
}

// The compiler of --rustc, or the one a build would use. Sets `code` on
// failure.
std::optional<Version> compiler_for(const Parsed& p, std::string_view command, int* code) {
  if (const std::string* text = option(p, "--rustc")) {
    std::variant<Version, std::string> v = parse_compiler(*text, today());
    if (std::holds_alternative<Version>(v)) return std::get<Version>(v);
    *code = usage("--rustc: " + std::get<std::string>(v), std::string(command) + " ");
    return std::nullopt;
  }
  std::variant<Version, std::string> v = detect_compiler();
  if (std::holds_alternative<Version>(v)) return std::get<Version>(v);
  err(render(std::get<std::string>(v), std::nullopt, color_err()));
  *code = kFinding;
  return std::nullopt;
}

// A text of the command line, lexed as its own source of the session.
struct Lexed {
  std::uint32_t source = 0;
  std::optional<TokenStream> stream;
};

Lexed lex_text(local::Session& s, std::string name, std::string text) {
  Lexed l;
  if (const std::optional<std::size_t> bad = invalid_utf8(text)) {
    err(render("`" + name + "` is not valid UTF-8", std::nullopt, color_err()));
    return l;
  }
  l.source = s.add_source(std::move(name), std::move(text));
  local::LexResult r = local::lex_source(l.source);
  if (!r.ok()) {
    err(render(r.error().message, place_of(s, r.error().at), color_err()));
    return l;
  }
  l.stream = r.take();
  return l;
}

Span whole(local::Session& s, std::uint32_t source) {
  return s.make_span(
      local::SpanRange{source, 0, static_cast<std::uint32_t>(s.source_text(source).size())});
}

int failed(local::Session& s, Error&& e) {
  err(render(e.msg, place_of(s, e), color_err()));
  return kFinding;
}

int run_eval(const std::vector<std::string>& args) {
  const Parsed p = parse_args(args, {"--rustc"}, {});
  if (p.help) return out(kEvalHelp), kOk;
  if (!p.error.empty()) return usage(p.error, "eval ");
  if (p.positional.size() != 1) {
    return usage(p.positional.empty() ? "no SELECTOR given" : "one SELECTOR only: quote it",
                 "eval ");
  }
  int code = kOk;
  const std::optional<Version> version = compiler_for(p, "eval", &code);
  if (!version) return code;

  local::Session s;
  Lexed l = lex_text(s, "<command line>", p.positional[0]);
  if (!l.stream) return kFinding;
  s.set_call_site(whole(s, l.source));
  IterImpl cursor(std::move(*l.stream));
  Result<Expr> e = expr::parse(cursor);
  if (!e.ok()) return failed(s, e.take_error());
  Result<void> end = token::parse_end(cursor);
  if (!end.ok()) return failed(s, end.take_error());
  out(e.value().eval(*version) ? "true\n" : "false\n");
  return kOk;
}

std::optional<lib::Entry> entry_named(std::string_view name) {
  if (name.substr(0, 10) == "toolgate::") name.remove_prefix(10);
  if (name == "cfg!") name = "cfg";
  for (int i = 0; i <= static_cast<int>(lib::Entry::Cfg); ++i) {
    const auto e = static_cast<lib::Entry>(i);
    if (name == lib::name(e)) return e;
  }
  return std::nullopt;
}

int run_expand(const std::vector<std::string>& args) {
  const Parsed p = parse_args(args, {"--rustc"}, {});
  if (p.help) return out(kExpandHelp), kOk;
  if (!p.error.empty()) return usage(p.error, "expand ");
  if (p.positional.size() < 2 || p.positional.size() > 3) {
    return usage(p.positional.size() < 2 ? "expected MACRO and ARGS" : "too many arguments",
                 "expand ");
  }
  const std::optional<lib::Entry> entry = entry_named(p.positional[0]);
  if (!entry) {
    return usage("no macro `" + p.positional[0] +
                     "`: expected stable, beta, nightly, since, before, not, any, all, attr or cfg",
                 "expand ");
  }
  const bool is_cfg = *entry == lib::Entry::Cfg;
  if (is_cfg && p.positional.size() == 3) return usage("`cfg` takes no ITEM", "expand ");
  int code = kOk;
  const std::optional<Version> version = compiler_for(p, "expand", &code);
  if (!version) return code;

  local::Session s;
  // ARGS must be Rust tokens of their own before they are put in place.
  const std::string& args_text = p.positional[1];
  Lexed alone = lex_text(s, "<args>", args_text);
  if (!alone.stream) return kFinding;
  const bool no_args = alone.stream->is_empty();

  // The attribute or invocation as a user writes it: the spans of the
  // messages point into it.
  const std::string name = lib::name(*entry);
  const std::string close = args_text.find("//") != std::string::npos ? "\n)" : ")";
  const std::string written = is_cfg    ? "toolgate::cfg!(" + args_text + close
                              : no_args ? "#[toolgate::" + name + "]"
                                        : "#[toolgate::" + name + "(" + args_text + close + "]";
  Lexed call = lex_text(s, is_cfg ? "<invocation>" : "<attribute>", written);
  if (!call.stream) return kFinding;
  s.set_call_site(whole(s, call.source));
  // Its argument tokens: inside the last group at the top level (cfg) or in
  // the attribute's brackets.
  std::vector<Handle> arg_trees;
  {
    const std::vector<Handle>& top = s.stream(call.stream->handle());
    Handle g = top.back();
    if (!is_cfg) {
      const std::vector<Handle>& inside = s.stream(s.tree(g).stream);
      g = inside.back();
    }
    if (!no_args) arg_trees = s.stream(s.tree(g).stream);
  }
  TokenStream args_stream = TokenStream::adopt(s.add_stream(arg_trees));

  TokenStream item;
  if (p.positional.size() == 3) {
    std::string item_text = p.positional[2];
    std::string item_name = "<item>";
    if (item_text == "-") {
      Read in = read_stdin();
      if (!in.ok) {
        err(render("cannot read standard input: " + in.why, std::nullopt, color_err()));
        return kFinding;
      }
      item_text = std::move(in.bytes);
      item_name = "<stdin>";
    }
    Lexed l = lex_text(s, item_name, item_text);
    if (!l.stream) return kFinding;
    item = std::move(*l.stream);
  }

  Result<TokenStream> result =
      lib::expand(*entry, std::move(args_stream), std::move(item), *version);
  if (!result.ok()) {
    Error e = result.take_error();
    err(render(e.msg, place_of(s, e), color_err()));
    out(local::print(into_compile_error(std::move(e))) + "\n");
    return kFinding;
  }
  const TokenStream expansion = result.take();
  if (expansion.is_empty()) {
    err("note: expands to nothing: the selector does not hold, and the item is removed\n");
  } else {
    out(local::print(expansion) + "\n");
  }
  return kOk;
}

// ---- gates ------------------------------------------------------------------

std::string json_string(std::string_view s) {
  std::string o = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      o += '\\';
      o += static_cast<char>(c);
    } else if (c == '\n') {
      o += "\\n";
    } else if (c == '\t') {
      o += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      o += buf;
    } else {
      o += static_cast<char>(c);
    }
  }
  return o + "\"";
}

// Invalid UTF-8 in a file name becomes U+FFFD, so that JSON stays JSON.
std::string valid_text(std::string s) {
  while (const std::optional<std::size_t> bad = invalid_utf8(s)) s.replace(*bad, 1, "\xEF\xBF\xBD");
  return s;
}

std::string release_text(const ReleaseArg& r) {
  std::string s = "1." + std::to_string(r.minor);
  if (r.patch) s += "." + std::to_string(*r.patch);
  return s;
}

struct Audit {
  bool json = false;
  bool deny_stale = false;
  std::optional<ReleaseArg> msrv;  // --msrv
  ReleaseArg until;
  int errors = 0;
  int counts[4] = {0, 0, 0, 0};  // live, stale, dead, malformed
  std::string last_range;
  std::set<std::string> reported;  // manifest errors, once each
};

void report_error(Audit& a, const std::string& diagnostic) {
  ++a.errors;
  err(diagnostic);
}

void audit_file(Audit& a, Manifests& manifests, const fs::path& path) {
  const std::string name = valid_text(path.generic_string());
  // The supported range of this file's crate.
  ReleaseArg lo{0, std::nullopt};
  std::string origin = "--msrv";
  if (a.msrv) {
    lo = *a.msrv;
  } else {
    const Msrv m = manifests.for_file(path);
    if (m.error) {
      if (a.reported.insert(*m.error).second) report_error(a, *m.error);
      return;
    }
    if (m.release) {
      lo = *m.release;
      origin = "rust-version in " + m.manifest;
    } else {
      origin = m.manifest.empty() ? "no Cargo.toml: from 1.0" : "no rust-version in " + m.manifest + ": from 1.0";
    }
  }
  const Range range{linear(lo.minor, lo.patch.value_or(0)),
                    linear(a.until.minor, a.until.patch.value_or(65535))};
  if (range.lo > range.hi) {
    report_error(a, render("`" + name + "`: the minimum supported release " + release_text(lo) +
                               " (" + origin + ") is later than " + release_text(a.until),
                           std::nullopt, color_err()));
    return;
  }

  const Read file = read_file(path.string());
  if (!file.ok) {
    report_error(a, render("cannot read `" + name + "`: " + file.why, std::nullopt, color_err()));
    return;
  }
  const FileGates found = find_gates(name, file.bytes, color_err());
  if (found.error) {
    report_error(a, *found.error);
    return;
  }

  const std::string range_text = release_text(lo) + " to " + release_text(a.until);
  const std::string range_line = "supported: " + range_text + " (" + origin + ")";
  for (const Gate& g : found.gates) {
    const std::string where = name + ":" + std::to_string(g.line) + ":" + std::to_string(g.column);
    if (!a.json && range_line != a.last_range) {
      out(range_line + "\n");
      a.last_range = range_line;
    }
    if (!g.parsed) {
      ++a.counts[3];
      report_error(a, g.diagnostic);
      if (a.json) {
        out("{\"file\":" + json_string(name) + ",\"line\":" + std::to_string(g.line) +
            ",\"column\":" + std::to_string(g.column) + ",\"selector\":" +
            json_string(g.selector) + ",\"holds\":null,\"status\":\"malformed\",\"error\":" +
            json_string(g.message) + "}\n");
      } else {
        out(where + ": " + (g.selector.empty() ? "" : g.selector + ": ") + "malformed: " +
            g.message + "\n");
      }
      continue;
    }
    const Coverage c = analyse(*g.parsed, range);
    const Status st = status(c);
    ++a.counts[static_cast<int>(st)];
    const std::string holds = describe(c);
    if (a.json) {
      out("{\"file\":" + json_string(name) + ",\"line\":" + std::to_string(g.line) +
          ",\"column\":" + std::to_string(g.column) + ",\"selector\":" + json_string(g.selector) +
          ",\"holds\":" + json_string(holds) + ",\"status\":\"" + status_name(st) + "\"}\n");
    } else {
      out(where + ": " + g.selector + ": " + holds +
          (st == Status::Live ? "" : std::string(" (") + status_name(st) + ")") + "\n");
    }
  }
}

bool hidden_or_target(const fs::path& p) {
  const std::string n = p.filename().string();
  return n == "target" || (n.size() > 1 && n[0] == '.' && n != "..");
}

// The files to audit under one PATH, sorted; errors reported on the way.
std::vector<fs::path> files_under(Audit& a, const std::string& root) {
  std::vector<fs::path> files;
  std::error_code ec;
  const fs::file_status st = fs::status(root, ec);
  if (ec || !fs::exists(st)) {
    const fs::file_status link = fs::symlink_status(root, ec);
    report_error(a, render("cannot read `" + valid_text(root) + "`: " +
                               (fs::is_symlink(link) ? "the link points nowhere"
                                                     : "no such file or directory"),
                           std::nullopt, color_err()));
    return files;
  }
  if (!fs::is_directory(st)) return {fs::path(root)};
  fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
  if (ec) {
    report_error(a, render("cannot read the folder `" + valid_text(root) + "`: " + ec.message(),
                           std::nullopt, color_err()));
    return files;
  }
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) {
      report_error(a, render("cannot read under `" + valid_text(root) + "`: " + ec.message(),
                             std::nullopt, color_err()));
      ec.clear();
      break;
    }
    const fs::path& p = it->path();
    std::error_code e2;
    if (it->is_directory(e2)) {
      if (hidden_or_target(p)) {
        it.disable_recursion_pending();
      } else if (fs::directory_iterator probe(p, e2); e2) {
        // Told here, so that the walk goes on with the folders after it.
        report_error(a, render("cannot read the folder `" + valid_text(p.generic_string()) +
                                   "`: " + e2.message(),
                               std::nullopt, color_err()));
        it.disable_recursion_pending();
      }
      continue;
    }
    if (p.extension() == ".rs" && !hidden_or_target(p)) files.push_back(p);
  }
  std::sort(files.begin(), files.end());
  return files;
}

int run_gates(const std::vector<std::string>& args) {
  const Parsed p = parse_args(args, {"--msrv", "--until", "--format"}, {"--deny-stale"});
  if (p.help) return out(kGatesHelp), kOk;
  if (!p.error.empty()) return usage(p.error, "gates ");
  if (p.positional.empty()) return usage("no PATH given", "gates ");
  Audit a;
  a.deny_stale = option(p, "--deny-stale") != nullptr;
  if (const std::string* f = option(p, "--format")) {
    if (*f != "text" && *f != "json") {
      return usage("--format: expected `text` or `json`, not `" + *f + "`", "gates ");
    }
    a.json = *f == "json";
  }
  if (const std::string* m = option(p, "--msrv")) {
    a.msrv = parse_release_arg(*m);
    if (!a.msrv) return usage("--msrv: expected a release like 1.56, not `" + *m + "`", "gates ");
  }
  if (const std::string* u = option(p, "--until")) {
    const std::optional<ReleaseArg> until = parse_release_arg(*u);
    if (!until) return usage("--until: expected a release like 1.85, not `" + *u + "`", "gates ");
    a.until = *until;
  } else {
    const std::int64_t stable = cli::calendar::stable_on(today());
    a.until = ReleaseArg{static_cast<std::uint16_t>(std::clamp<std::int64_t>(stable, 0, 65535)),
                         std::nullopt};
  }
  if (a.msrv && linear(a.msrv->minor, a.msrv->patch.value_or(0)) >
                    linear(a.until.minor, a.until.patch.value_or(65535))) {
    return usage("--msrv " + release_text(*a.msrv) + " is later than --until " +
                     release_text(a.until),
                 "gates ");
  }

  Manifests manifests(color_err());
  for (const std::string& root : p.positional) {
    for (const fs::path& file : files_under(a, root)) audit_file(a, manifests, file);
  }

  const int total = a.counts[0] + a.counts[1] + a.counts[2] + a.counts[3];
  if (!a.json) {
    out(std::to_string(total) + (total == 1 ? " gate" : " gates") + ": " +
        std::to_string(a.counts[0]) + " live, " + std::to_string(a.counts[1]) + " stale, " +
        std::to_string(a.counts[2]) + " dead, " + std::to_string(a.counts[3]) + " malformed\n");
  }
  const int stale = a.counts[1] + a.counts[2];
  if (a.deny_stale && stale > 0) {
    err(render(stale == 1 ? "1 gate is stale or dead: it holds on every supported compiler or "
                            "on none"
                          : std::to_string(stale) +
                                " gates are stale or dead: each holds on every supported "
                                "compiler or on none",
               std::nullopt, color_err()));
    return kFinding;
  }
  return a.errors > 0 ? kFinding : kOk;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    err(kToolHelp);
    return kUsage;
  }
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "-h" || command == "--help") return out(kToolHelp), kOk;
  if (command == "help") {
    if (args.empty()) return out(kToolHelp), kOk;
    if (args[0] == "eval") return out(kEvalHelp), kOk;
    if (args[0] == "expand") return out(kExpandHelp), kOk;
    if (args[0] == "gates") return out(kGatesHelp), kOk;
    return usage("no command `" + args[0] + "`", "");
  }
  if (command == "eval") return run_eval(args);
  if (command == "expand") return run_expand(args);
  if (command == "gates") return run_gates(args);
  return usage("no command `" + command + "`: expected eval, expand or gates", "");
}
