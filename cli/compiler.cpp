/*
 * Turns what a user or a compiler says about a version into a Version, with the date arithmetic
 * this needs. Dates become day numbers, and the release calendar divides those into 42-day steps
 * to find which minor number a nightly or dev compiler has. parse_compiler reads a written form,
 * and detect_compiler runs the compiler and parses its output. Both return either a Version or a
 * message, so callers must check which alternative they hold.
 */
#include "compiler.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace toolgate::cli {
namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  // C++ division rounds toward zero, which would merge the periods on both sides of it: -1 / 42 is
  // 0 with remainder -1, so the result is lowered to -1.
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool is_leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `m` must be 1 to 12, since it indexes the table unchecked.
unsigned days_in(std::int64_t y, unsigned m) {
  static constexpr unsigned kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kLengths[m - 1];
}

std::string_view trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Plain decimal digits, at most `max`.
std::optional<std::uint32_t> number(std::string_view s, std::uint32_t max) {
  // Refusing the empty string is what makes parse_release_arg reject `1.` and `1.34.`.
  if (s.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > max) return std::nullopt;
  }
  return value;
}

const char kForms[] =
    "expected what `rustc --version` or `rustc -vV` prints, 1.N, 1.N.P, 1.N.P-beta.K, "
    "nightly-YYYY-MM-DD or dev";

}  // namespace

std::int64_t day_number(std::int64_t year, unsigned month, unsigned day) {
  // Days from civil, counting years from March so that February comes last.
  const std::int64_t y = month <= 2 ? year - 1 : year;
  // Works in eras of 400 years, each 146097 days long. For 2015-05-14: era 5, yoe 15, mp 2, doy
  // 74, doe 5552, and 730485 + 5552 - 719468 = 16569.
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = month > 2 ? month - 3 : month + 9;
  // (153 * mp + 2) / 5 is the number of days before month `mp`, counted from March: 0 for March,
  // 31 for April, 61 for May.
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the number of days from 0000-03-01, where era 0 starts, to 1970-01-01.
  return era * 146097 + doe - 719468;
}

Date date_of(std::int64_t day) {
  const std::int64_t z = day + 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. The last term matters on the final day of an
  // era: for doe 146096 the sum is 146096 - 100 + 4 - 1 = 145999, which gives year 399; without it
  // the result would be 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close a year that began in March, so they belong to the next calendar
  // year.
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return Date{static_cast<std::uint16_t>(y), static_cast<std::uint8_t>(m),
              static_cast<std::uint8_t>(d)};
}

// The month is checked before days_in is called, because days_in indexes its table with it.
bool is_real(Date d) { return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= days_in(d.year, d.month); }

namespace calendar {
namespace {
const std::int64_t kFirstRelease = day_number(2015, 5, 14);
}  // namespace

std::int64_t release_day(std::int64_t minor) { return kFirstRelease + 42 * minor; }
// Rounding down keeps days before the first release negative: the day before it gives -1, the day
// itself 0, and 42 days later 1.
std::int64_t stable_on(std::int64_t day) { return floor_div(day - kFirstRelease, 42); }
}  // namespace calendar

std::int64_t today() {
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    if (const std::optional<std::uint32_t> s = number(epoch, UINT32_MAX)) {
      // The parsed value is unsigned, so plain division already rounds down; the clock below may
      // be set before 1970 and needs floor_div.
      return static_cast<std::int64_t>(*s) / 86400;
    }
  }
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return floor_div(std::chrono::duration_cast<std::chrono::seconds>(now).count(), 86400);
}

std::optional<ReleaseArg> parse_release_arg(std::string_view text) {
  text = trim(text);
  if (text.substr(0, 2) != "1.") return std::nullopt;
  text.remove_prefix(2);
  // The position is relative to the text after `1.`: for `1.34.2` the rest is `34.2` and `dot` is
  // 2. Without a second dot it is npos, and the substr below takes the whole rest as the minor
  // number.
  const std::size_t dot = text.find('.');
  const std::optional<std::uint32_t> minor = number(text.substr(0, dot), UINT16_MAX);
  if (!minor) return std::nullopt;
  ReleaseArg r{static_cast<std::uint16_t>(*minor), std::nullopt};
  if (dot != std::string_view::npos) {
    const std::optional<std::uint32_t> patch = number(text.substr(dot + 1), UINT16_MAX);
    if (!patch) return std::nullopt;
    r.patch = static_cast<std::uint16_t>(*patch);
  }
  return r;
}

