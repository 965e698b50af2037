// Every failure in the library: a message and the range of tokens it blames.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <optional>

#include "host.hpp"

namespace toolgate {

struct Error {
  Span begin;
  Span end;
  std::string msg;

  // One token: begin and end both at `span`.
  Error(Span span, std::string message) : begin(span), end(span), msg(std::move(message)) {}
  // The general form.
  static Error new2(Span begin, Span end, std::string message) {
    Error e(begin, std::move(message));
    e.end = end;
    return e;
  }
  // Over the contents of a group: from its first tree to its last, or the
  // group itself when it is empty. Counts an invisible group as one tree.
  static Error group(Group&& group, std::string message);
};

// `compile_error!{"msg"}`, spanning the error's tokens.
TokenStream into_compile_error(Error&& error);

// A value or the Error that stopped it.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T&& value) : value_(std::move(value)) {}   // NOLINT: implicit by design
  Result(Error&& error) : error_(std::move(error)) {}  // NOLINT

  bool ok() const { return value_.has_value(); }
  T& value() { return *value_; }
  T take() { return std::move(*value_); }
  Error take_error() { return std::move(*error_); }
  const Error& error() const { return *error_; }

 private:
  std::optional<T> value_;
  std::optional<Error> error_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error&& error) : error_(std::move(error)) {}  // NOLINT

  bool ok() const { return !error_.has_value(); }
  Error take_error() { return std::move(*error_); }
  const Error& error() const { return *error_; }

 private:
  std::optional<Error> error_;
};

}  // namespace toolgate
