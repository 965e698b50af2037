#include "msrv.hpp"

#include "iter.hpp"
#include "text.hpp"
#include "token.hpp"

namespace toolgate::msrv {
namespace {

// A stable release as the floor's search walks them; betas are the `.0`s.
struct Point {
  Minor minor;
  u16 patch;
};

bool earlier(Point a, Point b) {
  return a.minor < b.minor || (a.minor == b.minor && a.patch < b.patch);
}

// The lowest point found so far at which a selector holds, stable or beta.
class Lowest {
 public:
  explicit Lowest(const Expr& selector) : selector_(selector) {}

  void try_point(u32 minor, u32 patch) {
    if (minor > kU16Max || patch > kU16Max) return;
    const Point p{static_cast<Minor>(minor), static_cast<u16>(patch)};
    if (found_ && !earlier(p, lowest_)) return;
    if (selector_.eval(Version{p.minor, p.patch, Channel::stable()}) ||
        (p.patch == 0 && selector_.eval(Version{p.minor, 0, Channel::beta()}))) {
      found_ = true;
      lowest_ = p;
    }
  }

  // A selector's value over the releases changes only at the change points
  // of its release numbers, so the lowest of those where it holds is the
  // lowest release.
  void try_release(const Release& r) {
    for (const ReleasePoint p : change_points(r)) try_point(p.minor, p.patch);
  }

  Option<Minor> minor() const {
    if (!found_) return kNone;
    return lowest_.minor;
  }

