/*
 * Supplies the current day and makes arbitrary bytes fit to print. valid_utf8 repairs a text by
 * substitution, while escaped_name keeps every odd byte or character readable as an escape.
 */
#include "values.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "system.hpp"
#include "text.hpp"
#include "time.hpp"

namespace toolgate::cli {
namespace {

bool hidden_control(char32_t c) {
  // Beyond the control ranges, this takes in the bidirectional embeddings, overrides and isolates,
  // and the line and paragraph separators U+2028 and U+2029.
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

}  // namespace

std::int64_t today() {
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    // A value that parse_decimal rejects is ignored, and the system clock decides.
    if (const Option<u64> s = text::parse_decimal(epoch, UINT32_MAX)) {
      return time::day_of(static_cast<std::int64_t>(*s));
    }
  }
  return time::day_of(system::unix_seconds());
}

std::string valid_utf8(std::string text) {
  std::size_t from = 0;
  while (const Option<usize> bad = text::invalid_utf8(std::string_view(text).substr(from))) {
    text.replace(from + *bad, 1, "\xEF\xBF\xBD");
    // The replacement is three bytes long, so the search resumes after it: in `a`, 0xFF, `b` the
    // bad byte is at 1 and `from` becomes 4, where `b` now stands.
    from += *bad + 3;
  }
  return text;
}

std::string escaped_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  std::size_t i = 0;
  while (i < name.size()) {
    const Option<usize> bad = text::invalid_utf8(name.substr(i));
    // Only the valid stretch before the next bad byte goes through decode; the bad byte itself is
    // written below as hex.
    const std::size_t good_end = bad ? i + *bad : name.size();
    while (i < good_end) {
      const auto [cp, n] = text::decode(name, i);
      if (cp == '\\') {
        out += "\\\\";
      } else if (cp == '\t' || cp == '\n' || cp == '\r') {
        out += cp == '\t' ? "\\t" : cp == '\n' ? "\\n" : "\\r";
      } else if (hidden_control(cp)) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(cp));
        out += buf;
      } else {
        out.append(name.substr(i, n));
      }
      i += n;
    }
    if (bad) {
      char buf[8];
      // Without the cast a signed char such as 0xFF would widen to 0xFFFFFFFF and print eight
      // digits.
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(name[i]));
      out += buf;
      ++i;
    }
  }
  return out;
}

}  // namespace toolgate::cli
