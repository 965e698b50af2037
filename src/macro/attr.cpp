/*
 * Splits the arguments in one pass over a single cursor: the selector and its comma first, then a
 * lone `const` or everything left as attributes.
 */
#include "attr.hpp"

#include "iter.hpp"
#include "token.hpp"

namespace toolgate::attr {

bool read(TokenStream&& args, Args& out, Error& error) {
  IterImpl cursor(TOOLGATE_MOVE(args));
  if (!expr::read(cursor, out.selector, error) || !token::expect_punct(cursor, ',', error)) {
    return false;
  }
  if (cursor.peek() == nullptr) {
    // Checked first, since a cursor that lost a level also looks ended here.
    if (cursor.lost()) return fail_no_memory(error);
    return fail(error, Span::call_site(), "expected one or more attrs");
  }
  out.const_span = token::parse_optional_keyword(cursor, "const");
  if (out.const_span) {
    token::parse_optional_punct(cursor, ',');
    if (!token::expect_end(cursor, error)) return false;
    out.attrs = TokenStream();
    return true;
  }
  out.attrs = TokenStream();
  return cursor.move_rest(out.attrs) || fail_no_memory(error);
}

}  // namespace toolgate::attr
