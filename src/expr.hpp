// Selectors: their parsed form, the parser, and evaluation.
#pragma once

#include <vector>

#include "bound.hpp"
#include "date.hpp"
#include "error.hpp"
#include "iter.hpp"
#include "release.hpp"
#include "version.hpp"

namespace toolgate {

struct Expr {
  enum class Kind : std::uint8_t {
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
  // Not: exactly one, its operand. Any, All: in written order. (A vector
  // owns them without the weight of <memory> on every build of the crate.)
  std::vector<Expr> children;

  Expr() = default;
  explicit Expr(Kind k) : kind(k) {}
  Expr(Expr&&) noexcept = default;
  Expr& operator=(Expr&&) noexcept;
  Expr(const Expr&) = delete;
  Expr& operator=(const Expr&) = delete;
  // Frees the subtree without recursing, so no depth of nesting can exhaust
  // the stack.
  ~Expr();

  static Expr of_date(toolgate::Date d);
  static Expr of_bound(Kind since_or_before, Bound b);
  static Expr of_release(toolgate::Release r);
  static Expr not_(Expr operand);
  const Expr& operand() const { return children.front(); }
  static Expr list(Kind any_or_all, std::vector<Expr> children);

  // Does `version` belong to the compilers this selector names? Visits
  // children first to last and stops at the deciding one; needs no stack
  // depth per level of nesting.
  bool eval(Version version) const;
};

namespace expr {

// One selector; the cursor then stands after its last token. Nesting is
// followed with a stack of its own, not by recursion.
Result<Expr> parse(IterImpl& cursor);

// Zero or more selectors separated by `,`, one trailing `,` allowed; reads the
// cursor to its end.
Result<std::vector<Expr>> parse_comma_separated(IterImpl& cursor);

// Each stands after its keyword.
Result<Expr> parse_stable(IterImpl& cursor);
Result<Expr> parse_nightly(IterImpl& cursor);
Result<Expr> parse_since(const Ident& keyword, IterImpl& cursor);
Result<Expr> parse_before(const Ident& keyword, IterImpl& cursor);
Result<Expr> parse_not(const Ident& keyword, IterImpl& cursor);
Result<Expr> parse_any(const Ident& keyword, IterImpl& cursor);
Result<Expr> parse_all(const Ident& keyword, IterImpl& cursor);

}  // namespace expr
}  // namespace toolgate
