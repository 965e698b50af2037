// Arbitrary bytes as a macro call: the bytes before the first 0 byte are the
// arguments (ARGS), the bytes after it the annotated item (ITEM). Both are
// read as Rust source by the local lexer (« » make invisible groups); an
// input that does not lex is skipped. Each of the ten entries then runs with
// ARGS as its arguments and ITEM as its item (for `cfg`, ARGS is the whole
// input) on a stable, a beta, a nightly and a development compiler.
//
// Besides running clean under ASan and UBSan, every input must satisfy:
//   1. Shape. The output is one of
//        - a compile_error! of exactly three trees whose spans lie in ARGS or
//          at the call site (no trace of the item), with one of the
//          library's messages;
//        - for a selector attribute: the allow attribute followed by the item
//          untouched (kept), or nothing (dropped);
//        - for cfg: the one identifier `true` or `false`;
//        - for attr: the item untouched (compared tree by tree, spans too);
//          the allow attribute, `#[cfg_attr(all(), ATTRS)]` where ATTRS are
//          the argument tokens after the first comma, and the item untouched;
//          or the allow attribute and the item with exactly one token more,
//          the identifier `const` from ARGS, put before the rising run of
//          qualifiers (async, unsafe, extern and its ABI) that reaches the
//          item's first top-level `fn`.
//   2. A selector attribute does what cfg!(NAME(ARGS)) says: the same error,
//      kept where it is true, dropped where it is false.
//   3. before(ARGS) is the negation of since(ARGS), or both fail alike.
//   4. Where cfg!(ARGS) gives a value, not(ARGS) gives the other one and
//      not(not(ARGS)) the same one.
//   5. Where attr(ARGS) parses, its selector (the tokens before the first
//      top-level comma) decides: cfg!(SELECTOR) is true exactly where the
//      item does not come back untouched.
//   6. Parsing does not depend on the compiler: an entry fails on all four
//      versions with the same error or on none (attr's "only allowed on a fn
//      item" aside, which comes only where its selector holds), and attr's
//      output, where the item does not come back untouched, is the same on
//      all four.
//   7. ARGS (when it has tokens) handed over inside one invisible group, as a
//      declarative macro passes a fragment on, give the same output, or an
//      error with the same message (its span may then take in the group).
//   8. The same call in a fresh session gives the same output, and the
//      printed output, and the printed ARGS and ITEM, lex back to the same
//      trees.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lexer.hpp"
#include "lib.hpp"
#include "literal.hpp"
#include "printer.hpp"
#include "session.hpp"
#include "shown.hpp"
#include "unicode.hpp"

using toolgate::fuzz::shown;

