// What only the tool needs of plain values: today by SOURCE_DATE_EPOCH, and
// texts made safe to show. The calendar, decimal digits, UTF-8 and the line
// index are the library's own (date.hpp, text.hpp), used by their names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace toolgate::cli {

// Today in UTC, as a day since 1970-01-01: SOURCE_DATE_EPOCH when it is set
// to whole seconds (for reproducible output), else the system clock.
std::int64_t today();

// Invalid UTF-8 replaced by U+FFFD, so that JSON stays JSON.
std::string valid_utf8(std::string text);

// A file name as a terminal may show it: control characters (C0, DEL, C1,
// and the bidirectional overrides that reorder what a reader sees) as
// `\u{..}`, `\t` `\n` `\r`, a backslash as `\\`, a byte that is not UTF-8 as
// `\xFF`. Plain names come back as they are.
std::string escaped_name(std::string_view name);

}  // namespace toolgate::cli
