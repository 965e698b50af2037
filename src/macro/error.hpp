// Every failure in the library: a message and the range of tokens it blames,
// and the value-or-error result that every fallible step returns.
#pragma once

#include <cassert>

#include "base.hpp"
#include "host.hpp"

namespace toolgate {

struct Error {
  Span begin;
  Span end;
  String msg;

  // One token: begin and end both at `span`.
  Error(Span span, String message) : begin(span), end(span), msg(std::move(message)) {}
  // The general form.
  static Error new2(Span begin, Span end, String message) {
    Error e(begin, std::move(message));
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
  Result(T&& value) : ok_(true) { new (&value_) T(std::move(value)); }           // NOLINT
  Result(Error&& error) : ok_(false) { new (&error_) Error(std::move(error)); }  // NOLINT
  Result(Result&& other) noexcept : ok_(other.ok_) {
    if (ok_) {
      new (&value_) T(std::move(other.value_));
    } else {
      new (&error_) Error(std::move(other.error_));
    }
  }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  Result& operator=(Result&&) = delete;
  ~Result() {
    if (ok_) {
      value_.~T();
    } else {
      error_.~Error();
    }
  }

  bool ok() const { return ok_; }
  T& value() {
    assert(ok_);
    return value_;
  }
  T take() {
    assert(ok_);
    return std::move(value_);
  }
  Error take_error() {
    assert(!ok_);
    return std::move(error_);
  }
  const Error& error() const {
    assert(!ok_);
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
  Result(Error&& error) : error_(std::move(error)) {}  // NOLINT

  bool ok() const { return !error_.has_value(); }
  Error take_error() {
    assert(!ok());
    return error_.take();
  }
  const Error& error() const {
    assert(!ok());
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
