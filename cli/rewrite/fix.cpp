#include "fix.hpp"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "source_text.hpp"

namespace toolgate::cli {
namespace {

std::string joined(const std::vector<std::string>& parts, const std::string& sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i == 0 ? "" : sep) + parts[i];
  return out;
}

// What one request rewrites, and how that is told.
struct Rewrite {
  std::vector<Edit> edits;
  std::string what;
};
// Or why it is left.
using Planned = Result<Rewrite, std::string>;

class RewritePlanner {
 public:
  RewritePlanner(std::string_view original, const std::vector<Gate>& gates,
                 const std::vector<FixRequest>& requests)
      : text_(original), map_(original), gates_(gates) {
    // A cfg_attr whose every attribute is taken out goes whole: an empty
    // `cfg_attr(p, )` would be left.
    std::map<std::size_t, std::size_t> cuts;
    for (const FixRequest& r : requests) {
      if (cuts_entry(gates_[r.gate].site, r.status == Status::Stale)) {
        ++cuts[gates_[r.gate].site.whole.lo];
      }
    }
    for (const FixRequest& r : requests) {
      const Site& s = gates_[r.gate].site;
      if (s.in_cfg_attr && cuts[s.whole.lo] == s.entries) emptied_.insert(s.whole.lo);
    }
  }

  // The edits of one request (number `index`), or why there are none.
  Planned plan(const FixRequest& request, std::size_t index) const {
    const Site& s = gates_[request.gate].site;
    if (!s.blocked.empty()) return std::string(s.blocked);
    const bool stale = request.status == Status::Stale;
    Planned planned = [&]() -> Planned {
      switch (s.form) {
        case Form::Cfg: {
          Rewrite r;
          r.edits.push_back(replace(s.whole, stale ? "true" : "false"));
          r.edits.back().constant = true;
          r.what = stale ? "replaced by `true`" : "replaced by `false`";
          return r;
        }
        case Form::Selector: return selector(s, stale);
        case Form::Attr: return attr(s, stale);
        case Form::Misuse: break;
      }
      return std::string("it is no gate");
    }();
    if (planned.ok()) {
      for (Edit& e : planned.value().edits) e.request = index;
    }
    return planned;
  }

 private:
  // Whether the rewrite takes the gate's entry out of its cfg_attr.
  static bool cuts_entry(const Site& s, bool stale) {
    if (!s.in_cfg_attr || !s.blocked.empty()) return false;
    if (s.form == Form::Selector) return stale;
    return s.form == Form::Attr && !stale;
  }

  // A gate that goes and leaves its item as it is (a stale selector, a dead
  // attr): its entry out of its cfg_attr, or the attribute whole where the
  // cfg_attr would be left empty.
  Rewrite take_out(const Site& s) const {
    Rewrite r;
    if (s.in_cfg_attr && !s.only_entry && emptied_.count(s.whole.lo) == 0) {
      r.edits.push_back(cut(s.entry_cut));
      r.what = "taken out of its `cfg_attr`";
    } else {
      r.edits.push_back(remove_with_comment(s.whole));
      r.what = s.in_cfg_attr ? "its `cfg_attr` removed" : "attribute removed";
    }
    return r;
  }

  Planned selector(const Site& s, bool stale) const {
    if (stale) return take_out(s);
    Rewrite r;
    if (s.in_cfg_attr)
      return std::string("inside `cfg_attr`: whether the item is kept depends on its predicate");
    if (s.inner) return std::string("an inner attribute: what it is on is the module around it");
    if (!s.item) return std::string(s.item.why());
    // A node inside `gated` goes as the macro removes it: with its comma.
    const bool node = s.node != Node::Item;
    Edit e = remove_with_comment(node ? s.node_cut : *s.item);
    e.item = true;
    r.edits.push_back(std::move(e));
    r.what = std::string(node_key(s.node)) + " removed";
    if (node && s.node_cut.hi != s.item->hi) r.what += " with its comma";
    return r;
  }

