// Every failure in the library: a message and the range of tokens it blames,
// and the value-or-error result that every fallible step returns.
#pragma once

#include "base.hpp"
#include "host.hpp"

namespace toolgate {

struct Error {
  Span begin;
  Span end;
  String msg;

  // One token: begin and end both at `span`. A message that lost text to a
  // failed allocation makes the error the out-of-memory one.
  TOOLGATE_INLINE Error(Span span, String message)
      : begin(span), end(span), msg(toolgate::move(message)) {}
  // The call ran out of memory: no message, nothing allocated.
  TOOLGATE_INLINE static Error no_memory() { return Error(Span{}, String::lost_text()); }
  TOOLGATE_INLINE bool out_of_memory() const { return msg.lost(); }
  // The general form.
  TOOLGATE_INLINE static Error new2(Span begin, Span end, String message) {
    Error e(begin, toolgate::move(message));
    e.end = end;
    return e;
  }
  // Over the contents of a group: from its first tree to its last, or the
  // group itself when it is empty. Counts an invisible group as one tree.
  static Error group(Group&& group, String message);
};

// `compile_error!{"msg"}`, spanning the error's tokens.
TokenStream into_compile_error(Error&& error);

// A value or the Error that stopped it.
template <class T>
class [[nodiscard]] Result {
 public:
  TOOLGATE_INLINE Result(T&& value) : ok_(true) {
    new (&value_, kPlace) T(toolgate::move(value));
  }  // NOLINT
  TOOLGATE_INLINE Result(Error&& error) : ok_(false) {
    new (&error_, kPlace) Error(toolgate::move(error));
  }  // NOLINT
  TOOLGATE_INLINE Result(Result&& other) noexcept : ok_(other.ok_) {
    if (ok_) {
      new (&value_, kPlace) T(toolgate::move(other.value_));
    } else {
      new (&error_, kPlace) Error(toolgate::move(other.error_));
    }
  }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  Result& operator=(Result&&) = delete;
  TOOLGATE_INLINE ~Result() {
    if (ok_) {
      value_.~T();
    } else {
      error_.~Error();
    }
  }

  TOOLGATE_INLINE bool ok() const { return ok_; }
  TOOLGATE_INLINE T& value() {
    TOOLGATE_ASSERT(ok_);
    return value_;
  }
  TOOLGATE_INLINE T take() {
    TOOLGATE_ASSERT(ok_);
    return toolgate::move(value_);
  }
  TOOLGATE_INLINE Error take_error() {
    TOOLGATE_ASSERT(!ok_);
    return toolgate::move(error_);
  }
  TOOLGATE_INLINE const Error& error() const {
    TOOLGATE_ASSERT(!ok_);
    return error_;
  }

 private:
  union {
    T value_;
    Error error_;
  };
  bool ok_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  TOOLGATE_INLINE Result(Error&& error) : error_(toolgate::move(error)) {}  // NOLINT

  TOOLGATE_INLINE bool ok() const { return !error_.has_value(); }
  TOOLGATE_INLINE Error take_error() {
    TOOLGATE_ASSERT(!ok());
    return error_.take();
  }
  TOOLGATE_INLINE const Error& error() const {
    TOOLGATE_ASSERT(!ok());
    return *error_;
  }

 private:
  Option<Error> error_;
};

}  // namespace toolgate

// `TOOLGATE_TRY(Type name, expression);` declares `name` with the value of a
// Result, or returns its Error from the enclosing function.
// `TOOLGATE_CHECK(expression);` does the same for a Result<void>.
#define TOOLGATE_TRY(declaration, ...) \
  TOOLGATE_TRY_AS_(TOOLGATE_TRY_NAME_(__LINE__), declaration, __VA_ARGS__)
#define TOOLGATE_TRY_AS_(result, declaration, ...) \
  auto result = (__VA_ARGS__);                     \
  if (!result.ok()) return result.take_error();    \
  declaration = result.take()
#define TOOLGATE_TRY_NAME_(line) TOOLGATE_TRY_JOIN_(toolgate_try_, line)
#define TOOLGATE_TRY_JOIN_(a, b) a##b
#define TOOLGATE_CHECK(...)                                          \
  do {                                                               \
    if (auto toolgate_check_ = (__VA_ARGS__); !toolgate_check_.ok()) \
      return toolgate_check_.take_error();                           \
  } while (false)
