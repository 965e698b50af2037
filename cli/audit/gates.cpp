#include "gates.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "attr.hpp"
#include "diagnostic.hpp"
#include "gated.hpp"
#include "items.hpp"
#include "iter.hpp"
#include "lexer.hpp"
#include "lib.hpp"
#include "memory.hpp"
#include "session.hpp"
#include "token.hpp"
#include "trees.hpp"

namespace toolgate::cli {
namespace {

using local::Session;
using local::SpanRange;

const char* const kSelectorAttrs[] = {"stable", "beta", "nightly", "since",
                                      "before", "not",  "any",     "all"};

bool is_selector_attr(std::string_view name) {
  return std::find(std::begin(kSelectorAttrs), std::end(kSelectorAttrs), name) !=
         std::end(kSelectorAttrs);
}
bool is_macro(std::string_view name) {
  return is_selector_attr(name) || name == "attr" || name == "cfg";
}

// Who a path may name: the crate under its own name and its aliases, and
// the names that `use` brought in.
struct Imports {
  std::set<std::string, std::less<>> crates{"toolgate"};
  std::map<std::string, std::string, std::less<>> names;  // as used -> macro
  bool glob = false;                                      // `use toolgate::*`
};

class Scanner : private Trees {
 public:
  Scanner(Session& s, const std::vector<std::string>& names, bool color)
      : Trees(s), s_(s), color_(color) {
    imports_.crates.insert(names.begin(), names.end());
  }

  // The macro a path names, if it is toolgate's; `direct` when it was named
  // through the crate, so that an unknown name is worth a message.
  std::optional<std::string> resolve(const Path& p, bool attribute, bool* direct) const {
    *direct = false;
    if (p.segments.size() == 2 && imports_.crates.count(p.segments[0]) != 0) {
      *direct = true;
      return std::string(p.segments[1]);
    }
    if (p.segments.size() != 1 || p.global) return std::nullopt;
    const auto named = imports_.names.find(p.segments[0]);
    if (named != imports_.names.end()) return named->second;
    // A glob import brings the attributes; `cfg!` stays the compiler's own.
    if (attribute && imports_.glob &&
        (is_selector_attr(p.segments[0]) || p.segments[0] == "attr")) {
      return std::string(p.segments[0]);
    }
    return std::nullopt;
  }

  // A `use` declaration: its tree v[b, e), and whether it is `pub`.
  struct Decl {
    const Handles* v;
    std::size_t b, e;
    bool reexport;
    SpanRange at;     // where it begins
    std::size_t end;  // the byte after its `;`
    std::size_t lo;   // where its attributes begin, which go with it
  };

  // Pass one: the `use` declarations and `extern crate … as …` of the file.
  void collect_imports(const Handles& top) {
    std::vector<Decl> decls;
    std::vector<std::pair<std::string, std::string>> externs;  // crate, alias
    each_stream(top, [&](const Handles& v) {
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (ident(v[i], "use")) {
          std::size_t e = i + 1;
          while (e < v.size() && !punct(v[e], ';')) ++e;
          // `pub use`, `pub(crate) use`: the names reach other modules.
          const bool reexport =
              (i >= 1 && ident(v[i - 1], "pub")) ||
              (i >= 2 && group(v[i - 1], Delimiter::Parenthesis) && ident(v[i - 2], "pub"));
          const std::size_t first = !reexport ? i : ident(v[i - 1], "pub") ? i - 1 : i - 2;
          decls.push_back(Decl{&v, i + 1, e, reexport, range(v[first]),
                               e < v.size() ? range(v[e]).hi : range(v[e - 1]).hi,
                               range(v[first_attribute(*this, v, first)]).lo});
          i = e;
        } else if (ident(v[i], "extern") && i + 5 < v.size() && ident(v[i + 1], "crate") &&
                   ident(v[i + 2]) && ident(v[i + 3], "as") && ident(v[i + 4])) {
          externs.emplace_back(at(v[i + 2]).text, at(v[i + 4]).text);
        }
      }
    });
    // Twice, so that an alias counts wherever in the file it is made.
    for (int round = 0; round < 2; ++round) {
      for (const auto& [crate, alias] : externs) {
        if (imports_.crates.count(crate) != 0) imports_.crates.insert(alias);
      }
      for (const Decl& d : decls) use_tree(d);
    }
    decls_ = std::move(decls);
  }

