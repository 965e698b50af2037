#include "fold.hpp"

#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "session.hpp"
#include "source_text.hpp"
#include "trees.hpp"

// A boolean expression is read at the level of one token list: its
// operands are what lies between top-level `&&` and `||` (which bind
// looser than every other binary operator but ranges and assignments), up
// to what must end an expression there (`;`, `,`, `=`, `=>`, a block after
// `if`). An operand is a constant when it is `true` or `false`, with any
// `!` before it, or a parenthesised expression that folds to one. Anything
// else met on the way (a closure, a reference, a range, a block) leaves the
// expression as it is, and its constants with it.
//
// Nothing here recurses on the depth of the input, and no text is copied
// per level: a constant inside N parentheses is read once per level, each
// group's reading is kept for the level around it, and the new text is a
// list of pieces (stretches of the file, `true`, `false`) joined as the
// levels are, written out once.
namespace toolgate::cli {
namespace {

using local::Session;

const char* const kStops[] = {"if", "while", "return", "let", "match", "else", "in", "break"};

// New text built from pieces without copying them: a node is a stretch of
// the file (with the edits made so far inside it), `true` or `false`, or two
// nodes one after the other. Nodes 0 and 1 are `false` and `true`.
class Rope {
 public:
  using Node = std::size_t;
  Rope() { clear(); }
  void clear() {
    nodes_.assign(2, Part{Part::Word, 0, 0});
    nodes_[1].a = 1;
  }
  static Node word(bool value) { return value ? 1 : 0; }
  Node stretch(std::size_t lo, std::size_t hi) { return add(Part{Part::Stretch, lo, hi}); }
  Node join(Node a, Node b) { return add(Part{Part::Join, a, b}); }
  // Written out with a stack of its own: joins nest as deep as the input.
  template <class Render>
  std::string write(Node n, Render render) const {
    std::string out;
    std::vector<Node> todo{n};
    while (!todo.empty()) {
      const Part& p = nodes_[todo.back()];
      todo.pop_back();
      switch (p.kind) {
        case Part::Word: out += p.a != 0 ? "true" : "false"; break;
        case Part::Stretch: out += render(p.a, p.b); break;
        case Part::Join:
          todo.push_back(p.b);
          todo.push_back(p.a);
          break;
      }
    }
    return out;
  }

 private:
  struct Part {
    enum Kind { Word, Stretch, Join } kind;
    std::size_t a, b;  // Word: a is the value; Stretch: bytes [a, b); Join: nodes a then b
  };
  Node add(Part p) {
    nodes_.push_back(p);
    return nodes_.size() - 1;
  }
  std::vector<Part> nodes_;
};

// What a stretch of an expression reads as: a constant, an expression of its
// own (its new text), or a reason to leave the gate as it is.
struct Piece {
  enum Kind { Const, Expr, Bail } kind = Expr;
  bool value = false;
  Rope::Node text = 0;       // Const and Expr: the new text
  bool changed = false;      // Expr: its new text is not what is written
  std::string why;           // Bail
  std::size_t operands = 1;  // Expr: how many operands it kept
};

Piece bail(std::string why) {
  Piece r;
  r.kind = Piece::Bail;
  r.why = std::move(why);
  return r;
}
Piece constant(bool value) {
  Piece r;
  r.kind = Piece::Const;
  r.value = value;
  r.text = Rope::word(value);
  return r;
}

const char kInMacro[] = "inside another macro's input: its tokens are that macro's to read";
const char kUnclear[] = "its expression is not read with certainty, so it is not folded";

class Folder : private Trees {
 public:
  Folder(const Session& s, std::string_view text) : Trees(s), text_(text), map_(text) {}

  // Bytes of the file for a tree.
  std::size_t lo(Handle h) const { return map_(range(h).lo); }
  std::size_t hi(Handle h) const { return map_(range(h).hi); }

  struct Where {
    const Handles* list;
    std::size_t index;
  };

  // One walk of the file: where each group lies and how deep, which lie in
  // a macro's input, and where each `true` and `false` is.
  void index(const Handles& top) {
    depth_[&top] = 0;
    walk(top, [&](const Handles* v, std::size_t i) {
      const Handle h = (*v)[i];
      if (ident(h, "true") || ident(h, "false")) words_.emplace(lo(h), Where{v, i});
      if (!group(h)) return Step::Next;
      const Handles* inner = &contents(h);
      parent_[inner] = Where{v, i};
      depth_[inner] = depth_[v] + 1;
      const bool macro = i >= 2 && punct((*v)[i - 1], '!') && ident((*v)[i - 2]);
      if (macro || in_macro_.count(v) != 0) in_macro_.insert(inner);
      return Step::Enter;
    });
  }

