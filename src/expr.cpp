/*
 * Parses selectors such as `any(stable, since(1.85))` into a tree and evaluates it against a
 * version. Parsing, evaluation and destruction each keep their own stack on the heap, so deep
 * nesting does not exhaust the call stack. In the parser, `drive` loops: `parse_head` reads a
 * keyword, `accept` hands a finished selector to the level around it, and `finish` turns a
 * completed level into a node.
 */
#include "expr.hpp"

#include <optional>
#include <string_view>
#include <utility>

#include "token.hpp"

namespace toolgate {

// ---- the tree ----------------------------------------------------------------

namespace {

// Leaves `e` without children, so its destructor returns at once.
void take_children(Expr& e, std::vector<Expr>& out) {
  for (Expr& child : e.children) out.push_back(std::move(child));
  e.children.clear();
}

}  // namespace

// Flattens the tree into `pending` instead of letting each node destroy its children recursively.
// A node taken from the list gives up its children before it dies, so destructors nest no deeper
// than one call, whatever the depth of the tree.
Expr::~Expr() {
  if (children.empty()) return;
  std::vector<Expr> pending;
  take_children(*this, pending);
  while (!pending.empty()) {
    Expr e = std::move(pending.back());
    pending.pop_back();
    take_children(e, pending);
  }
}

Expr& Expr::operator=(Expr&& other) noexcept {
  if (this != &other) {
    // Holds the previous tree until the fields have been taken over, so `other` may be a node
    // inside that tree. It is then released through the destructor above.
    Expr old(std::move(*this));
    kind = other.kind;
    date = other.date;
    bound = other.bound;
    release = other.release;
    children = std::move(other.children);
  }
  return *this;
}

Expr Expr::of_date(toolgate::Date d) {
  Expr e(Kind::Date);
  e.date = d;
  return e;
}

Expr Expr::of_bound(Kind since_or_before, Bound b) {
  Expr e(since_or_before);
  e.bound = b;
  return e;
}

Expr Expr::of_release(toolgate::Release r) {
  Expr e(Kind::Release);
  e.release = r;
  return e;
}

// A `not` has exactly one child, the operand that `eval` descends into.
Expr Expr::not_(Expr inner) {
  Expr e(Kind::Not);
  e.children.push_back(std::move(inner));
  return e;
}

// `items` may be empty; `eval` gives an empty list its value.
Expr Expr::list(Kind any_or_all, std::vector<Expr> items) {
  Expr e(any_or_all);
  e.children = std::move(items);
  return e;
}

// ---- evaluation --------------------------------------------------------------

namespace {

bool eval_leaf(const Expr& e, const Version& v) {
  using K = Channel::Kind;
  switch (e.kind) {
    case Expr::Kind::Stable: return v.channel == Channel::stable();
    case Expr::Kind::Beta: return v.channel == Channel::beta();
    // A dev compiler counts as nightly here, but the dated form below does not match it.
    case Expr::Kind::Nightly: return v.channel.kind == K::Nightly || v.channel.kind == K::Dev;
    case Expr::Kind::Date: return v.channel.kind == K::Nightly && v.channel.date == e.date;
    case Expr::Kind::Since: return bound::ge(v, e.bound);
    case Expr::Kind::Before: return bound::lt(v, e.bound);
    // Only the stable channel matches. Without a patch any patch will do: `stable(1.85)` holds for
    // 1.85.0 and 1.85.1, `stable(1.85.1)` only for the latter.
    case Expr::Kind::Release:
      return v.channel == Channel::stable() && v.minor == e.release.minor &&
             (!e.release.patch || v.patch == *e.release.patch);
    // `eval` handles these three itself and calls this function for leaves only.
    case Expr::Kind::Not:
    case Expr::Kind::Any:
    case Expr::Kind::All: break;
  }
  return false;
}

bool is_leaf(const Expr& e) {
  return e.kind != Expr::Kind::Not && e.kind != Expr::Kind::Any && e.kind != Expr::Kind::All;
}

}  // namespace

// Alternates between descending to a value and climbing with it. For `any(beta, not(stable))` on
// stable 1.85.0, `beta` gives false and the `any` moves to its second child; `stable` gives true,
// the `not` flips it to false, the `any` has no child left, and the result is false.
bool Expr::eval(Version v) const {
  // Each frame is a `not`, `any` or `all` waiting for the child it descended
  // into; `next` is the index of that child.
  struct Frame {
    const Expr* node;
    std::size_t next;
  };
  std::vector<Frame> stack;
  const Expr* node = this;
  for (;;) {
    // Descend to a leaf or an empty list.
    bool value = false;
    for (;;) {
      if (is_leaf(*node)) {
        value = eval_leaf(*node, v);
        break;
      }
      if (node->kind == Kind::Not) {
        stack.push_back(Frame{node, 0});
        node = &node->operand();
        continue;
      }
      if (node->children.empty()) {
        // An empty `all` is true and an empty `any` is false. Settling this here also keeps
        // `front()` below from being called on an empty vector.
        value = node->kind == Kind::All;
        break;
      }
      stack.push_back(Frame{node, 0});
      node = &node->children.front();
    }
    // Climb while a parent is decided by this value.
    for (;;) {
      if (stack.empty()) return value;
      Frame& top = stack.back();
      if (top.node->kind == Kind::Not) {
        value = !value;
        stack.pop_back();
        continue;
      }
      // A true child decides an `any`, a false child an `all`, and the remaining children are
      // skipped.
      const bool decided = top.node->kind == Kind::Any ? value : !value;
      // When the children run out undecided, the last value is already the result: false for
      // `any`, true for `all`. `next` advances only if the node is still undecided.
      if (decided || ++top.next == top.node->children.size()) {
        stack.pop_back();
        continue;
      }
      node = &top.node->children[top.next];
      break;
    }
  }
}

// ---- parsing -----------------------------------------------------------------

namespace expr {
namespace {

// Reported when a selector is absent, does not start with an identifier, or starts with an unknown
// word.
constexpr std::string_view kKeywordList =
    "expected one of `stable`, `beta`, `nightly`, `since`, `before`, `not`, `any`, `all`";

// One level of a parse: the caller's own cursor at the bottom, then a `not`,
// `any` or `all` per level of nesting, each reading the fresh cursor over its
// parentheses.
struct Level {
  // `One` and `List` are the bottom levels of `parse` and `parse_comma_separated`; the other roles
  // stand for a keyword's parentheses.
  enum class Role : std::uint8_t { One, List, Not, Any, All };
  Role role;
  // Either `own` or `borrowed` is set, never both. `cursor()` picks one on each call, so no
  // pointer into the level itself is stored and levels can be moved as the stack grows.
  std::optional<IterImpl> own;
  IterImpl* borrowed = nullptr;
  std::vector<Expr> read;

