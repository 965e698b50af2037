#include "gated.hpp"

#include "attr.hpp"
#include "expand.hpp"
#include "expr.hpp"
#include "iter.hpp"
#include "lib.hpp"
#include "results.hpp"

namespace toolgate::gated {
namespace {

// The names after a crate prefix that are attribute gates, numbered as the
// library's entries; `gated` itself is recognised so that a nested one can
// be dropped (the outer call has applied its gates already).
constexpr const char* kGateNames[] = {"stable", "beta",   "nightly", "since", "before",
                                      "not",    "any",    "all",     "attr"};
constexpr u8 kGatedName = 9;
constexpr u8 kNoName = 0xff;

u8 gate_number(Str text) {
  for (u8 i = 0; i < 9; ++i) {
    if (text == kGateNames[i]) return i;
  }
  if (text == "gated") return kGatedName;
  return kNoName;
}

const char* const kPlaces =
    "a gate goes on an item, a field, a variant, a match arm, a statement, a block's tail "
    "expression, a field of a struct expression, a call argument, an array or tuple element, a "
    "parameter or a generic parameter";

// ---- what the item calls the crate ------------------------------------------------------------

struct Alias {
  Str name;
  u8 number;  // into kGateNames, or kGatedName
};

struct Names {
  Vec<Str> prefixes;  // `toolgate` and what it is imported as
  Vec<Alias> bare;    // names imported from it
  bool glob = false;  // `use toolgate::*`
};

bool is_ident(const TokenTree* t, Str text) { return t && t->is_ident() && t->text() == text; }

// A `use` declaration's tree, read after `use` up to its `;` (not included):
// every path into the crate that names a gate, the crate or everything in it.
// Braces nest; each level is a frame of its own, never a call.
Result<void> read_use(TokenStream&& tree, Names& names) {
  struct Level {
    IterImpl cursor;
    usize base;  // the segments of `path` that the braces inherit
  };
  Vec<Level> levels;
  Vec<Str> path;
  if (!levels.emplace_back(Level{IterImpl(toolgate::move(tree)), 0})) return Error::no_memory();
  Option<Str> alias;
  bool star = false, want_alias = false;
  auto finish = [&](usize base) -> Result<void> {
    // A leading `self` in braces names the path the braces hang on.
    if (path.size() > base && path.back() == "self") path.pop_back();
    const bool crate = path.size() == 1 && path[0] == "toolgate";
    if (crate && star) {
      names.glob = true;
    } else if (crate && alias && *alias != "_") {
      if (!names.prefixes.push_back(*alias)) return Error::no_memory();
    } else if (path.size() == 2 && path[0] == "toolgate" && !star) {
      const u8 number = gate_number(path[1]);
      if (number != kNoName) {
        const Str name = alias ? *alias : path[1];
        if (name != "_" && !names.bare.push_back(Alias{name, number})) return Error::no_memory();
      }
    }
    while (path.size() > base) path.pop_back();
    alias = kNone;
    star = want_alias = false;
    return {};
  };
  while (!levels.empty()) {
    Option<TokenTree> t = levels.back().cursor.next();
    const usize base = levels.back().base;
    if (!t) {
      TOOLGATE_CHECK(finish(base));
      levels.pop_back();
      continue;
    }
    if (t->is_ident()) {
      const Str text = t->text();
      if (want_alias) {
        alias = text;
        want_alias = false;
      } else if (text == "as") {
        want_alias = true;
      } else if (!path.push_back(text)) {
        return Error::no_memory();
      }
    } else if (t->is_punct('*')) {
      star = true;
    } else if (t->is_punct(',')) {
      TOOLGATE_CHECK(finish(base));
    } else if (t->is_group(Delimiter::Brace)) {
      const usize inner = path.size();
      if (!levels.emplace_back(Level{IterImpl(toolgate::move(*t).into_group().stream()), inner})) {
        return Error::no_memory();
      }
    }
  }
  return {};
}

// ---- the first walk: where an attribute could be a gate ---------------------------------------

// One group of the item, in the order a walk from the front meets them (the
// item itself is number 0): how many groups it holds at any depth, and
// whether an attribute in it, at any depth, could be a gate.
struct Info {
  u32 inside = 0;
  bool candidate = false;
};

// The language's own attributes, the ones a large item holds most (doc
// comments among them): none of them can be a gate, whatever a `use` says.
bool builtin(Str name) {
  constexpr const char* kBuiltin[] = {
      "doc",     "cfg",      "allow",      "warn",        "deny",       "forbid",
      "expect",  "inline",   "derive",     "must_use",    "deprecated", "test",
      "cold",    "repr",     "track_caller", "non_exhaustive", "no_mangle", "ignore",
      "should_panic", "automatically_derived", "macro_export", "macro_use", "path",
      "export_name", "link_section", "used", "link", "target_feature", "rustfmt", "clippy"};
  for (const char* b : kBuiltin) {
    if (name == b) return true;
  }
  return false;
}

// The attribute's path, read from a copy of its brackets' stream: whether it
// could be a gate, by its last segment (a bare name may be imported under
// any name, so any but the language's own could), or `cfg_attr` holding a
// gate name after its predicate.
bool could_be_gate(const TokenTree& brackets) {
  IterImpl in(TokenStream::adopt(host::group_stream(brackets.handle())));
  Option<TokenTree> t = in.next();
  if (t && t->is_punct(':')) {
    in.next();
    t = in.next();
  }
  if (!t || !t->is_ident()) return false;
  const Str first = t->text();
  if (first == "cfg_attr") {
    const TokenTree* paren = in.peek();
    if (!paren || !paren->is_group(Delimiter::Parenthesis)) return false;
    IterImpl inside(toolgate::move(*in.next()).into_group().stream());
    bool after_predicate = false;
    while (Option<TokenTree> u = inside.next()) {
      if (u->is_punct(',')) after_predicate = true;
      if (after_predicate && u->is_ident() && gate_number(u->text()) != kNoName) return true;
    }
    return false;
  }
  Str last = first;
  bool bare = true;
  for (;;) {
    const TokenTree* sep = in.peek();
    if (!sep || !sep->is_punct(':')) break;
    in.next();
    in.next();
    Option<TokenTree> seg = in.next();
    if (!seg || !seg->is_ident()) return false;
    last = seg->text();
    bare = false;
  }
  return gate_number(last) != kNoName || (bare && !builtin(first));
}

// Every group of the item numbered, through copies of its streams: the
// item goes back whole when nothing in it could be a gate.
Result<Vec<Info>> scan(TokenStream&& item) {
  struct Level {
    StreamIter iter;
    u32 number;
    bool after_hash = false;
  };
  Vec<Info> info;
  Vec<Level> levels;
  if (!info.push_back(Info{}) || !levels.emplace_back(Level{StreamIter(toolgate::move(item)), 0})) {
    return Error::no_memory();
  }
  while (!levels.empty()) {
    Level& level = levels.back();
    Option<TokenTree> t = level.iter.next();
    if (!t) {
      const u32 number = level.number;
      info[number].inside = static_cast<u32>(info.size()) - number - 1;
      levels.pop_back();
      if (!levels.empty() && info[number].candidate) info[levels.back().number].candidate = true;
      continue;
    }
    const bool after_hash = level.after_hash;
    level.after_hash = t->is_punct('#') || (after_hash && t->is_punct('!'));
    if (!t->is_group()) continue;
    if (after_hash && t->is_group(Delimiter::Bracket) && could_be_gate(*t)) {
      info[level.number].candidate = true;
    }
    const u32 number = static_cast<u32>(info.size());
    if (!info.push_back(Info{})) return Error::no_memory();
    if (!levels.emplace_back(Level{StreamIter(toolgate::move(*t).into_group().stream()), number})) {
      return Error::no_memory();
    }
  }
  return info;
}

// Every `use` in the item whose path starts at the crate, at any depth.
Result<void> collect_uses(TokenStream&& item, Names& names) {
  Vec<StreamIter> levels;
  if (!levels.emplace_back(toolgate::move(item))) return Error::no_memory();
  while (!levels.empty()) {
    Option<TokenTree> t = levels.back().next();
    if (!t) {
      levels.pop_back();
      continue;
    }
    if (t->is_group()) {
      if (!levels.emplace_back(toolgate::move(*t).into_group().stream())) {
        return Error::no_memory();
      }
      continue;
    }
    if (!t->is_ident() || t->text() != "use") continue;
    TokenStream tree;
    while (Option<TokenTree> u = levels.back().next()) {
      if (u->is_punct(';')) break;
      // `::toolgate` is `toolgate`.
      if (tree.is_empty() && u->is_punct(':')) continue;
      tree.push(toolgate::move(*u));
    }
    TOOLGATE_CHECK(read_use(toolgate::move(tree), names));
  }
  return {};
}

// ---- one group, planned -------------------------------------------------------------------------

// What a group's trees are a list of.
enum class Ctx : u8 {
  Opaque,    // passed on whole: types, macro input, attributes
  Items,     // a module, impl, trait or extern block, or the item itself
  Block,     // statements and a tail expression
  Arms,      // a match's arms
  Fields,    // fields of a struct, union or variant
  Variants,  // an enum's variants
  Params,    // a fn's parameters
  Exprs,     // call arguments, array elements
  Tuple,     // a tuple's elements, or one value in parentheses
  Struct,    // fields of a struct expression
  Seq,       // one expression (an invisible group)
};

// What a node is, for the marks it may carry and the checks on it.
enum class NodeKind : u8 { Item, Statement, Unmarked, Arm, Element, Tail };

struct Tree {
  TokenTree tree;
  u32 number;  // the group's, for groups
};

struct Gate {
  bool is_attr = false;
  Expr selector;  // a selector attribute's
  Option<Args> args;
};

struct Node {
  Vec<Gate> gates;
  bool marks = false;
};

// A tuple whose elements a reading records: how many it has, and the last
// tree of the last one.
struct Tuple {
  u32 elements = 0;
  Span last;
};

struct Step {
  enum Kind : u8 { Emit, Descend, Begin, End } kind;
  Ctx ctx;   // Descend
  u32 at;    // Emit, Descend: the tree; Begin: the node
};

// A node being built, and which of the frame's nodes it is.
struct Open {
  TokenStream stream;
  u32 at;
};

struct Frame {
  Vec<Tree> trees;
  Vec<Step> plan;
  Vec<Node> nodes;
  usize step = 0;
  TokenStream out;
  // The nodes being built, innermost last: a node's generic and closure
  // parameters are read in its own frame, so a gated one nests in it.
  Vec<Open> open;
  Delimiter delimiter = Delimiter::None;
  Span span;
};

// The parsed gate of one attribute.
struct Read {
  enum Kind : u8 { Other, Selector, Gated } kind = Other;
  u8 number = kNoName;
  Gate gate;
};

class Planner {
 public:
  // With `reading`, nothing is evaluated: every node is read as kept, and
  // what it holds goes there, errors among it.
  Planner(Frame& frame, const Vec<Info>& info, const Names& names, Version version,
          Reading* reading)
      : f_(frame), info_(info), names_(names), version_(version), n_(frame.trees.size()),
        reading_(reading) {}