  // How often each imported name is written outside `use` declarations and
  // the selectors of gates (where `since` is the selector's, not a name).
  void count_uses(const Handles& top) {
    const std::vector<Decl>& decls = decls_;
    if (uses_.empty()) return;
    // By name, and by name followed by `!`.
    std::map<std::pair<std::string, bool>, std::size_t> count;
    for (const Import& u : uses_) count[{u.name, u.bang}] = 0;
    const auto tally = [&](const Handles& v, int sign) {
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (!ident(v[i])) continue;
        const std::string name(at(v[i]).text);
        const std::uint32_t lo = range(v[i]).lo;
        if (sign > 0 && std::any_of(arguments_.begin(), arguments_.end(), [&](const auto& r) {
              return r.first <= lo && lo < r.second;
            })) {
          continue;
        }
        for (const bool bang : {false, true}) {
          if (bang && !(i + 1 < v.size() && punct(v[i + 1], '!'))) continue;
          const auto c = count.find({name, bang});
          if (c != count.end()) c->second += static_cast<std::size_t>(sign);
        }
      }
    };
    each_stream(top, [&](const Handles& v) { tally(v, 1); });
    for (const Decl& d : decls) {
      const Handles part(d.v->begin() + static_cast<std::ptrdiff_t>(d.b),
                         d.v->begin() + static_cast<std::ptrdiff_t>(std::min(d.e, d.v->size())));
      each_stream(part, [&](const Handles& v) { tally(v, -1); });
    }
    for (Import& u : uses_) u.uses = count[{u.name, u.bang}];
  }

  std::vector<Import> imports() { return std::move(uses_); }

  // What `pub use` declarations give other modules: gates written with
  // those names in other files are not found there.
  std::vector<std::string> reexports() {
    std::vector<std::string> notes;
    for (const auto& [source, offset, what] : reexports_) {
      const text::LineCol lc = lines(source).at(offset);
      notes.push_back(std::to_string(lc.line) + ":" + std::to_string(lc.column) +
                      ": this `pub use` re-exports " + what +
                      ": gates written with it in other files are not found");
    }
    return notes;
  }

  // One `use` tree, nested braces followed with a work list. Only the
  // prefixes `` and `toolgate` matter: the crate has no modules.
  void use_tree(const Decl& d) {
    struct Work {
      std::string root;  // empty: at the top; else the crate name used
      const Handles* v;
      std::size_t b, e;
    };
    std::vector<Work> todo{{"", d.v, d.b, d.e}};
    while (!todo.empty()) {
      const Work w = todo.back();
      todo.pop_back();
      const Handles& v = *w.v;
      // The entries of these braces, for taking one out.
      std::vector<Bytes> entries;
      if (w.v != d.v) {
        for (std::size_t tb = w.b; tb < w.e;) {
          std::size_t te = tb;
          while (te < w.e && !punct(v[te], ',')) ++te;
          if (te > tb) entries.push_back(Bytes{range(v[tb]).lo, range(v[te - 1]).hi});
          tb = te + 1;
        }
      }
      std::size_t tb = w.b;
      std::size_t n = 0;
      while (tb < w.e) {
        std::size_t te = tb;
        while (te < w.e && !punct(v[te], ',')) ++te;
        entry_ = Entry{&entries, n, w.v != d.v && w.root == "" ? false : true};
        one_use(d, w.root, v, tb, te, [&](std::string root, const Handles& inner) {
          todo.push_back(Work{std::move(root), &inner, 0, inner.size()});
        });
        if (te > tb) ++n;
        tb = te + 1;
      }
    }
  }

  template <class Nest>
  void one_use(const Decl& d, const std::string& root, const Handles& v, std::size_t b,
               std::size_t e, Nest nest) {
    std::size_t i = b;
    if (colons(v, i)) i += 2;
    std::vector<std::string> path;
    if (!root.empty()) path.push_back(root);
    if (i < e && ident(v[i])) {
      path.emplace_back(at(v[i]).text);
      ++i;
      while (i + 2 < e && colons(v, i) && ident(v[i + 2])) {
        path.emplace_back(at(v[i + 2]).text);
        i += 3;
      }
    }
    const bool rooted = !path.empty() && imports_.crates.count(path[0]) != 0;
    if (!path.empty() && !rooted) return;
    // What follows the path: `::{…}`, `::*`, `as NAME` or nothing.
    if (i < e && colons(v, i)) i += 2;
    if (i < e && group(v[i], Delimiter::Brace)) {
      if (path.size() <= 1) nest(path.empty() ? std::string() : path[0], contents(v[i]));
      return;
    }
    const auto reexport = [&](std::string what) {
      if (d.reexport) reexports_.emplace(d.at.source, d.at.lo, std::move(what));
    };
    if (i < e && punct(v[i], '*')) {
      if (path.size() == 1) {
        imports_.glob = true;
        reexport("toolgate's macros");
      }
      return;
    }
    std::string alias;
    if (i + 1 < e && ident(v[i], "as") && ident(v[i + 1])) alias = at(v[i + 1]).text;
    if (path.size() == 1) {
      if (!alias.empty() && alias != "_") {
        imports_.crates.insert(alias);
        reexport("toolgate as `" + alias + "`");
      }
    } else if (path.size() == 2) {
      if (path[1] == "self") {
        imports_.crates.insert(alias.empty() ? path[0] : alias);
        reexport("toolgate as `" + (alias.empty() ? path[0] : alias) + "`");
      } else if (is_macro(path[1]) && alias != "_") {
        imports_.names[alias.empty() ? path[1] : alias] = path[1];
        // Only `use toolgate::NAME;` and the braces right after the crate's
        // name: deeper ones are left to be read by people.
        const bool plain = root.empty() ? entry_.entries->empty() : entry_.at_crate;
        if (!d.reexport && plain && d.at.lo < d.end) {
          Import u;
          u.name = alias.empty() ? path[1] : alias;
          u.bang = path[1] == "cfg";
          u.decl = Bytes{d.lo, d.end};
          u.entries = *entry_.entries;
          u.index = entry_.index;
          const bool seen = std::any_of(uses_.begin(), uses_.end(), [&](const Import& x) {
            return x.decl.lo == u.decl.lo && x.index == u.index && x.name == u.name;
          });
          if (!seen) uses_.push_back(std::move(u));
        }
        reexport("toolgate's `" + path[1] + "` as `" + (alias.empty() ? path[1] : alias) + "`");
      }
    }
  }