  IterImpl& cursor() { return own ? *own : *borrowed; }
  bool is_list() const { return role == Role::List || role == Role::Any || role == Role::All; }
};

// The caller's cursor must outlive the level. Reading advances it, so the caller carries on after
// the selector.
Level level_over(Level::Role role, IterImpl& cursor) {
  return Level{role, std::nullopt, &cursor, {}};
}

Level level_inside(Level::Role role, Group&& paren) {
  Level level{role, std::nullopt, nullptr, {}};
  level.own.emplace(paren.stream());
  return level;
}

// Opens the parentheses of `not`, `any` or `all`.
Result<Level> open(Level::Role role, const Ident& keyword, IterImpl& cursor) {
  Result<Group> paren = token::parse_paren(keyword, cursor);
  if (!paren.ok()) return paren.take_error();
  return level_inside(role, paren.take());
}

// After the argument of a keyword: one optional `,`, then the end of the group.
Result<void> end_of_argument(IterImpl& inside) {
  token::parse_optional_punct(inside, ',');
  return token::parse_end(inside);
}

// Does a level just opened want a selector? An empty list does not.
bool wants_selector(Level& level) { return !level.is_list() || level.cursor().peek() != nullptr; }

// A selector of `level` has been read; does it want another?
Result<bool> accept(Level& level, Expr&& selector) {
  level.read.push_back(std::move(selector));
  switch (level.role) {
    // What follows the selector is left unread, for the caller to check.
    case Level::Role::One: return false;
    case Level::Role::Not: {
      Result<void> end = end_of_argument(level.cursor());
      if (!end.ok()) return end.take_error();
      return false;
    }
    case Level::Role::List:
    case Level::Role::Any:
    case Level::Role::All: break;
  }
  IterImpl& cursor = level.cursor();
  // A list may end right after a selector or after a trailing comma: in `any(stable, beta,)` the
  // comma after `beta` is read, nothing follows, and no further selector is wanted.
  if (cursor.peek() == nullptr) return false;
  Result<void> comma = token::parse_punct(cursor, ',');
  if (!comma.ok()) return comma.take_error();
  return cursor.peek() != nullptr;
}

// For `One` and `Not`, `read` must hold a selector; `drive` ensures this by calling `accept` on
// such levels first. A `List` comes out as an `any`, whose children `parse_comma_separated` takes
// out again.
Expr finish(Level&& level) {
  switch (level.role) {
    case Level::Role::One: return std::move(level.read.front());
    case Level::Role::Not: return Expr::not_(std::move(level.read.front()));
    case Level::Role::All: return Expr::list(Expr::Kind::All, std::move(level.read));
    case Level::Role::List:
    case Level::Role::Any: break;
  }
  return Expr::list(Expr::Kind::Any, std::move(level.read));
}

// A selector's keyword and what follows it: a complete selector, or a level
// opened for `not`, `any` or `all`.
struct Head {
  // A successful `parse_head` fills exactly one of the two.
  std::optional<Expr> selector;
  std::optional<Level> opened;
};

Result<Head> parse_head(IterImpl& cursor) {
  std::optional<TokenTree> tree = cursor.next();
  // With no token to blame, the error falls back to the call site.
  if (!tree) return Error(Span::call_site(), std::string(kKeywordList));
  if (!tree->is_ident()) return Error(tree->span(), std::string(kKeywordList));
  const Ident keyword = std::move(*tree).into_ident();
  const std::string_view word = keyword.text();

  auto complete = [](Result<Expr> r) -> Result<Head> {
    if (!r.ok()) return r.take_error();
    return Head{r.take(), std::nullopt};
  };
  auto opened = [](Result<Level> r) -> Result<Head> {
    if (!r.ok()) return r.take_error();
    return Head{std::nullopt, r.take()};
  };
  if (word == "stable") return complete(parse_stable(cursor));
  // `beta` takes no argument, so parentheses after it stay in the cursor and fail whichever check
  // comes next.
  if (word == "beta") return Head{Expr(Expr::Kind::Beta), std::nullopt};
  if (word == "nightly") return complete(parse_nightly(cursor));
  if (word == "since") return complete(parse_since(keyword, cursor));
  if (word == "before") return complete(parse_before(keyword, cursor));
  if (word == "not") return opened(open(Level::Role::Not, keyword, cursor));
  if (word == "any") return opened(open(Level::Role::Any, keyword, cursor));
  if (word == "all") return opened(open(Level::Role::All, keyword, cursor));
  return Error(keyword.span(), std::string(kKeywordList));
}

// Reads levels until the bottom one is complete.
Result<Expr> drive(Level bottom) {
  // Only an empty list stops here, giving a node without children. An empty `not()` goes on and
  // fails in `parse_head`.
  if (!wants_selector(bottom)) return finish(std::move(bottom));
  std::vector<Level> stack;
  stack.push_back(std::move(bottom));
  for (;;) {
    // The cursor is fetched anew in each round, because pushing a level may move the others in
    // memory.
    Result<Head> head = parse_head(stack.back().cursor());
    if (!head.ok()) return head.take_error();
    Head h = head.take();
    std::optional<Expr> done = std::move(h.selector);
    if (h.opened) {
      if (wants_selector(*h.opened)) {
        stack.push_back(std::move(*h.opened));
        continue;
      }
      // An empty `any()` or `all()` is complete at once and is never pushed.
      done = finish(std::move(*h.opened));
    }
    // Passes a finished selector down until some level wants another. In `not(any(stable, beta))`,
    // `beta` completes the `any`, which completes the `not`, which completes the bottom level; the
    // stack is then empty and the tree is returned.
    for (;;) {
      Result<bool> more = accept(stack.back(), std::move(*done));
      if (!more.ok()) return more.take_error();
      if (more.value()) break;
      Expr complete = finish(std::move(stack.back()));
      stack.pop_back();
      if (stack.empty()) return complete;
      done = std::move(complete);
    }
  }
}

// `stable(…)` and `nightly(…)`: an optional parenthesised argument.
template <class ParseArgument>
Result<Expr> optional_argument(IterImpl& cursor, Expr::Kind bare, ParseArgument parse_argument) {
  std::optional<Group> paren = token::parse_optional_paren(cursor);
  if (!paren) return Expr(bare);
  // The cursor is made before the group is moved away, since the argument parser takes the group
  // to blame it on failure.
  IterImpl inside(paren->stream());
  Result<Expr> selector = parse_argument(std::move(*paren), inside);
  if (!selector.ok()) return selector;
  Result<void> end = end_of_argument(inside);
  if (!end.ok()) return end.take_error();
  return selector;
}

// Shared by `since` and `before`, which unlike `stable` and `nightly` cannot stand without
// parentheses.
Result<Expr> bound_argument(Expr::Kind kind, const Ident& keyword, IterImpl& cursor) {
  Result<Group> paren = token::parse_paren(keyword, cursor);
  if (!paren.ok()) return paren.take_error();
  Group group = paren.take();
  IterImpl inside(group.stream());
  Result<Bound> b = bound::parse(std::move(group), inside);
  if (!b.ok()) return b.take_error();
  Result<void> end = end_of_argument(inside);
  if (!end.ok()) return end.take_error();
  return Expr::of_bound(kind, b.take());
}

}  // namespace

Result<Expr> parse(IterImpl& cursor) { return drive(level_over(Level::Role::One, cursor)); }

// Reads to the end of the cursor; an empty one gives an empty vector, not an error.
Result<std::vector<Expr>> parse_comma_separated(IterImpl& cursor) {
  Result<Expr> list = drive(level_over(Level::Role::List, cursor));
  if (!list.ok()) return list.take_error();
  return std::move(list.value().children);
}

// `stable(1.85)` becomes a `Release` node and bare `stable` a `Stable` node.
Result<Expr> parse_stable(IterImpl& cursor) {
  return optional_argument(cursor, Expr::Kind::Stable,
                           [](Group&& paren, IterImpl& inside) -> Result<Expr> {
                             Result<Release> r = release::parse(std::move(paren), inside);
                             if (!r.ok()) return r.take_error();
                             return Expr::of_release(r.take());
                           });
}

// With a date the node is of kind `Date`, which matches that one nightly only.
Result<Expr> parse_nightly(IterImpl& cursor) {
  return optional_argument(cursor, Expr::Kind::Nightly,
                           [](Group&& paren, IterImpl& inside) -> Result<Expr> {
                             Result<Date> d = date::parse(std::move(paren), inside);
                             if (!d.ok()) return d.take_error();
                             return Expr::of_date(d.take());
                           });
}

Result<Expr> parse_since(const Ident& keyword, IterImpl& cursor) {
  return bound_argument(Expr::Kind::Since, keyword, cursor);
}

Result<Expr> parse_before(const Ident& keyword, IterImpl& cursor) {
  return bound_argument(Expr::Kind::Before, keyword, cursor);
}

namespace {
// Runs a parse of its own with the keyword's level at the bottom, for callers that have already
// read the keyword. `parse_head` calls `open` instead, which keeps nested keywords on a single
// stack.
Result<Expr> nested(Level::Role role, const Ident& keyword, IterImpl& cursor) {
  Result<Level> level = open(role, keyword, cursor);
  if (!level.ok()) return level.take_error();
  return drive(level.take());
}
}  // namespace

Result<Expr> parse_not(const Ident& keyword, IterImpl& cursor) {
  return nested(Level::Role::Not, keyword, cursor);
}

Result<Expr> parse_any(const Ident& keyword, IterImpl& cursor) {
  return nested(Level::Role::Any, keyword, cursor);
}

Result<Expr> parse_all(const Ident& keyword, IterImpl& cursor) {
  return nested(Level::Role::All, keyword, cursor);
}

}  // namespace expr
}  // namespace toolgate