namespace {

using toolgate::Channel;
using toolgate::Date;
using toolgate::Delimiter;
using toolgate::Group;
using toolgate::Ident;
using toolgate::Spacing;
using toolgate::Span;
using toolgate::StreamIter;
using toolgate::TokenStream;
using toolgate::TokenTree;
using toolgate::Version;
using toolgate::lib::Entry;
namespace local = toolgate::local;

constexpr std::array<Entry, 10> kEntries = {
    Entry::Stable, Entry::Beta, Entry::Nightly, Entry::Since, Entry::Before,
    Entry::Not,    Entry::Any,  Entry::All,     Entry::Attr,  Entry::Cfg};
constexpr std::size_t kSelectorEntries = 8;  // the first eight

struct NamedVersion {
  const char* name;
  Version version;
};
const std::array<NamedVersion, 4> kVersions = {{
    {"stable 1.99.1", Version{99, 1, Channel::stable()}},
    {"beta 1.41.0", Version{41, 0, Channel::beta()}},
    {"nightly 1.86.0 (2025-01-01)", Version{86, 0, Channel::nightly(Date{2025, 1, 1})}},
    {"dev 1.97.0", Version{97, 0, Channel::dev()}},
}};

// The messages of the library, with the date that CARGO_PKG_NAME=toolgate-tests fixes.
const char* const kMessages[] = {
    "expected one of `stable`, `beta`, `nightly`, `since`, `before`, `not`, `any`, `all`",
    "expected `(` after `since`",
    "expected `(` after `before`",
    "expected `(` after `not`",
    "expected `(` after `any`",
    "expected `(` after `all`",
    "expected `(`",
    "expected `,`",
    "unexpected token",
    "expected rustc release number, like 1.31",
    "expected nightly date, like 2025-02-25",
    "expected rustc release number like 1.85, or nightly date like 2025-02-25",
};
constexpr std::string_view kNoAttrs = "expected one or more attrs";
constexpr std::string_view kNotFn = "only allowed on a fn item";

// The allow attribute in the notation of `shape` below: every tree at the call site.
const std::string kAllowHash = "Punct(# Alone @call-site)";
const std::string kAllowGroup =
    "Group(Bracket @call-site [Ident(allow @call-site) Group(Parenthesis @call-site "
    "[Ident(clippy @call-site) Punct(: Joint @call-site) Punct(: Alone @call-site) "
    "Ident(incompatible_msrv @call-site)])])";

struct Input {
  std::string_view args;
  std::string_view item;
};

// ---- reporting ----------------------------------------------------------------

struct Where {
  const Input& in;
  std::string call;  // "since(ARGS)", "cfg!(not(not(ARGS)))", ...
  const char* version;
};

[[noreturn]] void fail(const Where& w, std::string_view property, const std::string& detail) {
  std::fprintf(stderr,
               "\ntoolgate_macro_fuzz: property violated: %.*s\n  call:    %s on %s\n"
               "  ARGS:    \"%s\"\n  ITEM:    \"%s\"\n%s\n",
               static_cast<int>(property.size()), property.data(), w.call.c_str(), w.version,
               shown(w.in.args).c_str(), shown(w.in.item).c_str(), detail.c_str());
  std::abort();
}

// ---- tokens -------------------------------------------------------------------

// In a fresh session, ARGS is lexed first and ITEM second: their spans point
// into sources 0 and 1.
constexpr std::uint32_t kArgsSource = 0;
constexpr std::uint32_t kItemSource = 1;

enum class From { CallSite, Args, Item, Other };

From from(Span span) {
  const local::Session& s = local::Session::current();
  if (s.is_synthetic_call_site(span)) return From::CallSite;
  const std::uint32_t source = s.range(span).source;
  if (source == kArgsSource) return From::Args;
  if (source == kItemSource) return From::Item;
  return From::Other;
}

std::optional<TokenStream> lex(const char* name, std::string_view text) {
  local::LexResult lexed = local::lex(name, text);
  if (!lexed.ok()) return std::nullopt;
  return lexed.take();
}

std::vector<TokenTree> trees(TokenStream&& stream) {
  std::vector<TokenTree> out;
  StreamIter it(std::move(stream));
  while (Option<TokenTree> t = it.next()) out.push_back(std::move(*t));
  return out;
}

// The trees of a stream with its invisible groups opened at any depth.
std::vector<TokenTree> flattened(TokenStream&& stream) {
  std::vector<TokenTree> out;
  std::vector<StreamIter> stack;
  stack.emplace_back(std::move(stream));
  while (!stack.empty()) {
    Option<TokenTree> t = stack.back().next();
    if (!t) {
      stack.pop_back();
    } else if (t->is_group(Delimiter::None)) {
      TokenStream inner = std::move(*t).into_group().stream();
      stack.emplace_back(std::move(inner));
    } else {
      out.push_back(std::move(*t));
    }
  }
  return out;
}

void append_span(std::string& out, Span span) {
  const local::Session& s = local::Session::current();
  if (s.is_synthetic_call_site(span)) {
    out += " @call-site";
    return;
  }
  const local::SpanRange r = s.range(span);
  out += r.source == kArgsSource   ? " @args:"
         : r.source == kItemSource ? " @item:"
                                   : " @source" + std::to_string(r.source) + ":";
  out += std::to_string(r.lo) + "-" + std::to_string(r.hi);
}

const char* delimiter_name(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return "Parenthesis";
    case Delimiter::Brace: return "Brace";
    case Delimiter::Bracket: return "Bracket";
    case Delimiter::None: return "None";
  }
  return "?";
}

