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
    // A channel other than nightly is its kind alone.
    case Expr::Kind::Stable: return v.channel.kind == K::Stable;
    case Expr::Kind::Beta: return v.channel.kind == K::Beta;
    case Expr::Kind::Nightly: return v.channel.kind == K::Nightly || v.channel.kind == K::Dev;
    case Expr::Kind::Date: return v.channel.kind == K::Nightly && v.channel.date == e.date;
    case Expr::Kind::Since: return bound::ge(v, e.bound);
    case Expr::Kind::Before: return bound::lt(v, e.bound);
    case Expr::Kind::Release:
      return v.channel.kind == K::Stable && v.minor == e.release.minor &&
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

constexpr const char* kKeywordList =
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

// The keyword a word is, or kNoKeyword.
constexpr usize kNoKeyword = sizeof kKeywords / sizeof kKeywords[0];
usize keyword_of(Str word) {
  usize i = 0;
  while (i < kNoKeyword && word != kKeywords[i]) ++i;
  return i;
}

// One level of a parse: the caller's own cursor at the bottom, then a `not`,
// `any` or `all` per level of nesting, each reading the fresh cursor over its
// parentheses.
struct Level {
  // Not, Any or All; unread at the bottom, which reads one selector.
  Expr::Kind list;
  Option<IterImpl> own;
  // The caller's cursor, at the bottom only.
  IterImpl* borrowed = nullptr;
  Vec<Expr> read;

  IterImpl& cursor() { return borrowed != nullptr ? *borrowed : *own; }
};

// The parse's steps report how they ended in one plain word, the error (if
// any) in the parse's own slot: no Result made, checked and destroyed per
// step.
enum class Step : u8 { Failed, Done, Opened, More };

// A parse: its stack of levels, and the caller's slot for the error of the
// step that failed.
struct Parse {
  Vec<Level> stack;
  Error& error;

  Step fail(Span span, const char* message) {
    toolgate::fail(error, span, message);
    return Step::Failed;
  }
  Step fail(Span span, String&& message) {
    toolgate::fail(error, span, TOOLGATE_MOVE(message));
    return Step::Failed;
  }
  Step no_memory() {
    fail_no_memory(error);
    return Step::Failed;
  }
};

// Whether the cursor has a tree left (More) or not (Done). An end that a lost
// level made is no end of the list.
Step more(Parse& p, IterImpl& cursor) {
  if (cursor.peek() != nullptr) return Step::More;
  if (cursor.lost()) return p.no_memory();
  return Step::Done;
}

// After the argument of a keyword: one optional `,`, then the end of the group.
Step end_of_argument(Parse& p, IterImpl& inside) {
  token::parse_optional_punct(inside, ',');
  return token::expect_end(inside, p.error) ? Step::Done : Step::Failed;
}

// The selector of `keyword` (`stable`, `nightly`, `since` or `before`) whose
// argument is inside `paren`, into `out`: one reader for the four, and one
// for their arguments.
Step read_argument(Parse& p, Keyword keyword, Group&& paren, Expr& out) {
  IterImpl inside(paren.stream());
  const argument::Kind kind = keyword == Keyword::Stable    ? argument::Kind::Release
                              : keyword == Keyword::Nightly ? argument::Kind::Date
                                                            : argument::Kind::Bound;
  Bound read;
  if (!argument::read(kind, TOOLGATE_MOVE(paren), inside, read, p.error)) return Step::Failed;
  switch (keyword) {
    case Keyword::Stable: out = Expr::of_release(read.release); break;
    case Keyword::Nightly: out = Expr::of_date(read.date); break;
    default:
      out = Expr::of_bound(keyword == Keyword::Since ? Expr::Kind::Since : Expr::Kind::Before,
                           read);
      break;
  }
  return end_of_argument(p, inside);
}

Expr finish(Level& level) {
  if (level.borrowed != nullptr) return TOOLGATE_MOVE(level.read.front());
  return Expr::list(level.list, TOOLGATE_MOVE(level.read));
}

// The first three keywords are numbered as their selectors, which need no
// argument.
static_assert(static_cast<u8>(Keyword::Stable) == static_cast<u8>(Expr::Kind::Stable) &&
                  static_cast<u8>(Keyword::Beta) == static_cast<u8>(Expr::Kind::Beta) &&
                  static_cast<u8>(Keyword::Nightly) == static_cast<u8>(Expr::Kind::Nightly),
              "the keywords that stand alone and their selectors");

