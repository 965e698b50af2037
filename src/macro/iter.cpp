#include "iter.hpp"

namespace toolgate {

// Without memory for a level, its trees are skipped: the call is marked out
// of memory by then, and what it reads is never used.
IterImpl::IterImpl(TokenStream&& stream) {
  static_cast<void>(stack_.emplace_back(toolgate::move(stream)));
}

Option<TokenTree> IterImpl::next() {
  if (peeked_) return peeked_.take();
  while (!stack_.empty()) {
    Option<TokenTree> tree = stack_.back().next();
    if (!tree) {
      stack_.pop_back();
    } else if (tree->is_group(Delimiter::None)) {
      static_cast<void>(stack_.emplace_back(toolgate::move(*tree).into_group().stream()));
    } else {
      return tree;
    }
  }
  return kNone;
}

const TokenTree* IterImpl::peek() {
  if (!peeked_) peeked_ = next();
  return peeked_ ? &*peeked_ : nullptr;
}

TokenStream IterImpl::collect_rest() {
  TokenStream out;
  extend_with_rest(out);
  return out;
}

void IterImpl::extend_with_rest(TokenStream& stream) {
  while (Option<TokenTree> tree = next()) stream.push(toolgate::move(*tree));
}

}  // namespace toolgate