  // Pass two: the gates. Attributes are not entered (but for `cfg_attr`),
  // nor the input of `cfg!`; every other group is, and what lies in a
  // macro's input is marked as such: its tokens need not be Rust items.
  void find(const Handles& top) {
    top_ = &top;
    struct Work {
      const Handles* v;
      std::string blocked;
    };
    std::vector<Work> todo{{&top, ""}};
    while (!todo.empty()) {
      const Work w = std::move(todo.back());
      todo.pop_back();
      const Handles& v = *w.v;
      for (std::size_t i = 0; i < v.size(); ++i) {
        // `#[…]` or `#![…]`
        if (punct(v[i], '#')) {
          std::size_t j = i + 1;
          if (j < v.size() && punct(v[j], '!')) ++j;
          if (j < v.size() && group(v[j], Delimiter::Bracket)) {
            attribute(v, i, j, w.blocked);
            i = j;
            continue;
          }
        }
        if (group(v[i])) {
          todo.push_back(Work{&contents(v[i]), w.blocked.empty() ? macro_input(v, i) : w.blocked});
          continue;
        }
        // A macro's path ends in `!`: most identifiers are followed by
        // neither that nor `::`, and need no path read.
        const bool may_be_path = colons(v, i) || (i + 1 < v.size() && ident(v[i]) &&
                                                  (punct(v[i + 1], '!') || colons(v, i + 1)));
        if (!may_be_path || !path_start(v, i)) continue;
        const std::optional<Path> p = read_path(v, i);
        if (!p || p->end + 1 >= v.size() || !punct(v[p->end], '!')) continue;
        const Handle args = v[p->end + 1];
        if (!group(args) || group(args, Delimiter::None)) continue;
        bool direct = false;
        const std::optional<std::string> name = resolve(*p, false, &direct);
        if (name && *name == "cfg") {
          SpanRange call = range(v[i]);
          call.hi = range(args).hi;
          cfg_gate(call, contents(args), w.blocked);
          i = p->end + 1;
        }
      }
    }
  }

  // Why the group v[i] is no place to rewrite in: the body of a
  // `macro_rules!`, or the input of a macro that may read its tokens as it
  // likes (the standard ones that take expressions are fine).
  std::string macro_input(const Handles& v, std::size_t i) const {
    if (i >= 3 && ident(v[i - 1]) && punct(v[i - 2], '!') && ident(v[i - 3], "macro_rules")) {
      return "inside a `macro_rules!` body";
    }
    if (i < 2 || !punct(v[i - 1], '!') || !ident(v[i - 2])) return "";
    static const char* const kExpressionMacros[] = {
        "assert",  "assert_eq", "assert_ne", "debug_assert", "debug_assert_eq", "debug_assert_ne",
        "format",  "print",     "println",   "eprint",       "eprintln",        "write",
        "writeln", "panic",     "vec",       "dbg",          "unreachable",     "todo"};
    const std::string name(at(v[i - 2]).text);
    for (const char* m : kExpressionMacros) {
      if (name == m) return "";
    }
    return "inside the input of the macro `" + name + "!`";
  }

  // One attribute's tokens v[b, e), in a bracket or a cfg_attr.
  struct Body {
    const Handles* v;
    std::size_t b, e;
    SpanRange call;      // the call site: the whole attribute, or the cfg_attr entry
    int cfg_attr_depth;  // how many cfg_attr it lies in
    Bytes cut;           // in a cfg_attr: the bytes that take it out
    bool only;           // in a cfg_attr: its only attribute
    std::size_t count;   // in a cfg_attr: how many attributes it has
  };

