// Every failure in the library: a message and the range of tokens it blames.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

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
  Result(T&& value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(Error&& error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  T& value() { return std::get<0>(v_); }
  T take() { return std::move(std::get<0>(v_)); }
  Error take_error() { return std::move(std::get<1>(v_)); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error&& error) : error_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return error_.index() == 0; }
  Error take_error() { return std::move(std::get<1>(error_)); }
  const Error& error() const { return std::get<1>(error_); }

 private:
  std::variant<std::monostate, Error> error_;
};

}  // namespace toolgate
