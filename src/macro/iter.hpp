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
  // The same tree as next's, held by the cursor until its next call, or null
  // at the end: a reader that only looks at the tree, or moves it on, needs
  // no Option of its own.
  TokenTree* take();
  // The next tree, left in the cursor.
  const TokenTree* peek();
  // The tree that peek() has just found, taken.
  TOOLGATE_INLINE TokenTree& take_peeked() {
    TOOLGATE_ASSERT(peeked_);
    peeked_ = false;
    return slot_;
  }
  // Every tree that `next` would still return, in order, at the end of
  // `stream`; false when the cursor lost a level (what was moved is then no
  // answer), the one way it fails.
  bool move_rest(TokenStream& stream);
  // As a Result (Error::no_memory), templates as error.hpp says.
  template <class E = Error>
  Result<TokenStream, E> collect_rest() {
    TokenStream out;
    if (!move_rest(out)) return E::no_memory();
    return out;
  }
  template <class E = Error>
  Result<void, E> extend_with_rest(TokenStream& stream) {
    if (!move_rest(stream)) return E::no_memory();
    return {};
  }

  // An invisible group could not be entered for want of memory (only past
  // kInline levels of them): the cursor then reads as ended, and whatever
  // was read from it is no answer. The readers that fail (token.hpp's, and
  // the two above) fail with Error::no_memory where they meet that end; a
  // caller that stops at an end on its own asks this.
  TOOLGATE_INLINE bool lost() const { return lost_; }

  // The levels a cursor holds in itself: the stream's own, then one per
  // invisible group it is inside. An item or an argument meets one or two
  // groups (a declarative macro wraps each fragment it passes on in one), so
  // only a cursor deeper than this needs memory, and can lose a level.
  static constexpr usize kInline = 8;

 private:
  TOOLGATE_INLINE Handle& top() {
    return depth_ <= kInline ? inline_[depth_ - 1] : deeper_[depth_ - kInline - 1];
  }
  bool push(Handle iter);
  void pop();
  // The next tree into slot_; false at the end.
  bool fill();

  Handle inline_[kInline] = {};
  usize depth_ = 0;
  Vec<Handle> deeper_;
  bool lost_ = false;
  // slot_ holds the tree that peek() read, not yet taken.
  bool peeked_ = false;
  TokenTree slot_;
};

}  // namespace toolgate
