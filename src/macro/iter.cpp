#include "iter.hpp"

#include <utility>

namespace toolgate {

IterImpl::IterImpl(TokenStream&& stream) { stack_.emplace_back(std::move(stream)); }

Option<TokenTree> IterImpl::next() {
  if (peeked_) return peeked_.take();
  while (!stack_.empty()) {
    Option<TokenTree> tree = stack_.back().next();
    if (!tree) {
      stack_.pop_back();
    } else if (tree->is_group(Delimiter::None)) {
      stack_.emplace_back(std::move(*tree).into_group().stream());
    } else {
      return tree;
    }
  }
  return std::nullopt;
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
  while (Option<TokenTree> tree = next()) stream.push(std::move(*tree));
}

}  // namespace toolgate