// A tree written out with its kind, text, character and spacing, or
// delimiter, and its span as the bytes it covers in ARGS or ITEM (or the
// call site): `Group(Bracket @call-site [Ident(allow @args:3-8)])`. Unlike
// local::dump, which shows the source text of every group's span, its length
// grows with the tree's, whatever the depth of nesting.
std::string shape(const TokenTree& root) {
  std::string out;
  std::vector<StreamIter> stack;
  const TokenTree* tree = &root;
  Option<TokenTree> held;
  for (;;) {
    if (tree != nullptr) {
      switch (tree->kind()) {
        case toolgate::TreeKind::Ident:
          out += "Ident(";
          out += tree->text();
          break;
        case toolgate::TreeKind::Literal:
          out += "Literal(";
          out += tree->text();
          break;
        case toolgate::TreeKind::Punct:
          out += "Punct(";
          local::unicode::append_utf8(out, tree->as_char());
          out += tree->spacing() == Spacing::Joint ? " Joint" : " Alone";
          break;
        case toolgate::TreeKind::Group:
          out += "Group(";
          out += delimiter_name(tree->delimiter());
          break;
      }
      append_span(out, tree->span());
      if (tree->is_group()) {
        out += " [";
        stack.emplace_back(TokenStream::adopt(toolgate::host::group_stream(tree->handle())));
      } else {
        out += ')';
      }
    }
    tree = nullptr;
    if (stack.empty()) return out;
    held = stack.back().next();
    if (held) {
      if (out.back() != '[') out += ' ';
      tree = &*held;
    } else {
      stack.pop_back();
      out += "])";
      if (stack.empty()) return out;
    }
  }
}

std::vector<std::string> shapes(const std::vector<TokenTree>& ts) {
  std::vector<std::string> out;
  out.reserve(ts.size());
  for (const TokenTree& t : ts) out.push_back(shape(t));
  return out;
}

bool is_ident(const TokenTree& t, std::string_view text) {
  return t.is_ident() && t.text() == text;
}

bool at_call_site(const TokenTree& t) { return from(t.span()) == From::CallSite; }

std::string joined(const std::vector<std::string>& parts, std::size_t from_index = 0) {
  std::string out;
  for (std::size_t i = from_index; i < parts.size(); ++i) {
    if (i > from_index) out += ' ';
    out += parts[i];
  }
  return out;
}

// ---- what is known of the input ------------------------------------------------

// One tree of a flattened stream, as far as the checks need it.
struct Flat {
  std::string shape;
  enum class Kind { Ident, Punct, Literal, Group } kind;
  std::string text;  // identifiers
  char32_t ch;       // punctuation
};

std::vector<std::string> shapes_of(const std::vector<Flat>& flat) {
  std::vector<std::string> out;
  for (const Flat& f : flat) out.push_back(f.shape);
  return out;
}

struct Facts {
  bool args_empty = true;
  std::vector<std::string> item;  // top-level trees of ITEM
  std::vector<Flat> item_flat;    // ITEM with invisible groups opened
  std::vector<Flat> args_flat;    // ARGS with invisible groups opened
};

std::vector<Flat> flat_facts(TokenStream&& stream) {
  std::vector<Flat> out;
  for (TokenTree& t : flattened(std::move(stream))) {
    Flat f{shape(t), Flat::Kind::Group, {}, 0};
    if (t.is_ident()) {
      f.kind = Flat::Kind::Ident;
      f.text = std::string(t.text());
    } else if (t.is_punct()) {
      f.kind = Flat::Kind::Punct;
      f.ch = t.as_char();
    } else if (t.is_literal()) {
      f.kind = Flat::Kind::Literal;
    }
    out.push_back(std::move(f));
  }
  return out;
}

// A session with ARGS and ITEM lexed into it, in that order.
struct Call {
  local::Session session;
  TokenStream args;
  TokenStream item;

  explicit Call(const Input& in) : args(relex("args", in.args)), item(relex("item", in.item)) {}

  static TokenStream relex(const char* name, std::string_view text) {
    std::optional<TokenStream> s = lex(name, text);
    if (!s) {
      std::fprintf(stderr, "toolgate_macro_fuzz: \"%s\" lexed once and not again\n",
                   shown(text).c_str());
      std::abort();
    }
    return std::move(*s);
  }
};