  // The attribute `#[…]` at v[hash] and v[bracket], or the ones inside its
  // `cfg_attr`.
  void attribute(const Handles& outer, std::size_t hash, std::size_t bracket,
                 const std::string& blocked) {
    SpanRange whole = range(outer[hash]);
    whole.hi = range(outer[bracket]).hi;
    // Where the attribute stands, found only for one that is toolgate's:
    // most attributes are not, and their items need not be read.
    std::optional<Site> site;
    const auto site_of_attribute = [&]() -> const Site& {
      if (!site) {
        site.emplace();
        site->whole = Bytes{whole.lo, whole.hi};
        site->inner = bracket == hash + 2;
        site->blocked = blocked;
        if (!site->inner) locate_item(outer, hash, bracket, *site);
      }
      return *site;
    };
    const Handles& top = contents(outer[bracket]);
    const std::size_t before = gates_.size();
    std::vector<Body> todo{{&top, 0, top.size(), whole, 0, {}, false, 0}};
    while (!todo.empty()) {
      const Body body = todo.back();
      todo.pop_back();
      const Handles& v = *body.v;
      const std::optional<Path> p = read_path(v, body.b);
      if (!p || p->end > body.e) continue;
      const std::size_t rest = p->end;
      if (p->segments.size() == 1 && !p->global && p->segments[0] == "cfg_attr") {
        if (rest + 1 != body.e || !group(v[rest], Delimiter::Parenthesis)) continue;
        for (Body& entry : cfg_attr_entries(contents(v[rest]))) {
          entry.cfg_attr_depth = body.cfg_attr_depth + 1;
          todo.push_back(entry);
        }
        continue;
      }
      bool direct = false;
      std::optional<std::string> name = resolve(*p, true, &direct);
      // Inside `gated`, a node that is no item holds what the macro reads
      // as gates, and nothing else.
      const Inner* inner = nullptr;
      if (body.cfg_attr_depth == 0) {
        const auto found = inner_.find(whole.lo);
        if (found != inner_.end()) inner = &found->second;
      }
      if (inner && !inner->gate) {
        if (name && is_macro(*name)) not_read(whole, *inner);
        continue;
      }
      if (inner && !name && inner->name < static_cast<int>(lib::Entry::Cfg)) {
        name = lib::name(static_cast<lib::Entry>(inner->name));
      }
      if (!name) continue;
      Site here = site_of_attribute();
      if (inner) {
        here.node = inner->node;
        here.item = inner->bytes;
        here.node_cut = inner->cut;
        here.tuple_elements = inner->tuple_elements;
        here.tuple_end = inner->tuple_end;
        here.const_at = Known<std::size_t>::unknown("it is on no fn item");
      } else if (!here.inner && here.blocked.empty() && is_macro(*name) && *name != "cfg" &&
                 (here.item ? on_let(outer, bracket) && !within_gated(whole.lo)
                            : here.item.why() == kNotAnItem) &&
                 !gated_error_within(whole)) {
        malformed(body.call, path_range_of(whole, v, body.b, rest),
                  within_gated(whole.lo)
                      ? "`#[toolgate::gated]` does not read a gate here (a macro's input, a "
                        "type), and rustc takes no attribute macro on what it is on"
                      : no_item(node_outside_gated(whole.lo)));
        continue;
      }
      if (body.cfg_attr_depth > 0) {
        here.in_cfg_attr = true;
        here.entry = Bytes{body.call.lo, body.call.hi};
        here.entry_cut = body.cut;
        here.only_entry = body.only;
        here.entries = body.count;
        if (body.cfg_attr_depth > 1 && here.blocked.empty()) {
          here.blocked = "inside a `cfg_attr` within a `cfg_attr`";
        }
      }
      const SpanRange path_range = path_range_of(whole, v, body.b, rest);
      const std::string written = direct ? "toolgate::" + *name : *name;
      // `gated` is no gate: it opens its item to the gates inside, which it
      // reads as the macro does.
      if (*name == "gated" && body.cfg_attr_depth == 0) {
        open_gated(outer, hash, bracket, v, rest, body.e, whole);
        continue;
      }
      if (*name == "cfg") {
        malformed(body.call, path_range,
                  "expected attribute, found macro `" + written + "`: write `" + written + "!(…)`");
        continue;
      }
      if (!is_macro(*name)) {
        malformed(body.call, path_range, "cannot find attribute `" + *name + "` in `toolgate`");
        continue;
      }
      if (rest == body.e) {
        attr_gate(body.call, *name, Handles{}, std::move(here));
      } else if (rest + 1 == body.e && group(v[rest]) && !group(v[rest], Delimiter::None)) {
        attr_gate(body.call, *name, contents(v[rest]), std::move(here));
      } else {
        const SpanRange extra{whole.source, range(v[rest]).lo, range(v[body.e - 1]).hi};
        malformed(body.call, extra,
                  "expected `(…)` or the end of the attribute after `" + written + "`");
      }
    }
    blame_gated_errors(whole, before);
  }

  SpanRange path_range_of(SpanRange whole, const Handles& v, std::size_t b,
                          std::size_t rest) const {
    return SpanRange{whole.source, range(v[b]).lo, range(v[rest - 1]).hi};
  }

  // What `gated` says of the node at `whole.lo`.
  struct Inner {
    Node node = Node::Item;
    bool gate = false;
    int name = 0;  // the library's entry
    Bytes bytes;   // the node
    Bytes cut;     // with its comma
    std::uint32_t tuple_elements = 0;
    std::size_t tuple_end = 0;
  };

  // Whether the attribute outer[bracket] stands on a `let` statement, which
  // takes no attribute macro.
  bool on_let(const Handles& outer, std::size_t bracket) const {
    std::size_t i = bracket + 1;
    while (i + 1 < outer.size() && punct(outer[i], '#') && group(outer[i + 1], Delimiter::Bracket)) {
      i += 2;
    }
    return i < outer.size() && ident(outer[i], "let");
  }

