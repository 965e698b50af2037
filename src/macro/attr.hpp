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

// `SELECTOR, const[,]` or `SELECTOR, ATTRS...`.
Result<Args> parse(TokenStream&& args);

}  // namespace attr
}  // namespace toolgate