 private:
  const Expr& selector_;
  bool found_ = false;
  Point lowest_{0, 0};
};

// What one leading attribute is to clippy's MSRV.
enum class Kind : u8 { Other, Readable, Unreadable };
struct Reading {
  Kind kind = Kind::Other;
  Minor minor = 0;
};

bool is_word(const Option<TokenTree>& tree, Str word) {
  return tree && tree->is_ident() && tree->text() == word;
}

// The text of a string literal without escapes, plain or raw; none for any
// other literal.
Option<Str> plain_string(Str literal) {
  usize hashes = 0;
  if (!literal.empty() && literal.front() == 'r') {
    literal.remove_prefix(1);
    while (!literal.empty() && literal.front() == '#') {
      literal.remove_prefix(1);
      ++hashes;
    }
  }
  if (literal.size() < 2 + hashes || literal.front() != '"') return kNone;
  for (usize i = 0; i < hashes; ++i) {
    if (literal.back() != '#') return kNone;
    literal.remove_suffix(1);
  }
  if (literal.back() != '"') return kNone;
  return literal.substr(1, literal.size() - 2);
}

// The contents of an attribute's brackets: `clippy::msrv = "1.N"` is
// readable, any other `clippy::msrv…` is clippy's own mistake to report.
Reading read_attribute_from(IterImpl& inside) {
  if (!is_word(inside.next(), "clippy")) return Reading{};
  const Option<TokenTree> first = inside.next();
  if (!first || !first->is_punct(':') || first->spacing() != Spacing::Joint) return Reading{};
  const Option<TokenTree> second = inside.next();
  if (!second || !second->is_punct(':') || !is_word(inside.next(), "msrv")) return Reading{};
  const Reading unreadable{Kind::Unreadable, 0};
  const Option<TokenTree> equals = inside.next();
  if (!equals || !equals->is_punct('=')) return unreadable;
  const Option<TokenTree> value = inside.next();
  if (!value || !value->is_literal() || inside.peek() != nullptr) return unreadable;
  const Option<Str> text = plain_string(value->text());
  if (!text) return unreadable;
  const Option<Minor> minor = parse_rust_version(*text);
  if (!minor) return unreadable;
  return Reading{Kind::Readable, *minor};
}

Result<Reading> read_attribute(const Group& brackets) {
  IterImpl inside(brackets.stream());
  const Reading r = read_attribute_from(inside);
  // A cursor that lost a level read as ended: its reading is no answer.
  if (inside.lost()) return Error::no_memory();
  return r;
}

// The `#[clippy::msrv]` attributes among the item's leading attributes.
struct Leading {
  bool unreadable = false;
  Option<Minor> highest;
};

// Read through the cursor, which opens invisible groups: an item that comes
// from a `$item` fragment of a macro_rules! macro arrives wrapped in one, its
// own attributes inside.
Result<Leading> scan(TokenStream&& item) {
  Leading out;
  IterImpl trees(TOOLGATE_MOVE(item));
  while (Option<TokenTree> hash = trees.next()) {
    if (!hash->is_punct('#')) break;
    Option<TokenTree> brackets = trees.next();
    if (!brackets || !brackets->is_group(Delimiter::Bracket)) break;
    TOOLGATE_TRY(const Reading r, read_attribute(TOOLGATE_MOVE(*brackets).into_group()));
    if (r.kind == Kind::Unreadable) out.unreadable = true;
    if (r.kind == Kind::Readable && (!out.highest || *out.highest < r.minor)) out.highest = r.minor;
  }
  if (trees.lost()) return Error::no_memory();
  return out;
}

// `out` followed by the item without its leading `#[clippy::msrv]`s, every
// other tree as it came. Invisible groups that the leading attributes stand
// in (an item from a `$item` fragment of a macro_rules! macro) are opened to
// reach them and closed again around what was in them, with their spans; the
// levels are a stack of their own, not recursion.
Result<TokenStream> append_without_msrv(TokenStream&& out, TokenStream&& item) {
  struct Level {
    Span span;
    StreamIter trees;
    TokenStream made;
  };
  Vec<Level> open;
  if (!open.push_back(Level{Span{}, StreamIter(TOOLGATE_MOVE(item)), TOOLGATE_MOVE(out)})) {
    return Error::no_memory();
  }
  bool leading = true;
  for (;;) {
    // The top level, read once a tree: `open` grows only where it is left.
    Level& top = open.back();
    Option<TokenTree> tree = top.trees.next();
    if (!tree) {
      if (open.size() == 1) break;
      Level done = TOOLGATE_MOVE(top);
      open.pop_back();
      token::push_group(open.back().made, Delimiter::None, TOOLGATE_MOVE(done.made), done.span);
      continue;
    }
    TokenTree& t = *tree;
    if (leading && t.is_group(Delimiter::None)) {
      Group group = TOOLGATE_MOVE(t).into_group();
      const Span span = group.span();
      if (!open.push_back(Level{span, StreamIter(group.stream()), TokenStream()})) {
        return Error::no_memory();
      }
      continue;
    }
    if (leading && t.is_punct('#')) {
      Option<TokenTree> next = top.trees.next();
      if (next && next->is_group(Delimiter::Bracket)) {
        Group brackets = TOOLGATE_MOVE(*next).into_group();
        TOOLGATE_TRY(const Reading r, read_attribute(brackets));
        if (r.kind != Kind::Other) continue;
        top.made.push(TOOLGATE_MOVE(t));
        top.made.push(TOOLGATE_MOVE(brackets));
        continue;
      }
      leading = false;
      top.made.push(TOOLGATE_MOVE(t));
      if (next) top.made.push(TOOLGATE_MOVE(*next));
      continue;
    }
    leading = false;
    top.made.push(TOOLGATE_MOVE(t));
  }
  return TOOLGATE_MOVE(open.back().made);
}

}  // namespace

Option<Minor> floor(const Expr& selector) {
  // Each point is tried as the walk meets it: neither the walk nor the
  // evaluations need memory, so the floor is always an answer.
  Lowest lowest(selector);
  lowest.try_point(0, 0);
  for (const Expr* e = &selector; e != nullptr; e = e->next_in(selector)) {
    switch (e->kind) {
      case Expr::Kind::Since:
      case Expr::Kind::Before:
        if (e->bound.kind == Bound::Kind::Stable) lowest.try_release(e->bound.release);
        break;
      case Expr::Kind::Release: lowest.try_release(e->release); break;
      default: break;
    }
  }
  return lowest.minor();
}

Option<Minor> parse_rust_version(Str s) {
  if (s.substr(0, 2) != "1.") return kNone;
  s.remove_prefix(2);
  const Option<u64> minor = text::take_decimal(s, kU16Max);
  if (!minor) return kNone;
  if (!s.empty()) {
    if (s.front() != '.') return kNone;
    s.remove_prefix(1);
    if (!text::parse_decimal(s, kU16Max)) return kNone;
  }
  return static_cast<Minor>(*minor);
}

Option<Str> rust_version_variable() {
  const system::EnvValue value = system::env("CARGO_PKG_RUST_VERSION");
  if (!value.found) return kNone;
  return Str(value.data, value.size);
}

Option<Minor> crate_msrv() {
  const Option<Str> value = rust_version_variable();
  if (!value) return kNone;
  return parse_rust_version(*value);
}

TokenStream attribute(Minor minor) {
  // "1." and at most five digits, written from the end: no memory needed.
  char text[8];
  usize n = sizeof text;
  do {
    text[--n] = static_cast<char>('0' + minor % 10);
    minor = static_cast<Minor>(minor / 10);
  } while (minor != 0);
  text[--n] = '.';
  text[--n] = '1';
  const Str version(text + n, sizeof text - n);

  const Span site = Span::call_site();
  TokenStream inside;
  token::push_ident(inside, "clippy", site);
  token::push_path_separator(inside, site);
  token::push_ident(inside, "msrv", site);
  token::push_punct(inside, '=', Spacing::Alone, site);
  token::push_string(inside, version, site);
  TokenStream out;
  token::push_outer_attribute(out, TOOLGATE_MOVE(inside), site);
  return out;
}

Result<TokenStream> raise(TokenStream&& item, Minor floor, CrateMsrv crate_msrv) {
  // Every compiler is 1.0 or later: nothing to say.
  if (floor == 0) return TOOLGATE_MOVE(item);
  // The item is read through copies of its stream, so that it can still go
  // back whole: a group's stream is the very stream it holds.
  const Group holder(Delimiter::None, TOOLGATE_MOVE(item));
  TOOLGATE_TRY(const Leading leading, scan(holder.stream()));
  const Option<Minor> checked = leading.highest ? leading.highest : crate_msrv.get();
  // An attribute clippy cannot read is clippy's to report; a second one
  // would only add a worse error.
  if (leading.unreadable || !checked || floor <= *checked) return holder.stream();
  if (!leading.highest) {
    TokenStream out = attribute(floor);
    out.extend(holder.stream());
    return out;
  }
  return append_without_msrv(attribute(floor), holder.stream());
}

}  // namespace toolgate::msrv
