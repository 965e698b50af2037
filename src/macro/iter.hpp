// The token cursor: one tree of lookahead, invisible groups opened as it goes.
#pragma once

#include "base.hpp"
#include "error.hpp"
#include "host.hpp"

namespace toolgate {

class IterImpl {
 public:
  // A cursor before the first tree of `stream`, which it takes over. Needs
  // no memory.
  explicit IterImpl(TokenStream&& stream);
  IterImpl(IterImpl&& other) noexcept;
  IterImpl& operator=(IterImpl&&) = delete;
  IterImpl(const IterImpl&) = delete;
  IterImpl& operator=(const IterImpl&) = delete;
  ~IterImpl() = default;

  // The next tree, taken out; nothing at the end. Never an invisible group:
  // those are entered, at any depth, and their trees come out in their place.
  Option<TokenTree> next();
  // The next tree, left in the cursor.
  const TokenTree* peek();
  // Every tree that `next` would still return, in order.
  Result<TokenStream> collect_rest();
  Result<void> extend_with_rest(TokenStream& stream);

  // An invisible group could not be entered for want of memory (only past
  // kInline levels of them): the cursor then reads as ended, and whatever
  // was read from it is no answer. The readers that fail (token.hpp's, and
  // the two above) fail with Error::no_memory where they meet that end; a
  // caller that stops at an end on its own asks this.
  TOOLGATE_INLINE bool lost() const { return lost_; }

 private:
  // The open levels: the stream's own iterator first, then one per
  // invisible group entered. An item or an argument meets one or two (a
  // declarative macro wraps each fragment it passes on in one), so the
  // first kInline live inside the cursor and only deeper ones need memory.
  static constexpr usize kInline = 8;
  TOOLGATE_INLINE Handle& top() {
    return depth_ <= kInline ? inline_[depth_ - 1] : deeper_[depth_ - kInline - 1];
  }
  bool push(Handle iter);
  void pop();

  Handle inline_[kInline] = {};
  usize depth_ = 0;
  Vec<Handle> deeper_;
  bool lost_ = false;
  Option<TokenTree> peeked_;
};

}  // namespace toolgate