  // Where the constant that starts at byte `at` lies.
  std::optional<Where> find(std::size_t at) const {
    const auto w = words_.find(at);
    if (w == words_.end()) return std::nullopt;
    return w->second;
  }

  // What `walk` does after a tree: the next one, or into the group it is.
  enum class Step { Next, Enter };
  // Visits the trees of `top` and of the groups `visit` enters, with a stack of its own.
  template <class Visit>
  void walk(const Handles& top, Visit visit) const {
    std::vector<const Handles*> todo{&top};
    while (!todo.empty()) {
      const Handles* v = todo.back();
      todo.pop_back();
      for (std::size_t i = 0; i < v->size(); ++i) {
        if (visit(v, i) == Step::Enter) todo.push_back(&contents((*v)[i]));
      }
    }
  }

  std::size_t depth(const Handles* v) const { return depth_.at(v); }

  // The edits of the constants folded so far, in the order they are made.
  std::vector<Edit> edits() const { return std::vector<Edit>(done_.begin(), done_.end()); }

  // Folds the expression around the constant at w, or says why not.
  Result<void, std::string> fold(Where w) {
    // What was read for an earlier constant was read with the edits made
    // before it.
    read_.clear();
    rope_.clear();
    const Handles* v = w.list;
    std::size_t k = w.index;
    std::size_t l = 0;
    std::size_t r = 0;
    for (;;) {
      TOOLGATE_TRY(const auto range, bounds(*v, k));
      l = range.first;
      r = range.second;
      // Another macro's tokens are its own to read: what a constant there
      // means (and what a lint makes of `assert!(true)` or a literal
      // printed) is not known here.
      if (in_macro_.count(v) != 0) return std::string(kInMacro);
      const Piece here = chain(*v, l, r);
      if (here.kind == Piece::Bail) return std::string(here.why);
      // A whole parenthesised operand folds with the expression around it.
      const auto up = parent_.find(v);
      if (l != 0 || r != v->size() || up == parent_.end()) break;
      const Handles& p = *up->second.list;
      const std::size_t gi = up->second.index;
      if (!group(p[gi], Delimiter::Parenthesis) || called(p, gi) || !atom(p, gi)) break;
      v = &p;
      k = gi;
    }
    const Piece res = chain(*v, l, r);
    if (res.kind == Piece::Bail) return std::string(res.why);
    const std::size_t blo = lo((*v)[l]);
    const std::size_t bhi = hi((*v)[r - 1]);
    if (res.kind == Piece::Const) {
      if (l > 0 && ident((*v)[l - 1], "while")) {
        return std::string("a `while` condition: a loop of a constant is no plain rewrite");
      }
      if (l > 0 && ident((*v)[l - 1], "if")) return conditional(*v, l, r, res.value);
    }
    std::string text = write(res.text);
    if (render(blo, bhi) != text) put(Edit{blo, bhi, std::move(text), 0, false});
    return {};
  }

 private:
  bool keyword(Handle h) const {
    for (const char* k : kStops) {
      if (ident(h, k)) return true;
    }
    return false;
  }
  bool and_at(const Handles& v, std::size_t j) const {
    return j + 1 < v.size() && joint(v[j], '&') && punct(v[j + 1], '&');
  }
  bool or_at(const Handles& v, std::size_t j) const {
    return j + 1 < v.size() && joint(v[j], '|') && punct(v[j + 1], '|');
  }
  bool arrow_at(const Handles& v, std::size_t j) const {
    return j + 1 < v.size() && joint(v[j], '=') && punct(v[j + 1], '>');
  }
  // An `=` of an assignment (also `+=` and the like) or of `=>`; not one of
  // `==`, `!=`, `<=`, `>=`.
  bool assigns(const Handles& v, std::size_t j) const {
    if (!punct(v[j], '=')) return false;
    if (j > 0 && (joint(v[j - 1], '=') || joint(v[j - 1], '!') || joint(v[j - 1], '<') ||
                  joint(v[j - 1], '>'))) {
      return false;
    }
    return !(j + 1 < v.size() && joint(v[j], '=') && punct(v[j + 1], '='));
  }
  bool range_at(const Handles& v, std::size_t j) const {
    return j + 1 < v.size() && joint(v[j], '.') && punct(v[j + 1], '.');
  }
  // A parenthesised group that holds arguments, not an expression.
  bool called(const Handles& p, std::size_t gi) const {
    if (gi == 0) return false;
    const Handle before = p[gi - 1];
    return (ident(before) && !keyword(before)) || group(before) || punct(before, '>');
  }