  static std::string no_item(Node node) {
    const std::string on =
        node == Node::Item ? "it is on no item" : "it is on " + std::string(node_words(node));
    return on + ": inside an item, a gate is applied by `#[toolgate::gated]` on the item around "
                "it (with the crate's feature `gated`): add it there";
  }

  // What the attribute at `at`, outside any `gated` item, is on, as `gated`
  // on the item of the file around it would read it (an item when it
  // would not read it).
  Node node_outside_gated(std::uint32_t at) {
    const auto known = outside_.find(at);
    if (known != outside_.end()) return known->second;
    const Handles& top = *top_;
    for (std::size_t i = 0; i < top.size(); ++i) {
      const Result<std::size_t, std::string> last = item_end(*this, top, i);
      if (!last.ok()) continue;
      const std::size_t e = last.value();
      if (range(top[i]).lo <= at && at < range(top[e]).hi) {
        const Handles item(top.begin() + static_cast<std::ptrdiff_t>(i),
                           top.begin() + static_cast<std::ptrdiff_t>(e + 1));
        gated::Reading reading;
        Result<void> read =
            gated::read(TokenStream(), TokenStream::adopt(s_.add_stream(item)), reading);
        if (!read.ok()) throw_if_out_of_memory(read.error());
        for (const gated::Found& f : reading.found) {
          if (f.gate) outside_[s_.range(f.hash).lo] = f.place;
        }
        break;
      }
      i = e;
    }
    const auto read = outside_.find(at);
    return read != outside_.end() ? read->second : Node::Item;
  }

  // Whether `gated` stops at something in the attribute `whole`: that is
  // what is told of it.
  bool gated_error_within(SpanRange whole) const {
    const auto e = gated_errors_.lower_bound(whole.lo);
    return e != gated_errors_.end() && e->first < whole.hi;
  }

  bool within_gated(std::uint32_t at) const {
    return std::any_of(gated_.begin(), gated_.end(),
                       [&](const GatedItem& g) { return g.item.lo <= at && at < g.item.hi; });
  }

  // The item of `#[toolgate::gated]` at outer[hash], outer[bracket], whose
  // path ends at v[rest] before its arguments, read as the macro reads it.
  // A nested one is read with the outermost, which drops it.
  void open_gated(const Handles& outer, std::size_t hash, std::size_t bracket, const Handles& v,
                  std::size_t rest, std::size_t end, SpanRange whole) {
    if (bracket != hash + 1) return;
    const Result<std::size_t, std::string> last = item_end(*this, outer, bracket + 1);
    if (!last.ok()) return;
    const bool nested = within_gated(whole.lo);
    const Handles item(outer.begin() + static_cast<std::ptrdiff_t>(bracket + 1),
                       outer.begin() + static_cast<std::ptrdiff_t>(last.value() + 1));
    Handles args;
    if (rest + 1 == end && group(v[rest], Delimiter::Parenthesis)) {
      args = contents(v[rest]);
    } else if (rest < end) {
      args.assign(v.begin() + static_cast<std::ptrdiff_t>(rest),
                  v.begin() + static_cast<std::ptrdiff_t>(end));
    }
    gated_.push_back(GatedItem{Bytes{whole.lo, whole.hi},
                               Bytes{range(outer[bracket + 1]).lo, range(outer[last.value()]).hi}});
    if (nested) return;
    lines(whole.source);
    gated::Reading reading;
    Result<void> read = gated::read(TokenStream::adopt(s_.add_stream(args)),
                                    TokenStream::adopt(s_.add_stream(item)), reading);
    if (!read.ok()) {
      throw_if_out_of_memory(read.error());
      if (!reading.errors.push_back(read.take_error())) throw std::bad_alloc();
    }
    for (const gated::Found& f : reading.found) {
      Inner in;
      in.node = f.place;
      if (in.node == Node::Item) continue;
      in.gate = f.gate;
      in.name = f.name;
      in.bytes = Bytes{s_.range(f.first).lo, s_.range(f.last).hi};
      in.cut = Bytes{in.bytes.lo, f.comma ? s_.range(f.comma_span).hi : in.bytes.hi};
      in.tuple_elements = f.tuple_elements;
      if (f.tuple_elements) in.tuple_end = s_.range(f.tuple_last).hi;
      inner_[s_.range(f.hash).lo] = in;
    }
    for (const Error& e : reading.errors) {
      throw_if_out_of_memory(e);
      const std::uint32_t at = s_.range(e.begin).lo;
      gated_errors_.emplace(at, ToolError::from(s_, e, color_, lines_ ? &*lines_ : nullptr));
    }
  }