// False when ARGS or ITEM does not lex.
bool gather(const Input& in, Facts* facts) {
  {
    local::Session session;
    std::optional<TokenStream> args = lex("args", in.args);
    if (!args) return false;
    std::optional<TokenStream> item = lex("item", in.item);
    if (!item) return false;
    facts->args_empty = args->is_empty();
    facts->item = shapes(trees(std::move(*item)));
    facts->args_flat = flat_facts(std::move(*args));
  }
  Call call(in);
  facts->item_flat = flat_facts(std::move(call.item));
  return true;
}

// ---- one call -------------------------------------------------------------------

enum class Kind { Error, Kept, Dropped, True, False, Untouched, Applied, ConstInserted };

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::Error: return "an error";
    case Kind::Kept: return "the item kept";
    case Kind::Dropped: return "the item dropped";
    case Kind::True: return "true";
    case Kind::False: return "false";
    case Kind::Untouched: return "the item untouched";
    case Kind::Applied: return "the attributes applied";
    case Kind::ConstInserted: return "const inserted";
  }
  return "?";
}

struct Outcome {
  Kind kind = Kind::Error;
  std::string shape;    // the whole output, spans shown
  std::string message;  // errors only
};

std::string outcome_text(const Outcome& o) {
  std::string s = kind_name(o.kind);
  if (o.kind == Kind::Error) s += " \"" + shown(o.message) + "\"";
  return s + "\n      " + shown(o.shape);
}

// The output is an error: check its three trees and its spans, and give its message.
std::string error_message(const Where& w, Entry entry, std::vector<TokenTree>& t,
                          const std::string& output) {
  const auto malformed = [&](const char* what) {
    fail(w, "an error is compile_error! { \"message\" } over ARGS or the call site",
         std::string("  ") + what + "\n  output: " + shown(output));
  };
  if (t.size() != 3) malformed("not three trees");
  if (!t[1].is_punct('!') || t[1].spacing() != Spacing::Alone) malformed("no `!` Alone");
  if (t[1].span().id != t[0].span().id) malformed("`!` not at the span of `compile_error`");
  if (!t[2].is_group(Delimiter::Brace)) malformed("no brace group");
  const Span begin = t[0].span();
  const Span end = t[2].span();
  std::vector<TokenTree> inside = trees(std::move(t[2]).into_group().stream());
  if (inside.size() != 1 || !inside[0].is_literal()) malformed("not one literal in the braces");
  if (inside[0].span().id != end.id) malformed("the literal not at the span of its group");
  const std::optional<std::string> message = local::literal::string_value(inside[0].text());
  if (!message) malformed("the literal is no string");

  const From b = from(begin), e = from(end);
  if (b == From::Item || e == From::Item) malformed("a span in the item");
  if (b == From::Other || e == From::Other) malformed("a span in no input");
  if (b != e) malformed("one span at the call site, the other in ARGS");
  if (b == From::Args) {
    const local::Session& s = local::Session::current();
    if (s.range(end).lo < s.range(begin).lo) malformed("the spans out of order");
  }

  bool known = false;
  for (const char* m : kMessages) known = known || *message == m;
  if (entry == Entry::Attr) known = known || *message == kNoAttrs || *message == kNotFn;
  if (!known) {
    fail(w, "every message is one of the library's (attr's own only from attr)",
         "  message: \"" + shown(*message) + "\"");
  }
  if (*message == kNotFn && !(b == From::Args && begin.id == end.id &&
                              local::Session::current().snippet(begin) == "const")) {
    malformed("\"only allowed on a fn item\" not at the `const` of ARGS");
  }
  return *message;
}

bool is_item(const std::vector<TokenTree>& t, const std::vector<std::string>& d, std::size_t first,
             const Facts& facts) {
  if (t.size() - first != facts.item.size()) return false;
  for (std::size_t i = first; i < t.size(); ++i) {
    if (d[i] != facts.item[i - first] || from(t[i].span()) != From::Item) return false;
  }
  return true;
}

bool has_allow(const std::vector<std::string>& d) {
  return d.size() >= 2 && d[0] == kAllowHash && d[1] == kAllowGroup;
}