  // Whether v[gi] is a whole operand, `!` before it aside.
  bool atom(const Handles& v, std::size_t gi) const {
    const auto range = bounds(v, gi);
    if (!range.ok()) return false;
    const std::size_t l = range.value().first;
    const std::size_t r = range.value().second;
    std::size_t j = gi;
    while (j > l && punct(v[j - 1], '!')) --j;
    const bool left = j == l || (j >= 2 && (and_at(v, j - 2) || or_at(v, j - 2)));
    const bool right = gi + 1 == r || and_at(v, gi + 1) || or_at(v, gi + 1);
    return left && right;
  }

  // The expression around v[k]: the trees [l, r), or why it is not known.
  Result<std::pair<std::size_t, std::size_t>, std::string> bounds(const Handles& v,
                                                                  std::size_t k) const {
    std::size_t j = k;
    while (j > 0) {
      const std::size_t p = j - 1;
      if (punct(v[p], ';') || punct(v[p], ',') || assigns(v, p) || keyword(v[p])) break;
      if (p > 0 && arrow_at(v, p - 1)) break;
      if (group(v[p], Delimiter::Brace) || range_at(v, p) || (p > 0 && range_at(v, p - 1))) {
        return std::string(kUnclear);
      }
      j = p;
    }
    const std::size_t l = j;
    j = k + 1;
    while (j < v.size()) {
      if (punct(v[j], ';') || punct(v[j], ',') || assigns(v, j)) break;
      if (group(v[j], Delimiter::Brace)) {
        const bool condition = l > 0 && (ident(v[l - 1], "if") || ident(v[l - 1], "while") ||
                                         ident(v[l - 1], "match"));
        if (!condition) return std::string(kUnclear);
        break;
      }
      if (range_at(v, j) || keyword(v[j])) return std::string(kUnclear);
      ++j;
    }
    return std::make_pair(l, j);
  }

  struct Operand {
    std::size_t b, e;  // trees [b, e)
    int term;          // which `&&` term of the `||` chain
    Piece value;
  };

  // A parenthesised group whose contents operand() reads as an expression:
  // no tuple, block or statement inside.
  bool plain_inside(const Handles& inner) const {
    if (inner.empty()) return false;
    for (std::size_t j = 0; j < inner.size(); ++j) {
      if (punct(inner[j], ';') || punct(inner[j], ',') || assigns(inner, j) ||
          group(inner[j], Delimiter::Brace) || range_at(inner, j) || keyword(inner[j])) {
        return false;
      }
    }
    return true;
  }

  // The expression v[l, r) folded. The groups inside it that operand() reads
  // are read first, innermost first, each once: what a whole stream reads as
  // is kept.
  Piece chain(const Handles& v, std::size_t l, std::size_t r) {
    const bool whole = l == 0 && r == v.size();
    if (whole) {
      const auto known = read_.find(&v);
      if (known != read_.end()) return known->second;
    }
    std::vector<const Handles*> order;
    std::vector<const Handles*> todo;
    const auto inside = [&](const Handles& list, std::size_t b, std::size_t e) {
      for (std::size_t j = b; j < e; ++j) {
        if (!group(list[j], Delimiter::Parenthesis)) continue;
        const Handles* in = &contents(list[j]);
        if (read_.count(in) == 0 && plain_inside(*in)) todo.push_back(in);
      }
    };
    inside(v, l, r);
    while (!todo.empty()) {
      const Handles* in = todo.back();
      todo.pop_back();
      order.push_back(in);
      inside(*in, 0, in->size());
    }
    // A group is listed after the group around it.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      if (read_.count(*it) == 0) read_.emplace(*it, flat(**it, 0, (*it)->size()));
    }
    Piece res = flat(v, l, r);
    if (whole) read_.emplace(&v, res);
    return res;
  }

