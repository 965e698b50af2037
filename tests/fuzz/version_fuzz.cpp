// Arbitrary bytes as the compiler's version output, through
// version::parse_output and version::from_release.
//
// Besides running clean under ASan and UBSan, every input must satisfy:
//   - a failure quotes the text, trimmed of spaces, tabs, carriage returns
//     and line breaks, in the one message of the parser;
//   - a success is a version that could have been printed: a nightly's
//     date is a real calendar day;
//   - what version::describe says of a success, written back as `rustc -vV`
//     text and as a `rustc --version` line, parses to the same version;
//   - the first line read as a release and the rest as a commit date are
//     read by the rules of a release line (written out again here), and give
//     the same answer through from_release, through `release:` and
//     `commit-date:` lines, and (when both are single words) through a
//     `rustc RELEASE (HASH DATE)` line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "shown.hpp"
#include "version_text.hpp"

using toolgate::fuzz::shown;

namespace {

using toolgate::Channel;
using toolgate::Date;
using toolgate::Version;
using Parsed = toolgate::Result<Version, std::string>;

const Version* version_of(const Parsed& p) { return p.ok() ? &p.value() : nullptr; }
const std::string* message_of(const Parsed& p) { return p.ok() ? nullptr : &p.error(); }

std::string describe(const Parsed& p) {
  if (const Version* v = version_of(p)) return toolgate::version::describe(*v);
  return "error: " + p.error();
}

[[noreturn]] void fail(std::string_view property, std::string_view input,
                       const std::string& detail) {
  std::fprintf(stderr, "\ntoolgate_version_fuzz: property violated: %.*s\n  input: \"%s\"\n%s\n",
               static_cast<int>(property.size()), property.data(), shown(input).c_str(),
               detail.c_str());
  std::abort();
}

bool same(const Version& a, const Version& b) {
  return a.minor == b.minor && a.patch == b.patch && a.channel == b.channel;
}

bool same(const Parsed& a, const Parsed& b) {
  const Version* va = version_of(a);
  const Version* vb = version_of(b);
  if (va == nullptr || vb == nullptr) return va == vb;
  return same(*va, *vb);
}

bool leap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned month_length(unsigned y, unsigned m) {
  static const unsigned kLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kLength[m - 1];
}

bool calendar_day(Date d) {
  return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= month_length(d.year, d.month);
}

// The day before a calendar day, as text; none before year 0's first day.
std::optional<std::string> day_before(Date d) {
  unsigned y = d.year, m = d.month, day = d.day;
  if (day > 1) {
    --day;
  } else if (m > 1) {
    --m;
    day = month_length(y, m);
  } else if (y > 0) {
    --y;
    m = 12;
    day = 31;
  } else {
    return std::nullopt;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", y, m, day);
  return std::string(buf);
}

std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

void check_message(const Parsed& p, std::string_view quoted, std::string_view input) {
  const std::string* message = message_of(p);
  if (message == nullptr) return;
  const std::string expected =
      "cannot read the rustc version `" + std::string(trimmed(quoted)) +
      "`: expected a release like 1.85.0, 1.86.0-beta.3, 1.87.0-nightly or 1.87.0-dev";
  if (*message != expected) {
    fail("a failure quotes the text in the parser's message", input,
         "  got:      " + shown(*message) + "\n  expected: " + shown(expected));
  }
}

// Reads what describe() says back into the numbers and channel it names:
// "stable 1.N.P", "beta 1.N.P", "dev 1.N.P", "nightly 1.N.P (YYYY-MM-DD)".
struct Described {
  std::string channel;
  std::string numbers;  // "1.N.P"
  std::string date;     // nightly only
};

std::optional<Described> read_description(std::string_view text) {
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  Described d;
  d.channel = std::string(text.substr(0, space));
  std::string_view rest = text.substr(space + 1);
  const std::size_t paren = rest.find(" (");
  if (d.channel == "nightly") {
    if (paren == std::string_view::npos || rest.back() != ')') return std::nullopt;
    d.date = std::string(rest.substr(paren + 2, rest.size() - paren - 3));
    rest = rest.substr(0, paren);
  } else if (paren != std::string_view::npos) {
    return std::nullopt;
  }
  d.numbers = std::string(rest);
  return d;
}

void check_round_trip(const Version& v, std::string_view input) {
  const std::string said = toolgate::version::describe(v);
  const std::optional<Described> d = read_description(said);
  if (!d) fail("describe names a channel and a release", input, "  describe: " + said);

  std::string suffix, commit_date;
  if (d->channel == "stable") {
  } else if (d->channel == "beta") {
    suffix = "-beta.1";
  } else if (d->channel == "dev") {
    suffix = "-dev";
  } else if (d->channel == "nightly") {
    // The toolchain of date D carries the commit of D-1.
    const std::optional<std::string> before = day_before(v.channel.date);
    if (!before) return;  // no commit date can name the toolchain of 0000-01-01
    suffix = "-nightly";
    commit_date = *before;
  } else {
    fail("describe names a channel and a release", input, "  describe: " + said);
  }

  const std::string release = d->numbers + suffix;
  const std::string vv = "rustc " + release + " (0123456789 " +
                         (commit_date.empty() ? "2026-04-14" : commit_date) +
                         ")\nbinary: rustc\nrelease: " + release +
                         (commit_date.empty() ? "" : "\ncommit-date: " + commit_date) + "\n";
  const std::string line =
      "rustc " + release + (commit_date.empty() ? "" : " (0123456789 " + commit_date + ")");
  for (const std::string& text : {vv, line}) {
    const Parsed again = toolgate::version::parse_output(text);
    const Version* w = version_of(again);
    if (w == nullptr || !same(v, *w)) {
      fail("what describe says parses back to the same version", input,
           "  describe: " + said + "\n  text:     " + shown(text) +
               "\n  gives:    " + describe(again));
    }
  }
}

// The rules of a release line, read here without the library: `1.N.P` with N
// and P at most 65535 (leading zeros allowed), then nothing, `-beta`,
// `-beta.K`, `-dev` or `-nightly`; a nightly with a commit date `Y-M-D` (a
// calendar day) records the day after it, one with no date or `unknown` is a
// local build. A beta number too long for any real beta may go either way.
struct Reading {
  enum class Answer { Accept, Reject, Either } answer;
  Version version;
};

Reading reject() { return Reading{Reading::Answer::Reject, Version{}}; }

// Leading decimal digits, their count, and their value (capped).
struct Digits {
  std::size_t count = 0;
  std::uint64_t value = 0;
};

Digits digits(std::string_view& s) {
  Digits d;
  while (d.count < s.size() && s[d.count] >= '0' && s[d.count] <= '9') {
    d.value =
        std::min<std::uint64_t>(d.value * 10 + static_cast<unsigned>(s[d.count] - '0'), UINT32_MAX);
    ++d.count;
  }
  s.remove_prefix(d.count);
  return d;
}

std::optional<Date> calendar(std::string_view s) {
  const Digits y = digits(s);
  if (y.count == 0 || y.value > 9999 || s.empty() || s.front() != '-') return std::nullopt;
  s.remove_prefix(1);
  const Digits m = digits(s);
  if (m.count == 0 || m.value < 1 || m.value > 12 || s.empty() || s.front() != '-') {
    return std::nullopt;
  }
  s.remove_prefix(1);
  const Digits d = digits(s);
  if (d.count == 0 || !s.empty() || d.value < 1 ||
      d.value > month_length(static_cast<unsigned>(y.value), static_cast<unsigned>(m.value))) {
    return std::nullopt;
  }
  return Date{static_cast<std::uint16_t>(y.value), static_cast<std::uint8_t>(m.value),
              static_cast<std::uint8_t>(d.value)};
}

Date day_after(Date d) {
  if (d.day < month_length(d.year, d.month)) {
    return Date{d.year, d.month, static_cast<std::uint8_t>(d.day + 1)};
  }
  if (d.month < 12) return Date{d.year, static_cast<std::uint8_t>(d.month + 1), 1};
  return Date{static_cast<std::uint16_t>(d.year + 1), 1, 1};
}

Reading read(std::string_view release, std::string_view commit_date) {
  std::string_view s = trimmed(release);
  if (s.substr(0, 2) != "1.") return reject();
  s.remove_prefix(2);
  const Digits minor = digits(s);
  if (minor.count == 0 || minor.value > 65535 || s.empty() || s.front() != '.') return reject();
  s.remove_prefix(1);
  const Digits patch = digits(s);
  if (patch.count == 0 || patch.value > 65535) return reject();
  Reading r{Reading::Answer::Accept,
            Version{static_cast<std::uint16_t>(minor.value),
                    static_cast<std::uint16_t>(patch.value), Channel::stable()}};
  if (s.empty()) return r;
  if (s == "-dev") {
    r.version.channel = Channel::dev();
  } else if (s == "-beta") {
    r.version.channel = Channel::beta();
  } else if (s.substr(0, 6) == "-beta.") {
    std::string_view k = s.substr(6);
    const Digits n = digits(k);
    if (n.count == 0 || !k.empty()) return reject();
    r.version.channel = Channel::beta();
    if (n.count > 8) r.answer = Reading::Answer::Either;
  } else if (s == "-nightly") {
    const std::string_view date = trimmed(commit_date);
    if (date.empty() || date == "unknown") {
      r.version.channel = Channel::dev();
    } else if (const std::optional<Date> d = calendar(date)) {
      r.version.channel = Channel::nightly(day_after(*d));
    } else {
      return reject();
    }
  } else {
    return reject();
  }
  return r;
}

void check_reading(const Parsed& got, std::string_view release, std::string_view commit_date,
                   std::string_view input) {
  const Reading expected = read(release, commit_date);
  const Version* v = version_of(got);
  bool agrees = true;
  switch (expected.answer) {
    case Reading::Answer::Accept: agrees = v != nullptr && same(*v, expected.version); break;
    case Reading::Answer::Reject: agrees = v == nullptr; break;
    case Reading::Answer::Either: agrees = v == nullptr || same(*v, expected.version); break;
  }
  if (!agrees) {
    fail("from_release reads the release line by its rules", input,
         "  release:     \"" + shown(release) + "\"\n  commit date: \"" + shown(commit_date) +
             "\"\n  gives:       " + describe(got) + "\n  expected:    " +
             (expected.answer == Reading::Answer::Reject
                  ? std::string("an error")
                  : toolgate::version::describe(expected.version)));
  }
}

void check(std::string_view text) {
  const Parsed p = toolgate::version::parse_output(text);
  check_message(p, text, text);
  if (const Version* v = version_of(p)) {
    if (v->channel.kind == Channel::Kind::Nightly && !calendar_day(v->channel.date)) {
      fail("a nightly's date is a calendar day", text, "  gives: " + describe(p));
    }
    check_round_trip(*v, text);
  }

  // The first line as the release, the rest as the commit date.
  const std::size_t eol = text.find('\n');
  const std::string_view release = text.substr(0, eol);
  const std::string_view commit_date =
      eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
  const Parsed from = toolgate::version::from_release(release, commit_date);
  check_message(from, release, text);
  check_reading(from, release, commit_date, text);
  if (const Version* v = version_of(from)) check_round_trip(*v, text);

  if (commit_date.find('\n') != std::string_view::npos) return;
  // `release:` and `commit-date:` lines; the release line first, so that a
  // `release:` inside the date cannot be taken for it.
  const std::string lines =
      "release: " + std::string(release) + "\ncommit-date: " + std::string(commit_date) + "\n";
  const Parsed through_lines = toolgate::version::parse_output(lines);
  if (!same(from, through_lines)) {
    fail("from_release agrees with the -vV lines", text,
         "  from_release: " + describe(from) + "\n  -vV lines:    " + describe(through_lines));
  }

  // `rustc RELEASE (HASH DATE)`, when RELEASE and DATE are single words
  // that this line form can carry.
  const auto word = [](std::string_view s, std::string_view banned) {
    return !s.empty() && s.find_first_of(banned) == std::string_view::npos;
  };
  if (word(release, " \t\r\n") && word(commit_date, " \t\r\n)")) {
    const std::string one_line =
        "rustc " + std::string(release) + " (0123456789 " + std::string(commit_date) + ")";
    const Parsed through_line = toolgate::version::parse_output(one_line);
    if (!same(from, through_line)) {
      fail("from_release agrees with the --version line", text,
           "  from_release:   " + describe(from) + "\n  --version line: " + describe(through_line));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