  // The errors `gated` stops at within the attribute `whole`, whose gates
  // start at gates_[first]: a gate that reads well is malformed with the
  // macro's words; one the tool finds malformed already says it in its own.
  void blame_gated_errors(SpanRange whole, std::size_t first) {
    auto e = gated_errors_.lower_bound(whole.lo);
    while (e != gated_errors_.end() && e->first < whole.hi) {
      bool told = false;
      for (std::size_t i = first; i < gates_.size(); ++i) {
        Gate& g = gates_[i];
        if (!g.parsed()) {
          told = true;
          continue;
        }
        g.selector_or = e->second;
        g.site.form = Form::Misuse;
        told = true;
      }
      if (!told) {
        Gate g = start(whole);
        g.site.form = Form::Misuse;
        g.selector_or = e->second;
        gates_.push_back(std::move(g));
      }
      e = gated_errors_.erase(e);
    }
  }

  // The attribute `whole` looks like a gate to the file's imports, but
  // `gated` leaves it to rustc.
  void not_read(SpanRange whole, const Inner& inner) {
    const text::LineCol lc = lines(whole.source).at(whole.lo);
    notes_.push_back(std::to_string(lc.line) + ":" + std::to_string(lc.column) + ": `" +
                     written_bytes(whole) + "` on " + node_words(inner.node) +
                     " is no gate for `#[toolgate::gated]`, which reads `toolgate::NAME`, "
                     "`::toolgate::NAME`, the prefix given to it (`gated(tg)`) and names "
                     "imported by a `use` inside the item; rustc rejects it there");
  }

  std::string written_bytes(SpanRange r) const {
    return std::string(s_.source_text(r.source).substr(r.lo, r.hi - r.lo));
  }

  // The attributes of `cfg_attr(PREDICATE, ATTR, …)`: every ATTR after the
  // first comma, with the bytes that take each out of the list.
  std::vector<Body> cfg_attr_entries(const Handles& inner) const {
    std::vector<std::pair<std::size_t, std::size_t>> spans;  // [start, end) of each ATTR
    std::size_t b = 0;
    while (b < inner.size() && !punct(inner[b], ',')) ++b;
    while (b < inner.size()) {
      const std::size_t start = b + 1;
      std::size_t e = start;
      while (e < inner.size() && !punct(inner[e], ',')) ++e;
      if (start < e) spans.emplace_back(start, e);
      b = e;
    }
    std::vector<Body> out;
    for (std::size_t k = 0; k < spans.size(); ++k) {
      const auto [start, e] = spans[k];
      SpanRange call = range(inner[start]);
      call.hi = range(inner[e - 1]).hi;
      Bytes cut;
      if (k + 1 < spans.size()) {  // up to the next one
        cut = Bytes{call.lo, range(inner[spans[k + 1].first]).lo};
      } else {  // from the end of the one before, or of the predicate
        cut.lo = range(inner[start - 2]).hi;
        cut.hi = e < inner.size() ? range(inner[e]).hi : call.hi;
      }
      out.push_back(Body{&inner, start, e, call, 0, cut, spans.size() == 1, spans.size()});
    }
    return out;
  }

  // A `$` anywhere: the gate is a template inside a macro definition, whose
  // selector is only known where the macro is used.
  bool has_metavariable(const Handles& v) const {
    bool found = false;
    each_stream(v, [&](const Handles& s) {
      for (const Handle h : s) found = found || punct(h, '$');
    });
    return found;
  }

  std::string written(const Handles& v, std::size_t b, std::size_t e) const {
    if (b >= e) return "";
    const SpanRange lo = range(v[b]);
    const SpanRange hi = range(v[e - 1]);
    const std::string_view text = s_.source_text(lo.source).substr(lo.lo, hi.hi - lo.lo);
    // White space folded to single spaces.
    std::string out;
    for (const char c : text) {
      const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
      if (!space) {
        out += c;
      } else if (!out.empty() && out.back() != ' ') {
        out += ' ';
      }
    }
    return out;
  }

  const text::LineIndex& lines(std::uint32_t source) {
    if (!lines_ || lines_source_ != source) {
      lines_.emplace(take_or_throw(text::LineIndex::of(s_.source_text(source))));
      lines_source_ = source;
    }
    return *lines_;
  }

  // The file is the session's one source: its line index serves every place.
  std::optional<Place> where(std::optional<Place> place) const {
    if (place && lines_) place->lines = &*lines_;
    return place;
  }

  Gate start(SpanRange call) {
    Gate g;
    g.offset = call.lo;
    const text::LineCol lc = lines(call.source).at(call.lo);
    g.line = lc.line;
    g.column = lc.column;
    return g;
  }

  void attr_gate(SpanRange call, const std::string& name, const Handles& args, Site site) {
    if (!args.empty()) arguments_.emplace_back(range(args.front()).lo, range(args.back()).hi);
    if (has_metavariable(args)) return;
    Gate g = start(call);
    s_.set_call_site(s_.make_span(call));
    if (name == "attr") {
      std::size_t comma = 0;
      while (comma < args.size() && !punct(args[comma], ',')) ++comma;
      g.selector = written(args, 0, comma);
      Result<Args> parsed = attr::parse(TokenStream::adopt(s_.add_stream(args)));
      if (parsed.ok()) {
        site.makes_const = parsed.value().const_span.has_value();
        g.selector_or = std::move(parsed.value().selector);
      } else {
        fail(g, parsed.take_error());
      }
      site.form = Form::Attr;
      applied_attrs(args, comma, site);
    } else {
      const std::string inside = written(args, 0, args.size());
      g.selector = args.empty() ? name : name + "(" + inside + ")";
      TokenStream stream;
      stream.push(Ident(name, Span::call_site()));
      if (!args.empty()) {
        stream.push(Group(Delimiter::Parenthesis, TokenStream::adopt(s_.add_stream(args))));
      }
      parse_whole(g, std::move(stream));
      site.form = Form::Selector;
    }
    g.site = std::move(site);
    gates_.push_back(std::move(g));
  }