  Result<void> plan(Ctx ctx) {
    switch (ctx) {
      case Ctx::Items: return items(0, n_, false);
      case Ctx::Block: return items(0, n_, true);
      case Ctx::Arms: return arms();
      case Ctx::Fields: return list(0, n_, ctx, true, Place::Field);
      case Ctx::Params: return list(0, n_, ctx, true, Place::Parameter);
      case Ctx::Variants: return list(0, n_, ctx, true, Place::Variant);
      case Ctx::Exprs:
      case Ctx::Tuple: return list(0, n_, ctx, false, Place::Element);
      case Ctx::Struct: return list(0, n_, ctx, false, Place::StructField);
      case Ctx::Seq: return expression(0, n_);
      case Ctx::Opaque: return emit_all(0, n_);
    }
    return {};
  }

 private:
  const TokenTree* at(usize i) const { return i < n_ ? &f_.trees[i].tree : nullptr; }
  bool punct(usize i, char32_t ch) const { return i < n_ && f_.trees[i].tree.is_punct(ch); }
  bool joint(usize i, char32_t ch) const {
    return punct(i, ch) && f_.trees[i].tree.spacing() == Spacing::Joint;
  }
  bool word(usize i, Str text) const { return is_ident(at(i), text); }
  bool ident(usize i) const { return i < n_ && f_.trees[i].tree.is_ident(); }
  bool literal(usize i) const { return i < n_ && f_.trees[i].tree.is_literal(); }
  bool group(usize i, Delimiter d) const { return i < n_ && f_.trees[i].tree.is_group(d); }
  bool attribute(usize i) const { return punct(i, '#') && group(i + 1, Delimiter::Bracket); }
  bool inner_attribute(usize i) const {
    return punct(i, '#') && punct(i + 1, '!') && group(i + 2, Delimiter::Bracket);
  }

