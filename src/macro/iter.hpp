// The token cursor: one tree of lookahead, invisible groups opened as it goes.
#pragma once

#include "base.hpp"
#include "host.hpp"

namespace toolgate {

class IterImpl {
 public:
  // A cursor before the first tree of `stream`, which it takes over.
  explicit IterImpl(TokenStream&& stream);

  // The next tree, taken out; nothing at the end. Never an invisible group:
  // those are entered, at any depth, and their trees come out in their place.
  Option<TokenTree> next();
  // The next tree, left in the cursor.
  const TokenTree* peek();
  // Every tree that `next` would still return, in order.
  TokenStream collect_rest();
  void extend_with_rest(TokenStream& stream);

 private:
  Vec<StreamIter> stack_;
  Option<TokenTree> peeked_;
};

}  // namespace toolgate