// attr's `#[cfg_attr(all(), ATTRS)]` at t[2], t[3], ATTRS being the tokens of
// ARGS after the first comma.
bool is_cfg_attr(std::vector<TokenTree>& t, const std::vector<std::string>& d, const Facts& facts) {
  if (t.size() < 4 || d[2] != kAllowHash || !t[3].is_group(Delimiter::Bracket) ||
      !at_call_site(t[3])) {
    return false;
  }
  std::vector<TokenTree> inside = trees(std::move(t[3]).into_group().stream());
  if (inside.size() != 2 || !is_ident(inside[0], "cfg_attr") || !at_call_site(inside[0]) ||
      !inside[1].is_group(Delimiter::Parenthesis) || !at_call_site(inside[1])) {
    return false;
  }
  std::vector<TokenTree> p = trees(std::move(inside[1]).into_group().stream());
  if (p.size() < 4 || !is_ident(p[0], "all") || !at_call_site(p[0]) ||
      !p[1].is_group(Delimiter::Parenthesis) || !at_call_site(p[1]) || !p[2].is_punct(',') ||
      p[2].spacing() != Spacing::Alone || !at_call_site(p[2])) {
    return false;
  }
  if (!trees(std::move(p[1]).into_group().stream()).empty()) return false;
  const std::size_t n = p.size() - 3;
  if (n >= facts.args_flat.size()) return false;
  const std::size_t start = facts.args_flat.size() - n;
  // The tree before ATTRS is the first comma of ARGS.
  for (std::size_t i = 0; i < start; ++i) {
    const Flat& f = facts.args_flat[i];
    if ((f.kind == Flat::Kind::Punct && f.ch == ',') != (i == start - 1)) return false;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (shape(p[3 + i]) != facts.args_flat[start + i].shape) return false;
    if (from(p[3 + i].span()) != From::Args) return false;
  }
  return true;
}

int qualifier_level(const Flat& f) {
  if (f.kind != Flat::Kind::Ident) return 0;
  if (f.text == "async") return 1;
  if (f.text == "unsafe") return 2;
  if (f.text == "extern") return 3;
  return 0;
}

// attr's const form: after the allow attribute, the item with its invisible
// groups opened and one `const` from ARGS put before the qualifiers of its
// first top-level `fn`.
void check_const(const Where& w, const std::vector<TokenTree>& t, const std::vector<std::string>& d,
                 const Facts& facts) {
  const auto wrong = [&](const std::string& what) {
    fail(w, "const goes in before the qualifiers of the item's first top-level fn",
         "  " + what + "\n  output: " + shown(joined(d)));
  };
  std::optional<std::size_t> inserted;
  std::vector<std::string> rest;
  for (std::size_t i = 2; i < t.size(); ++i) {
    const From f = from(t[i].span());
    if (f == From::Item) {
      rest.push_back(d[i]);
      continue;
    }
    if (inserted) wrong("more than one tree that is not the item's");
    if (f != From::Args || !is_ident(t[i], "const") ||
        local::Session::current().snippet(t[i].span()) != "const") {
      wrong("a new tree that is not the `const` of ARGS");
    }
    inserted = i - 2;
  }
  if (!inserted) wrong("no `const` inserted");
  if (rest.size() != facts.item_flat.size()) wrong("not one tree more than the item");
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != facts.item_flat[i].shape) wrong("the item changed at tree " + std::to_string(i));
  }
  std::size_t first_fn = 0;
  while (first_fn < rest.size() && !(facts.item_flat[first_fn].kind == Flat::Kind::Ident &&
                                     facts.item_flat[first_fn].text == "fn")) {
    ++first_fn;
  }
  if (first_fn == rest.size()) wrong("the item has no top-level fn");
  // The qualifiers that go after `const`: the rising run (async, unsafe,
  // extern, its ABI literal) that reaches the fn; any other token, or a
  // qualifier that does not rise, ends a run and starts the next after it.
  std::size_t run = 0;
  int level = 0;
  for (std::size_t i = 0; i < first_fn; ++i) {
    const Flat& f = facts.item_flat[i];
    const int l = f.kind == Flat::Kind::Literal && level == 3 ? 4 : qualifier_level(f);
    if (l > level) {
      level = l;
    } else {
      level = 0;
      run = i + 1;
    }
  }
  if (*inserted != run) {
    wrong("`const` at tree " + std::to_string(*inserted) + " of the item, not " +
          std::to_string(run));
  }
}

