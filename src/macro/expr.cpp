#include "expr.hpp"

#include "token.hpp"

namespace toolgate {

// ---- the tree ----------------------------------------------------------------

Expr::Expr(Expr&& other) noexcept
    : kind(other.kind),
      date(other.date),
      bound(other.bound),
      release(other.release),
      children(TOOLGATE_MOVE(other.children)) {}

Expr& Expr::operator=(Expr&& other) noexcept {
  if (this != &other) {
    Expr old(TOOLGATE_MOVE(*this));
    kind = other.kind;
    date = other.date;
    bound = other.bound;
    release = other.release;
    children = TOOLGATE_MOVE(other.children);
  }
  return *this;
}

Expr::~Expr() {
  // Walk down to a node without children, remembering the way in `up_`, and
  // free it from its parent's list; its own destructor then has nothing to do.
  up_ = nullptr;
  Expr* node = this;
  while (node != nullptr) {
    if (!node->children.empty()) {
      Expr& last = node->children.back();
      last.up_ = node;
      node = &last;
      continue;
    }
    // The parent is this node or one of its descendants, which the
    // destructor owns.
    Expr* parent = const_cast<Expr*>(node->up_);
    if (parent != nullptr) parent->children.pop_back();
    node = parent;
  }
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

Expr Expr::list(Kind not_any_or_all, Vec<Expr> items) {
  TOOLGATE_ASSERT(not_any_or_all != Kind::Not || items.size() == 1);
  Expr e(not_any_or_all);
  e.children = TOOLGATE_MOVE(items);
  return e;
}

// ---- evaluation --------------------------------------------------------------

namespace {

bool eval_leaf(const Expr& e, const Version& v) {
  using K = Channel::Kind;
  switch (e.kind) {
    case Expr::Kind::Stable: return v.channel == Channel::stable();
    case Expr::Kind::Beta: return v.channel == Channel::beta();
    case Expr::Kind::Nightly: return v.channel.kind == K::Nightly || v.channel.kind == K::Dev;
    case Expr::Kind::Date: return v.channel.kind == K::Nightly && v.channel.date == e.date;
    case Expr::Kind::Since: return bound::ge(v, e.bound);
    case Expr::Kind::Before: return bound::lt(v, e.bound);
    case Expr::Kind::Release:
      return v.channel == Channel::stable() && v.minor == e.release.minor &&
             (!e.release.patch || v.patch == *e.release.patch);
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

bool Expr::eval(Version v) const {
  const Expr* node = this;
  for (;;) {
    // Descend to a leaf or an empty list, leaving the way back in up_.
    bool value = false;
    for (;;) {
      if (is_leaf(*node)) {
        value = eval_leaf(*node, v);
        break;
      }
      // A `not` has its one operand; an empty `any` is false, an empty
      // `all` true.
      if (node->children.empty()) {
        value = node->kind == Kind::All;
        break;
      }
      const Expr& first = node->children.front();
      first.up_ = node;
      node = &first;
    }
    // Climb while a parent is decided by this value.
    for (;;) {
      if (node == this) return value;
      const Expr* parent = node->up_;
      if (parent->kind == Kind::Not) {
        value = !value;
        node = parent;
        continue;
      }
      const bool decided = parent->kind == Kind::Any ? value : !value;
      const usize next = static_cast<usize>(node - parent->children.begin()) + 1;
      if (decided || next == parent->children.size()) {
        node = parent;
        continue;
      }
      const Expr& sibling = parent->children[next];
      sibling.up_ = parent;
      node = &sibling;
      break;
    }
  }
}

const Expr* Expr::next_in(const Expr& root) const {
  if (!children.empty()) {
    children.front().up_ = this;
    return &children.front();
  }
  // The next sibling of the nearest node on the way up that has one.
  for (const Expr* node = this; node != &root;) {
    const Expr* parent = node->up_;
    const usize next = static_cast<usize>(node - parent->children.begin()) + 1;
    if (next < parent->children.size()) {
      parent->children[next].up_ = parent;
      return &parent->children[next];
    }
    node = parent;
  }
  return nullptr;
}

// ---- parsing -----------------------------------------------------------------

namespace expr {
namespace {

constexpr Str kKeywordList =
    "expected one of `stable`, `beta`, `nightly`, `since`, `before`, `not`, `any`, `all`";

constexpr Str kKeywords[] = {"stable", "beta", "nightly", "since", "before", "not", "any", "all"};
static_assert(sizeof kKeywords / sizeof kKeywords[0] == static_cast<usize>(Keyword::All) + 1,
              "a text for every keyword");

// The message names every keyword, each once and in the table's order: what
// it says cannot drift from what the parser reads.
constexpr bool lists_every_keyword(Str message) {
  usize from = 0;
  usize quotes = 0;
  for (const char c : message) quotes += c == '`' ? 1 : 0;
  for (const Str keyword : kKeywords) {
    const usize at = message.find(keyword, from);
    if (at == Str::npos || at == 0 || message[at - 1] != '`' ||
        at + keyword.size() >= message.size() || message[at + keyword.size()] != '`') {
      return false;
    }
    from = at + keyword.size();
  }
  return quotes == 2 * (sizeof kKeywords / sizeof kKeywords[0]);
}
static_assert(lists_every_keyword(kKeywordList), "the keyword list's message");

Option<Keyword> keyword_of(Str word) {
  for (usize i = 0; i < sizeof kKeywords / sizeof kKeywords[0]; ++i) {
    if (word == kKeywords[i]) return static_cast<Keyword>(i);
  }
  return kNone;
}

// One level of a parse: the caller's own cursor at the bottom, then a `not`,
// `any` or `all` per level of nesting, each reading the fresh cursor over its
// parentheses.
struct Level {
  enum class Role : u8 { One, Not, Any, All };
  Role role;
  Option<IterImpl> own;
  IterImpl* borrowed = nullptr;
  Vec<Expr> read;

  IterImpl& cursor() { return own ? *own : *borrowed; }
  bool is_list() const { return role == Role::Any || role == Role::All; }
};

Level level_over(Level::Role role, IterImpl& cursor) { return Level{role, kNone, &cursor, {}}; }

Level level_inside(Level::Role role, Group&& paren) {
  Level level{role, kNone, nullptr, {}};
  level.own.emplace(paren.stream());
  return level;
}

// After the argument of a keyword: one optional `,`, then the end of the group.
Result<void> end_of_argument(IterImpl& inside) {
  token::parse_optional_punct(inside, ',');
  return token::parse_end(inside);
}

// Whether the cursor has a tree left. An end that a lost level made is no
// end of the list.
Result<bool> more(IterImpl& cursor) {
  if (cursor.peek() != nullptr) return true;
  if (cursor.lost()) return Error::no_memory();
  return false;
}

// Does a level just opened want a selector? An empty list does not.
Result<bool> wants_selector(Level& level) {
  if (!level.is_list()) return true;
  return more(level.cursor());
}

// A selector of `level` has been read; does it want another?
Result<bool> accept(Level& level, Expr&& selector) {
  if (!level.read.push_back(TOOLGATE_MOVE(selector))) return Error::no_memory();
  switch (level.role) {
    case Level::Role::One: return false;
    case Level::Role::Not: TOOLGATE_CHECK(end_of_argument(level.cursor())); return false;
    case Level::Role::Any:
    case Level::Role::All: break;
  }
  IterImpl& cursor = level.cursor();
  TOOLGATE_TRY(const bool before_comma, more(cursor));
  if (!before_comma) return false;
  TOOLGATE_CHECK(token::parse_punct(cursor, ','));
  return more(cursor);
}

Expr finish(Level&& level) {
  switch (level.role) {
    case Level::Role::One: return TOOLGATE_MOVE(level.read.front());
    case Level::Role::Not: return Expr::list(Expr::Kind::Not, TOOLGATE_MOVE(level.read));
    case Level::Role::All: return Expr::list(Expr::Kind::All, TOOLGATE_MOVE(level.read));
    case Level::Role::Any: break;
  }
  return Expr::list(Expr::Kind::Any, TOOLGATE_MOVE(level.read));
}

// The selector of `keyword` (`stable`, `nightly`, `since` or `before`) whose
// argument is inside `paren`: one function for the four, each a few lines of
// its own, rather than a reader for each.
Result<Expr> read_argument(Keyword keyword, Group&& paren) {
  IterImpl inside(paren.stream());
  Expr selector;
  switch (keyword) {
    case Keyword::Stable: {
      TOOLGATE_TRY(const Release r, release::parse(TOOLGATE_MOVE(paren), inside));
      selector = Expr::of_release(r);
      break;
    }
    case Keyword::Nightly: {
      TOOLGATE_TRY(const Date d, date::parse(TOOLGATE_MOVE(paren), inside));
      selector = Expr::of_date(d);
      break;
    }
    default: {
      TOOLGATE_TRY(const Bound b, bound::parse(TOOLGATE_MOVE(paren), inside));
      const Expr::Kind kind = keyword == Keyword::Since ? Expr::Kind::Since : Expr::Kind::Before;
      selector = Expr::of_bound(kind, b);
      break;
    }
  }
  TOOLGATE_CHECK(end_of_argument(inside));
  return selector;
}

// A selector complete as open_keyword answers it: one function, not the moves
// of an Option and a Result at every answer.
Result<Option<Expr>> complete(Expr&& selector) { return Option<Expr>(TOOLGATE_MOVE(selector)); }

// The selector that starts with `keyword`, when it is complete once its
// argument is read; none when it is a `not`, `any` or `all` whose contents are
// still to be read, whose level is then on top of `stack`.
Result<Option<Expr>> open_keyword(Keyword keyword, Span keyword_span, Option<Group> paren,
                                  Vec<Level>& stack) {
  Level::Role role = Level::Role::All;
  switch (keyword) {
    case Keyword::Stable:
      if (!paren) return complete(Expr(Expr::Kind::Stable));
      break;
    case Keyword::Nightly:
      if (!paren) return complete(Expr(Expr::Kind::Nightly));
      break;
    case Keyword::Beta:
      if (paren) return Error(paren->span(), "unexpected token");
      return complete(Expr(Expr::Kind::Beta));
    case Keyword::Not: role = Level::Role::Not; break;
    case Keyword::Any: role = Level::Role::Any; break;
    default: break;
  }
  if (!paren) {
    return Error(keyword_span, "expected `(` after `" + keyword_text(keyword) + "`");
  }
  if (keyword != Keyword::Not && keyword != Keyword::Any && keyword != Keyword::All) {
    TOOLGATE_TRY(Expr selector, read_argument(keyword, TOOLGATE_MOVE(*paren)));
    return complete(TOOLGATE_MOVE(selector));
  }
  Level level = level_inside(role, TOOLGATE_MOVE(*paren));
  TOOLGATE_TRY(const bool wanted, wants_selector(level));
  if (!wanted) return complete(finish(TOOLGATE_MOVE(level)));
  if (!stack.push_back(TOOLGATE_MOVE(level))) return Error::no_memory();
  return Option<Expr>();
}

// A keyword and, for those that take one, its parenthesised argument; as
// open_keyword.
Result<Option<Expr>> parse_head(IterImpl& cursor, Vec<Level>& stack) {
  const TokenTree* tree = cursor.take();
  if (tree == nullptr) {
    if (cursor.lost()) return Error::no_memory();
    return Error(Span::call_site(), kKeywordList);
  }
  if (!tree->is_ident()) return Error(tree->span(), kKeywordList);
  const Span span = tree->span();
  const Option<Keyword> keyword = keyword_of(tree->text());
  if (!keyword) return Error(span, kKeywordList);
  switch (*keyword) {
    case Keyword::Stable:
    case Keyword::Nightly:
      return open_keyword(*keyword, span, token::parse_optional_paren(cursor), stack);
    case Keyword::Beta: return open_keyword(*keyword, span, kNone, stack);
    default: break;
  }
  TOOLGATE_TRY(Group paren, token::parse_paren(keyword_text(*keyword), span, cursor));
  // (`cursor` may lie in `stack`, which open_keyword may grow: not read after.)
  return open_keyword(*keyword, span, TOOLGATE_MOVE(paren), stack);
}

// Reads the levels on `stack` until the bottom one is complete.
Result<Expr> drive(Vec<Level>& stack) {
  for (;;) {
    TOOLGATE_TRY(Option<Expr> head, parse_head(stack.back().cursor(), stack));
    if (!head) continue;
    Expr done = head.take();
    for (;;) {
      TOOLGATE_TRY(const bool more, accept(stack.back(), TOOLGATE_MOVE(done)));
      if (more) break;
      Expr complete = finish(TOOLGATE_MOVE(stack.back()));
      stack.pop_back();
      if (stack.empty()) return complete;
      done = TOOLGATE_MOVE(complete);
    }
  }
}

// The selector or list that `bottom` reads.
Result<Expr> drive_from(Level&& bottom) {
  TOOLGATE_TRY(const bool wanted, wants_selector(bottom));
  if (!wanted) return finish(TOOLGATE_MOVE(bottom));
  Vec<Level> stack;
  if (!stack.push_back(TOOLGATE_MOVE(bottom))) return Error::no_memory();
  return drive(stack);
}

}  // namespace

Str keyword_text(Keyword keyword) { return kKeywords[static_cast<int>(keyword)]; }

Result<Expr> parse(IterImpl& cursor) { return drive_from(level_over(Level::Role::One, cursor)); }

Result<Expr> parse_keyword(Keyword keyword, Span keyword_span, Option<Group> paren) {
  Vec<Level> stack;
  TOOLGATE_TRY(Option<Expr> head,
               open_keyword(keyword, keyword_span, TOOLGATE_MOVE(paren), stack));
  if (head) return head.take();
  return drive(stack);
}

}  // namespace expr
}  // namespace toolgate
