// The plain values the tool works with: the library's calendar, digits, UTF-8
// and line index under the names the tool uses, and what only the tool needs
// (today by SOURCE_DATE_EPOCH, file names shown safely).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "date.hpp"
#include "text.hpp"
#include "version.hpp"

namespace toolgate::cli {

// ---- calendar days: the library's calendar ---------------------------------

using date::day_number;
inline Date date_of(std::int64_t day) { return date::from_day_number(day); }
using date::is_real;
namespace calendar = ::toolgate::calendar;

// Today in UTC: SOURCE_DATE_EPOCH when it is set to whole seconds (for
// reproducible output), else the system clock.
std::int64_t today();

// ---- decimal digits -----------------------------------------------------------

// Plain decimal digits, at most `max`.
inline std::optional<std::uint32_t> decimal(std::string_view s, std::uint32_t max) {
  const Option<u64> value = text::parse_decimal(s, max);
  if (!value) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// ---- UTF-8 ----------------------------------------------------------------------

using text::invalid_utf8;
using text::is_continuation;

// Invalid UTF-8 replaced by U+FFFD, so that JSON stays JSON.
std::string valid_utf8(std::string text);

// A file name as a terminal may show it: control characters (C0, DEL, C1,
// and the bidirectional overrides that reorder what a reader sees) as
// `\u{..}`, `\t` `\n` `\r`, a backslash as `\\`, a byte that is not UTF-8 as
// `\xFF`. Plain names come back as they are.
std::string escaped_name(std::string_view name);

// ---- lines and columns: the library's line index ---------------------------

using text::line_col;
using text::LineCol;
using text::LineIndex;

}  // namespace toolgate::cli
