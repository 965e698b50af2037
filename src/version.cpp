/*
 * Reads a rustc version out of text, at run time for callers and at compile time for the compiler
 * that builds the library. A caller's whole output goes through parse_text, which only finds the
 * release and commit date strings; parse_release then judges them, and from_release and kBuiltFor
 * enter there directly. Helpers work on string views and cut off the front what they have read, so
 * each check sees what is left. Failure travels as a Parsed that is not ok until result turns it
 * into a message.
 */
#include "version.hpp"

#include <optional>

// The parser is constexpr so that COMPILER_VERSION is read when the library is
// compiled: output it cannot read fails the build, quoting the output.
namespace toolgate::version {
namespace {

// A default Parsed is a failure, so `return {}` refuses the input; `version` means something only
// when `ok` is set.
struct Parsed {
  bool ok = false;
  Version version;
};

constexpr bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

constexpr std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Leading decimal digits of `s`, at most `max`; consumes them.
constexpr std::optional<std::uint32_t> take_number(std::string_view& s, std::uint32_t max) {
  std::size_t n = 0;
  std::uint32_t value = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') {
    value = value * 10 + static_cast<std::uint32_t>(s[n] - '0');
    // Checked at each digit: with `max` 12, `13` is refused at the 3, and `s` is left uncut.
    if (value > max) return std::nullopt;
    ++n;
  }
  if (n == 0) return std::nullopt;
  s.remove_prefix(n);
  return value;
}

constexpr bool is_leap(std::uint32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr std::uint32_t days_in(std::uint32_t y, std::uint32_t m) {
  constexpr std::uint8_t lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // `m` must be 1 to 12, or the index leaves the table; take_date checks the month before it calls
  // this.
  return m == 2 && is_leap(y) ? 29 : lengths[m - 1];
}

// `YYYY-MM-DD`, a real calendar day.
constexpr std::optional<Date> take_date(std::string_view s) {
  const std::optional<std::uint32_t> y = take_number(s, 9999);
  if (!y || s.empty() || s.front() != '-') return std::nullopt;
  s.remove_prefix(1);
  const std::optional<std::uint32_t> m = take_number(s, 12);
  if (!m || *m == 0 || s.empty() || s.front() != '-') return std::nullopt;
  s.remove_prefix(1);
  const std::optional<std::uint32_t> d = take_number(s, 31);
  // The tests run left to right, so days_in gets a checked month. 2023-02-29 is refused because
  // that February has 28 days; text after the day is refused too.
  if (!d || *d == 0 || *d > days_in(*y, *m) || !s.empty()) return std::nullopt;
  return Date{static_cast<std::uint16_t>(*y), static_cast<std::uint8_t>(*m),
              static_cast<std::uint8_t>(*d)};
}

// Carries over month and year ends: 2024-02-28 gives 2024-02-29, and 2023-12-31 gives 2024-01-01.
constexpr Date next_day(Date d) {
  if (d.day < days_in(d.year, d.month))
    return Date{d.year, d.month, static_cast<std::uint8_t>(d.day + 1)};
  if (d.month < 12) return Date{d.year, static_cast<std::uint8_t>(d.month + 1), 1};
  return Date{static_cast<std::uint16_t>(d.year + 1), 1, 1};
}

constexpr Parsed parse_release(std::string_view release, std::string_view commit_date) {
  std::string_view s = trim(release);
  if (s.substr(0, 2) != "1.") return {};
  s.remove_prefix(2);
  const std::optional<std::uint32_t> minor = take_number(s, UINT16_MAX);
  if (!minor || s.empty() || s.front() != '.') return {};
  s.remove_prefix(1);
  const std::optional<std::uint32_t> patch = take_number(s, UINT16_MAX);
  if (!patch) return {};
  Parsed p{true, Version{static_cast<std::uint16_t>(*minor), static_cast<std::uint16_t>(*patch),
                         Channel::stable()}};
  if (s.empty()) return p;
  // Only a suffix may follow the patch number, so `1.95.0x` is refused.
  if (s.front() != '-') return {};
  s.remove_prefix(1);
  if (s == "dev") {
    p.version.channel = Channel::dev();
  } else if (s == "beta" || (s.substr(0, 5) == "beta." && [&] {
               std::string_view k = s.substr(5);
               // `beta.3` passes; `beta.3x` leaves an `x` in `k` and does not.
               return take_number(k, UINT32_MAX / 10).has_value() && k.empty();
             }())) {
    p.version.channel = Channel::beta();
  } else if (s == "nightly") {
    const std::string_view date = trim(commit_date);
    if (date.empty() || date == "unknown") {
      p.version.channel = Channel::dev();
    } else if (const std::optional<Date> d = take_date(date)) {
      p.version.channel = Channel::nightly(next_day(*d));
    } else {
      // A date that is there but cannot be read is a failure; it does not fall back to Dev as a
      // missing one does.
      return {};
    }
  } else {
    return {};
  }
  return p;
}

// The value of the line `key: value` in `text`, if there is one.
constexpr std::optional<std::string_view> line_value(std::string_view text, std::string_view key) {
  while (!text.empty()) {
    const std::size_t eol = text.find('\n');
    const std::string_view line = text.substr(0, eol);
    if (line.substr(0, key.size()) == key) return trim(line.substr(key.size()));
    // The last line may lack a newline. Without this break, `npos + 1` would wrap to 0, nothing
    // would be cut and the loop would never end.
    if (eol == std::string_view::npos) break;
    text.remove_prefix(eol + 1);
  }
  return std::nullopt;
}

constexpr Parsed parse_text(std::string_view text) {
  if (const std::optional<std::string_view> release = line_value(text, "release:")) {
    return parse_release(*release, line_value(text, "commit-date:").value_or(""));
  }
  // One line: `rustc 1.95.0 (59807616e 2026-04-14)`, the parenthesis optional.
  std::string_view line = trim(text.substr(0, text.find('\n')));
  // The leading word is optional, so a bare `1.95.0` reads as well.
  if (line.substr(0, 6) == "rustc ") line = trim(line.substr(6));
  const std::size_t space = line.find(' ');
  const std::string_view release = line.substr(0, space);
  std::string_view date;
  if (space != std::string_view::npos) {
    const std::string_view rest = trim(line.substr(space));
    const std::size_t close = rest.find(')');
    if (rest.empty() || rest.front() != '(' || close == std::string_view::npos) return {};
    // The front is `(`, so `close` is at least 1 and the length cannot wrap. In `(59807616e
    // 2026-04-14)` `close` is 21, and the date starts after the last space inside.
    const std::string_view inside = rest.substr(1, close - 1);
    const std::size_t last_space = inside.rfind(' ');
    if (last_space == std::string_view::npos) return {};
    date = inside.substr(last_space + 1);
  }
  return parse_release(release, date);
}

std::string unreadable(std::string_view text) {
  return "cannot read the rustc version `" + std::string(trim(text)) +
         "`: expected a release like 1.85.0, 1.86.0-beta.3, 1.87.0-nightly or 1.87.0-dev";
}

// Kept apart from the constexpr parsing because the message needs a std::string.
std::variant<Version, std::string> result(const Parsed& p, std::string_view text) {
  if (p.ok) return p.version;
  return unreadable(text);
}

}  // namespace

std::variant<Version, std::string> parse_output(std::string_view text) {
  return result(parse_text(text), text);
}

std::variant<Version, std::string> from_release(std::string_view release,
                                                std::string_view commit_date) {
  return result(parse_release(release, commit_date), release);
}

std::string describe(const Version& v) {
  std::string numbers = "1." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  switch (v.channel.kind) {
    case Channel::Kind::Stable: return "stable " + numbers;
    case Channel::Kind::Beta: return "beta " + numbers;
    case Channel::Kind::Nightly:
      return "nightly " + numbers + " (" + v.channel.date.to_string() + ")";
    case Channel::Kind::Dev: return "dev " + numbers;
  }
  // Reached only if `kind` holds none of the enumerators.
  return numbers;
}

}  // namespace toolgate::version

#if !defined(TOOLGATE_RUSTC_RELEASE) || !defined(TOOLGATE_RUSTC_COMMIT_DATE)
#error \
    "the build must define TOOLGATE_RUSTC_RELEASE and TOOLGATE_RUSTC_COMMIT_DATE from `rustc -vV`"
#endif

namespace toolgate {
namespace {
constexpr version::Parsed kBuiltFor =
    version::parse_release(TOOLGATE_RUSTC_RELEASE, TOOLGATE_RUSTC_COMMIT_DATE);
// Without this check a failed parse would pass on the default Version, a stable 1.0.0. The macros
// must be string literals, since they are joined into the message.
static_assert(kBuiltFor.ok, "cannot read the rustc version: release `" TOOLGATE_RUSTC_RELEASE
                            "`, commit-date `" TOOLGATE_RUSTC_COMMIT_DATE
                            "`: expected a release like 1.85.0, 1.86.0-beta.3, 1.87.0-nightly "
                            "or 1.87.0-dev");
}  // namespace

// The extern declaration in the header gives this const external linkage; its value is a constant,
// so it is set before any dynamic initialiser runs.
const Version COMPILER_VERSION = kBuiltFor.version;
}  // namespace toolgate