  Planned attr(const Site& s, bool stale) const {
    if (!stale) return take_out(s);
    Rewrite r;
    if (s.makes_const) {
      if (s.in_cfg_attr)
        return std::string("inside `cfg_attr`: `const` cannot be applied by an attribute");
      if (!s.const_at) return std::string(s.const_at.why());
      r.edits.push_back(remove(s.whole));
      const std::size_t at = map_(*s.const_at);
      r.edits.push_back(Edit{at, at, "const ", 0, false});
      r.what = "`const` written, attribute removed";
      return r;
    }
    std::vector<std::string> attrs;
    for (const Bytes& b : s.attrs) attrs.emplace_back(text_.slice(map_(b.lo), map_(b.hi)));
    if (s.in_cfg_attr) {
      r.edits.push_back(replace(s.entry, joined(attrs, ", ")));
      r.what = "its attributes put in its `cfg_attr`";
      return r;
    }
    const std::size_t lo = map_(s.whole.lo);
    const std::size_t hi = map_(s.whole.hi);
    const std::string open = s.inner ? "#![" : "#[";
    for (std::string& a : attrs) a = open + a + "]";
    // The macro puts its attributes in front of all the item's, those
    // written above it too (and a later gate's in front of an earlier's):
    // written where it stood, they would follow those, and a lint level or
    // a derive's input would change.
    // A derive written above the gate expands on the item as it was, apart
    // from what the gate applies: a derive among those goes where it stands
    // (the derives' order is kept); anything else would be seen by it.
    const auto derive = [](const std::string& a) {
      return a.compare(0, 8, "#[derive") == 0 && (a.size() > 8 && (a[8] == '(' || a[8] == ' '));
    };
    const bool all_derives = std::all_of(attrs.begin(), attrs.end(), derive);
    if (!s.inner && s.derive_above && !all_derives) {
      return std::string(
          "a `#[derive]` above it would see its attributes, which it does not see now");
    }
    if (!s.inner && s.item && s.item->lo != s.whole.lo && !s.derive_above) {
      const std::size_t at = map_(s.item->lo);
      const std::size_t start = text_.line_start(at);
      const std::string sep = text_.own_lines(lo, hi) && text_.only_blanks(start, at)
                                  ? text_.newline_at(at) + std::string(text_.slice(start, at))
                                  : " ";
      r.edits.push_back(remove(s.whole));
      r.edits.push_back(Edit{at, at, joined(attrs, sep) + sep, 0, false});
      r.what = attrs.size() == 1 ? "replaced by " + attrs[0] + " before the item's attributes"
                                 : "replaced by its attributes before the item's";
      return r;
    }
    if (!s.inner && !s.item) return std::string(s.item.why());
    // One attribute a line where it stood on its own line, as rustfmt has them.
    const std::string sep =
        text_.own_lines(lo, hi)
            ? text_.newline_at(lo) + std::string(text_.slice(text_.line_start(lo), lo))
            : " ";
    r.edits.push_back(Edit{lo, hi, joined(attrs, sep), 0, false});
    r.what = attrs.size() == 1 ? "replaced by " + attrs[0] : "replaced by its attributes";
    return r;
  }

  Edit replace(Bytes b, std::string with) const {
    return Edit{map_(b.lo), map_(b.hi), std::move(with), 0, false};
  }
  Edit cut(Bytes b) const { return Edit{map_(b.lo), map_(b.hi), "", 0, false}; }

 public:
  Edit insert(std::size_t at, std::string text) const {
    return Edit{map_(at), map_(at), std::move(text), 0, false};
  }
  Edit remove(Bytes b) const { return removal(text_, map_(b.lo), map_(b.hi)); }
  // What starts its line goes with the comment that ends it: a stray line
  // of it would speak of what is no longer there. A doc comment there is
  // the next item's, and stays.
  Edit remove_with_comment(Bytes b) const {
    return remove_with_comment(b, false);
  }

 private:
  Edit remove_with_comment(Bytes b, bool) const {
    const std::size_t lo = map_(b.lo);
    std::size_t hi = map_(b.hi);
    if (text_.only_blanks(text_.line_start(lo), lo)) {
      const std::size_t c = text_.skip_blanks(hi);
      const std::string_view rest = text_.slice(c, text_.line_end(c));
      const bool doc =
          rest.substr(0, 3) == "//!" || (rest.substr(0, 3) == "///" && rest.substr(0, 4) != "////");
      if (rest.substr(0, 2) == "//" && !doc) hi = text_.line_end(c);
    }
    return removal(text_, lo, hi);
  }

  Text text_;
  SourceMap map_;
  const std::vector<Gate>& gates_;
  std::set<std::size_t> emptied_;  // cfg_attr that lose every attribute, by where they start
};

std::string place(const Gate& g) { return std::to_string(g.line) + ":" + std::to_string(g.column); }

// Edits that do not overlap, in order: one inside a removed item goes with
// it; two removals that meet become one; any other overlap leaves the later
// request as it was.
std::vector<Edit> disjoint(std::vector<Edit> edits, const std::vector<FixRequest>& requests,
                           const std::vector<Gate>& gates, std::vector<FixOutcome>& outcomes) {
  for (bool changed = true; changed;) {
    changed = false;
    // At one place: an item's removal first, so that what else lands there
    // goes with it; of two insertions, the later gate's first, as the
    // macros put theirs.
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
      if (a.lo != b.lo) return a.lo < b.lo;
      if (a.item != b.item) return a.item;
      if (a.hi != b.hi) return a.hi < b.hi;
      return a.lo == a.hi && b.lo == b.hi && a.request > b.request;
    });
    std::optional<std::size_t> drop;
    for (std::size_t i = 1; i < edits.size() && !drop; ++i) {
      Edit& k = edits[i - 1];
      const Edit& e = edits[i];
      if (e.lo >= k.hi || e.request == k.request) continue;
      FixOutcome& o = outcomes[e.request];
      if (e.hi <= k.hi && k.item) {
        o.done = true;
        o.what = "removed with the item of the gate at " + place(gates[requests[k.request].gate]);
      } else if (k.text.empty() && e.text.empty()) {
        k.hi = std::max(k.hi, e.hi);
        edits.erase(edits.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
        break;
      } else {
        o.done = false;
        o.what =
            "its rewrite overlaps that of the gate at " + place(gates[requests[k.request].gate]);
      }
      drop = e.request;
    }
    if (drop) {
      edits.erase(std::remove_if(edits.begin(), edits.end(),
                                 [&](const Edit& x) { return x.request == *drop; }),
                  edits.end());
      changed = true;
    }
  }
  return edits;
}

