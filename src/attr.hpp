// The arguments of `attr`: a selector, then attributes or `const`.
#pragma once

#include <variant>

#include "error.hpp"
#include "expr.hpp"
#include "host.hpp"

namespace toolgate {

struct AttrAction {
  struct InsertConst {
    Span const_span;  // the `const` written in the arguments
  };
  struct ApplyAttrs {
    TokenStream attrs;  // as read through the cursor: invisible groups opened
  };
  std::variant<InsertConst, ApplyAttrs> action;
};

struct Args {
  Expr selector;
  AttrAction action;
};

namespace attr {

// `SELECTOR, const[,]` or `SELECTOR, ATTRS...`.
Result<Args> parse(TokenStream&& args);

}  // namespace attr
}  // namespace toolgate