bool item_has_fn(const Facts& facts) {
  for (const Flat& f : facts.item_flat) {
    if (f.kind == Flat::Kind::Ident && f.text == "fn") return true;
  }
  return false;
}

// Classifies the output of one call, checking its shape (property 1).
Outcome classify(const Where& w, Entry entry, TokenStream&& out, const Facts& facts) {
  Outcome o;
  std::vector<TokenTree> t = trees(std::move(out));
  const std::vector<std::string> d = shapes(t);
  o.shape = joined(d);

  if (!t.empty() && is_ident(t[0], "compile_error") && from(t[0].span()) != From::Item) {
    o.kind = Kind::Error;
    o.message = error_message(w, entry, t, o.shape);
    if (o.message == kNotFn && item_has_fn(facts)) {
      fail(w, "\"only allowed on a fn item\" only for an item with no top-level fn", "");
    }
    return o;
  }
  if (entry == Entry::Cfg) {
    if (d.size() == 1 && d[0] == "Ident(true @call-site)") {
      o.kind = Kind::True;
    } else if (d.size() == 1 && d[0] == "Ident(false @call-site)") {
      o.kind = Kind::False;
    } else {
      fail(w, "cfg! gives `true`, `false` or an error", "  output: " + shown(o.shape));
    }
    return o;
  }
  if (entry != Entry::Attr) {
    if (t.empty()) {
      o.kind = Kind::Dropped;
    } else if (has_allow(d) && is_item(t, d, 2, facts)) {
      o.kind = Kind::Kept;
    } else {
      fail(w, "a selector attribute keeps the item after the allow attribute, or drops it",
           "  output: " + shown(o.shape) + "\n  item:   " + shown(joined(facts.item)));
    }
    return o;
  }
  if (is_item(t, d, 0, facts)) {
    o.kind = Kind::Untouched;
  } else if (has_allow(d) && t.size() >= 4 && d[2] == kAllowHash && is_item(t, d, 4, facts)) {
    if (!is_cfg_attr(t, d, facts)) {
      fail(w, "attr applies ARGS after the first comma through #[cfg_attr(all(), ...)]",
           "  output: " + shown(o.shape) +
               "\n  ARGS:   " + shown(joined(shapes_of(facts.args_flat))));
    }
    o.kind = Kind::Applied;
  } else if (has_allow(d) && item_has_fn(facts)) {
    check_const(w, t, d, facts);
    o.kind = Kind::ConstInserted;
  } else {
    fail(w, "attr gives the item untouched, with cfg_attr, with const, or an error",
         "  output: " + shown(o.shape) + "\n  item:   " + shown(joined(facts.item)));
  }
  return o;
}

// ---- the calls ------------------------------------------------------------------

std::string call_name(Entry e) {
  return std::string(toolgate::lib::name(e)) + (e == Entry::Cfg ? "!(ARGS)" : "(ARGS)");
}

Outcome run_entry(const Input& in, const Facts& facts, Entry e, const NamedVersion& v) {
  Call call(in);
  TokenStream out =
      toolgate::lib::call_with(e, std::move(call.args), std::move(call.item), v.version);
  return classify(Where{in, call_name(e), v.name}, e, std::move(out), facts);
}

// The entry with ARGS inside one invisible group spanning all of ARGS, as a
// declarative macro passes a fragment on.
Outcome run_entry_in_fragment(const Input& in, const Facts& facts, Entry e, const NamedVersion& v) {
  Call call(in);
  const Span whole = call.session.make_span(local::SpanRange{
      kArgsSource, 0, static_cast<std::uint32_t>(call.session.source_text(kArgsSource).size())});
  TokenStream args;
  args.push(Group(Delimiter::None, std::move(call.args), whole));
  TokenStream out = toolgate::lib::call_with(e, std::move(args), std::move(call.item), v.version);
  return classify(Where{in, call_name(e) + " with ARGS in « »", v.name}, e, std::move(out), facts);
}

// `NAME(ARGS)` as the entry builds it: ARGS in a parenthesis at the call
// site, left out when ARGS has no tokens.
TokenStream keyword_call(std::string_view name, TokenStream&& args) {
  TokenStream s;
  s.push(Ident(name, Span::call_site()));
  if (!args.is_empty()) s.push(Group(Delimiter::Parenthesis, std::move(args)));
  return s;
}

