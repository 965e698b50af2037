// Finding the uses of toolgate in one Rust source file: the attributes
// `#[toolgate::NAME]`, `#[toolgate::NAME(…)]` (also inside `cfg_attr`) and
// the macro `toolgate::cfg!(…)`, with or without a leading `::`, under the
// crate's own name, a crate alias or a name brought in by `use toolgate::…`
// anywhere in the same file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expr.hpp"
#include "token.hpp"

namespace toolgate::cli {

struct Gate {
  std::size_t offset = 0;  // byte where the use begins, for ordering
  std::uint32_t line = 1;
  std::uint32_t column = 1;
  std::string selector;  // as written, white space folded
  // The parsed selector, or the library's message and its rendered
  // diagnostic when the gate is malformed.
  std::optional<Expr> parsed;
  std::string message;
  std::string diagnostic;
};

struct FileGates {
  std::vector<Gate> gates;  // in source order
  // Set when the file could not be read as Rust: its rendered diagnostic.
  std::optional<std::string> error;
};

// Scans `bytes`, the contents of the file shown as `name`. Colour in the
// rendered diagnostics when `color`.
FileGates find_gates(const std::string& name, std::string_view bytes, bool color);

// The first byte at which `text` is not UTF-8, if any.
using text::invalid_utf8;

}  // namespace toolgate::cli
