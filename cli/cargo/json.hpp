// A strict reader of JSON (RFC 8259), for what cargo prints about a package
// (`cargo metadata`). Strict, because what it reads comes from another
// program: no comments, no trailing commas, no duplicate keys, no lone
// surrogates, nothing after the value, and nesting bounded so that no input
// can exhaust the stack.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.hpp"

namespace toolgate::cli::json {

struct Value {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  // A string's bytes (UTF-8, escapes resolved), or a number as written.
  std::string text;
  std::vector<Value> items;                            // of an array
  std::vector<std::pair<std::string, Value>> members;  // of an object, in order

  bool is(Kind k) const { return kind == k; }
  // The member named `key` of an object; null when there is none, or when
  // this is no object.
  const Value* find(std::string_view key) const;
  // The member `key` when it is a string; null otherwise.
  const std::string* string_at(std::string_view key) const;
};

struct ParseError {
  std::size_t offset = 0;  // the byte where reading stopped
  std::string why;
};

// Arrays and objects nest at most this deep.
constexpr std::size_t kMaxDepth = 128;

Result<Value, ParseError> parse(std::string_view text, std::size_t max_depth = kMaxDepth);

}  // namespace toolgate::cli::json