// cfg!(...) over a stream built from ARGS.
template <class Build>
Outcome run_cfg(const Input& in, const Facts& facts, std::string call_text, Build build,
                const NamedVersion& v) {
  Call call(in);
  TokenStream input = build(std::move(call.args));
  TokenStream out =
      toolgate::lib::call_with(Entry::Cfg, std::move(input), TokenStream(), v.version);
  return classify(Where{in, std::move(call_text), v.name}, Entry::Cfg, std::move(out), facts);
}

bool is_value(const Outcome& o) { return o.kind == Kind::True || o.kind == Kind::False; }
Kind negated(Kind k) { return k == Kind::True ? Kind::False : Kind::True; }

void expect(bool holds, const Where& w, std::string_view property, const Outcome& a,
            const std::string& a_call, const Outcome& b, const std::string& b_call) {
  if (holds) return;
  fail(w, property,
       "  " + a_call + ": " + outcome_text(a) + "\n  " + b_call + ": " + outcome_text(b));
}

// Properties 2 to 5 on one version.
void check_version(const Input& in, const Facts& facts, const NamedVersion& v,
                   const std::array<Outcome, 10>& r) {
  std::array<Outcome, kSelectorEntries> via_cfg;
  for (std::size_t i = 0; i < kSelectorEntries; ++i) {
    const Entry e = kEntries[i];
    const std::string name = toolgate::lib::name(e);
    const std::string as_cfg = "cfg!(" + name + (facts.args_empty ? ")" : "(ARGS))");
    via_cfg[i] = run_cfg(
        in, facts, as_cfg, [&](TokenStream&& args) { return keyword_call(name, std::move(args)); },
        v);
    const Outcome& got = r[i];
    const Outcome& c = via_cfg[i];
    const bool agree = got.kind == Kind::Error  ? c.kind == Kind::Error && c.shape == got.shape
                       : got.kind == Kind::Kept ? c.kind == Kind::True
                                                : c.kind == Kind::False;
    expect(agree, Where{in, call_name(e), v.name},
           "a selector attribute does what cfg!(NAME(ARGS)) says", got, call_name(e), c, as_cfg);
  }

  if (!facts.args_empty) {
    const Outcome& since = via_cfg[3];
    const Outcome& before = via_cfg[4];
    const bool agree = since.kind == Kind::Error
                           ? before.kind == Kind::Error && before.shape == since.shape
                           : before.kind == negated(since.kind);
    expect(agree, Where{in, "cfg!(before(ARGS))", v.name}, "before(X) is the negation of since(X)",
           since, "cfg!(since(ARGS))", before, "cfg!(before(ARGS))");
  }

  const Outcome& s = r[9];
  if (is_value(s)) {
    const Outcome& n = via_cfg[5];
    expect(n.kind == negated(s.kind), Where{in, "cfg!(not(ARGS))", v.name},
           "not(S) is the negation of S", s, "cfg!(ARGS)", n, "cfg!(not(ARGS))");
    const Outcome nn = run_cfg(
        in, facts, "cfg!(not(not(ARGS)))",
        [](TokenStream&& args) {
          TokenStream inner = keyword_call("not", std::move(args));
          return keyword_call("not", std::move(inner));
        },
        v);
    expect(nn.kind == s.kind, Where{in, "cfg!(not(not(ARGS)))", v.name}, "not(not(S)) equals S", s,
           "cfg!(ARGS)", nn, "cfg!(not(not(ARGS)))");
  }

  const Outcome& a = r[8];
  if (a.kind != Kind::Error || a.message == kNotFn) {
    const Outcome sel = run_cfg(
        in, facts, "cfg!(SELECTOR)",
        [](TokenStream&& args) {
          TokenStream out;
          for (TokenTree& t : flattened(std::move(args))) {
            if (t.is_punct(',')) break;
            out.push(std::move(t));
          }
          return out;
        },
        v);
    const bool agree = is_value(sel) && (sel.kind == Kind::True) == (a.kind != Kind::Untouched);
    expect(agree, Where{in, "attr(ARGS)", v.name},
           "attr's selector (ARGS before the first comma) decides", a, "attr(ARGS)", sel,
           "cfg!(SELECTOR)");
  }
}