  Result<void> push(Step::Kind kind, Ctx ctx, usize i) {
    if (!f_.plan.push_back(Step{kind, ctx, static_cast<u32>(i)})) return Error::no_memory();
    return {};
  }
  Result<void> emit(usize i, Ctx ctx = Ctx::Opaque) {
    const Tree& t = f_.trees[i];
    const bool descend = ctx != Ctx::Opaque && t.tree.is_group() && info_[t.number].candidate;
    return push(descend ? Step::Descend : Step::Emit, ctx, i);
  }
  Result<void> emit_all(usize b, usize e) {
    for (usize i = b; i < e; ++i) TOOLGATE_CHECK(emit(i));
    return {};
  }

  // ---- gates ----

  // An error `expand` stops at: a reading goes on past it.
  Result<void> failed(Error&& error) const {
    if (!reading_) return toolgate::move(error);
    if (!reading_->errors.push_back(toolgate::move(error))) return Error::no_memory();
    return {};
  }

  // The attribute at the `#` at `hash`, for a reading: every gate, and of
  // the other attributes of a node that is no item those that look like one.
  Result<void> note(usize hash, Place place, bool gate, u8 number) const {
    if (!gate && (place == Place::Item || !could_be_gate(f_.trees[hash + 1].tree))) return {};
    Found found;
    found.hash = f_.trees[hash].tree.span();
    found.place = place;
    found.gate = gate;
    found.name = number;
    if (!reading_->found.push_back(found)) return Error::no_memory();
    return {};
  }

  // g++ -O2 (the tool's build) cannot follow an Option's engaged flag through
  // the moves of `paren` below and calls the union's bytes maybe uninitialised;
  // every read of them is behind that flag.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
  Result<Read> read(usize brackets) const {
    const TokenTree& tree = f_.trees[brackets].tree;
    Read out;
    IterImpl in(TokenStream::adopt(host::group_stream(tree.handle())));
    bool rooted = false;
    if (in.peek() && in.peek()->is_punct(':')) {
      in.next();
      in.next();
      rooted = true;
    }
    Vec<Str> path;
    Span name_span;
    for (;;) {
      Option<TokenTree> seg = in.next();
      if (!seg || !seg->is_ident()) return out;
      if (!path.push_back(seg->text())) return Error::no_memory();
      name_span = seg->span();
      const TokenTree* sep = in.peek();
      if (!sep || !sep->is_punct(':')) break;
      in.next();
      in.next();
    }
    if (path.size() == 1 && path[0] == "cfg_attr" && !rooted) return inside_cfg_attr(in, toolgate::move(out));
    const u8 number = resolve(path, rooted);
    if (number == kNoName) return out;
    Option<Group> paren;
    if (in.peek() && in.peek()->is_group(Delimiter::Parenthesis)) {
      paren = toolgate::move(*in.next()).into_group();
    }
    // `#[since = "1.80"]` is not a call of ours.
    if (in.peek()) return out;
    out.number = number;
    if (number == kGatedName) {
      out.kind = Read::Gated;
      return out;
    }
    out.kind = Read::Selector;
    if (number == static_cast<u8>(lib::Entry::Attr)) {
      TOOLGATE_TRY(Args args, attr::parse(paren ? paren->stream() : TokenStream()));
      out.gate.is_attr = true;
      out.gate.args.emplace(toolgate::move(args));
      return out;
    }
    // As the item macro reads its arguments: empty ones are none.
    if (paren && paren->stream().is_empty()) paren = kNone;
    TOOLGATE_TRY(Expr selector, expr::parse_keyword(static_cast<expr::Keyword>(number), name_span,
                                                    toolgate::move(paren)));
    out.gate.selector = toolgate::move(selector);
    return out;
  }

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

  u8 resolve(const Vec<Str>& path, bool rooted) const {
    if (path.size() == 2) {
      for (const Str& prefix : names_.prefixes) {
        if (path[0] == prefix) {
          const u8 number = gate_number(path[1]);
          return number;
        }
      }
      return kNoName;
    }
    if (path.size() != 1 || rooted) return kNoName;
    for (const Alias& alias : names_.bare) {
      if (alias.name == path[0]) return alias.number;
    }
    if (names_.glob) return gate_number(path[0]);
    return kNoName;
  }

  // A gate in `cfg_attr(PRED, …)` would need PRED, which only rustc knows.
  Result<Read> inside_cfg_attr(IterImpl& in, Read out) const {
    const TokenTree* paren = in.peek();
    if (!paren || !paren->is_group(Delimiter::Parenthesis)) return out;
    IterImpl inside(toolgate::move(*in.next()).into_group().stream());
    bool after_predicate = false, start = false;
    Vec<Str> path;
    Span begin, end;
    auto check = [&]() -> Result<void> {
      if (!path.empty() && resolve(path, false) != kNoName) {
        return Error::spanning(begin, end,
                           "a gate inside `cfg_attr` cannot be applied: rustc decides the "
                           "predicate after toolgate has run; write the gate as an attribute "
                           "of its own, outside the `cfg_attr`");
      }
      path.clear();
      return {};
    };
    while (Option<TokenTree> t = inside.next()) {
      if (t->is_punct(',')) {
        if (after_predicate) TOOLGATE_CHECK(check());
        after_predicate = start = true;
        continue;
      }
      if (!after_predicate) continue;
      if (t->is_ident() && (start || !path.empty())) {
        if (path.empty()) begin = t->span();
        end = t->span();
        if (!path.push_back(t->text())) return Error::no_memory();
        start = false;
      } else if (t->is_punct(':')) {
        continue;
      } else {
        if (t->is_group()) end = t->span();
        TOOLGATE_CHECK(check());
        start = false;
      }
    }
    TOOLGATE_CHECK(check());
    return out;
  }

