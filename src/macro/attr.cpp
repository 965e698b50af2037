#include "attr.hpp"

#include "iter.hpp"
#include "token.hpp"

namespace toolgate::attr {

Result<Args> parse(TokenStream&& args) {
  IterImpl cursor(TOOLGATE_MOVE(args));
  TOOLGATE_TRY(Expr selector, expr::parse(cursor));
  TOOLGATE_CHECK(token::parse_punct(cursor, ','));
  if (cursor.peek() == nullptr) {
    if (cursor.lost()) return Error::no_memory();
    return Error(Span::call_site(), "expected one or more attrs");
  }

  if (const Option<Span> const_span = token::parse_optional_keyword(cursor, "const")) {
    token::parse_optional_punct(cursor, ',');
    TOOLGATE_CHECK(token::parse_end(cursor));
    return Args{TOOLGATE_MOVE(selector), const_span, TokenStream()};
  }
  TOOLGATE_TRY(TokenStream attrs, cursor.collect_rest());
  return Args{TOOLGATE_MOVE(selector), kNone, TOOLGATE_MOVE(attrs)};
}

}  // namespace toolgate::attr
