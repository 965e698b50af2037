/*
 * Builds errors, writes them into a caller's slot, and turns a finished one into tokens. Running
 * out of memory is carried by the message alone, as a String marked lost, so it passes through the
 * same slots and moves as other failures.
 */
#include "error.hpp"

#include "token.hpp"

namespace toolgate {

Error::Error(Span span, String message) : begin(span), end(span), msg(TOOLGATE_MOVE(message)) {}

Error::Error(Span span, const char* message) : begin(span), end(span), msg(message) {}

Error::Error(Error&& other) noexcept
    : begin(other.begin), end(other.end), msg(TOOLGATE_MOVE(other.msg)) {}

Error& Error::operator=(Error&& other) noexcept {
  begin = other.begin;
  end = other.end;
  msg = TOOLGATE_MOVE(other.msg);
  return *this;
}

Error::~Error() = default;

Error Error::no_memory() { return Error(Span{}, String::lost_text()); }

Error Error::spanning(Span begin, Span end, String message) {
  Error e(begin, TOOLGATE_MOVE(message));
  e.end = end;
  return e;
}

Error Error::group(Group&& group, String message) {
  const Handle trees = host::stream_iter(host::group_stream(group.handle()));
  host::TreeInfo tree{};
  // An empty group has no first tree, so both ends become the group's own span; with one tree,
  // both are that tree's span.
  const Span begin = host::iter_next(trees, &tree) ? tree.span : group.span();
  Span end = begin;
  while (host::iter_next(trees, &tree)) end = tree.span;
  return spanning(begin, end, TOOLGATE_MOVE(message));
}

bool fail(Error& slot, Span span, const char* message) {
  slot.begin = slot.end = span;
  slot.msg = String(message);
  return false;
}

bool fail(Error& slot, Span span, String&& message) {
  slot.begin = slot.end = span;
  slot.msg = TOOLGATE_MOVE(message);
  return false;
}

bool fail_no_memory(Error& slot) {
  slot = Error::no_memory();
  return false;
}

TokenStream into_compile_error(Error&& error) {
  TokenStream message;
  // The string and the braces take the end span, `compile_error` and `!` the begin span, so that
  // the expansion runs across the blamed range.
  token::push_string(message, error.msg, error.end);
  TokenStream out;
  token::push_ident(out, "compile_error", error.begin);
  token::push_punct(out, '!', Spacing::Alone, error.begin);
  token::push_group(out, Delimiter::Brace, TOOLGATE_MOVE(message), error.end);
  return out;
}

}  // namespace toolgate