  // The expression v[l, r) folded, the groups of its operands read already.
  Piece flat(const Handles& v, std::size_t l, std::size_t r) {
    std::vector<Operand> ops;
    int term = 0;
    std::size_t start = l;
    for (std::size_t j = l; j <= r; ++j) {
      const bool end = j == r;
      const bool op_and = !end && and_at(v, j);
      const bool op_or = !end && or_at(v, j);
      if (!end && !op_and && !op_or) {
        // A closure's bars read as an operand's: its body reaches past them.
        if (punct(v[j], '|')) return bail(kUnclear);
        continue;
      }
      if (j == start) return bail(kUnclear);  // `&&x` or `|| body`, no operator
      ops.push_back(Operand{start, j, term, operand(v, start, j)});
      if (ops.back().value.kind == Piece::Bail) return ops.back().value;
      if (op_or) ++term;
      start = j + 2;
      ++j;
    }
    // `&&` terms first: `true` drops out, a leading `false` ends the term,
    // a later one would skip an operand's effects only if dropped.
    std::vector<int> term_value(static_cast<std::size_t>(term + 1), -1);  // -1: not constant
    std::vector<std::vector<std::size_t>> kept(static_cast<std::size_t>(term + 1));
    for (int t = 0; t <= term; ++t) {
      bool decided = false;
      for (std::size_t i = 0; i < ops.size(); ++i) {
        if (ops[i].term != t || decided) continue;
        const Piece& x = ops[i].value;
        if (x.kind == Piece::Const && x.value) continue;
        if (x.kind == Piece::Const) {
          if (!kept[static_cast<std::size_t>(t)].empty()) {
            return bail("`false` follows an operand of `&&` whose effects it would skip");
          }
          term_value[static_cast<std::size_t>(t)] = 0;
          decided = true;
          continue;
        }
        kept[static_cast<std::size_t>(t)].push_back(i);
      }
      if (!decided && kept[static_cast<std::size_t>(t)].empty()) {
        term_value[static_cast<std::size_t>(t)] = 1;
      }
    }
    std::vector<std::size_t> out;
    for (int t = 0; t <= term; ++t) {
      const int tv = term_value[static_cast<std::size_t>(t)];
      if (tv == 0) continue;
      if (tv == 1) {
        if (!out.empty())
          return bail("`true` follows an operand of `||` whose effects it would skip");
        return constant(true);
      }
      const auto& k = kept[static_cast<std::size_t>(t)];
      out.insert(out.end(), k.begin(), k.end());
    }
    if (out.empty()) return constant(false);
    Piece res;
    res.kind = Piece::Expr;
    res.operands = out.size();
    // Its text is what is written unless an operand went or changed.
    res.changed = out.size() != ops.size();
    for (std::size_t n = 0; n < out.size(); ++n) {
      const Operand& o = ops[out[n]];
      res.changed = res.changed || o.value.changed;
      if (n == 0) {
        res.text = o.value.text;
        continue;
      }
      // The operator and the space around it, as written: the `||` before
      // the first operand of its term where the terms differ.
      std::size_t from = out[n];
      if (ops[out[n - 1]].term != o.term) {
        while (from > 0 && ops[from - 1].term == o.term) --from;
      }
      const Rope::Node between = rope_.stretch(hi(v[ops[from - 1].e - 1]), lo(v[ops[from].b]));
      res.text = rope_.join(rope_.join(res.text, between), o.value.text);
    }
    return res;
  }

  Piece operand(const Handles& v, std::size_t b, std::size_t e) {
    std::size_t a = b;
    bool negate = false;
    while (a < e && punct(v[a], '!')) {
      negate = !negate;
      ++a;
    }
    Piece plain;
    plain.kind = Piece::Expr;
    plain.text = rope_.stretch(lo(v[b]), hi(v[e - 1]));
    if (a + 1 != e) return plain;
    const Handle atom = v[a];
    if (ident(atom, "true") || ident(atom, "false")) return constant(ident(atom, "true") != negate);
    // A tuple, a block or a statement inside: no plain expression.
    if (!group(atom, Delimiter::Parenthesis) || !plain_inside(contents(atom))) return plain;
    const Handles& inner = contents(atom);
    // Read by chain() before the expression around it.
    const auto known = read_.find(&inner);
    if (known == read_.end()) return bail(kUnclear);
    Piece in = known->second;
    if (in.kind == Piece::Expr && !in.changed) return plain;  // nothing folded inside
    if (in.kind != Piece::Expr) {
      if (in.kind == Piece::Const && negate) return constant(!in.value);
      return in;
    }
    // One operand left binds tighter than `&&` and `||`: its parentheses
    // would only draw a lint. Under `!` they stay.
    if (in.operands == 1 && !negate && a == b) return in;
    in.text = rope_.join(rope_.join(rope_.stretch(lo(v[b]), lo(inner.front())), in.text),
                         rope_.stretch(hi(inner.back()), hi(v[e - 1])));
    in.operands = 1;
    return in;
  }

