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
//        - for a selector attribute: the item untouched, after nothing, the
//          allow attribute or `#[clippy::msrv = "1.N"]` (the last with the
//          item's own leading `#[clippy::msrv]`s taken out), all kept; or
//          nothing (dropped, and no telling from kept for an empty item);
//        - for cfg: the one identifier `true` or `false`;
//        - for attr: the item untouched (compared tree by tree, spans too);
//          `#[cfg_attr(all(), ATTRS)]` where ATTRS are the argument tokens
//          after the first comma, and the item untouched; or nothing, the
//          allow attribute or `#[clippy::msrv = "1.N"]` (as above), and then
//          the item with exactly one token more,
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
//      trees; only a string literal whose text holds `\r\n` (kept by a line
//      continuation) may come back with each of them read as `\n`, meaning
//      the same string (see Texts::ReadAgain).
//
// Which inputs each property is checked on. The forty calls (ten entries on
// four versions) run for every input, and what they alone can show is
// checked on every input: 1 (on every call's output) and 6; 3, and 4's
// not(ARGS), through the since, before and not attributes, which property 2
// holds to their cfg! forms; and 8's printed ARGS and ITEM. What needs calls
// of its own is checked on every input for one entry on one version, both
// picked by a hash of the input, and on one input in 256 for all forty (see
// `Plan`): 2 (a cfg! call per selector attribute), 3 and 4's not(ARGS)
// through those cfg! calls, 4's not(not(ARGS)) and 5 (a call each per
// version), 7 (a call per entry), and 8's fresh sessions (a call, with ARGS
// and ITEM lexed anew) and printed outputs.
//
// How it runs. An input is lexed once, into one session that then holds
// every call's output; a call gets a copy of the lexed streams, which copies
// only their top-level handles, since the local host never changes a tree
// once made, nor the stream inside a group (group_stream hands out a copy).
// Outputs are compared tree by tree, not as text; text is made only for a
// failure's report.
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
#include "string_value.hpp"
#include "unicode.hpp"

using toolgate::fuzz::shown;

