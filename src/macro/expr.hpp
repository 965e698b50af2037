// Selectors: their parsed form, the parser, and evaluation.
#pragma once

#include "argument.hpp"
#include "base.hpp"
#include "error.hpp"
#include "iter.hpp"
#include "version.hpp"

namespace toolgate {

struct Expr {
  enum class Kind : u8 {
    Stable,   // stable
    Beta,     // beta
    Nightly,  // nightly
    Date,     // nightly(2025-01-01)
    Since,    // since(1.34), since(2025-01-01)
    Before,   // before(1.34)
    Release,  // stable(1.34)
    Not,      // not(selector)
    Any,      // any(selector, ...)
    All,      // all(selector, ...)
  };

  Kind kind = Kind::Stable;
  toolgate::Date date;        // Date
  Bound bound;                // Since, Before
  toolgate::Release release;  // Release
  // Not: exactly one, its operand. Any, All: in written order.
  Vec<Expr> children;

  Expr() = default;
  explicit Expr(Kind k) : kind(k) {}
  Expr(Expr&& other) noexcept;
  Expr& operator=(Expr&& other) noexcept;
  Expr(const Expr&) = delete;
  Expr& operator=(const Expr&) = delete;
  // Frees the subtree without recursing and without allocating, so neither
  // the depth of nesting nor a lack of memory can stop it.
  ~Expr();

  static Expr of_date(toolgate::Date d);
  static Expr of_bound(Kind since_or_before, Bound b);
  static Expr of_release(toolgate::Release r);
  // Not with its one operand, Any or All with theirs.
  static Expr list(Kind not_any_or_all, Vec<Expr> children);
  const Expr& operand() const { return children.front(); }

  // Does `version` belong to the compilers this selector names? Visits
  // children first to last and stops at the deciding one. It cannot fail:
  // it needs neither stack depth nor memory per level of nesting, for the
  // way back up is kept in the nodes themselves (up_).
  bool eval(Version version) const;

  // The node after this one in a walk of `root`'s tree (this node being
  // `root` or inside it), parents before children and children in written
  // order; null after the last. Like eval it keeps the way back in the
  // nodes, so a walk needs no memory, and evaluations of `root` may run
  // between its steps.
  const Expr* next_in(const Expr& root) const;

 private:
  // The node a walk came down from: set on each node as a walk (eval,
  // next_in, the destructor) enters it, always to its parent, and read only
  // by that walk on its way back. So walks may interleave, but an Expr is
  // walked by one thread at a time, as each macro call has its own.
  mutable const Expr* up_ = nullptr;
};

namespace expr {

// The eight keywords a selector starts with, in the order of the selector
// attributes.
enum class Keyword : u8 { Stable, Beta, Nightly, Since, Before, Not, Any, All };

// The keyword as written.
Str keyword_text(Keyword keyword);

// One selector into `out`, or false with the error in `error` (error.hpp's
// fail); the cursor then stands after its last token. Nesting is followed
// with a stack of its own, not by recursion.
bool read(IterImpl& cursor, Expr& out, Error& error);

// The selector that starts with `keyword` (spanned `keyword_span`), with the
// parenthesised group that follows it, if any, as `read`. `stable` and
// `nightly` take an optional argument and `beta` none; the others need one,
// and without it fail with "expected `(` after `KEYWORD`" at the keyword.
bool read_keyword(Keyword keyword, Span keyword_span, Option<Group>& paren, Expr& out,
                  Error& error);

// Both as a Result, templates as error.hpp says.
template <class E = Error>
inline Result<Expr, E> parse(IterImpl& cursor) {
  Expr out;
  E error(Span{}, "");
  if (!read(cursor, out, error)) return TOOLGATE_MOVE(error);
  return TOOLGATE_MOVE(out);
}
template <class E = Error>
inline Result<Expr, E> parse_keyword(Keyword keyword, Span keyword_span, Option<Group> paren) {
  Expr out;
  E error(Span{}, "");
  if (!read_keyword(keyword, keyword_span, paren, out, error)) return TOOLGATE_MOVE(error);
  return TOOLGATE_MOVE(out);
}

}  // namespace expr
}  // namespace toolgate