  // The node [b, e): its leading attributes read, its gates taken out. False
  // when a gate removes it.
  Result<bool> node(usize b, usize e, NodeKind kind, Ctx body, Place place,
                    const Tuple* tuple = nullptr) {
    usize s = b;
    const usize found = reading_ ? reading_->found.size() : 0;
    Node record;
    record.marks = kind == NodeKind::Item || kind == NodeKind::Statement || kind == NodeKind::Arm;
    Vec<usize> kept;  // the attributes that stay: the `#` of each
    Span gate_begin, gate_end;
    bool removed = false;
    while (s < e && attribute(s)) {
      Result<Read> read_or = read(s + 1);
      if (!read_or.ok()) {
        // Read on as a gate that holds, whose error is told.
        TOOLGATE_CHECK(failed(read_or.take_error()));
        TOOLGATE_CHECK(note(s, place, true, kNoName));
        s += 2;
        continue;
      }
      Read r = read_or.take();
      if (reading_ && r.kind != Read::Gated) {
        TOOLGATE_CHECK(note(s, place, r.kind == Read::Selector, r.number));
      }
      if (r.kind == Read::Selector) {
        if (record.gates.empty()) {
          gate_begin = f_.trees[s].tree.span();
          gate_end = f_.trees[s + 1].tree.span();
        }
        if (!reading_ && !r.gate.is_attr && !r.gate.selector.eval(version_)) removed = true;
        if (!record.gates.push_back(toolgate::move(r.gate))) return Error::no_memory();
      } else if (r.kind == Read::Other && !kept.push_back(s)) {
        return Error::no_memory();
      }
      s += 2;
    }
    if (reading_) {
      const bool comma = place != Place::Item && place != Place::Statement &&
                         place != Place::Tail && punct(e, ',');
      for (usize k = found; k < reading_->found.size(); ++k) {
        Found& f = reading_->found[k];
        f.first = f_.trees[b].tree.span();
        f.last = f_.trees[e - 1].tree.span();
        f.comma = comma;
        if (comma) f.comma_span = f_.trees[e].tree.span();
        if (tuple) {
          f.tuple_elements = tuple->elements;
          f.tuple_last = tuple->last;
        }
      }
    }
    if (!record.gates.empty() && (kind == NodeKind::Element || kind == NodeKind::Tail) &&
        compound(s, e)) {
      TOOLGATE_CHECK(failed(Error::spanning(
          gate_begin, gate_end, String("not on a binary or range expression: ") + kPlaces)));
    }
    // Its other trees are never looked at.
    if (removed) return false;
    const bool open = !record.gates.empty();
    if (open) {
      if (!f_.nodes.push_back(toolgate::move(record))) return Error::no_memory();
      TOOLGATE_CHECK(push(Step::Begin, Ctx::Opaque, f_.nodes.size() - 1));
    }
    for (const usize k : kept) TOOLGATE_CHECK(emit_all(k, k + 2));
    TOOLGATE_CHECK(this->body(s, e, body));
    if (open) TOOLGATE_CHECK(push(Step::End, Ctx::Opaque, 0));
    return true;
  }

  // A binary or range operator at the top of [b, e): a gate there would
  // take the operator's left operand only. An operator is binary where the
  // tree before it ends an operand; `&`, `*`, `-` and `!` elsewhere are
  // unary, and `!` after a path is a macro call.
  bool compound(usize b, usize e) const {
    if (punct(b, '|') || word(b, "move") || word(b, "async")) return false;  // a closure
    u32 turbofish = 0;
    for (usize i = b; i < e; ++i) {
      const TokenTree& t = f_.trees[i].tree;
      if (!t.is_punct()) continue;
      const char32_t c = t.as_char();
      if (c == '<' && i >= b + 2 && punct(i - 1, ':') && punct(i - 2, ':')) {
        ++turbofish;
        continue;
      }
      if (turbofish) {
        if (c == '<') ++turbofish;
        if (c == '>' && !joint(i - 1, '-')) --turbofish;
        continue;
      }
      if (c == '.' && (joint(i, '.') || (i > b && joint(i - 1, '.')))) return true;  // a range
      const bool after_operand = i > b && ends_operand(i - 1);
      if (c == '!') {
        if (after_operand && t.spacing() == Spacing::Joint && punct(i + 1, '=')) return true;
        continue;
      }
      if ((c == '+' || c == '-' || c == '*' || c == '/' || c == '%' || c == '^' || c == '|' ||
           c == '&' || c == '<' || c == '>' || c == '=') &&
          after_operand) {
        return true;
      }
    }
    return false;
  }

  bool ends_operand(usize i) const {
    const TokenTree& t = f_.trees[i].tree;
    if (t.is_literal() || t.is_group()) return true;
    if (t.is_ident()) {
      const Str w = t.text();
      return !(w == "mut" || w == "as" || w == "return" || w == "break" || w == "in" ||
               w == "dyn" || w == "impl");
    }
    return t.is_punct('?');
  }

  // The trees of a node after its attributes.
  Result<void> body(usize b, usize e, Ctx ctx) {
    switch (ctx) {
      case Ctx::Variants: return variant(b, e);
      case Ctx::Fields:
      case Ctx::Params:
      case Ctx::Opaque: return emit_all(b, e);
      case Ctx::Block:
      case Ctx::Items:
        for (usize i = b; i < e; ++i) {
          TOOLGATE_CHECK(emit(i, group(i, Delimiter::None) ? ctx : Ctx::Opaque));
        }
        return {};
      default: return sequence(b, e);
    }
  }

  Result<void> variant(usize b, usize e) {
    for (usize i = b; i < e; ++i) {
      if (punct(i, '=')) return expression(i, e);
      const bool fields = group(i, Delimiter::Brace) || group(i, Delimiter::Parenthesis);
      TOOLGATE_CHECK(emit(i, fields ? Ctx::Fields : Ctx::Opaque));
    }
    return {};
  }