  // `if C { A } else …` with C constant.
  Result<void, std::string> conditional(const Handles& v, std::size_t l, std::size_t r,
                                        bool value) {
    const std::size_t i = l - 1;  // `if`
    if (r >= v.size()) return std::string(kUnclear);
    if (arrow_at(v, r)) return guard(v, l, r, value);
    if (!group(v[r], Delimiter::Brace)) return std::string(kUnclear);
    const std::size_t then = r;
    std::optional<std::size_t> else_block, else_if;
    std::size_t end = then + 1;
    if (end < v.size() && ident(v[end], "else")) {
      if (end + 1 >= v.size()) return std::string(kUnclear);
      if (group(v[end + 1], Delimiter::Brace)) {
        else_block = end + 1;
        end += 2;
      } else if (ident(v[end + 1], "if")) {
        else_if = end + 1;
        const std::optional<std::size_t> e = if_end(v, end + 1);
        if (!e) return std::string(kUnclear);
        end = *e;
      } else {
        return std::string(kUnclear);
      }
    }
    const bool after_else = i > 0 && ident(v[i - 1], "else");
    const bool statement = i == 0 || punct(v[i - 1], ';') || group(v[i - 1], Delimiter::Brace);
    const std::size_t from = lo(v[i]);
    const std::size_t to = hi(v[end - 1]);
    // The block that stays is kept by cutting what is around it, with the
    // edits made inside it: copied, blocks inside blocks would be copied
    // once per level.
    if (value) {
      put(Edit{from, lo(v[then]), "", 0, false});
      if (to > hi(v[then])) put(Edit{hi(v[then]), to, "", 0, false});
    } else if (else_block) {
      put(Edit{from, lo(v[*else_block]), "", 0, false});
    } else if (else_if) {
      put(Edit{from, lo(v[*else_if]), "", 0, false});
    } else if (after_else) {
      put(Edit{hi(v[i - 2]), to, "", 0, false});
    } else if (statement) {
      std::size_t last = end - 1;
      if (last + 1 < v.size() && punct(v[last + 1], ';')) ++last;
      put(removal(Text(text_), from, hi(v[last])));
    } else {
      return std::string("an `if false` without `else` whose value is used");
    }
    return {};
  }

  // The index after `if … { … } [else …]` that starts at v[i], along a
  // chain of `else if` of any length.
  std::optional<std::size_t> if_end(const Handles& v, std::size_t i) const {
    for (;;) {
      std::size_t j = i + 1;
      while (j < v.size() && !group(v[j], Delimiter::Brace)) ++j;
      if (j >= v.size()) return std::nullopt;
      ++j;
      if (j >= v.size() || !ident(v[j], "else")) return j;
      if (j + 1 >= v.size()) return std::nullopt;
      if (group(v[j + 1], Delimiter::Brace)) return j + 2;
      if (!ident(v[j + 1], "if")) return std::nullopt;
      i = j + 1;
    }
  }

  // A match arm's guard `if C =>` with C constant: `true` goes, and with
  // `false` the whole arm.
  Result<void, std::string> guard(const Handles& v, std::size_t l, std::size_t r, bool value) {
    const std::size_t i = l - 1;
    if (i == 0) return std::string(kUnclear);
    if (value) {
      put(Edit{hi(v[i - 1]), hi(v[r - 1]), "", 0, false});
      return {};
    }
    // The arm: after the end of the one before, to its body's end.
    std::size_t start = 0;
    for (std::size_t j = i; j-- > 1;) {
      if (!arrow_at(v, j - 1)) continue;
      const std::size_t body = j + 1;
      if (body < v.size() && group(v[body], Delimiter::Brace)) {
        start = body + 1;
        if (start < v.size() && punct(v[start], ',')) ++start;
      } else {
        std::size_t c = body;
        while (c < i && !punct(v[c], ',')) ++c;
        if (c >= i) return std::string(kUnclear);
        start = c + 1;
      }
      break;
    }
    const std::size_t body = r + 2;
    if (body >= v.size()) return std::string(kUnclear);
    std::size_t end = 0;
    if (group(v[body], Delimiter::Brace)) {
      end = body + 1;
      if (end < v.size() && punct(v[end], ',')) ++end;
    } else {
      std::size_t c = body;
      while (c < v.size() && !punct(v[c], ',')) {
        if (arrow_at(v, c)) return std::string(kUnclear);
        ++c;
      }
      end = c < v.size() ? c + 1 : c;
    }
    if (start >= i) return std::string(kUnclear);
    put(removal(Text(text_), lo(v[start]), hi(v[end - 1])));
    return {};
  }

