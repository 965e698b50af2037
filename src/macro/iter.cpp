/*
 * Flattens a token stream on demand, with a stack of host iterators in place of recursion. Both
 * `take` and `peek` read through `fill`, which overwrites the single slot, so a tree must be used
 * before the next read.
 */
#include "iter.hpp"

namespace toolgate {

IterImpl::IterImpl(TokenStream&& stream) : depth_(1) {
  inline_[0] = host::stream_iter(stream.release());
}

IterImpl::IterImpl(IterImpl&& other) noexcept
    : depth_(other.depth_),
      deeper_(TOOLGATE_MOVE(other.deeper_)),
      lost_(other.lost_),
      peeked_(other.peeked_),
      slot_(TOOLGATE_MOVE(other.slot_)) {
  for (usize i = 0; i < kInline; ++i) inline_[i] = other.inline_[i];
  // At depth 0 the moved-from cursor reads as ended, leaving the iterators one reader.
  other.depth_ = 0;
  other.peeked_ = false;
}

bool IterImpl::push(Handle iter) {
  // At depth 8 the ninth iterator goes to `deeper_[0]`, where `top` looks for it; a failed
  // allocation returns with `depth_` unchanged.
  if (depth_ >= kInline && !deeper_.push_back(iter)) return false;
  if (depth_ < kInline) inline_[depth_] = iter;
  ++depth_;
  return true;
}

void IterImpl::pop() {
  if (depth_ > kInline) deeper_.pop_back();
  --depth_;
}

bool IterImpl::fill() {
  while (depth_ > 0) {
    host::TreeInfo& info = slot_.info_;
    if (!host::iter_next(top(), &info)) {
      pop();
      continue;
    }
    if (info.kind != TreeKind::Group || info.delimiter != Delimiter::None) return true;
    if (!push(host::stream_iter(host::group_stream(info.handle)))) {
      // The trees of the group and after it cannot be read in order: none
      // are, and the readers report it.
      lost_ = true;
      // Ends this loop and every later `fill`.
      depth_ = 0;
      deeper_.clear();
    }
  }
  return false;
}

TokenTree* IterImpl::take() {
  if (peeked_) {
    peeked_ = false;
    return &slot_;
  }
  return fill() ? &slot_ : nullptr;
}

Option<TokenTree> IterImpl::next() {
  TokenTree* tree = take();
  if (tree == nullptr) return kNone;
  return Option<TokenTree>(TOOLGATE_MOVE(*tree));
}

const TokenTree* IterImpl::peek() {
  if (!peeked_) {
    if (!fill()) return nullptr;
    peeked_ = true;
  }
  return &slot_;
}

bool IterImpl::move_rest(TokenStream& stream) {
  while (TokenTree* tree = take()) host::stream_push(stream.handle(), tree->release());
  // A lost level ends the loop just as the real end does; only `lost_` tells them apart.
  return !lost_;
}

}  // namespace toolgate