  // ---- lists ----

  // The end of the list element that starts at b: its top-level `,` or e.
  // Types and parameters hold `<…>` with commas in it; expressions hold
  // them only after `::`.
  usize element_end(usize b, usize e, bool types) const {
    u32 angles = 0;
    for (usize i = b; i < e; ++i) {
      const TokenTree& t = f_.trees[i].tree;
      if (!t.is_punct()) continue;
      const char32_t c = t.as_char();
      if (c == ',' && angles == 0) return i;
      if (types && c == '=' && angles == 0) types = false;  // a default or a discriminant
      if (c == '<' && (types || angles > 0 || (i >= 2 && punct(i - 1, ':') && punct(i - 2, ':')))) {
        ++angles;
      } else if (c == '>' && angles > 0 && !(i > b && (joint(i - 1, '-') || joint(i - 1, '=')))) {
        --angles;
      }
    }
    return e;
  }

  Result<void> list(usize b, usize e, Ctx ctx, bool types, Place place) {
    const bool tuple = ctx == Ctx::Tuple;
    const NodeKind kind = ctx == Ctx::Exprs || tuple ? NodeKind::Element : NodeKind::Unmarked;
    Tuple facts;
    if (tuple && reading_) facts = tuple_facts(b, e);
    usize i = b, kept = 0;
    bool last_comma = false;  // the last element kept so far keeps its comma
    Option<usize> spare;      // the comma of an element removed
    while (i < e) {
      const usize end = element_end(i, e, types);
      TOOLGATE_TRY(const bool here,
                   node(i, end, kind, ctx, place, facts.elements ? &facts : nullptr));
      if (here) {
        if (end < e) TOOLGATE_CHECK(emit(end));
        ++kept;
        last_comma = end < e;
      } else if (end < e && !spare) {
        spare = end;
      }
      i = end + 1;
    }
    // `(a, b)` without `a` is `(b,)`, as `#[cfg]` leaves it: `(b)` would be
    // `b` itself. A removed element's comma is one no step emits.
    if (tuple && kept == 1 && !last_comma && spare) TOOLGATE_CHECK(emit(*spare));
    return {};
  }

  // For a reading: what a tool needs to keep the tuple [b, e) a tuple when
  // it removes elements; none (no elements) unless the tuple holds a comma
  // and ends without one, the only kind that removals can make a value.
  Tuple tuple_facts(usize b, usize e) const {
    Tuple facts;
    u32 elements = 0;
    usize i = b, end = b;
    while (i < e) {
      end = element_end(i, e, false);
      ++elements;
      i = end + 1;
    }
    if (elements < 2 || end < e) return facts;
    facts.elements = elements;
    facts.last = f_.trees[e - 1].tree.span();
    return facts;
  }

  // `<…>` from `<` at b: where its `>` is, or none.
  Option<usize> generics_end(usize b, usize e) const {
    u32 depth = 0;
    for (usize i = b; i < e; ++i) {
      if (punct(i, '<')) ++depth;
      if (punct(i, '>') && !(i > b && (joint(i - 1, '-') || joint(i - 1, '=')))) {
        if (--depth == 0) return i;
      }
    }
    return kNone;
  }

  // Generic or closure parameters between b and e, the delimiters excluded.
  Result<void> inline_list(usize b, usize e, Place place) {
    return list(b, e, Ctx::Params, true, place);
  }

  // ---- items and statements ----

  bool item_start(usize i) const {
    const TokenTree* t = at(i);
    if (!t || !t->is_ident()) return false;
    const Str w = t->text();
    if (w == "fn" || w == "struct" || w == "enum" || w == "union" || w == "trait" ||
        w == "impl" || w == "mod" || w == "type" || w == "static" || w == "use" || w == "pub" ||
        w == "extern") {
      return true;
    }
    if (w == "macro_rules") return punct(i + 1, '!');
    if (w == "const") return !group(i + 1, Delimiter::Brace);
    if (w == "unsafe" || w == "async" || w == "default") {
      return item_start(i + 1) && !word(i + 1, "move");
    }
    return false;
  }

  // Where the item starting at b ends: after its body's braces or its `;`.
  usize item_end(usize b, usize e) const {
    bool semi_only = false;
    for (usize i = b; i < e; ++i) {
      if (word(i, "use") || word(i, "type") || word(i, "static") || word(i, "crate")) {
        semi_only = true;
      }
      if (word(i, "const") && i + 1 < e && ident(i + 1)) {
        const Str next = f_.trees[i + 1].tree.text();
        if (next != "fn" && next != "unsafe" && next != "async" && next != "extern") {
          semi_only = true;
        }
      }
      if (!semi_only && !word(i, "const") && (word(i, "fn") || word(i, "struct") ||
                                               word(i, "enum") || word(i, "union") ||
                                               word(i, "trait") || word(i, "impl") ||
                                               word(i, "mod") || word(i, "macro_rules"))) {
        break;
      }
      if (punct(i, '!')) break;  // a macro call
    }
    u32 angles = 0;
    for (usize i = b; i < e; ++i) {
      if (punct(i, ';')) return i + 1;
      if (semi_only) continue;
      if (punct(i, '<')) ++angles;
      if (punct(i, '>') && angles > 0 && !(i > b && (joint(i - 1, '-') || joint(i - 1, '=')))) {
        --angles;
      }
      if (angles == 0 && group(i, Delimiter::Brace)) return i + 1;
    }
    return e;
  }

  // A block-like expression from b (`{}`, if, match, loop, while, for,
  // unsafe, labelled): where it ends, or none when b starts none.
  Option<usize> block_like_end(usize b, usize e) const {
    usize i = b;
    if (punct(i, '\'') && ident(i + 1) && punct(i + 2, ':')) i += 3;
    if (group(i, Delimiter::Brace)) return i + 1;
    const bool conditional = word(i, "if");
    if (!(conditional || word(i, "match") || word(i, "loop") || word(i, "while") ||
          word(i, "for") || ((word(i, "unsafe") || word(i, "const")) && group(i + 1, Delimiter::Brace)))) {
      return kNone;
    }
    for (;;) {
      while (i < e && !group(i, Delimiter::Brace)) ++i;
      if (i >= e) return e;
      ++i;
      if (!conditional || !word(i, "else")) return i;
      ++i;
    }
  }