// A tuple whose elements the rewrite removes all but its last, which has no
// comma after it, gets one there, as `gated` gives it: `(b)` would be `b`
// itself. Nothing is written inside what another removal takes out.
void keep_tuples(const RewritePlanner& planner, const std::vector<Gate>& gates,
                 const std::vector<FixRequest>& requests, std::vector<Edit>& edits,
                 std::vector<FixOutcome>& outcomes) {
  struct Removed {
    std::uint32_t elements = 0;
    std::set<std::size_t> nodes;  // by where each starts
    bool last = false;            // the last element among them
    std::size_t request = 0;      // the last request that removes one
  };
  std::map<std::size_t, Removed> tuples;  // by where the last element ends
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const Site& s = gates[requests[i].gate].site;
    if (s.tuple_elements == 0 || requests[i].status != Status::Dead ||
        s.form != Form::Selector || !outcomes[i].done || !s.item) {
      continue;
    }
    Removed& t = tuples[s.tuple_end];
    t.elements = s.tuple_elements;
    t.nodes.insert(s.item->lo);
    t.last = t.last || s.item->hi == s.tuple_end;
    t.request = i;
  }
  for (const auto& [end, t] : tuples) {
    if (t.last || t.nodes.size() + 1 != t.elements) continue;
    Edit comma = planner.insert(end, ",");
    const bool inside = std::any_of(edits.begin(), edits.end(), [&](const Edit& e) {
      return e.lo < comma.lo && comma.lo < e.hi;
    });
    if (inside) continue;
    comma.request = t.request;
    edits.push_back(std::move(comma));
    outcomes[t.request].what += "; a `,` after the element left keeps the tuple a tuple";
  }
}

// The `#[toolgate::gated]` of each item in which every gate went with the
// rewrite: it has nothing left to apply. One inside what a dead gate
// removes goes with that.
void drop_gated(const RewritePlanner& planner, const std::vector<Gate>& gates,
                const std::vector<FixRequest>& requests, const std::vector<GatedItem>& gated,
                std::vector<Edit>& edits, std::vector<FixOutcome>& outcomes) {
  std::vector<std::optional<std::size_t>> request_of(gates.size());
  for (std::size_t i = 0; i < requests.size(); ++i) request_of[requests[i].gate] = i;
  std::map<std::size_t, std::size_t> dropped;  // by the request told of it
  for (const GatedItem& g : gated) {
    std::optional<std::size_t> last;
    bool all = true;
    for (std::size_t k = 0; k < gates.size() && all; ++k) {
      const Gate& gate = gates[k];
      const std::size_t at = gate.site.whole.lo;
      if (at < g.item.lo || at >= g.item.hi || gate.site.form == Form::Cfg) continue;
      all = request_of[k] && outcomes[*request_of[k]].done;
      last = request_of[k];
    }
    if (!all || !last) continue;
    const Edit cut = planner.remove_with_comment(g.whole);
    const bool inside = std::any_of(edits.begin(), edits.end(), [&](const Edit& e) {
      return e.item && e.lo <= cut.lo && cut.hi <= e.hi;
    });
    if (inside) continue;
    edits.push_back(cut);
    edits.back().request = *last;
    ++dropped[*last];
  }
  for (const auto& [request, n] : dropped) {
    outcomes[request].what += n == 1 ? "; `gated` removed from its item, which holds no gate now"
                                     : "; `gated` removed from " + std::to_string(n) +
                                           " items around it, which hold no gate now";
  }
}

}  // namespace