// Property 6: what does not depend on the compiler.
void check_versions(const Input& in, const std::array<std::array<Outcome, 10>, 4>& r) {
  for (std::size_t i = 0; i < kEntries.size(); ++i) {
    const Entry e = kEntries[i];
    const bool attr = e == Entry::Attr;
    for (std::size_t k = 1; k < kVersions.size(); ++k) {
      const Outcome& a = r[0][i];
      const Outcome& b = r[k][i];
      const Where w{in, call_name(e), kVersions[k].name};
      const std::string a_call = call_name(e) + " on " + kVersions[0].name;
      const std::string b_call = call_name(e) + " on " + kVersions[k].name;
      const auto parse_error = [&](const Outcome& o) {
        return o.kind == Kind::Error && !(attr && o.message == kNotFn);
      };
      if (parse_error(a) || parse_error(b)) {
        expect(a.kind == b.kind && a.shape == b.shape, w,
               "an entry fails on every compiler alike or on none", a, a_call, b, b_call);
      }
      if (attr && a.kind != Kind::Untouched && b.kind != Kind::Untouched) {
        expect(a.shape == b.shape, w, "attr's output where its selector holds is one and the same",
               a, a_call, b, b_call);
      }
    }
  }
}

// Property 8: the printed form of a stream lexes back to the same trees.
void check_reprint(const Where& w, const TokenStream& stream, const char* what) {
  const std::string printed = local::print(stream);
  std::optional<TokenStream> again = lex("printed", printed);
  if (!again) fail(w, "printed tokens lex again", std::string("  ") + what + ": " + shown(printed));
  const std::string before = local::dump(stream, local::Spans::Hidden);
  const std::string after = local::dump(*again, local::Spans::Hidden);
  if (before != after) {
    fail(w, "printed tokens lex back to the same trees",
         std::string("  ") + what + ":\n  printed: " + shown(printed) +
             "\n  was:     " + shown(before) + "\n  lexed:   " + shown(after));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Messages then show the fixed date 2025-02-25, so that outputs compare
  // equal whenever the clock stands.
  ::setenv("CARGO_PKG_NAME", "toolgate-tests", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = bytes.find('\0');
  const Input in{bytes.substr(0, nul),
                 nul == std::string_view::npos ? std::string_view() : bytes.substr(nul + 1)};
  Facts facts;
  if (!gather(in, &facts)) return 0;

  {
    Call call(in);
    const Where w{in, "lexing", "no compiler"};
    check_reprint(w, call.args, "ARGS");
    check_reprint(w, call.item, "ITEM");
  }

  std::array<std::array<Outcome, 10>, 4> r;
  for (std::size_t k = 0; k < kVersions.size(); ++k) {
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
      r[k][i] = run_entry(in, facts, kEntries[i], kVersions[k]);
    }
    check_version(in, facts, kVersions[k], r[k]);
    if (facts.args_empty) continue;
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
      const Outcome f = run_entry_in_fragment(in, facts, kEntries[i], kVersions[k]);
      const Outcome& o = r[k][i];
      const bool agree = o.kind == Kind::Error ? f.kind == Kind::Error && f.message == o.message
                                               : f.shape == o.shape;
      expect(agree, Where{in, call_name(kEntries[i]) + " with ARGS in « »", kVersions[k].name},
             "ARGS read from an invisible group mean the same", o, call_name(kEntries[i]), f,
             "in « »");
    }
  }
  check_versions(in, r);

  for (std::size_t k = 0; k < kVersions.size(); ++k) {
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
      Call call(in);
      TokenStream out = toolgate::lib::call_with(kEntries[i], std::move(call.args),
                                                 std::move(call.item), kVersions[k].version);
      const Where w{in, call_name(kEntries[i]), kVersions[k].name};
      check_reprint(w, out, "output");
      const std::string again = joined(shapes(trees(std::move(out))));
      if (again != r[k][i].shape) {
        fail(w, "the same call in a fresh session gives the same output",
             "  first:  " + shown(r[k][i].shape) + "\n  second: " + shown(again));
      }
    }
  }
  return 0;
}