// The selector that starts with `keyword`: Done with it in `out` when it is
// complete once its argument is read; Opened when it is a `not`, `any` or
// `all` whose contents are still to be read, whose level is then on top of
// the stack.
Step open_keyword(Parse& p, Keyword keyword, Span keyword_span, Option<Group>& paren, Expr& out) {
  const bool alone = keyword == Keyword::Stable || keyword == Keyword::Beta ||
                     keyword == Keyword::Nightly;
  if (!paren) {
    if (!alone) return p.fail(keyword_span, "expected `(` after `" + keyword_text(keyword) + "`");
    out = Expr(static_cast<Expr::Kind>(keyword));
    return Step::Done;
  }
  if (keyword == Keyword::Beta) return p.fail(paren->span(), "unexpected token");
  const Expr::Kind list = keyword == Keyword::Not   ? Expr::Kind::Not
                          : keyword == Keyword::Any ? Expr::Kind::Any
                          : keyword == Keyword::All ? Expr::Kind::All
                                                    : Expr::Kind::Stable;
  if (list == Expr::Kind::Stable) return read_argument(p, keyword, TOOLGATE_MOVE(*paren), out);
  Level level{list, kNone, nullptr, {}};
  IterImpl& inside = level.own.emplace(paren->stream());
  // A list that is empty is complete; a `not` always wants its operand.
  if (list != Expr::Kind::Not) {
    const Step wanted = more(p, inside);
    if (wanted == Step::Failed) return wanted;
    if (wanted == Step::Done) {
      out = Expr(list);
      return Step::Done;
    }
  }
  if (!p.stack.push_back(TOOLGATE_MOVE(level))) return p.no_memory();
  return Step::Opened;
}

// A keyword and, for those that take one, its parenthesised argument; as
// open_keyword.
Step parse_head(Parse& p, IterImpl& cursor, Expr& out) {
  const TokenTree* tree = cursor.take();
  if (tree == nullptr) {
    if (cursor.lost()) return p.no_memory();
    return p.fail(Span::call_site(), kKeywordList);
  }
  if (!tree->is_ident()) return p.fail(tree->span(), kKeywordList);
  const Span span = tree->span();
  const usize word = keyword_of(tree->text());
  if (word == kNoKeyword) return p.fail(span, kKeywordList);
  const auto keyword = static_cast<Keyword>(word);
  Option<Group> paren;
  switch (keyword) {
    case Keyword::Stable:
    case Keyword::Nightly: token::take_paren(cursor, paren); break;
    case Keyword::Beta: break;
    default:
      if (!token::expect_paren(keyword_text(keyword), span, cursor, paren, p.error)) {
        return Step::Failed;
      }
      break;
  }
  // (`cursor` may lie in the stack, which open_keyword may grow: not read after.)
  return open_keyword(p, keyword, span, paren, out);
}

// A selector of the top level has been read into `done`: More when the level
// wants another, Done when it is complete.
Step accept(Parse& p, Expr& done) {
  Level& level = p.stack.back();
  if (!level.read.push_back(TOOLGATE_MOVE(done))) return p.no_memory();
  if (level.borrowed != nullptr) return Step::Done;
  if (level.list == Expr::Kind::Not) return end_of_argument(p, level.cursor());
  IterImpl& cursor = level.cursor();
  const Step before_comma = more(p, cursor);
  if (before_comma != Step::More) return before_comma;
  if (!token::expect_punct(cursor, ',', p.error)) return Step::Failed;
  return more(p, cursor);
}

// Reads the levels on the stack until the bottom one is complete, into
// `done`; false when a step failed.
bool drive(Parse& p, Expr& done) {
  for (;;) {
    const Step head = parse_head(p, p.stack.back().cursor(), done);
    if (head == Step::Failed) return false;
    if (head == Step::Opened) continue;
    for (;;) {
      const Step step = accept(p, done);
      if (step == Step::Failed) return false;
      if (step == Step::More) break;
      done = finish(p.stack.back());
      p.stack.pop_back();
      if (p.stack.empty()) return true;
    }
  }
}

}  // namespace

Str keyword_text(Keyword keyword) { return kKeywords[static_cast<int>(keyword)]; }

bool read(IterImpl& cursor, Expr& out, Error& error) {
  Parse p{{}, error};
  if (!p.stack.push_back(Level{Expr::Kind::Stable, kNone, &cursor, {}})) {
    return fail_no_memory(error);
  }
  return drive(p, out);
}

bool read_keyword(Keyword keyword, Span keyword_span, Option<Group>& paren, Expr& out,
                  Error& error) {
  Parse p{{}, error};
  const Step head = open_keyword(p, keyword, keyword_span, paren, out);
  if (head != Step::Opened) return head == Step::Done;
  return drive(p, out);
}

}  // namespace expr
}  // namespace toolgate
