/*
 * Converts civil dates to day numbers counted from 1 January 1970 and back, reads digits, replaces
 * or escapes bytes that are not UTF-8, and maps byte offsets to lines and columns. Calendar code
 * divides through `floor_div`, so days before the epoch still land in the right period. The
 * functions for bad text take one bad byte at a time from `invalid_utf8` and search on behind it.
 * Columns count code points, not bytes.
 */
#include "values.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace toolgate::cli {
namespace {

// C++ division rounds toward zero, which would put day -1 in the same period as day 0: -1 / 42 is
// 0, and this returns -1.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool is_leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `m` indexes the table unchecked and must be 1 to 12, which is why `is_real` tests the month
// first.
unsigned days_in(std::int64_t y, unsigned m) {
  static constexpr unsigned kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kLengths[m - 1];
}

// The code point of the well-formed sequence at `at` and its length.
std::pair<char32_t, std::size_t> decode(std::string_view s, std::size_t at) {
  const auto c = static_cast<unsigned char>(s[at]);
  // The lead byte alone gives the length. For C3 A9, n is 2 and cp starts as 3; the loop makes it
  // 3 << 6 | 0x29, which is 0xE9.
  const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1FU) : n == 3 ? (c & 0x0FU) : (c & 0x07U);
  for (std::size_t k = 1; k < n; ++k)
    cp = (cp << 6U) | (static_cast<unsigned char>(s[at + k]) & 0x3FU);
  return {cp, n};
}

bool hidden_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

}  // namespace

std::int64_t day_number(std::int64_t year, unsigned month, unsigned day) {
  // Days from civil, counting years from March so that February comes last.
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = month > 2 ? month - 3 : month + 9;
  // The division counts the days before month mp, March being 0: April gives 155 / 5 = 31. For 1
  // January 1970, mp is 10 and doy 306, doe is 135080, and 4 * 146097 + 135080 - 719468 is 0.
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Date date_of(std::int64_t day) {
  const std::int64_t z = day + 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. The last term matters on the final day of an
  // era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return Date{static_cast<std::uint16_t>(y), static_cast<std::uint8_t>(m),
              static_cast<std::uint8_t>(d)};
}

bool is_real(Date d) {
  return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= days_in(d.year, d.month);
}

namespace calendar {
namespace {
const std::int64_t kFirstRelease = day_number(2015, 5, 14);
}  // namespace

std::int64_t release_day(std::int64_t minor) { return kFirstRelease + 42 * minor; }
// Rounds down: 42 days after the first release gives 1, 41 days still 0, and the day before it -1.
std::int64_t stable_on(std::int64_t day) { return floor_div(day - kFirstRelease, 42); }
}  // namespace calendar

std::int64_t today() {
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    if (const std::optional<std::uint32_t> s = decimal(epoch, UINT32_MAX)) {
      return static_cast<std::int64_t>(*s) / 86400;
    }
  }
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return floor_div(std::chrono::duration_cast<std::chrono::seconds>(now).count(), 86400);
}

std::optional<std::uint32_t> decimal(std::string_view s, std::uint32_t max) {
  if (s.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > max) return std::nullopt;
  }
  return value;
}

std::string valid_utf8(std::string text) {
  std::size_t from = 0;
  while (const std::optional<std::size_t> bad = invalid_utf8(std::string_view(text).substr(from))) {
    // One byte becomes three, so the search resumes behind them: in `a\xFFb`, bad is 1 and `from`
    // becomes 4, the `b`.
    text.replace(from + *bad, 1, "\xEF\xBF\xBD");
    from += *bad + 3;
  }
  return text;
}

std::string escaped_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  std::size_t i = 0;
  while (i < name.size()) {
    const std::optional<std::size_t> bad = invalid_utf8(name.substr(i));
    // `bad` is relative to `i`. Text before `good_end` is well formed, as `decode` requires; the
    // bad byte there is written on its own below.
    const std::size_t good_end = bad ? i + *bad : name.size();
    while (i < good_end) {
      const auto [cp, n] = decode(name, i);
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
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(name[i]));
      out += buf;
      ++i;
    }
  }
  return out;
}

LineCol line_col(std::string_view text, std::size_t at) {
  LineCol lc;
  for (std::size_t i = 0; i < at && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++lc.line;
      lc.column = 1;
    } else if (!utf8_continuation(text[i])) {
      ++lc.column;
    }
  }
  return lc;
}

LineIndex::LineIndex(std::string_view text) : text_(text) {
  starts_.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') starts_.push_back(i + 1);
  }
}

LineCol LineIndex::at(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  const auto next = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const std::size_t line = static_cast<std::size_t>(next - starts_.begin());  // 1-based
  const std::size_t start = starts_[line - 1];
  LineCol lc{static_cast<std::uint32_t>(line), 1};
  for (std::size_t i = start; i < offset; ++i) {
    if (!utf8_continuation(text_[i])) ++lc.column;
  }
  return lc;
}

std::size_t LineIndex::offset(LineCol place) const {
  if (place.line == 0) return 0;
  if (place.line > starts_.size()) return text_.size();
  std::size_t i = starts_[place.line - 1];
  // Stops at the line break itself, so a column past the end of the line does not spill into the
  // next one.
  const std::size_t end = place.line < starts_.size() ? starts_[place.line] - 1 : text_.size();
  for (std::uint32_t col = 1; col < place.column && i < end; ++col) {
    ++i;
    while (i < end && utf8_continuation(text_[i])) ++i;
  }
  return i;
}

}  // namespace toolgate::cli
