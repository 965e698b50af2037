// Making a function item `const`, on its tokens alone.
#pragma once

#include "error.hpp"
#include "host.hpp"

namespace toolgate {

// The qualifiers that may stand between `const` and `fn`, in the order the
// language wants them.
struct Qualifiers {
  enum Level : u8 { Empty, Async, Unsafe, Extern, ExternAbi };
  Level level = Empty;

  // The level of an identifier by its host text: a raw `r#async` is none.
  static Qualifiers from_ident(Str text);

  friend bool operator==(Qualifiers a, Qualifiers b) { return a.level == b.level; }
  friend bool operator>(Qualifiers a, Qualifiers b) { return a.level > b.level; }
};

// Where `const` goes in a function item: before the run of qualifiers in
// rising order that leads up to its first top-level `fn`, or before that
// `fn`. It reads the item's top-level tokens one at a time, so that the
// macro (over its token trees) and the tool (over its own) place it alike.
class ConstPlace {
 public:
  enum Kind : u8 { Ident, Literal, Other };

  // Reads the next token (an identifier by its host text); true when it is
  // the `fn` that ends the walk, which is then not counted as read.
  bool next(Kind kind, Str text);
  // The tokens read so far that stand before `const`; those after them are
  // the qualifiers it goes in front of, if a `fn` comes next.
  TOOLGATE_INLINE usize before() const { return before_; }
  TOOLGATE_INLINE usize read() const { return read_; }

 private:
  usize read_ = 0;
  usize before_ = 0;
  Qualifiers current_;
};

// `item` with `const` (spanned `const_span`) inserted before the qualifiers
// that lead up to its first top-level `fn`; "only allowed on a fn item" at
// `const_span` when it has none. Into `out`, or false with the error in
// `error` (error.hpp's fail); as a Result in results.hpp.
bool insert_const(TokenStream&& item, Span const_span, TokenStream& out, Error& error);

}  // namespace toolgate