  // The text of [lo, hi) with the edits made so far inside it.
  std::string render(std::size_t from, std::size_t to) const {
    return splice(text_, from, to, first_at(from), done_.end());
  }
  std::string write(Rope::Node n) const {
    return rope_.write(n, [&](std::size_t from, std::size_t to) { return render(from, to); });
  }

  // An edit over earlier ones takes their place: it was made from their text.
  void put(Edit e) {
    for (auto it = first_at(e.lo); it != done_.end() && it->lo <= e.hi;) {
      it = it->hi <= e.hi ? done_.erase(it) : std::next(it);
    }
    done_.insert(std::move(e));
  }

  struct Before {
    bool operator()(const Edit& a, const Edit& b) const { return made_before(a, b); }
  };
  using Done = std::multiset<Edit, Before>;
  // The first edit made that starts at `at` or after it.
  Done::const_iterator first_at(std::size_t at) const {
    return done_.lower_bound(Edit{at, at, "", 0, false});
  }

  std::string_view text_;
  SourceMap map_;
  std::map<const Handles*, Where> parent_;
  std::unordered_map<const Handles*, std::size_t> depth_;
  std::unordered_map<std::size_t, Where> words_;  // `true` and `false`, by where they start
  std::set<const Handles*> in_macro_;
  Done done_;  // in the order they are made
  // What each stream read as whole, for the constant being folded.
  std::unordered_map<const Handles*, Piece> read_;
  Rope rope_;
};

}  // namespace

Folded fold_constants(std::string_view text, local::Edition edition,
                      const std::vector<Constant>& constants) {
  Folded out;
  out.text = std::string(text);
  if (constants.empty()) return out;
  Session session;
  local::LexResult lexed = local::lex("", text, edition);
  if (!lexed.ok()) {
    for (const Constant& c : constants)
      out.left.emplace_back(c.request, "its rewrite would not lex");
    return out;
  }
  TokenStream stream = lexed.take();
  const Handles top = session.stream(stream.handle());
  Folder folder(session, text);
  folder.index(top);
  // Innermost first, so that an expression around another folds its result.
  struct Site {
    Constant c;
    Folder::Where w;
    std::size_t depth;
  };
  std::vector<Site> sites;
  for (const Constant& c : constants) {
    const std::optional<Folder::Where> w = folder.find(c.at);
    if (!w) {
      out.left.emplace_back(c.request, kUnclear);
      continue;
    }
    sites.push_back(Site{c, *w, folder.depth(w->list)});
  }
  std::stable_sort(sites.begin(), sites.end(),
                   [](const Site& a, const Site& b) { return a.depth > b.depth; });
  for (const Site& s : sites) {
    const Result<void, std::string> folded = folder.fold(s.w);
    if (!folded.ok()) out.left.emplace_back(s.c.request, folded.error());
  }
  const std::vector<Edit> edits = folder.edits();
  // A constant is folded when an edit covers it: one of those that start
  // at or before it reaches past it.
  std::vector<std::size_t> reach;
  for (const Edit& e : edits) reach.push_back(std::max(reach.empty() ? 0 : reach.back(), e.hi));
  for (const Site& s : sites) {
    const auto after = std::upper_bound(edits.begin(), edits.end(), s.c.at,
                                        [](std::size_t at, const Edit& e) { return at < e.lo; });
    const std::size_t n = static_cast<std::size_t>(after - edits.begin());
    if (n > 0 && reach[n - 1] > s.c.at) out.folded.push_back(s.c.request);
  }
  if (!out.left.empty()) {
    out.text = std::string(text);
    return out;
  }
  out.text = splice(text, edits);
  return out;
}

}  // namespace toolgate::cli