std::variant<Version, std::string> parse_compiler(std::string_view text, std::int64_t today_day) {
  const std::string_view t = trim(text);
  const auto fail = [&] {
    return std::variant<Version, std::string>(
        "cannot read the compiler `" + std::string(t) + "`: " + kForms);
  };
  // Pasted output of the compiler itself.
  if (t.find('\n') != std::string_view::npos || t.substr(0, 6) == "rustc " ||
      t.find("release:") != std::string_view::npos) {
    // A failure here returns the message of parse_output, not the list of accepted forms.
    return version::parse_output(t);
  }
  if (t == "dev") {
    // A dev compiler gets the minor number that a nightly of the same day would have.
    const std::int64_t minor = calendar::nightly_on(today_day);
    if (minor < 0 || minor > UINT16_MAX) return fail();
    return Version{static_cast<std::uint16_t>(minor), 0, Channel::dev()};
  }
  if (t.substr(0, 8) == "nightly-") {
    const std::string_view ymd = t.substr(8);
    // Length and dashes are checked first, so the slices below have fixed places; `2025-1-01` has
    // nine characters and fails here.
    if (ymd.size() != 10 || ymd[4] != '-' || ymd[7] != '-') return fail();
    const std::optional<std::uint32_t> y = number(ymd.substr(0, 4), 9999);
    const std::optional<std::uint32_t> m = number(ymd.substr(5, 2), 12);
    const std::optional<std::uint32_t> d = number(ymd.substr(8, 2), 31);
    if (!y || !m || !d) return fail();
    const Date date{static_cast<std::uint16_t>(*y), static_cast<std::uint8_t>(*m),
                    static_cast<std::uint8_t>(*d)};
    // The limits above still let through month 0, day 0 and dates such as 2025-02-30.
    if (!is_real(date)) return fail();
    const std::int64_t minor = calendar::nightly_on(day_number(*y, *m, *d));
    if (minor < 0 || minor > UINT16_MAX) {
      return "no nightly toolchain of 1.x dates from " + date.to_string() +
             ": the release calendar starts with 1.0 on 2015-05-14";
    }
    return Version{static_cast<std::uint16_t>(minor), 0, Channel::nightly(date)};
  }
  if (t.substr(0, 2) != "1.") return fail();
  // `1.N` is 1.N.0; the longer forms are the compiler's own release strings.
  std::string release(t);
  // The search starts at 2 to skip the dot after the major number: `1.34` becomes `1.34.0`, while
  // `1.34.1` and anything with a dash stay as written.
  if (t.find('.', 2) == std::string_view::npos && t.find('-') == std::string_view::npos) {
    release += ".0";
  }
  std::variant<Version, std::string> v = version::from_release(release, "");
  if (std::holds_alternative<std::string>(v)) return fail();
  return v;
}

std::variant<Version, std::string> detect_compiler() {
  const char* env = std::getenv("RUSTC");
  // An empty RUSTC counts as unset.
  const bool from_env = env != nullptr && *env != '\0';
  const std::string program = from_env ? env : "rustc";
  const std::string shown = from_env ? "$RUSTC (" + program + ")" : "`rustc`";

  int fds[2];
  if (pipe(fds) != 0) return "cannot ask " + shown + ": " + std::strerror(errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output goes into the pipe; standard error is inherited, so the compiler's own
  // complaints still reach the user.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::string arg0 = program;
  std::string arg1 = "-vV";
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns the error number instead of setting errno, so the messages below use
  // `rc`. It searches PATH when the name has no slash.
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end before reading, or read would never see the end of the
  // output.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    if (rc == ENOENT) {
      return from_env ? "no Rust compiler at " + shown + ": " + std::strerror(rc)
                      : std::string("no Rust compiler found: set RUSTC or put rustc on PATH, or "
                                    "name one with --rustc");
    }
    return "cannot run " + shown + ": " + std::strerror(rc);
  }
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  int status = 0;
  // Waiting comes after the pipe has been read: a child blocked on a full pipe would never exit.
  // The loop retries when a signal interrupts the wait.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is tested first; death by a
  // signal counts as failure.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "`" + program + " -vV` failed; name the compiler with --rustc";
  }
  std::variant<Version, std::string> v = version::parse_output(out);
  if (std::holds_alternative<std::string>(v)) {
    // Quote the line that failed, not the whole output.
    const std::size_t at = out.find("release:");
    const std::string_view from = at == std::string::npos ? std::string_view(out)
                                                          : std::string_view(out).substr(at);
    const std::string_view line = trim(from.substr(0, from.find('\n')));
    return "`" + program + " -vV`: " + std::get<std::string>(version::parse_output(line));
  }
  return v;
}

}  // namespace toolgate::cli
