/*
 * Places `const` in one forward walk over the item's top-level trees. ConstPlace keeps two counts,
 * and the gap between them tells insert_const which trees to hold back while the others go
 * straight to the output. At `fn`, `const` is written first, then the held trees, `fn` and the
 * remainder.
 */
#include "constfn.hpp"

#include "iter.hpp"
#include "token.hpp"

namespace toolgate {

Qualifiers Qualifiers::from_ident(Str text) {
  if (text == "async") return Qualifiers{Async};
  if (text == "unsafe") return Qualifiers{Unsafe};
  if (text == "extern") return Qualifiers{Extern};
  return Qualifiers{Empty};
}

bool ConstPlace::next(Kind kind, Str text) {
  if (kind == Ident) {
    if (text == "fn") return true;
    const Qualifiers level = Qualifiers::from_ident(text);
    // The rise must be strict, so a repeated or out-of-order qualifier falls through and ends the
    // run. For `pub unsafe extern "C" fn`, before_ stays 1 after `pub` and read_ reaches 4,
    // leaving three trees held.
    if (level > current_) {
      current_ = level;
      ++read_;
      return false;
    }
  } else if (kind == Literal && current_ == Qualifiers{Qualifiers::Extern}) {
    current_ = Qualifiers{Qualifiers::ExternAbi};
    ++read_;
    return false;
  }
  // Anything else ends the run: what was held stands before `const`.
  current_ = Qualifiers{};
  before_ = ++read_;
  return false;
}

bool insert_const(TokenStream&& item, Span const_span, TokenStream& with_const, Error& error) {
  IterImpl cursor(TOOLGATE_MOVE(item));
  TokenStream out;
  const Handle made = out.handle();
  ConstPlace place;
  // The qualifiers that go after the `const` if a `fn` comes next, as the
  // host's handles.
  Vec<Handle> held;

  while (TokenTree* tree = cursor.take()) {
    const ConstPlace::Kind kind = tree->is_ident()     ? ConstPlace::Ident
                                  : tree->is_literal() ? ConstPlace::Literal
                                                       : ConstPlace::Other;
    if (place.next(kind, kind == ConstPlace::Ident ? tree->text() : Str())) {
      token::push_ident(out, "const", const_span);
      for (const Handle h : held) host::stream_push(made, h);
      host::stream_push(made, tree->release());
      if (!cursor.move_rest(out)) return fail_no_memory(error);
      with_const = TOOLGATE_MOVE(out);
      return true;
    }
    if (place.before() < place.read()) {
      if (!held.push_back(tree->release())) return fail_no_memory(error);
      continue;
    }
    // The tree just read ended the run, so the held ones go out ahead of it, keeping the written
    // order.
    for (const Handle h : held) host::stream_push(made, h);
    held.clear();
    host::stream_push(made, tree->release());
  }
  if (cursor.lost()) return fail_no_memory(error);
  return fail(error, const_span, "only allowed on a fn item");
}

}  // namespace toolgate