  // The attributes after the selector of `attr(SELECTOR, A, B)`, each as
  // written.
  void applied_attrs(const Handles& args, std::size_t comma, Site& site) const {
    std::size_t b = comma + 1;
    while (b < args.size()) {
      std::size_t e = b;
      while (e < args.size() && !punct(args[e], ',')) ++e;
      if (b == e) {
        if (e < args.size() && site.blocked.empty())
          site.blocked = "an empty attribute in its list";
      } else {
        site.attrs.push_back(Bytes{range(args[b]).lo, range(args[e - 1]).hi});
        bool direct = false;
        const std::optional<Path> p = read_path(args, b);
        if (p && resolve(*p, true, &direct) && site.blocked.empty()) {
          site.blocked = "it applies a toolgate attribute of its own";
        }
      }
      b = e + 1;
    }
  }

  void cfg_gate(SpanRange call, const Handles& input, const std::string& blocked) {
    if (!input.empty()) arguments_.emplace_back(range(input.front()).lo, range(input.back()).hi);
    if (has_metavariable(input)) return;
    Gate g = start(call);
    s_.set_call_site(s_.make_span(call));
    g.selector = written(input, 0, input.size());
    parse_whole(g, TokenStream::adopt(s_.add_stream(input)));
    g.site.form = Form::Cfg;
    g.site.whole = Bytes{call.lo, call.hi};
    g.site.blocked = blocked;
    gates_.push_back(std::move(g));
  }

  // The item after the attribute v[hash] v[bracket], as a macro would be
  // given it: where it begins (with the attributes and doc comments before
  // this one) and ends, and where `const` would go.
  void locate_item(const Handles& v, std::size_t hash, std::size_t bracket, Site& site) const {
    Result<std::size_t, std::string> end = item_end(*this, v, bracket + 1);
    if (!end.ok()) {
      site.item = Known<Bytes>::unknown(end.error());
      site.const_at = Known<std::size_t>::unknown(end.take_error());
      return;
    }
    const std::size_t last = end.value();
    const std::size_t first = first_attribute(*this, v, hash);
    site.item = Bytes{range(v[first]).lo, range(v[last]).hi};
    for (std::size_t i = first; i + 1 < hash; i += 2) {
      const Handles& inner = contents(v[i + 1]);
      if (!inner.empty() && ident(inner[0], "derive")) site.derive_above = true;
    }
    Result<std::size_t, std::string> place = const_place(*this, v, bracket + 1, last);
    if (place.ok()) {
      site.const_at = place.value();
    } else {
      site.const_at = Known<std::size_t>::unknown(place.take_error());
    }
  }

  // One selector, then the end of the stream.
  void parse_whole(Gate& g, TokenStream&& stream) {
    IterImpl cursor(std::move(stream));
    Result<Expr> e = expr::parse(cursor);
    if (!e.ok()) return fail(g, e.take_error());
    Result<void> end = token::parse_end(cursor);
    if (!end.ok()) return fail(g, end.take_error());
    g.selector_or = e.take();
  }

  void fail(Gate& g, Error&& error) {
    g.selector_or = ToolError::from(s_, error, color_, lines_ ? &*lines_ : nullptr);
  }

  // A use of toolgate that is no gate at all (an unknown name, a misused
  // form): reported like a malformed selector.
  void malformed(SpanRange call, SpanRange blame, std::string message) {
    Gate g = start(call);
    g.site.form = Form::Misuse;
    g.selector = "";
    g.selector_or = ToolError::at(ToolError::Kind::Finding, std::move(message),
                                  where(place_of(s_, blame)), color_);
    gates_.push_back(std::move(g));
  }

  // What `gated` stops at that no attribute the tool found was blamed for
  // (its own arguments, a gate under a name the file does not give it).
  void leftover_gated_errors() {
    for (auto& [at, error] : gated_errors_) {
      Gate g = start(SpanRange{0, at, at});
      g.site.form = Form::Misuse;
      g.selector_or = std::move(error);
      gates_.push_back(std::move(g));
    }
    gated_errors_.clear();
  }

  std::vector<GatedItem> gated() { return std::move(gated_); }
  std::vector<std::string> notes() { return std::move(notes_); }

  std::vector<Gate> take() {
    std::stable_sort(gates_.begin(), gates_.end(),
                     [](const Gate& a, const Gate& b) { return a.offset < b.offset; });
    return std::move(gates_);
  }

