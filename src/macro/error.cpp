/*
 * Finds the tokens an error blames and renders the error as a `compile_error` call.
 */
#include "error.hpp"

namespace toolgate {

Error Error::group(Group&& group, String message) {
  StreamIter trees(group.stream());
  Option<TokenTree> first = trees.next();
  const Span begin = first ? first->span() : group.span();
  Span end = begin;
  while (Option<TokenTree> tree = trees.next()) end = tree->span();
  return new2(begin, end, toolgate::move(message));
}

// The name takes the first span and the group the last, so the diagnostic covers the range
// between. Braces let the call stand as an item without a semicolon.
TokenStream into_compile_error(Error&& error) {
  TokenStream message;
  message.push(Literal::string(error.msg, error.end));
  TokenStream out;
  out.push(Ident("compile_error", error.begin));
  out.push(Punct('!', Spacing::Alone, error.begin));
  out.push(Group(Delimiter::Brace, toolgate::move(message), error.end));
  return out;
}

}  // namespace toolgate
