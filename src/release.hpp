// Stable release numbers as users write them: `1.34`, `1.34.2`.
#pragma once

#include <cstdint>
#include <optional>

#include "error.hpp"
#include "iter.hpp"

namespace toolgate {

struct Release {
  std::uint16_t minor = 0;
  std::optional<std::uint16_t> patch;  // only when written
};

namespace release {

// The float literal `1.MINOR`, then optionally `.` and an integer literal
// PATCH; both plain decimal digits up to 65535. No message: see `parse`.
std::optional<Release> try_parse(IterImpl& cursor);
// As try_parse, failing over `paren` with "expected rustc release number, like 1.31".
Result<Release> parse(Group&& paren, IterImpl& cursor);

}  // namespace release
}  // namespace toolgate