  // Items (`block` false) or statements from b to e.
  Result<void> items(usize b, usize e, bool block) {
    usize i = b;
    while (i < e && inner_attribute(i)) {
      TOOLGATE_CHECK(emit_all(i, i + 3));
      i += 3;
    }
    while (i < e) {
      usize s = i;
      while (attribute(s)) s += 2;
      NodeKind kind = NodeKind::Item;
      bool item = false;
      usize end;
      if (s >= e) {
        end = e;
      } else if (punct(s, ';')) {
        end = s + 1;
      } else if (group(s, Delimiter::None)) {
        // A statement or an item a declarative macro passed on whole.
        end = punct(s + 1, ';') ? s + 2 : s + 1;
        kind = NodeKind::Unmarked;
        TOOLGATE_TRY(const bool kept, node(i, end, kind, block ? Ctx::Block : Ctx::Items,
                                           block ? Place::Statement : Place::Item));
        static_cast<void>(kept);
        i = end;
        continue;
      } else if (!block || item_start(s)) {
        item = true;
        end = item_end(s, e);
        // rustc calls any attribute on a macro call unused, the allow among them.
        if (macro_call(s, e)) kind = NodeKind::Unmarked;
      } else if (word(s, "let")) {
        end = element_end_at(s, e, ';');
        kind = NodeKind::Statement;
      } else if (const Option<usize> like = block_like_end(s, e)) {
        end = *like;
        kind = NodeKind::Unmarked;
        if (punct(end, '.') || punct(end, '?')) end = element_end_at(end, e, ';');
        else if (punct(end, ';')) ++end;
      } else if (macro_with_braces(s, e, &end)) {
        kind = NodeKind::Unmarked;
      } else if (macro_call(s, e)) {
        end = element_end_at(s, e, ';');
        kind = NodeKind::Unmarked;
      } else {
        end = element_end_at(s, e, ';');
        kind = punct(end - 1, ';') ? NodeKind::Statement : NodeKind::Tail;
      }
      if (end <= i) end = i + 1;
      const Place place = !block || item ? Place::Item
                          : kind == NodeKind::Tail ? Place::Tail
                                                   : Place::Statement;
      TOOLGATE_TRY(const bool kept, node(i, end, kind, Ctx::Seq, place));
      static_cast<void>(kept);
      i = end;
    }
    return {};
  }

  // After the first top-level `ch` from b, or e.
  usize element_end_at(usize b, usize e, char32_t ch) const {
    for (usize i = b; i < e; ++i) {
      if (punct(i, ch)) return i + 1;
    }
    return e;
  }

  // `path!(…)`, `path![…]` or `path! {…}` from b.
  bool macro_call(usize b, usize e) const {
    usize i = b;
    while (i < e && (ident(i) || punct(i, ':'))) ++i;
    return i > b && punct(i, '!') && i + 1 < e && f_.trees[i + 1].tree.is_group();
  }

  // `path! { … }` from b: true with its end after the braces.
  bool macro_with_braces(usize b, usize e, usize* end) const {
    usize i = b;
    while (i < e && (ident(i) || punct(i, ':'))) ++i;
    if (i == b || !punct(i, '!') || !group(i + 1, Delimiter::Brace)) return false;
    *end = punct(i + 2, ';') ? i + 3 : i + 2;
    return true;
  }

  // ---- one item or expression ----

  Result<void> sequence(usize b, usize e) {
    usize s = b;
    if (word(s, "pub")) {
      ++s;
      if (group(s, Delimiter::Parenthesis)) ++s;
    }
    if (item_start(s)) return item(b, e);
    return expression(b, e);
  }

  Result<void> item(usize b, usize e) {
    usize i = b;
    Ctx body = Ctx::Opaque, paren = Ctx::Opaque;
    bool expression_after_eq = false;
    for (; i < e; ++i) {
      const TokenTree& t = f_.trees[i].tree;
      if (!t.is_ident()) {
        TOOLGATE_CHECK(emit(i));
        continue;
      }
      const Str w = t.text();
      TOOLGATE_CHECK(emit(i));
      if (w == "fn") {
        body = Ctx::Block;
        paren = Ctx::Params;
      } else if (w == "struct" || w == "union") {
        body = paren = Ctx::Fields;
      } else if (w == "enum") {
        body = Ctx::Variants;
      } else if (w == "extern" && (word(i + 1, "fn") || (literal(i + 1) &&
                                                          word(i + 2, "fn")))) {
        if (!word(i + 1, "fn")) TOOLGATE_CHECK(emit(++i));
        continue;
      } else if (w == "trait" || w == "mod" || w == "extern") {
        body = Ctx::Items;
      } else if (w == "impl") {
        body = Ctx::Items;
        ++i;
        break;
      } else if (w == "const" || w == "static") {
        if (word(i + 1, "fn") || word(i + 1, "unsafe") || word(i + 1, "async") ||
            word(i + 1, "extern")) {
          continue;
        }
        expression_after_eq = true;
      } else if (w == "pub" || w == "unsafe" || w == "async" || w == "default") {
        if (w == "pub" && group(i + 1, Delimiter::Parenthesis)) TOOLGATE_CHECK(emit(++i));
        continue;
      } else if (w == "macro_rules") {
        return emit_all(i + 1, e);
      } else if (w == "use" || w == "type") {
        return emit_all(i + 1, e);
      } else {
        continue;
      }
      ++i;
      if (body != Ctx::Opaque && i < e && ident(i)) TOOLGATE_CHECK(emit(i++));  // name
      break;
    }
    if (punct(i, '<')) {
      if (const Option<usize> close = generics_end(i, e)) {
        TOOLGATE_CHECK(emit(i));
        TOOLGATE_CHECK(inline_list(i + 1, *close, Place::GenericParameter));
        TOOLGATE_CHECK(emit(*close));
        i = *close + 1;
      }
    }
    bool paren_done = false;
    u32 angles = 0;
    for (; i < e; ++i) {
      if (expression_after_eq && punct(i, '=')) {
        TOOLGATE_CHECK(emit(i));
        return expression(i + 1, e);
      }
      if (punct(i, '<')) ++angles;
      if (punct(i, '>') && angles > 0 && !(joint(i - 1, '-') || joint(i - 1, '='))) --angles;
      if (!paren_done && group(i, Delimiter::Parenthesis) && angles == 0) {
        paren_done = true;
        TOOLGATE_CHECK(emit(i, paren));
      } else if (angles == 0 && group(i, Delimiter::Brace)) {
        TOOLGATE_CHECK(emit(i, body));
      } else {
        TOOLGATE_CHECK(emit(i));
      }
    }
    return {};
  }

