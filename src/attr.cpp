/*
 * Splits the arguments into a selector and an action, reading both through one cursor: the
 * selector parser stops after one selector, and what follows the comma decides the action.
 */
#include "attr.hpp"

#include <optional>
#include <utility>

#include "iter.hpp"
#include "token.hpp"

namespace toolgate::attr {

Result<Args> parse(TokenStream&& args) {
  IterImpl cursor(std::move(args));
  Result<Expr> selector = expr::parse(cursor);
  if (!selector.ok()) return selector.take_error();
  Result<void> comma = token::parse_punct(cursor, ',');
  if (!comma.ok()) return comma.take_error();
  // Checked before `const` is tried, so `stable,` gets this message.
  if (cursor.peek() == nullptr) return Error(Span::call_site(), "expected one or more attrs");

  if (const std::optional<Span> const_span = token::parse_optional_keyword(cursor, "const")) {
    // `const` may be followed by one comma and nothing else.
    token::parse_optional_punct(cursor, ',');
    Result<void> end = token::parse_end(cursor);
    if (!end.ok()) return end.take_error();
    return Args{selector.take(), AttrAction{AttrAction::InsertConst{*const_span}}};
  }
  return Args{selector.take(), AttrAction{AttrAction::ApplyAttrs{cursor.collect_rest()}}};
}

}  // namespace toolgate::attr
