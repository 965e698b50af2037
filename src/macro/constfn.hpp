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

// `item` with `const` (spanned `const_span`) inserted before the qualifiers
// that lead up to its first top-level `fn`; "only allowed on a fn item" at
// `const_span` when it has none.
Result<TokenStream> insert_const(TokenStream&& item, Span const_span);

}  // namespace toolgate
