#include "error.hpp"

#include "token.hpp"

namespace toolgate {

Error Error::group(Group&& group, String message) {
  StreamIter trees(group.stream());
  Option<TokenTree> first = trees.next();
  const Span begin = first ? first->span() : group.span();
  Span end = begin;
  while (Option<TokenTree> tree = trees.next()) end = tree->span();
  return spanning(begin, end, TOOLGATE_MOVE(message));
}

TokenStream into_compile_error(Error&& error) {
  TokenStream message;
  token::push_string(message, error.msg, error.end);
  TokenStream out;
  token::push_ident(out, "compile_error", error.begin);
  token::push_punct(out, '!', Spacing::Alone, error.begin);
  token::push_group(out, Delimiter::Brace, TOOLGATE_MOVE(message), error.end);
  return out;
}

}  // namespace toolgate