namespace {

using toolgate::Channel;
using toolgate::Date;
using toolgate::Delimiter;
using toolgate::Group;
using toolgate::Handle;
using toolgate::Ident;
using toolgate::Punct;
using toolgate::Spacing;
using toolgate::Span;
using toolgate::TokenStream;
using toolgate::TreeKind;
using toolgate::Version;
using toolgate::lib::Entry;
namespace local = toolgate::local;
using local::Session;

// Top-level trees of a stream, as the session's handles.
using Roots = std::vector<Handle>;

constexpr std::array<Entry, 10> kEntries = {
    Entry::Stable, Entry::Beta, Entry::Nightly, Entry::Since, Entry::Before,
    Entry::Not,    Entry::Any,  Entry::All,     Entry::Attr,  Entry::Cfg};
constexpr std::size_t kSelectorEntries = 8;  // the first eight
constexpr std::size_t kSince = 3, kBefore = 4, kNot = 5, kAttr = 8, kCfg = 9;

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

// Every message as the local host writes it in a string literal. An error's
// literal is looked up here, so that the message need not be unescaped on
// every call; LLVMFuzzerInitialize checks that each one reads back as its
// message, and a literal that is not here is unescaped after all.
struct KnownLiteral {
  std::string text;
  std::string_view message;
};

const std::vector<KnownLiteral>& known_literals() {
  static const std::vector<KnownLiteral> known = [] {
    std::vector<KnownLiteral> out;
    for (const char* m : kMessages) out.push_back({local::literal::quote_string(m), m});
    for (std::string_view m : {kNoAttrs, kNotFn}) {
      out.push_back({local::literal::quote_string(m), m});
    }
    return out;
  }();
  return known;
}

struct Input {
  std::string_view args;
  std::string_view item;
};

// ---- reporting ----------------------------------------------------------------

struct Where {
  const Input& in;
  std::string_view call;  // "since(ARGS)", "cfg!(not(not(ARGS)))", ...
  const char* version;
  std::string_view suffix = {};  // after the call: " with ARGS in « »"
};

[[noreturn]] void fail(const Where& w, std::string_view property, const std::string& detail) {
  std::fprintf(stderr,
               "\ntoolgate_macro_fuzz: property violated: %.*s\n  call:    %.*s%.*s on %s\n"
               "  ARGS:    \"%s\"\n  ITEM:    \"%s\"\n%s\n",
               static_cast<int>(property.size()), property.data(), static_cast<int>(w.call.size()),
               w.call.data(), static_cast<int>(w.suffix.size()), w.suffix.data(), w.version,
               shown(w.in.args).c_str(), shown(w.in.item).c_str(), detail.c_str());
  std::abort();
}

// ---- tokens -------------------------------------------------------------------

// ARGS is lexed first and ITEM second, in the input's session as in a fresh
// one: their spans point into sources 0 and 1.
constexpr std::uint32_t kArgsSource = 0;
constexpr std::uint32_t kItemSource = 1;

enum class From { CallSite, Args, Item, Other };

From from(const Session& s, Span span) {
  if (s.is_synthetic_call_site(span)) return From::CallSite;
  const std::uint32_t source = s.range(span).source;
  if (source == kArgsSource) return From::Args;
  if (source == kItemSource) return From::Item;
  return From::Other;
}

// Lexes into the current session, which `s` must be; « » write invisible
// groups, as in the seeds.
std::optional<Roots> lex(Session& s, const char* name, std::string_view text) {
  local::LexOptions options;
  options.guillemet_groups = true;
  local::LexResult lexed = local::lex(name, text, options);
  if (!lexed.ok()) return std::nullopt;
  const TokenStream stream = lexed.take();
  return s.stream(stream.handle());
}

// A stream of the current session over the same trees, for a call to take over.
TokenStream copy(Session& s, const Roots& roots) { return TokenStream::adopt(s.add_stream(roots)); }

bool is_ident(const Session& s, Handle h, std::string_view text) {
  const local::Tree& t = s.tree(h);
  return t.kind == TreeKind::Ident && s.text(t.text) == text;
}

bool is_punct(const Session& s, Handle h, char32_t c) {
  const local::Tree& t = s.tree(h);
  return t.kind == TreeKind::Punct && t.ch == c;
}

bool is_group(const Session& s, Handle h, Delimiter d) {
  const local::Tree& t = s.tree(h);
  return t.kind == TreeKind::Group && t.delimiter == d;
}

bool at_call_site(const Session& s, Handle h) { return from(s, s.tree(h).span) == From::CallSite; }

// The trees of `roots` with their invisible groups opened at any depth.
Roots flattened(const Session& s, const Roots& roots) {
  Roots out;
  std::vector<std::pair<const Roots*, std::size_t>> stack{{&roots, 0}};
  while (!stack.empty()) {
    auto& [trees, pos] = stack.back();
    if (pos == trees->size()) {
      stack.pop_back();
      continue;
    }
    const Handle h = (*trees)[pos++];
    const local::Tree& t = s.tree(h);
    if (t.kind == TreeKind::Group && t.delimiter == Delimiter::None) {
      stack.emplace_back(&s.stream(t.stream), 0);  // `trees` is not used past this point
    } else {
      out.push_back(h);
    }
  }
  return out;
}

// A run of trees: all of a stream's, or those from some index on.
struct Trees {
  const Handle* data;
  std::size_t size;
};

Trees all(const Roots& r) { return Trees{r.data(), r.size()}; }
// Only for `first` <= r.size().
Trees from_index(const Roots& r, std::size_t first) {
  return Trees{r.data() + first, r.size() - first};
}

enum class Spans { Compared, Ignored };

// Same when both are the call site or both cover the same bytes of the same
// source (by index, so that a fresh session's spans compare with these).
bool same_span(const Session& a, Span x, const Session& b, Span y) {
  const bool cx = a.is_synthetic_call_site(x);
  const bool cy = b.is_synthetic_call_site(y);
  if (cx || cy) return cx == cy;
  const local::SpanRange rx = a.range(x);
  const local::SpanRange ry = b.range(y);
  return rx.source == ry.source && rx.lo == ry.lo && rx.hi == ry.hi;
}

// How a literal's text in the second run may differ from the first's.
enum class Texts {
  Exact,
  // The second run is the first printed and lexed again. rustc reads each
  // `\r\n` of a file as `\n`, once, and a line continuation in a string
  // literal skips carriage returns with the rest of the whitespace after it,
  // so `"a\<LF><CR><CR><LF>b"` is a valid literal whose text still holds
  // one `\r\n` after lexing: lexed again, that reads as `\n`. Its text may
  // then be exactly the first with each `\r\n` read as `\n`, provided the
  // first holds one and both mean the same string; nothing else may change.
  ReadAgain,
};

// The text of a string literal (of any kind) without its suffix: a suffix
// follows the closing `"` and a raw string's `#`s, and holds neither.
std::string_view without_suffix(std::string_view text) {
  const std::size_t quote = text.rfind('"');
  if (quote == std::string_view::npos) return text;
  std::size_t end = quote + 1;
  while (end < text.size() && text[end] == '#') ++end;
  return text.substr(0, end);
}

// Whether `again` is `was` printed and lexed once more, by Texts::ReadAgain.
bool read_again(std::string_view was, std::string_view again) {
  if (was.find("\r\n") == std::string_view::npos) return false;
  std::string once;
  for (std::size_t at = 0; at < was.size(); ++at) {
    if (was[at] != '\r' || at + 1 == was.size() || was[at + 1] != '\n') once += was[at];
  }
  if (again != once) return false;
  const std::optional<std::string> before = toolgate::test::string_value(without_suffix(was));
  const std::optional<std::string> after = toolgate::test::string_value(without_suffix(again));
  return before && after && *before == *after;
}

// Whether two runs of trees are the same, at any depth: kinds, texts (a
// literal's by `texts`), characters and spacing, delimiters, and (unless
// ignored) what each span covers. One handle in one session is one tree,
// which no one changes, so an output that hands an input tree back costs no
// walk of it. No recursion: inputs nest deeply.
bool same(const Session& a, Trees x, const Session& b, Trees y, Spans spans,
          Texts texts = Texts::Exact) {
  struct Frame {
    Trees x;
    Trees y;
    std::size_t pos;
  };
  if (x.size != y.size) return false;
  const bool one_session = &a == &b;
  Frame top{x, y, 0};
  // The groups entered, innermost last: allocated only once one is entered.
  std::vector<Frame> stack;
  for (;;) {
    Frame& f = stack.empty() ? top : stack.back();
    if (f.pos == f.x.size) {
      if (stack.empty()) return true;
      stack.pop_back();
      continue;
    }
    const Handle hx = f.x.data[f.pos];
    const Handle hy = f.y.data[f.pos];
    ++f.pos;
    if (one_session && hx == hy) continue;
    const local::Tree& tx = a.tree(hx);
    const local::Tree& ty = b.tree(hy);
    if (tx.kind != ty.kind) return false;
    if (spans == Spans::Compared && !same_span(a, tx.span, b, ty.span)) return false;
    switch (tx.kind) {
      case TreeKind::Ident:
        // Each text through its own session: a Text alone reads through the one installed.
        if (a.text(tx.text) != b.text(ty.text)) return false;
        break;
      case TreeKind::Literal: {
        const std::string_view was = a.text(tx.text);
        const std::string_view again = b.text(ty.text);
        if (was != again && !(texts == Texts::ReadAgain && read_again(was, again))) return false;
        break;
      }
      case TreeKind::Punct:
        if (tx.ch != ty.ch || tx.spacing != ty.spacing) return false;
        break;
      case TreeKind::Group: {
        if (tx.delimiter != ty.delimiter) return false;
        const Roots& ix = a.stream(tx.stream);
        const Roots& iy = b.stream(ty.stream);
        if (ix.size() != iy.size()) return false;
        stack.push_back(Frame{all(ix), all(iy), 0});  // `f` is not used past this point
        break;
      }
    }
  }
}

bool same(const Session& s, const Roots& x, const Roots& y) {
  return same(s, all(x), s, all(y), Spans::Compared);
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

void append_span(std::string& out, const Session& s, Span span) {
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

// Trees written out, for a failure's report, with their kind, text,
// character and spacing, or delimiter, and their span as the bytes it covers
// in ARGS or ITEM (or the call site): `Group(Bracket @call-site
// [Ident(allow @args:3-8)])`. Unlike local::dump, which shows the source
// text of every group's span, its length grows with the trees', whatever
// the depth of nesting.
std::string shape(const Session& s, const Roots& roots) {
  std::string out;
  std::vector<std::pair<const Roots*, std::size_t>> stack{{&roots, 0}};
  while (!stack.empty()) {
    auto& [trees, pos] = stack.back();
    if (pos == trees->size()) {
      stack.pop_back();
      if (!stack.empty()) out += "])";
      continue;
    }
    if (pos > 0) out += ' ';
    const local::Tree& t = s.tree((*trees)[pos++]);
    switch (t.kind) {
      case TreeKind::Ident:
        out += "Ident(";
        out += s.text(t.text);
        break;
      case TreeKind::Literal:
        out += "Literal(";
        out += s.text(t.text);
        break;
      case TreeKind::Punct:
        out += "Punct(";
        local::unicode::append_utf8(out, t.ch);
        out += t.spacing == Spacing::Joint ? " Joint" : " Alone";
        break;
      case TreeKind::Group:
        out += "Group(";
        out += delimiter_name(t.delimiter);
        break;
    }
    append_span(out, s, t.span);
    if (t.kind == TreeKind::Group) {
      out += " [";
      stack.emplace_back(&s.stream(t.stream), 0);  // `trees` is not used past this point
    } else {
      out += ')';
    }
  }
  return out;
}

// ---- what is known of the input ------------------------------------------------

// The input lexed into its session, and what the checks need of it.
struct Facts {
  Roots args;       // top-level trees of ARGS
  Roots item;       // top-level trees of ITEM
  Roots args_flat;  // ARGS with invisible groups opened
  Roots item_flat;  // ITEM with invisible groups opened
  bool item_has_fn = false;
  Roots allow;  // the allow attribute, `#` and its brackets, at the call site
  // ITEM without its leading `#[clippy::msrv …]`s, as a new one replaces
  // them, and that with invisible groups opened.
  Roots item_without_msrv;
  Roots item_without_msrv_flat;
};

// `#[allow(clippy::incompatible_msrv)]` as the library writes it: every tree
// at the call site.
Roots allow_attribute(Session& s) {
  TokenStream path;
  path.push(Ident("clippy", Span::call_site()));
  path.push(Punct(':', Spacing::Joint));
  path.push(Punct(':', Spacing::Alone));
  path.push(Ident("incompatible_msrv", Span::call_site()));
  TokenStream inner;
  inner.push(Ident("allow", Span::call_site()));
  inner.push(Group(Delimiter::Parenthesis, std::move(path)));
  TokenStream attribute;
  attribute.push(Punct('#', Spacing::Alone));
  attribute.push(Group(Delimiter::Bracket, std::move(inner)));
  return s.stream(attribute.handle());
}

// `item` without the `#[clippy::msrv …]`s among its leading attributes.
Roots without_msrv(const Session& s, const Roots& item) {
  Roots out;
  std::size_t i = 0;
  while (i + 1 < item.size() && is_punct(s, item[i], '#') &&
         is_group(s, item[i + 1], Delimiter::Bracket)) {
    const Roots inside = flattened(s, s.stream(s.tree(item[i + 1]).stream));
    const bool msrv = inside.size() >= 4 && is_ident(s, inside[0], "clippy") &&
                      is_punct(s, inside[1], ':') && s.tree(inside[1]).spacing == Spacing::Joint &&
                      is_punct(s, inside[2], ':') && is_ident(s, inside[3], "msrv");
    if (!msrv) {
      out.push_back(item[i]);
      out.push_back(item[i + 1]);
    }
    i += 2;
  }
  for (; i < item.size(); ++i) out.push_back(item[i]);
  return out;
}

// False when ARGS or ITEM does not lex.
bool gather(Session& s, const Input& in, Facts* facts) {
  std::optional<Roots> args = lex(s, "args", in.args);
  if (!args) return false;
  std::optional<Roots> item = lex(s, "item", in.item);
  if (!item) return false;
  facts->args = std::move(*args);
  facts->item = std::move(*item);
  facts->args_flat = flattened(s, facts->args);
  facts->item_flat = flattened(s, facts->item);
  for (const Handle h : facts->item_flat) facts->item_has_fn |= is_ident(s, h, "fn");
  facts->allow = allow_attribute(s);
  facts->item_without_msrv = without_msrv(s, facts->item);
  facts->item_without_msrv_flat = flattened(s, facts->item_without_msrv);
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
  // The output's trees: its stream in the input's session, which no one
  // changes once the call has returned it.
  const Roots* out = nullptr;
  std::string message;  // errors only
  // An empty output for an empty item: kept and dropped look alike.
  bool kept_or_dropped = false;
};

std::string outcome_text(const Session& s, const Outcome& o) {
  std::string text = kind_name(o.kind);
  if (o.kind == Kind::Error) text += " \"" + shown(o.message) + "\"";
  return text + "\n      " + shown(shape(s, *o.out));
}

// The output is an error: check its three trees and its spans, and give its message.
std::string_view error_message(const Session& s, const Where& w, Entry entry, const Roots& t) {
  const auto malformed = [&](const char* what) {
    fail(w, "an error is compile_error! { \"message\" } over ARGS or the call site",
         std::string("  ") + what + "\n  output: " + shown(shape(s, t)));
  };
  if (t.size() != 3) malformed("not three trees");
  const local::Tree& bang = s.tree(t[1]);
  if (!is_punct(s, t[1], '!') || bang.spacing != Spacing::Alone) malformed("no `!` Alone");
  if (bang.span.id != s.tree(t[0]).span.id) malformed("`!` not at the span of `compile_error`");
  if (!is_group(s, t[2], Delimiter::Brace)) malformed("no brace group");
  const Span begin = s.tree(t[0]).span;
  const Span end = s.tree(t[2]).span;
  const Roots& inside = s.stream(s.tree(t[2]).stream);
  if (inside.size() != 1 || s.tree(inside[0]).kind != TreeKind::Literal) {
    malformed("not one literal in the braces");
  }
  const local::Tree& literal = s.tree(inside[0]);
  if (literal.span.id != end.id) malformed("the literal not at the span of its group");
  // The message, as the known one that it is where it is one.
  std::optional<std::string_view> message;
  for (const KnownLiteral& k : known_literals()) {
    if (s.text(literal.text) == k.text) message = k.message;
  }
  std::optional<std::string> value;
  if (!message) {
    value = toolgate::test::string_value(s.text(literal.text));
    if (!value) malformed("the literal is no string");
    for (const KnownLiteral& k : known_literals()) {
      if (*value == k.message) message = k.message;
    }
  }
  const std::string_view text = message ? *message : std::string_view(*value);

  const From b = from(s, begin), e = from(s, end);
  if (b == From::Item || e == From::Item) malformed("a span in the item");
  if (b == From::Other || e == From::Other) malformed("a span in no input");
  if (b != e) malformed("one span at the call site, the other in ARGS");
  if (b == From::Args && s.range(end).lo < s.range(begin).lo) malformed("the spans out of order");

  bool known = false;
  for (const char* m : kMessages) known = known || text == m;
  if (entry == Entry::Attr) known = known || text == kNoAttrs || text == kNotFn;
  if (!known) {
    fail(w, "every message is one of the library's (attr's own only from attr)",
         "  message: \"" + shown(text) + "\"");
  }
  if (text == kNotFn && !(b == From::Args && begin.id == end.id && s.snippet(begin) == "const")) {
    malformed("\"only allowed on a fn item\" not at the `const` of ARGS");
  }
  return *message;  // known, so one of known_literals(), which outlive every call
}

// The item untouched, from t[first] on.
bool is_item(const Session& s, const Roots& t, std::size_t first, const Facts& facts) {
  if (t.size() < first || t.size() - first != facts.item.size()) return false;
  for (std::size_t i = first; i < t.size(); ++i) {
    if (from(s, s.tree(t[i]).span) != From::Item) return false;
  }
  return same(s, from_index(t, first), s, all(facts.item), Spans::Compared);
}

// The allow attribute at t[at], t[at + 1].
bool is_allow_at(const Session& s, const Roots& t, std::size_t at, const Facts& facts) {
  return t.size() >= at + 2 &&
         same(s, Trees{t.data() + at, 2}, s, all(facts.allow), Spans::Compared);
}

bool has_allow(const Session& s, const Roots& t, const Facts& facts) {
  return is_allow_at(s, t, 0, facts);
}

// The `#` of an attribute at the call site, as the allow attribute's.
bool is_hash(const Session& s, Handle h, const Facts& facts) {
  return same(s, Trees{&h, 1}, s, Trees{facts.allow.data(), 1}, Spans::Compared);
}

// `#[clippy::msrv = "1.N"]` as the library writes it, at t[at], t[at + 1].
bool is_msrv_at(const Session& s, const Roots& t, std::size_t at, const Facts& facts) {
  if (t.size() < at + 2 || !is_hash(s, t[at], facts) ||
      !is_group(s, t[at + 1], Delimiter::Bracket) || !at_call_site(s, t[at + 1])) {
    return false;
  }
  const Roots& p = s.stream(s.tree(t[at + 1]).stream);
  if (p.size() != 6) return false;
  for (const Handle h : p) {
    if (!at_call_site(s, h)) return false;
  }
  if (!is_ident(s, p[0], "clippy") || !is_punct(s, p[1], ':') ||
      s.tree(p[1]).spacing != Spacing::Joint || !is_punct(s, p[2], ':') ||
      s.tree(p[2]).spacing != Spacing::Alone || !is_ident(s, p[3], "msrv") ||
      !is_punct(s, p[4], '=') || s.tree(p[4]).spacing != Spacing::Alone ||
      s.tree(p[5]).kind != TreeKind::Literal) {
    return false;
  }
  const std::string_view text = s.text(s.tree(p[5]).text);
  if (text.size() < 5 || text.substr(0, 3) != "\"1." || text.back() != '"') return false;
  for (const char c : text.substr(3, text.size() - 4)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// t from t[first] on is exactly `rest`, spans too.
bool is_rest(const Session& s, const Roots& t, std::size_t first, const Roots& rest) {
  return t.size() >= first && t.size() - first == rest.size() &&
         same(s, from_index(t, first), s, all(rest), Spans::Compared);
}

// attr's `#[cfg_attr(all(), ATTRS)]` at t[0], t[1], ATTRS being the tokens of
// ARGS after the first comma.
bool is_cfg_attr(const Session& s, const Roots& t, const Facts& facts) {
  if (t.size() < 2 || !is_hash(s, t[0], facts) || !is_group(s, t[1], Delimiter::Bracket) ||
      !at_call_site(s, t[1])) {
    return false;
  }
  const Roots& inside = s.stream(s.tree(t[1]).stream);
  if (inside.size() != 2 || !is_ident(s, inside[0], "cfg_attr") || !at_call_site(s, inside[0]) ||
      !is_group(s, inside[1], Delimiter::Parenthesis) || !at_call_site(s, inside[1])) {
    return false;
  }
  const Roots& p = s.stream(s.tree(inside[1]).stream);
  if (p.size() < 4 || !is_ident(s, p[0], "all") || !at_call_site(s, p[0]) ||
      !is_group(s, p[1], Delimiter::Parenthesis) || !at_call_site(s, p[1]) ||
      !is_punct(s, p[2], ',') || s.tree(p[2]).spacing != Spacing::Alone || !at_call_site(s, p[2])) {
    return false;
  }
  if (!s.stream(s.tree(p[1]).stream).empty()) return false;
  const std::size_t n = p.size() - 3;
  if (n >= facts.args_flat.size()) return false;
  const std::size_t start = facts.args_flat.size() - n;
  // The tree before ATTRS is the first comma of ARGS.
  for (std::size_t i = 0; i < start; ++i) {
    if (is_punct(s, facts.args_flat[i], ',') != (i == start - 1)) return false;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (from(s, s.tree(p[3 + i]).span) != From::Args) return false;
  }
  return same(s, from_index(p, 3), s, from_index(facts.args_flat, start), Spans::Compared);
}

int qualifier_level(const Session& s, Handle h) {
  if (is_ident(s, h, "async")) return 1;
  if (is_ident(s, h, "unsafe")) return 2;
  if (is_ident(s, h, "extern")) return 3;
  return 0;
}

// attr's const form: from t[first] on, the item with its invisible groups
// opened (`item_flat`) and one `const` from ARGS put before the qualifiers of
// its first top-level `fn`.
void check_const(const Session& s, const Where& w, const Roots& t, std::size_t first,
                 const Roots& item_flat) {
  const auto wrong = [&](const std::string& what) {
    fail(w, "const goes in before the qualifiers of the item's first top-level fn",
         "  " + what + "\n  output: " + shown(shape(s, t)));
  };
  std::optional<std::size_t> inserted;
  Roots rest;
  for (std::size_t i = first; i < t.size(); ++i) {
    const From f = from(s, s.tree(t[i]).span);
    if (f == From::Item) {
      rest.push_back(t[i]);
      continue;
    }
    if (inserted) wrong("more than one tree that is not the item's");
    if (f != From::Args || !is_ident(s, t[i], "const") || s.snippet(s.tree(t[i]).span) != "const") {
      wrong("a new tree that is not the `const` of ARGS");
    }
    inserted = i - first;
  }
  if (!inserted) wrong("no `const` inserted");
  if (rest.size() != item_flat.size()) wrong("not one tree more than the item");
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (!same(s, Trees{&rest[i], 1}, s, Trees{&item_flat[i], 1}, Spans::Compared)) {
      wrong("the item changed at tree " + std::to_string(i));
    }
  }
  std::size_t first_fn = 0;
  while (first_fn < rest.size() && !is_ident(s, item_flat[first_fn], "fn")) ++first_fn;
  if (first_fn == rest.size()) wrong("the item has no top-level fn");
  // The qualifiers that go after `const`: the rising run (async, unsafe,
  // extern, its ABI literal) that reaches the fn; any other token, or a
  // qualifier that does not rise, ends a run and starts the next after it.
  std::size_t run = 0;
  int level = 0;
  for (std::size_t i = 0; i < first_fn; ++i) {
    const Handle h = item_flat[i];
    const int l = s.tree(h).kind == TreeKind::Literal && level == 3 ? 4 : qualifier_level(s, h);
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

// Classifies the output of one call, checking its shape (property 1).
Outcome classify(const Session& s, const Where& w, Entry entry, TokenStream&& output,
                 const Facts& facts) {
  Outcome o;
  o.out = &s.stream(output.handle());
  const Roots& t = *o.out;

  if (!t.empty() && is_ident(s, t[0], "compile_error") &&
      from(s, s.tree(t[0]).span) != From::Item) {
    o.kind = Kind::Error;
    o.message = error_message(s, w, entry, t);
    if (o.message == kNotFn && facts.item_has_fn) {
      fail(w, "\"only allowed on a fn item\" only for an item with no top-level fn", "");
    }
    return o;
  }
  if (entry == Entry::Cfg) {
    const bool one = t.size() == 1 && at_call_site(s, t[0]);
    if (one && is_ident(s, t[0], "true")) {
      o.kind = Kind::True;
    } else if (one && is_ident(s, t[0], "false")) {
      o.kind = Kind::False;
    } else {
      fail(w, "cfg! gives `true`, `false` or an error", "  output: " + shown(shape(s, t)));
    }
    return o;
  }
  if (entry != Entry::Attr) {
    if (t.empty()) {
      o.kind = Kind::Dropped;
      o.kept_or_dropped = facts.item.empty();
    } else if (is_item(s, t, 0, facts) || (has_allow(s, t, facts) && is_item(s, t, 2, facts)) ||
               (is_msrv_at(s, t, 0, facts) && is_rest(s, t, 2, facts.item_without_msrv))) {
      o.kind = Kind::Kept;
    } else {
      fail(w,
           "a selector attribute keeps the item, after nothing, the allow attribute or one "
           "#[clippy::msrv], or drops it",
           "  output: " + shown(shape(s, t)) + "\n  item:   " + shown(shape(s, facts.item)));
    }
    return o;
  }
  if (is_item(s, t, 0, facts)) {
    o.kind = Kind::Untouched;
  } else if (t.size() >= 2 && is_hash(s, t[0], facts) && is_item(s, t, 2, facts) &&
             !has_allow(s, t, facts) && !is_msrv_at(s, t, 0, facts)) {
    if (!is_cfg_attr(s, t, facts)) {
      fail(w, "attr applies ARGS after the first comma through #[cfg_attr(all(), ...)]",
           "  output: " + shown(shape(s, t)) + "\n  ARGS:   " + shown(shape(s, facts.args_flat)));
    }
    o.kind = Kind::Applied;
  } else if (facts.item_has_fn) {
    if (has_allow(s, t, facts)) {
      check_const(s, w, t, 2, facts.item_flat);
    } else if (is_msrv_at(s, t, 0, facts)) {
      check_const(s, w, t, 2, facts.item_without_msrv_flat);
    } else {
      check_const(s, w, t, 0, facts.item_flat);
    }
    o.kind = Kind::ConstInserted;
  } else {
    fail(w, "attr gives the item untouched, with cfg_attr, with const, or an error",
         "  output: " + shown(shape(s, t)) + "\n  item:   " + shown(shape(s, facts.item)));
  }
  return o;
}

// ---- the calls ------------------------------------------------------------------

// Names for reports, made once: "since(ARGS)", "cfg!(ARGS)".
const std::string& call_name(Entry e) {
  static const std::array<std::string, kEntries.size()> names = [] {
    std::array<std::string, kEntries.size()> out;
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
      const Entry x = kEntries[i];
      out[i] = std::string(toolgate::lib::name(x)) + (x == Entry::Cfg ? "!(ARGS)" : "(ARGS)");
    }
    return out;
  }();
  return names[static_cast<std::size_t>(e)];
}

// "cfg!(since(ARGS))", or "cfg!(since)" where ARGS has no tokens.
const std::string& cfg_call_name(std::size_t selector, bool args_empty) {
  static const std::array<std::array<std::string, kSelectorEntries>, 2> names = [] {
    std::array<std::array<std::string, kSelectorEntries>, 2> out;
    for (std::size_t i = 0; i < kSelectorEntries; ++i) {
      const std::string name = toolgate::lib::name(kEntries[i]);
      out[0][i] = "cfg!(" + name + "(ARGS))";
      out[1][i] = "cfg!(" + name + ")";
    }
    return out;
  }();
  return names[args_empty ? 1 : 0][selector];
}

// One input's session and what is known of the input, for every call on it.
struct Ctx {
  const Input& in;
  Session& s;
  const Facts& facts;
};

Outcome run_entry(Ctx& c, Entry e, const NamedVersion& v) {
  TokenStream out =
      toolgate::lib::answer(e, copy(c.s, c.facts.args), copy(c.s, c.facts.item), v.version);
  return classify(c.s, Where{c.in, call_name(e), v.name}, e, std::move(out), c.facts);
}

constexpr std::string_view kInFragment = " with ARGS in « »";

// The entry with ARGS inside one invisible group spanning all of ARGS, as a
// declarative macro passes a fragment on.
Outcome run_entry_in_fragment(Ctx& c, Entry e, const NamedVersion& v) {
  const Span whole = c.s.make_span(local::SpanRange{
      kArgsSource, 0, static_cast<std::uint32_t>(c.s.source_text(kArgsSource).size())});
  TokenStream args;
  args.push(Group(Delimiter::None, copy(c.s, c.facts.args), whole));
  TokenStream out = toolgate::lib::answer(e, std::move(args), copy(c.s, c.facts.item), v.version);
  return classify(c.s, Where{c.in, call_name(e), v.name, kInFragment}, e, std::move(out), c.facts);
}

// `NAME(ARGS)` as the entry builds it: ARGS in a parenthesis at the call
// site, left out when ARGS has no tokens.
TokenStream keyword_call(std::string_view name, TokenStream&& args) {
  TokenStream s;
  s.push(Ident(name, Span::call_site()));
  if (!args.is_empty()) s.push(Group(Delimiter::Parenthesis, std::move(args)));
  return s;
}

// cfg!(INPUT) for an input built from ARGS.
Outcome run_cfg(Ctx& c, std::string_view call_text, TokenStream&& input, const NamedVersion& v) {
  TokenStream out = toolgate::lib::answer(Entry::Cfg, std::move(input), TokenStream(), v.version);
  return classify(c.s, Where{c.in, call_text, v.name}, Entry::Cfg, std::move(out), c.facts);
}

bool is_value(const Outcome& o) { return o.kind == Kind::True || o.kind == Kind::False; }
Kind negated(Kind k) { return k == Kind::True ? Kind::False : Kind::True; }
// What a selector attribute does where its cfg! form gives `k`.
Kind kept_where(Kind k) { return k == Kind::True ? Kind::Kept : Kind::Dropped; }

void expect(bool holds, const Ctx& c, const Where& w, std::string_view property, const Outcome& a,
            std::string_view a_call, const Outcome& b, std::string_view b_call) {
  if (holds) return;
  fail(w, property,
       "  " + std::string(a_call) + ": " + outcome_text(c.s, a) + "\n  " + std::string(b_call) +
           ": " + outcome_text(c.s, b));
}

// Both fail with the same error, or neither fails and `agree` holds.
bool alike(const Session& s, const Outcome& a, const Outcome& b, bool agree) {
  if (a.kind == Kind::Error || b.kind == Kind::Error) {
    return a.kind == b.kind && same(s, *a.out, *b.out);
  }
  return agree;
}

using Row = std::array<Outcome, kEntries.size()>;

// Properties 3 and 4's not(ARGS) from the forty calls alone: the since,
// before and not attributes say what their cfg! forms would (property 2, on
// the sampled versions, holds them to it).
void check_version_attributes(const Ctx& c, const NamedVersion& v, const Row& r) {
  if (!c.facts.args.empty()) {
    const Outcome& since = r[kSince];
    const Outcome& before = r[kBefore];
    const bool agree =
        alike(c.s, since, before,
              since.kept_or_dropped || before.kept_or_dropped ||
                  before.kind == (since.kind == Kind::Kept ? Kind::Dropped : Kind::Kept));
    expect(agree, c, Where{c.in, "before(ARGS)", v.name}, "before(X) is the negation of since(X)",
           since, "since(ARGS)", before, "before(ARGS)");
  }
  const Outcome& s = r[kCfg];
  if (is_value(s)) {
    const Outcome& n = r[kNot];
    expect(n.kept_or_dropped || n.kind == kept_where(negated(s.kind)), c,
           Where{c.in, "not(ARGS)", v.name}, "not(S) is the negation of S", s, "cfg!(ARGS)", n,
           "not(ARGS)");
  }
}

// The entries of one version that its costly properties are checked for.
using Chosen = std::array<bool, kEntries.size()>;

bool any(const Chosen& chosen) {
  for (const bool b : chosen) {
    if (b) return true;
  }
  return false;
}

// Properties 2 to 5 through cfg! calls of their own: 2 for the chosen
// selector attributes, 3 and 4's not(ARGS) where their entries are chosen,
// 4's not(not(ARGS)) and 5 where any entry is.
void check_version_cfg(Ctx& c, const NamedVersion& v, const Row& r, const Chosen& chosen) {
  if (!any(chosen)) return;
  const bool args_empty = c.facts.args.empty();
  std::array<Outcome, kSelectorEntries> via_cfg;
  for (std::size_t i = 0; i < kSelectorEntries; ++i) {
    if (!chosen[i]) continue;
    const Entry e = kEntries[i];
    const std::string& as_cfg = cfg_call_name(i, args_empty);
    via_cfg[i] =
        run_cfg(c, as_cfg, keyword_call(toolgate::lib::name(e), copy(c.s, c.facts.args)), v);
    const Outcome& got = r[i];
    const Outcome& cf = via_cfg[i];
    const bool agree =
        got.kind == Kind::Error
            ? cf.kind == Kind::Error && same(c.s, *cf.out, *got.out)
            : cf.kind != Kind::Error && (got.kept_or_dropped || got.kind == kept_where(cf.kind));
    expect(agree, c, Where{c.in, call_name(e), v.name},
           "a selector attribute does what cfg!(NAME(ARGS)) says", got, call_name(e), cf, as_cfg);
  }

  if (!args_empty && chosen[kSince] && chosen[kBefore]) {
    const Outcome& since = via_cfg[kSince];
    const Outcome& before = via_cfg[kBefore];
    const bool agree = alike(c.s, since, before, before.kind == negated(since.kind));
    expect(agree, c, Where{c.in, "cfg!(before(ARGS))", v.name},
           "before(X) is the negation of since(X)", since, "cfg!(since(ARGS))", before,
           "cfg!(before(ARGS))");
  }

  const Outcome& s = r[kCfg];
  if (is_value(s)) {
    if (chosen[kNot]) {
      const Outcome& n = via_cfg[kNot];
      expect(n.kind == negated(s.kind), c, Where{c.in, "cfg!(not(ARGS))", v.name},
             "not(S) is the negation of S", s, "cfg!(ARGS)", n, "cfg!(not(ARGS))");
    }
    const Outcome nn =
        run_cfg(c, "cfg!(not(not(ARGS)))",
                keyword_call("not", keyword_call("not", copy(c.s, c.facts.args))), v);
    expect(nn.kind == s.kind, c, Where{c.in, "cfg!(not(not(ARGS)))", v.name},
           "not(not(S)) equals S", s, "cfg!(ARGS)", nn, "cfg!(not(not(ARGS)))");
  }

  const Outcome& a = r[kAttr];
  if (a.kind != Kind::Error || a.message == kNotFn) {
    TokenStream selector;
    for (const Handle h : c.facts.args_flat) {
      if (is_punct(c.s, h, ',')) break;
      toolgate::host::stream_push(selector.handle(), h);
    }
    const Outcome sel = run_cfg(c, "cfg!(SELECTOR)", std::move(selector), v);
    const bool agree = is_value(sel) && (sel.kind == Kind::True) == (a.kind != Kind::Untouched);
    expect(agree, c, Where{c.in, "attr(ARGS)", v.name},
           "attr's selector (ARGS before the first comma) decides", a, "attr(ARGS)", sel,
           "cfg!(SELECTOR)");
  }
}

// Property 7 for the chosen entries of one version.
void check_fragments(Ctx& c, const NamedVersion& v, const Row& r, const Chosen& chosen) {
  if (c.facts.args.empty()) return;
  for (std::size_t i = 0; i < kEntries.size(); ++i) {
    if (!chosen[i]) continue;
    const Outcome f = run_entry_in_fragment(c, kEntries[i], v);
    const Outcome& o = r[i];
    const bool agree = o.kind == Kind::Error ? f.kind == Kind::Error && f.message == o.message
                                             : same(c.s, *f.out, *o.out);
    expect(agree, c, Where{c.in, call_name(kEntries[i]), v.name, kInFragment},
           "ARGS read from an invisible group mean the same", o, call_name(kEntries[i]), f,
           "in « »");
  }
}

// Property 6: what does not depend on the compiler.
void check_versions(const Ctx& c, const std::array<Row, 4>& r) {
  for (std::size_t i = 0; i < kEntries.size(); ++i) {
    const Entry e = kEntries[i];
    const bool attr = e == Entry::Attr;
    for (std::size_t k = 1; k < kVersions.size(); ++k) {
      const Outcome& a = r[0][i];
      const Outcome& b = r[k][i];
      const auto mismatch = [&](std::string_view property) {
        expect(false, c, Where{c.in, call_name(e), kVersions[k].name}, property, a,
               call_name(e) + " on " + kVersions[0].name, b,
               call_name(e) + " on " + kVersions[k].name);
      };
      const auto parse_error = [&](const Outcome& o) {
        return o.kind == Kind::Error && !(attr && o.message == kNotFn);
      };
      if ((parse_error(a) || parse_error(b)) && !(a.kind == b.kind && same(c.s, *a.out, *b.out))) {
        mismatch("an entry fails on every compiler alike or on none");
      }
      if (attr && a.kind != Kind::Untouched && b.kind != Kind::Untouched &&
          !same(c.s, *a.out, *b.out)) {
        mismatch("attr's output where its selector holds is one and the same");
      }
    }
  }
}

// Property 8: the printed form of trees lexes back to the same trees.
void check_reprint(Session& s, const Where& w, const Roots& roots, const char* what) {
  const std::string printed = local::print(copy(s, roots));
  const std::optional<Roots> again = lex(s, "printed", printed);
  if (!again) fail(w, "printed tokens lex again", std::string("  ") + what + ": " + shown(printed));
  if (!same(s, all(roots), s, all(*again), Spans::Ignored, Texts::ReadAgain)) {
    fail(w, "printed tokens lex back to the same trees",
         std::string("  ") + what + ":\n  printed: " + shown(printed) +
             "\n  was:     " + shown(shape(s, roots)) + "\n  lexed:   " + shown(shape(s, *again)));
  }
}

// Property 8: each chosen call again in a fresh session, with ARGS and ITEM
// lexed anew, gives what it gave in the input's session.
void check_fresh_sessions(const Ctx& c, const NamedVersion& v, const Row& r, const Chosen& chosen) {
  for (std::size_t i = 0; i < kEntries.size(); ++i) {
    if (!chosen[i]) continue;
    const Where w{c.in, call_name(kEntries[i]), v.name};
    Session fresh;
    std::optional<Roots> args = lex(fresh, "args", c.in.args);
    std::optional<Roots> item = lex(fresh, "item", c.in.item);
    if (!args || !item) {
      fail(w, "an input lexes alike in every session",
           std::string("  ") + (args ? "ITEM" : "ARGS") + " lexed once and not again");
    }
    TokenStream out =
        toolgate::lib::answer(kEntries[i], copy(fresh, *args), copy(fresh, *item), v.version);
    const Roots& again = fresh.stream(out.handle());
    if (!same(c.s, all(*r[i].out), fresh, all(again), Spans::Compared)) {
      fail(w, "the same call in a fresh session gives the same output",
           "  first:  " + shown(shape(c.s, *r[i].out)) +
               "\n  second: " + shown(shape(fresh, again)));
    }
  }
}

// Property 8's printed outputs of the chosen calls of one version.
void check_reprinted_outputs(const Ctx& c, const NamedVersion& v, const Row& r,
                             const Chosen& chosen) {
  for (std::size_t i = 0; i < kEntries.size(); ++i) {
    if (!chosen[i]) continue;
    check_reprint(c.s, Where{c.in, call_name(kEntries[i]), v.name}, *r[i].out, "output");
  }
}

// The calls whose costly properties an input is checked for. Every input
// gets one entry on one version, both picked by a hash of the input (since
// and before come as a pair, for property 3); one input in kEverythingEvery
// gets every entry on every version. The hash is of the bytes alone, so an
// input is checked alike on every run, as libFuzzer needs, and any change to
// an input picks anew, so each property meets every entry and version across
// a run.
constexpr std::uint64_t kEverythingEvery = 256;

using Plan = std::array<Chosen, kVersions.size()>;

Plan plan_for(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a
  for (const char ch : bytes) {
    h ^= static_cast<unsigned char>(ch);
    h *= 0x100000001b3ULL;
  }
  Plan plan{};
  if (h % kEverythingEvery == 0) {
    for (Chosen& chosen : plan) chosen.fill(true);
    return plan;
  }
  h /= kEverythingEvery;
  Chosen& chosen = plan[h % kVersions.size()];
  h /= kVersions.size();
  const std::size_t entry = h % kEntries.size();
  chosen[entry] = true;
  if (entry == kSince || entry == kBefore) chosen[kSince] = chosen[kBefore] = true;
  return plan;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Messages then show the fixed date 2025-02-25, so that outputs compare
  // equal whenever the clock stands.
  ::setenv("CARGO_PKG_NAME", "toolgate-tests", 1);
  // A crate of MSRV 1.63, so that kept items get `#[clippy::msrv]` too.
  ::setenv("CARGO_PKG_RUST_VERSION", "1.63", 1);
  for (const KnownLiteral& k : known_literals()) {
    if (toolgate::test::string_value(k.text) != std::string(k.message)) {
      std::fprintf(stderr, "toolgate_macro_fuzz: the literal %s does not read back as \"%s\"\n",
                   shown(k.text).c_str(), shown(k.message).c_str());
      std::abort();
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = bytes.find('\0');
  const Input in{bytes.substr(0, nul),
                 nul == std::string_view::npos ? std::string_view() : bytes.substr(nul + 1)};
  Session session;
  Facts facts;
  if (!gather(session, in, &facts)) return 0;
  Ctx c{in, session, facts};
  const Plan plan = plan_for(bytes);

  {
    const Where w{in, "lexing", "no compiler"};
    check_reprint(session, w, facts.args, "ARGS");
    check_reprint(session, w, facts.item, "ITEM");
  }

  std::array<Row, kVersions.size()> r;
  for (std::size_t k = 0; k < kVersions.size(); ++k) {
    for (std::size_t i = 0; i < kEntries.size(); ++i)
      r[k][i] = run_entry(c, kEntries[i], kVersions[k]);
    check_version_attributes(c, kVersions[k], r[k]);
    check_version_cfg(c, kVersions[k], r[k], plan[k]);
    check_fragments(c, kVersions[k], r[k], plan[k]);
    check_fresh_sessions(c, kVersions[k], r[k], plan[k]);
    check_reprinted_outputs(c, kVersions[k], r[k], plan[k]);
  }
  check_versions(c, r);
  return 0;
}
