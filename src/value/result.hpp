// A value or the error that stopped it: the one shape of failure for every
// layer. The macros fail with an Error (their default, given in error.hpp),
// our host's lexer with a LexError, the tool with a message.
#pragma once

#include "base.hpp"

namespace toolgate {

// The error of a step whose only way to fail is running out of memory.
struct NoMemory {};

namespace port {
// The error of a failed Result on its way to the caller's Result, where it is
// moved once: no temporary to make and destroy at each TOOLGATE_TRY.
template <class E>
struct Failed {
  E* error;
};
}  // namespace port

template <class T, class E>
class [[nodiscard]] Result {
 public:
  TOOLGATE_INLINE Result(T&& value) : ok_(true) {  // NOLINT: implicit by design
    new (&value_, kPlace) T(TOOLGATE_MOVE(value));
  }
  TOOLGATE_INLINE Result(const T& value) : ok_(true) {  // NOLINT
    new (&value_, kPlace) T(value);
  }
  TOOLGATE_INLINE Result(E&& error) : ok_(false) {  // NOLINT
    new (&error_, kPlace) E(TOOLGATE_MOVE(error));
  }
  TOOLGATE_INLINE Result(port::Failed<E> failed) : ok_(false) {  // NOLINT
    new (&error_, kPlace) E(TOOLGATE_MOVE(*failed.error));
  }
  TOOLGATE_INLINE Result(Result&& other) noexcept : ok_(other.ok_) {
    if (ok_) {
      new (&value_, kPlace) T(TOOLGATE_MOVE(other.value_));
    } else {
      new (&error_, kPlace) E(TOOLGATE_MOVE(other.error_));
    }
  }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  Result& operator=(Result&&) = delete;
  TOOLGATE_INLINE ~Result() {
    if (ok_) {
      value_.~T();
    } else {
      error_.~E();
    }
  }

  TOOLGATE_INLINE bool ok() const { return ok_; }
  TOOLGATE_INLINE T& value() {
    TOOLGATE_ASSERT(ok_);
    return value_;
  }
  TOOLGATE_INLINE const T& value() const {
    TOOLGATE_ASSERT(ok_);
    return value_;
  }
  TOOLGATE_INLINE T take() {
    TOOLGATE_ASSERT(ok_);
    return TOOLGATE_MOVE(value_);
  }
  TOOLGATE_INLINE E take_error() {
    TOOLGATE_ASSERT(!ok_);
    return TOOLGATE_MOVE(error_);
  }
  TOOLGATE_INLINE const E& error() const {
    TOOLGATE_ASSERT(!ok_);
    return error_;
  }
  // The error, to be moved into the caller's Result as it returns; only
  // where ok() has just said false (TOOLGATE_TRY, TOOLGATE_CHECK).
  TOOLGATE_INLINE port::Failed<E> propagate() { return port::Failed<E>{&error_}; }

 private:
  union {
    T value_;
    E error_;
  };
  bool ok_;
};

// Nothing, or the error. Its own union rather than an Option<E>: at -O0
// every layer of inlined accessor is code of its own at each use.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  TOOLGATE_INLINE Result() : none_(), ok_(true) {}
  TOOLGATE_INLINE Result(E&& error) : ok_(false) {  // NOLINT
    new (&error_, kPlace) E(TOOLGATE_MOVE(error));
  }
  TOOLGATE_INLINE Result(port::Failed<E> failed) : ok_(false) {  // NOLINT
    new (&error_, kPlace) E(TOOLGATE_MOVE(*failed.error));
  }
  TOOLGATE_INLINE Result(Result&& other) noexcept : ok_(other.ok_) {
    if (!ok_) new (&error_, kPlace) E(TOOLGATE_MOVE(other.error_));
  }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  Result& operator=(Result&&) = delete;
  TOOLGATE_INLINE ~Result() {
    if (!ok_) error_.~E();
  }

  TOOLGATE_INLINE bool ok() const { return ok_; }
  TOOLGATE_INLINE E take_error() {
    TOOLGATE_ASSERT(!ok_);
    return TOOLGATE_MOVE(error_);
  }
  TOOLGATE_INLINE const E& error() const {
    TOOLGATE_ASSERT(!ok_);
    return error_;
  }
  // As Result<T, E>'s.
  TOOLGATE_INLINE port::Failed<E> propagate() { return port::Failed<E>{&error_}; }

 private:
  union {
    char none_;
    E error_;
  };
  bool ok_;
};

}  // namespace toolgate

// `TOOLGATE_TRY(Type name, expression);` declares `name` with the value of a
// Result, or returns its error from the enclosing function.
// `TOOLGATE_CHECK(expression);` does the same for a Result<void, E>.
#define TOOLGATE_TRY(declaration, ...) \
  TOOLGATE_TRY_AS_(TOOLGATE_TRY_NAME_(__LINE__), declaration, __VA_ARGS__)
#define TOOLGATE_TRY_AS_(result, declaration, ...) \
  auto result = (__VA_ARGS__);                     \
  if (!result.ok()) return result.propagate();     \
  declaration = result.take()
#define TOOLGATE_TRY_NAME_(line) TOOLGATE_TRY_JOIN_(toolgate_try_, line)
#define TOOLGATE_TRY_JOIN_(a, b) a##b
#define TOOLGATE_CHECK(...)                                          \
  do {                                                               \
    if (auto toolgate_check_ = (__VA_ARGS__); !toolgate_check_.ok()) \
      return toolgate_check_.propagate();                            \
  } while (false)
