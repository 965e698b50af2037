#include "iter.hpp"

namespace toolgate {

IterImpl::IterImpl(TokenStream&& stream) : depth_(1) {
  inline_[0] = host::stream_iter(stream.release());
}

IterImpl::IterImpl(IterImpl&& other) noexcept
    : depth_(other.depth_),
      deeper_(TOOLGATE_MOVE(other.deeper_)),
      lost_(other.lost_),
      peeked_(TOOLGATE_MOVE(other.peeked_)) {
  for (usize i = 0; i < kInline; ++i) inline_[i] = other.inline_[i];
  other.depth_ = 0;
}

bool IterImpl::push(Handle iter) {
  if (depth_ >= kInline && !deeper_.push_back(iter)) return false;
  if (depth_ < kInline) inline_[depth_] = iter;
  ++depth_;
  return true;
}

void IterImpl::pop() {
  if (depth_ > kInline) deeper_.pop_back();
  --depth_;
}

Option<TokenTree> IterImpl::next() {
  if (peeked_) return peeked_.take();
  while (depth_ > 0) {
    host::TreeInfo info{};
    if (!host::iter_next(top(), &info)) {
      pop();
      continue;
    }
    TokenTree tree(info);
    if (!tree.is_group(Delimiter::None)) return Option<TokenTree>(TOOLGATE_MOVE(tree));
    if (!push(host::stream_iter(TOOLGATE_MOVE(tree).into_group().stream().release()))) {
      // The trees of the group and after it cannot be read in order: none
      // are, and the readers report it.
      lost_ = true;
      depth_ = 0;
      deeper_.clear();
    }
  }
  return kNone;
}

const TokenTree* IterImpl::peek() {
  if (!peeked_) peeked_ = next();
  return peeked_ ? &*peeked_ : nullptr;
}

Result<TokenStream> IterImpl::collect_rest() {
  TokenStream out;
  TOOLGATE_CHECK(extend_with_rest(out));
  return out;
}

Result<void> IterImpl::extend_with_rest(TokenStream& stream) {
  while (Option<TokenTree> tree = next()) stream.push(TOOLGATE_MOVE(*tree));
  if (lost_) return Error::no_memory();
  return {};
}

}  // namespace toolgate
