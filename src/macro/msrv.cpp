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

// The text of a string literal without escapes, plain or raw; none for any
// other literal.
Option<Str> plain_string(Str literal) {
  const char* at = literal.data();
  const char* end = at + literal.size();
  usize hashes = 0;
  if (at != end && *at == 'r') {
    ++at;
    while (at != end && *at == '#') {
      ++at;
      ++hashes;
    }
  }
  if (static_cast<usize>(end - at) < 2 + hashes || *at != '"') return kNone;
  for (usize i = 0; i < hashes; ++i) {
    if (*--end != '#') return kNone;
  }
  if (end[-1] != '"') return kNone;
  return Str(at + 1, static_cast<usize>(end - at) - 2);
}

// The trees of `clippy::msrv = LITERAL` in turn: an identifier's text, or a
// punctuation mark and whether it must be joint to the next.
struct Expected {
  TreeKind kind;
  char32_t ch;
  bool joint;
  const char* word;
};
constexpr Expected kMsrvAttribute[] = {
    {TreeKind::Ident, 0, false, "clippy"}, {TreeKind::Punct, ':', true, nullptr},
    {TreeKind::Punct, ':', false, nullptr}, {TreeKind::Ident, 0, false, "msrv"},
    {TreeKind::Punct, '=', false, nullptr}, {TreeKind::Literal, 0, false, nullptr},
};
// The path is the first four: past them the attribute is clippy's.
constexpr usize kMsrvPath = 4;

// The contents of an attribute's brackets: `clippy::msrv = "1.N"` is
// readable, any other `clippy::msrv…` is clippy's own mistake to report. One
// walk over the table rather than a reader per tree.
Reading read_attribute_from(IterImpl& inside) {
  Handle literal = 0;
  for (usize i = 0; i < sizeof kMsrvAttribute / sizeof kMsrvAttribute[0]; ++i) {
    const Expected& want = kMsrvAttribute[i];
    const TokenTree* t = inside.take();
    bool fits = t != nullptr && t->kind() == want.kind;
    if (fits && want.kind == TreeKind::Punct) {
      fits = t->as_char() == want.ch && (!want.joint || t->spacing() == Spacing::Joint);
    } else if (fits && want.kind == TreeKind::Ident) {
      fits = t->text() == Str(want.word);
    }
    if (!fits) return Reading{i < kMsrvPath ? Kind::Other : Kind::Unreadable, 0};
    literal = t->handle();
  }
  if (inside.peek() != nullptr) return Reading{Kind::Unreadable, 0};
  const Option<Str> text = plain_string(host::text(literal));
  const Option<Minor> minor = text ? parse_rust_version(*text) : kNone;
  if (!minor) return Reading{Kind::Unreadable, 0};
  return Reading{Kind::Readable, *minor};
}

// The attribute in the brackets of group `brackets`. A cursor that lost a
// level read as ended: its reading is then no answer, and `lost` says so.
Reading read_attribute(Handle brackets, bool& lost) {
  IterImpl inside(TokenStream::adopt(host::group_stream(brackets)));
  const Reading r = read_attribute_from(inside);
  lost = inside.lost();
  return r;
}

// The `#[clippy::msrv]` attributes among the item's leading attributes.
struct Leading {
  bool unreadable = false;
  Option<Minor> highest;
};

// Read through the cursor, which opens invisible groups: an item that comes
// from a `$item` fragment of a macro_rules! macro arrives wrapped in one, its
// own attributes inside. False when memory ran out, for then what was read
// is no answer.
bool scan(Handle item, Leading& out) {
  IterImpl trees(TokenStream::adopt(item));
  bool lost = false;
  while (const TokenTree* hash = trees.take()) {
    if (!hash->is_punct('#')) break;
    const TokenTree* brackets = trees.take();
    if (brackets == nullptr || !brackets->is_group(Delimiter::Bracket)) break;
    const Reading r = read_attribute(brackets->handle(), lost);
    if (lost) return false;
    if (r.kind == Kind::Unreadable) out.unreadable = true;
    if (r.kind == Kind::Readable && (!out.highest || *out.highest < r.minor)) out.highest = r.minor;
  }
  return !trees.lost();
}