  bool keyword(Str w) const {
    return w == "else" || w == "loop" || w == "unsafe" || w == "async" || w == "move" ||
           w == "const" || w == "try" || w == "in" || w == "return" || w == "break" ||
           w == "if" || w == "match" || w == "while" || w == "for" || w == "let" || w == "mut";
  }

  // An expression or a `let` statement: which of its groups hold lists.
  Result<void> expression(usize b, usize e) {
    Ctx head = Ctx::Opaque;  // what the braces after a condition's head are
    for (usize i = b; i < e; ++i) {
      const TokenTree& t = f_.trees[i].tree;
      const TokenTree* prev = i > b ? at(i - 1) : nullptr;
      if (attribute(i)) {
        Result<Read> r = read(i + 1);
        if (!r.ok()) {
          TOOLGATE_CHECK(failed(r.take_error()));
        } else if (r.value().kind == Read::Selector) {
          TOOLGATE_CHECK(failed(Error::spanning(t.span(), f_.trees[i + 1].tree.span(),
                                                String("not inside an expression: ") + kPlaces)));
        }
        TOOLGATE_CHECK(emit_all(i, i + 2));
        ++i;
        continue;
      }
      if (t.is_ident()) {
        const Str w = t.text();
        if (w == "match") head = Ctx::Arms;
        if (w == "if" || w == "while" || w == "for") head = Ctx::Block;
        TOOLGATE_CHECK(emit(i));
        continue;
      }
      if (t.is_punct('|') && !closes_operand(prev)) {
        usize close = i + 1;
        while (close < e && !punct(close, '|')) ++close;
        if (close < e) {
          TOOLGATE_CHECK(emit(i));
          TOOLGATE_CHECK(inline_list(i + 1, close, Place::Parameter));
          TOOLGATE_CHECK(emit(close));
          i = close;
          continue;
        }
      }
      if (!t.is_group()) {
        TOOLGATE_CHECK(emit(i));
        continue;
      }
      const bool macro = prev && prev->is_punct('!');
      Ctx ctx = Ctx::Opaque;
      switch (t.delimiter()) {
        case Delimiter::Brace:
          if (head != Ctx::Opaque) {
            ctx = head;
            head = Ctx::Opaque;
          } else if (macro) {
            ctx = Ctx::Opaque;
          } else if (prev && prev->is_ident() && !keyword(prev->text())) {
            ctx = Ctx::Struct;
          } else {
            ctx = Ctx::Block;
          }
          break;
        case Delimiter::Parenthesis:
          ctx = macro ? Ctx::Opaque : calls(prev) ? Ctx::Exprs : Ctx::Tuple;
          break;
        case Delimiter::Bracket: ctx = macro ? Ctx::Opaque : Ctx::Exprs; break;
        case Delimiter::None: ctx = Ctx::Seq; break;
      }
      TOOLGATE_CHECK(emit(i, ctx));
    }
    return {};
  }

  // Whether the tree before a `|` ends an operand, which makes the `|` an
  // operator rather than a closure's opening.
  static bool closes_operand(const TokenTree* prev) {
    if (!prev) return false;
    if (prev->is_literal() || (prev->is_group() && prev->delimiter() != Delimiter::Brace)) {
      return true;
    }
    if (prev->is_ident()) {
      const Str w = prev->text();
      return !(w == "move" || w == "return" || w == "in" || w == "else" || w == "break");
    }
    return prev->is_punct('?');
  }

  // Whether parentheses after `prev` hold a call's arguments: `prev` ends
  // the operand called (a path, a literal, a `?`, a call, an index); after
  // anything else, a keyword among them, they are a tuple or one value.
  bool calls(const TokenTree* prev) const {
    if (!prev) return false;
    if (prev->is_ident()) return !keyword(prev->text());
    return prev->is_literal() || prev->is_punct('?') ||
           (prev->is_group() && prev->delimiter() != Delimiter::Brace);
  }

  // Arms: a pattern, `=>`, and a body that ends at a `,` or a block.
  Result<void> arms() {
    usize i = 0;
    while (i < n_) {
      usize arrow = i;
      while (arrow < n_ && !(joint(arrow, '=') && punct(arrow + 1, '>'))) ++arrow;
      usize end;
      if (arrow >= n_) {
        end = element_end(i, n_, false);
      } else {
        const Option<usize> like = block_like_end(arrow + 2, n_);
        if (like && !punct(*like, '.') && !punct(*like, '?')) {
          end = *like;
        } else {
          end = element_end(arrow + 2, n_, false);
        }
      }
      TOOLGATE_TRY(const bool kept, node(i, end, NodeKind::Arm, Ctx::Seq, Place::Arm));
      if (punct(end, ',')) {
        if (kept) TOOLGATE_CHECK(emit(end));
        ++end;
      }
      i = end;
    }
    return {};
  }

  Frame& f_;
  const Vec<Info>& info_;
  const Names& names_;
  Version version_;
  usize n_;
  Reading* reading_;
};

// ---- the second walk: the item rebuilt where it holds gates ---------------------------------

class Rewriter {
 public:
  Rewriter(const Vec<Info>& info, const Names& names, Version version, msrv::CrateMsrv crate_msrv,
           Reading* reading = nullptr)
      : info_(info), names_(names), version_(version), crate_msrv_(crate_msrv),
        reading_(reading) {}