 private:
  Session& s_;
  bool color_;
  std::optional<text::LineIndex> lines_;
  std::uint32_t lines_source_ = 0;
  Imports imports_;
  // The braces of the `use` tree entry being read, and whether they follow
  // the crate's name directly (`use toolgate::{…}`).
  struct Entry {
    const std::vector<Bytes>* entries;
    std::size_t index;
    bool at_crate;
  };
  Entry entry_{nullptr, 0, false};
  std::vector<Import> uses_;
  std::vector<Decl> decls_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> arguments_;  // of the gates, as read
  std::set<std::tuple<std::uint32_t, std::size_t, std::string>> reexports_;  // where, what
  std::vector<Gate> gates_;
  std::vector<GatedItem> gated_;
  std::map<std::uint32_t, Inner> inner_;  // by the `#` of the attribute
  const Handles* top_ = nullptr;
  std::map<std::uint32_t, Node> outside_;  // what a gate outside `gated` is on
  std::multimap<std::uint32_t, ToolError> gated_errors_;
  std::vector<std::string> notes_;
};

}  // namespace

// The file, copied into `out`, with a frontmatter (a `---` block at its
// top, after a shebang line if any, that nightly compilers read as the
// script's manifest) blanked out as rustc skips it: every byte but line breaks a space, so that
// the places of what follows stay those of the file.
namespace {

void without_frontmatter(std::string_view bytes, std::string& out) {
  out.assign(bytes);
  std::size_t at = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  const auto line_end = [&](std::size_t from) {
    const std::size_t nl = bytes.find('\n', from);
    return nl == std::string_view::npos ? bytes.size() : nl;
  };
  const auto blank_from = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (bytes[i] != ' ' && bytes[i] != '\t' && bytes[i] != '\r') return false;
    }
    return true;
  };
  if (bytes.substr(at, 2) == "#!" && bytes.substr(at, 3) != "#![") at = line_end(at) + 1;
  while (at < bytes.size() && blank_from(at, line_end(at))) at = line_end(at) + 1;
  std::size_t dashes = 0;
  while (at + dashes < bytes.size() && bytes[at + dashes] == '-') ++dashes;
  if (dashes < 3) return;
  // The block ends at the first line of as many dashes alone.
  for (std::size_t line = line_end(at) + 1; line < bytes.size(); line = line_end(line) + 1) {
    const std::size_t end = line_end(line);
    std::size_t d = 0;
    while (line + d < end && bytes[line + d] == '-') ++d;
    if (d == dashes && blank_from(line + d, end)) {
      for (std::size_t i = at; i < end; ++i) {
        if (out[i] != '\n' && out[i] != '\r') out[i] = ' ';
      }
      return;
    }
  }
  // Unclosed: rustc's error, read as it is.
}

}  // namespace

const char* node_words(Node node) {
  switch (node) {
    case Node::Item: return "an item";
    case Node::Field: return "a field";
    case Node::Variant: return "a variant";
    case Node::Arm: return "a match arm";
    case Node::Statement: return "a statement";
    case Node::Tail: return "a block's tail";
    case Node::Element: return "an element";
    case Node::Parameter: return "a parameter";
    case Node::GenericParameter: return "a generic parameter";
    case Node::StructField: return "a struct expression's field";
  }
  return "";
}

const char* node_key(Node node) {
  switch (node) {
    case Node::Item: return "item";
    case Node::Field: return "field";
    case Node::Variant: return "variant";
    case Node::Arm: return "arm";
    case Node::Statement: return "statement";
    case Node::Tail: return "tail";
    case Node::Element: return "element";
    case Node::Parameter: return "parameter";
    case Node::GenericParameter: return "generic parameter";
    case Node::StructField: return "struct expression field";
  }
  return "";
}

bool may_hold_gates(std::string_view bytes, const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    if (bytes.find(n) != std::string_view::npos) return true;
  }
  return false;
}

Result<FileGates, ToolError> GateFinder::find(const std::string& name, std::string_view bytes,
                                              local::Edition edition,
                                              const std::vector<std::string>& names, bool color) {
  if (const Option<usize> bad = text::invalid_utf8(bytes)) {
    const text::LineCol lc = text::line_col(bytes, *bad);
    return ToolError::trouble("`" + name + "` is not valid UTF-8 (line " + std::to_string(lc.line) +
                              ", column " + std::to_string(lc.column) + ")");
  }
  Session& session = session_;
  session.clear();
  without_frontmatter(bytes, text_);
  local::LexResult lexed = local::lex(name, text_, edition);
  if (!lexed.ok()) {
    const local::LexError& e = lexed.error();
    return ToolError::at(ToolError::Kind::Trouble, e.message, place_of(session, e.at), color);
  }
  TokenStream stream = lexed.take();
  const Handles top = session.stream(stream.handle());
  Scanner scanner(session, names, color);
  scanner.collect_imports(top);
  scanner.find(top);
  scanner.count_uses(top);
  scanner.leftover_gated_errors();
  FileGates out;
  out.gates = scanner.take();
  out.imports = scanner.imports();
  out.gated = scanner.gated();
  out.notes = scanner.reexports();
  for (std::string& n : scanner.notes()) out.notes.push_back(std::move(n));
  return out;
}

}  // namespace toolgate::cli