// `out` followed by the item without its leading `#[clippy::msrv]`s, every
// other tree as it came. Invisible groups that the leading attributes stand
// in (an item from a `$item` fragment of a macro_rules! macro) are opened to
// reach them and closed again around what was in them, with their spans; the
// levels are a stack of their own, not recursion. The host's handles are
// used as they are: each level is three plain words.
// Into `made`; false when memory ran out.
bool append_without_msrv(TokenStream&& out, TokenStream&& item, TokenStream& made) {
  struct Level {
    Span span;
    Handle trees;
    Handle made;
  };
  Vec<Level> open;
  const Handle trees = host::stream_iter(item.release());
  if (!open.push_back(Level{Span{}, trees, out.release()})) return false;
  bool leading = true;
  host::TreeInfo t{};
  for (;;) {
    // The top level, read once a tree: `open` grows only where it is left.
    const Level top = open.back();
    if (!host::iter_next(top.trees, &t)) {
      if (open.size() == 1) break;
      open.pop_back();
      host::stream_push(open.back().made, host::group_new(Delimiter::None, top.made, top.span));
      continue;
    }
    if (leading && t.kind == TreeKind::Group && t.delimiter == Delimiter::None) {
      const Handle inner = host::stream_iter(host::group_stream(t.handle));
      if (!open.push_back(Level{t.span, inner, host::stream_new()})) return false;
      continue;
    }
    if (leading && t.kind == TreeKind::Punct && t.ch == '#') {
      host::TreeInfo next{};
      const bool more = host::iter_next(top.trees, &next);
      if (more && next.kind == TreeKind::Group && next.delimiter == Delimiter::Bracket) {
        bool lost = false;
        const Reading r = read_attribute(next.handle, lost);
        if (lost) return false;
        if (r.kind != Kind::Other) continue;
        host::stream_push(top.made, t.handle);
        host::stream_push(top.made, next.handle);
        continue;
      }
      leading = false;
      host::stream_push(top.made, t.handle);
      if (more) host::stream_push(top.made, next.handle);
      continue;
    }
    leading = false;
    host::stream_push(top.made, t.handle);
  }
  made = TokenStream::adopt(open.back().made);
  return true;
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
  const char* const text = s.data();
  if (s.size() < 2 || text[0] != '1' || text[1] != '.') return kNone;
  Str rest(text + 2, s.size() - 2);
  const Option<u64> minor = text::take_decimal(rest, kU16Max);
  if (!minor) return kNone;
  if (!rest.empty() && (rest.data()[0] != '.' ||
                        !text::parse_decimal(Str(rest.data() + 1, rest.size() - 1), kU16Max))) {
    return kNone;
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

bool raise(TokenStream&& item, Minor floor, CrateMsrv crate_msrv, TokenStream& out,
           Error& error) {
  // Every compiler is 1.0 or later: nothing to say.
  if (floor == 0) {
    out = TOOLGATE_MOVE(item);
    return true;
  }
  // The item is read through copies of its stream, so that it can still go
  // back whole: a group's stream is the very stream it holds.
  const Handle holder = host::group_new(Delimiter::None, item.release(), Span::call_site());
  Leading leading;
  if (!scan(host::group_stream(holder), leading)) return fail_no_memory(error);
  const Option<Minor> checked = leading.highest ? leading.highest : crate_msrv.get();
  // An attribute clippy cannot read is clippy's to report; a second one
  // would only add a worse error.
  if (leading.unreadable || !checked || floor <= *checked) {
    out = TokenStream::adopt(host::group_stream(holder));
    return true;
  }
  if (!leading.highest) {
    out = attribute(floor);
    host::stream_extend(out.handle(), host::group_stream(holder));
    return true;
  }
  return append_without_msrv(attribute(floor), TokenStream::adopt(host::group_stream(holder)),
                             out) ||
         fail_no_memory(error);
}

}  // namespace toolgate::msrv