Fixed fix_gates(std::string_view original, const std::vector<Gate>& gates,
                const std::vector<FixRequest>& requests, const std::vector<GatedItem>& gated) {
  Fixed f;
  const RewritePlanner planner(original, gates, requests);
  std::vector<Edit> edits;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    Planned planned = planner.plan(requests[i], i);
    if (planned.ok()) {
      Rewrite r = planned.take();
      std::move(r.edits.begin(), r.edits.end(), std::back_inserter(edits));
      f.outcomes.push_back(FixOutcome{requests[i].gate, true, std::move(r.what)});
    } else {
      f.outcomes.push_back(FixOutcome{requests[i].gate, false, planned.take_error()});
    }
  }
  edits = disjoint(std::move(edits), requests, gates, f.outcomes);
  keep_tuples(planner, gates, requests, edits, f.outcomes);
  drop_gated(planner, gates, requests, gated, edits, f.outcomes);
  in_order(edits);
  std::vector<std::size_t> placed;
  f.text = splice(original, edits, &placed);
  for (std::size_t i = 0; i < edits.size(); ++i) {
    if (edits[i].constant && placed[i] != std::string::npos) {
      f.constants.push_back(Constant{edits[i].request, placed[i]});
    }
  }
  return f;
}

FileFix fix_file(std::string_view original, const std::vector<Gate>& gates,
                 const std::vector<Import>& imports, std::vector<FixRequest> requests,
                 GateFinder& finder, const std::string& name, local::Edition edition,
                 const std::vector<std::string>& names, const std::vector<GatedItem>& gated) {
  FileFix out;
  Fixed fixed;
  for (;;) {
    fixed = fix_gates(original, gates, requests, gated);
    const Folded folded = fold_constants(fixed.text, edition, fixed.constants);
    if (folded.left.empty()) {
      fixed.text = folded.text;
      // The outcomes are the requests', in their order.
      for (const std::size_t r : folded.folded) {
        FixOutcome& o = fixed.outcomes[r];
        if (o.done) o.what += ", folded into its expression";
      }
      break;
    }
    std::vector<bool> left(requests.size(), false);
    for (const auto& [request, why] : folded.left) {
      if (left[request]) continue;
      left[request] = true;
      out.outcomes.push_back(FixOutcome{requests[request].gate, false, why});
    }
    std::vector<FixRequest> rest;
    for (std::size_t i = 0; i < requests.size(); ++i) {
      if (!left[i]) rest.push_back(requests[i]);
    }
    requests = std::move(rest);
  }
  if (fixed.text != original) {
    const Result<FileGates, ToolError> after = finder.find(name, fixed.text, edition, names, false);
    if (after.ok()) {
      std::size_t dropped = 0;
      fixed.text = drop_unused_imports(fixed.text, imports, after.value().imports, &dropped);
    }
  }
  if (fixed.text != original && !finder.find(name, fixed.text, edition, names, false).ok()) {
    out.unlexable = true;
    for (FixOutcome& o : fixed.outcomes) o = FixOutcome{o.gate, false, "its rewrite failed"};
  }
  out.text = std::move(fixed.text);
  out.outcomes.insert(out.outcomes.end(), std::make_move_iterator(fixed.outcomes.begin()),
                      std::make_move_iterator(fixed.outcomes.end()));
  return out;
}

std::string drop_unused_imports(std::string_view text, const std::vector<Import>& before,
                                const std::vector<Import>& after, std::size_t* dropped) {
  *dropped = 0;
  const auto was_used = [&](const Import& u) {
    return std::any_of(before.begin(), before.end(),
                       [&](const Import& b) { return b.name == u.name && b.uses > 0; });
  };
  std::map<std::size_t, std::vector<const Import*>> unused;  // by declaration
  for (const Import& u : after) {
    if (u.uses == 0 && was_used(u)) unused[u.decl.lo].push_back(&u);
  }
  if (unused.empty()) return std::string(text);
  const Text t(text);
  const SourceMap map(text);
  std::vector<Edit> edits;
  for (const auto& [lo, gone] : unused) {
    const Import& first = *gone.front();
    *dropped += gone.size();
    if (first.entries.size() <= gone.size()) {
      edits.push_back(removal(t, map(first.decl.lo), map(first.decl.hi)));
      continue;
    }
    std::vector<bool> out(first.entries.size(), false);
    for (const Import* u : gone) out[u->index] = true;
    const auto& e = first.entries;
    for (std::size_t i = 0; i < e.size(); ++i) {
      if (!out[i]) continue;
      const bool kept_after = std::find(out.begin() + static_cast<std::ptrdiff_t>(i) + 1, out.end(),
                                        false) != out.end();
      if (kept_after) {  // up to the next entry
        edits.push_back(Edit{map(e[i].lo), map(e[i + 1].lo), "", 0, false, false});
      } else {  // from the end of the last one kept
        std::size_t k = i;
        while (out[k]) --k;
        edits.push_back(Edit{map(e[k].hi), map(e[i].hi), "", 0, false, false});
      }
    }
  }
  in_order(edits);
  return splice(text, edits);
}

}  // namespace toolgate::cli
