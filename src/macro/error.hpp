// Every failure in the library: a message and the range of tokens it blames,
// and the value-or-error result that every fallible step returns.
#pragma once

#include "base.hpp"
#include "host.hpp"
#include "result.hpp"

namespace toolgate {

struct Error {
  Span begin;
  Span end;
  String msg;

  // One token: begin and end both at `span`. A message that lost text to a
  // failed allocation makes the error the out-of-memory one. Out of line, as
  // are the others below: an error is made at dozens of places, and rarely.
  Error(Span span, String message);
  // The same for a message that is a constant.
  Error(Span span, const char* message);
  Error(Error&& other) noexcept;
  Error& operator=(Error&& other) noexcept;
  ~Error();
  // The call ran out of memory: no message, nothing allocated.
  static Error no_memory();
  TOOLGATE_INLINE bool out_of_memory() const { return msg.lost(); }
  // From the token at `begin` to the one at `end`.
  static Error spanning(Span begin, Span end, String message);
  // Over the contents of a group: from its first tree to its last, or the
  // group itself when it is empty. Counts an invisible group as one tree.
  static Error group(Group&& group, String message);
};

// A step that fails writes its error once into a slot its caller owns, and
// answers false: one call at each failure, and no Result of its own to make,
// test, move from and destroy on the way up. Out of line, as failures are
// rare. Each answers false, so that `return fail(...)` is the step's answer.
//
// Such a step's form as a Result, for the callers that want one (the tool,
// the tests), sits beside it as a template over the error type, which is
// always Error: so a unit that does not call it neither checks it nor
// instantiates its Result, which every unit that includes the header would
// otherwise pay for in its front end.
bool fail(Error& slot, Span span, const char* message);
bool fail(Error& slot, Span span, String&& message);
bool fail_no_memory(Error& slot);

// `compile_error!{"msg"}`, spanning the error's tokens.
TokenStream into_compile_error(Error&& error);

// The macros' steps fail with an Error: Result<T> is Result<T, Error>.
template <class T, class E = Error>
class Result;

}  // namespace toolgate
