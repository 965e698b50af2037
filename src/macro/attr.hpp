// The arguments of `attr`: a selector, then attributes or `const`.
#pragma once

#include "error.hpp"
#include "expr.hpp"
#include "host.hpp"

namespace toolgate {

struct Args {
  Expr selector;
  // Where `const` was written (`attr(S, const)`); none when attributes were.
  Option<Span> const_span;
  // The attributes, as read through the cursor (invisible groups opened);
  // empty for `const`.
  TokenStream attrs;
};

namespace attr {

// `SELECTOR, const[,]` or `SELECTOR, ATTRS...`, into `out`, or false with the
// error in `error` (error.hpp's fail).
bool read(TokenStream&& args, Args& out, Error& error);
// As a Result, a template as error.hpp says.
template <class E = Error>
inline Result<Args, E> parse(TokenStream&& args) {
  Args out{Expr(), kNone, TokenStream::adopt(0)};
  E error(Span{}, "");
  if (!read(TOOLGATE_MOVE(args), out, error)) return TOOLGATE_MOVE(error);
  return TOOLGATE_MOVE(out);
}

}  // namespace attr
}  // namespace toolgate
