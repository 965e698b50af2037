// After --fix has written `true` or `false` for a `cfg!`, the expression
// around it folded as the compiler would: `true || e` is `true`, `e && true`
// is `e`, `if false { … } else { … }` is its `else`, a match arm guarded by
// `false` goes. Only what is exact under short-circuiting is folded; where
// the constant follows an operand that may have effects (`e || true`,
// `e && false`), or the expression is not read with certainty, the site is
// left, with the reason, for the gate to stay as it was.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lexer.hpp"

namespace toolgate::cli {

// A constant that --fix wrote: the byte of the file's new text where it
// starts, and the request it came from.
struct Constant {
  std::size_t request = 0;
  std::size_t at = 0;
};

struct Folded {
  std::string text;
  // Requests whose constant cannot be folded exactly, with why: their gates
  // must stay as they were.
  std::vector<std::pair<std::size_t, std::string>> left;
  // Requests whose constant was folded into the expression around it.
  std::vector<std::size_t> folded;
};

// `text` is the file's new text; the constants are those written into it.
// When any is left, `text` is the input unchanged.
Folded fold_constants(std::string_view text, local::Edition edition,
                      const std::vector<Constant>& constants);

}  // namespace toolgate::cli