  // The item read into the reading: every group that could hold a gate
  // entered, nothing rebuilt.
  Result<void> read(TokenStream&& item) {
    TOOLGATE_CHECK(open(toolgate::move(item), 0, Ctx::Items, Delimiter::None, Span{}));
    while (frames_.size() > 0) {
      Frame& f = frames_.back();
      if (f.step == f.plan.size()) {
        frames_.pop_back();
        continue;
      }
      const Step step = f.plan[f.step++];
      if (step.kind != Step::Descend) continue;
      Tree& t = f.trees[step.at];
      const u32 number = t.number;
      Group g = toolgate::move(t.tree).into_group();
      TOOLGATE_CHECK(open(g.stream(), number, step.ctx, g.delimiter(), g.span()));
    }
    return {};
  }

  Result<TokenStream> run(TokenStream&& item) {
    TOOLGATE_CHECK(open(toolgate::move(item), 0, Ctx::Items, Delimiter::None, Span{}));
    while (frames_.size() > 0) {
      Frame& f = frames_.back();
      if (f.step == f.plan.size()) {
        if (frames_.size() == 1) return toolgate::move(f.out);
        Group done(f.delimiter, toolgate::move(f.out), f.span);
        frames_.pop_back();
        sink(frames_.back()).push(toolgate::move(done));
        continue;
      }
      const Step step = f.plan[f.step++];
      switch (step.kind) {
        case Step::Begin:
          if (!f.open.push_back(Open{TokenStream(), step.at})) return Error::no_memory();
          break;
        case Step::End: {
          const u32 at = f.open.back().at;
          TokenStream node = toolgate::move(f.open.back().stream);
          f.open.pop_back();
          TOOLGATE_TRY(TokenStream done, apply(f.nodes[at], toolgate::move(node)));
          sink(f).extend(toolgate::move(done));
          break;
        }
        case Step::Emit: sink(f).push(toolgate::move(f.trees[step.at].tree)); break;
        case Step::Descend: {
          Tree& t = f.trees[step.at];
          const u32 number = t.number;
          Group g = toolgate::move(t.tree).into_group();
          const Delimiter d = g.delimiter();
          const Span span = g.span();
          // `f` may move with the frames: nothing of it is used after this.
          TOOLGATE_CHECK(open(g.stream(), number, step.ctx, d, span));
          break;
        }
      }
    }
    return TokenStream();
  }

 private:
  static TokenStream& sink(Frame& f) { return f.open.size() > 0 ? f.open.back().stream : f.out; }

  // A frame for the group numbered `number`, its trees read and planned.
  Result<void> open(TokenStream&& stream, u32 number, Ctx ctx, Delimiter d, Span span) {
    Frame* f = frames_.emplace_back();
    if (!f) return Error::no_memory();
    f->delimiter = d;
    f->span = span;
    StreamIter iter(toolgate::move(stream));
    u32 next = number + 1;
    while (Option<TokenTree> t = iter.next()) {
      const u32 mine = t->is_group() ? next : 0;
      if (t->is_group()) next += 1 + info_[mine].inside;
      if (!f->trees.push_back(Tree{toolgate::move(*t), mine})) return Error::no_memory();
    }
    Planner planner(*f, info_, names_, version_, reading_);
    return planner.plan(ctx);
  }

  Result<TokenStream> apply(Node& node, TokenStream&& stream) {
    for (Gate& gate : node.gates) {
      if (gate.is_attr) {
        TOOLGATE_TRY(TokenStream next, expand::try_attr(toolgate::move(*gate.args),
                                                        toolgate::move(stream), version_,
                                                        msrv::CrateMsrv(crate_msrv_.get())));
        stream = toolgate::move(next);
      } else if (node.marks) {
        TOOLGATE_TRY(TokenStream marked, expand::kept(toolgate::move(stream), gate.selector,
                                                      msrv::CrateMsrv(crate_msrv_.get())));
        stream = toolgate::move(marked);
      }
    }
    return toolgate::move(stream);
  }

  const Vec<Info>& info_;
  const Names& names_;
  Version version_;
  msrv::CrateMsrv crate_msrv_;
  Reading* reading_;
  Vec<Frame> frames_;
};

// `gated`'s own arguments: nothing, or the name the crate is imported as.
Result<void> read_args(TokenStream&& args, Names& names) {
  IterImpl in(toolgate::move(args));
  if (in.peek() && in.peek()->is_punct(':')) {
    in.next();
    in.next();
  }
  Option<TokenTree> name = in.next();
  if (!name) return {};
  if (!name->is_ident() || in.peek()) {
    return Error(name->span(),
                 "expected nothing or the name the crate is imported as (`gated(tg)`)");
  }
  if (!names.prefixes.push_back(name->text())) return Error::no_memory();
  return {};
}

}  // namespace

Result<TokenStream> expand(TokenStream&& args, TokenStream&& item, Version version,
                           msrv::CrateMsrv crate_msrv) {
  Names names;
  if (!names.prefixes.push_back(Str("toolgate"))) return Error::no_memory();
  TOOLGATE_CHECK(read_args(toolgate::move(args), names));
  // Read through copies of the item's stream, so that it can go back whole.
  const Group holder(Delimiter::None, toolgate::move(item));
  TOOLGATE_TRY(const Vec<Info> info, scan(holder.stream()));
  if (!info[0].candidate) return holder.stream();
  TOOLGATE_CHECK(collect_uses(holder.stream(), names));
  Rewriter rewriter(info, names, version, crate_msrv);
  return rewriter.run(holder.stream());
}

Result<void> read(TokenStream&& args, TokenStream&& item, Reading& out) {
  Names names;
  if (!names.prefixes.push_back(Str("toolgate"))) return Error::no_memory();
  Result<void> given = read_args(toolgate::move(args), names);
  if (!given.ok() && !out.errors.push_back(given.take_error())) return Error::no_memory();
  const Group holder(Delimiter::None, toolgate::move(item));
  TOOLGATE_TRY(const Vec<Info> info, scan(holder.stream()));
  if (!info[0].candidate) return {};
  TOOLGATE_CHECK(collect_uses(holder.stream(), names));
  Rewriter rewriter(info, names, Version{}, msrv::CrateMsrv(Option<msrv::Minor>()), &out);
  return rewriter.read(holder.stream());
}

}  // namespace toolgate::gated
