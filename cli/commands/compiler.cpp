/*
 * Turns text into a compiler version, either text the user wrote or the output of a compiler run
 * with `-vV`. parse_compiler tries pasted output first, then `dev`, then a dated nightly, then
 * release numbers, and the first form that fits decides. The nightly forms carry no release
 * number, so it is worked out from the day through the release calendar. detect_compiler runs the
 * program and hands its output to the same version parser that pasted output goes to.
 */
#include "compiler.hpp"

#include "date.hpp"
#include "platform.hpp"
#include "text.hpp"

namespace toolgate::cli {
namespace {

const char kForms[] =
    "expected what `rustc --version` or `rustc -vV` prints, 1.N, 1.N.P, 1.N.P-beta.K, "
    "nightly-YYYY-MM-DD or dev";

}  // namespace

std::optional<ReleaseArg> parse_release_arg(std::string_view text) {
  text = text::trim(text);
  if (text.substr(0, 2) != "1.") return std::nullopt;
  text.remove_prefix(2);
  const std::size_t dot = text.find('.');
  // For `1.56.1` the rest is `56.1` and dot is 2, giving minor 56 and patch 1; for `1.56` dot is
  // npos and substr takes everything. The limit keeps the narrowing casts exact.
  const Option<u64> minor = text::parse_decimal(text.substr(0, dot), UINT16_MAX);
  if (!minor) return std::nullopt;
  ReleaseArg r{static_cast<std::uint16_t>(*minor), std::nullopt};
  if (dot != std::string_view::npos) {
    const Option<u64> patch = text::parse_decimal(text.substr(dot + 1), UINT16_MAX);
    if (!patch) return std::nullopt;
    r.patch = static_cast<std::uint16_t>(*patch);
  }
  return r;
}

std::string release_text(const ReleaseArg& r) {
  std::string s = "1." + std::to_string(r.minor);
  if (r.patch) s += "." + std::to_string(*r.patch);
  return s;
}

Result<Version, std::string> parse_compiler(std::string_view text, std::int64_t today_day) {
  const std::string_view t = text::trim(text);
  const auto fail = [&] { return "cannot read the compiler `" + std::string(t) + "`: " + kForms; };
  // Pasted output of the compiler itself.
  if (t.find('\n') != std::string_view::npos || t.substr(0, 6) == "rustc " ||
      t.find("release:") != std::string_view::npos) {
    // An error from here is passed on as it is, without the list of accepted forms that fail adds.
    return version::parse_output(t);
  }
  if (t == "dev") {
    // The result depends on the day passed in: the same `dev` means a later minor once the
    // calendar moves on.
    const std::int64_t minor = calendar::nightly_on(today_day);
    if (minor < 0 || minor > UINT16_MAX) return fail();
    return Version{static_cast<std::uint16_t>(minor), 0, Channel::dev()};
  }
  if (t.substr(0, 8) == "nightly-") {
    const std::string_view ymd = t.substr(8);
    // With the length and both dashes fixed, the substr calls below cut out exactly the year,
    // month and day.
    if (ymd.size() != 10 || ymd[4] != '-' || ymd[7] != '-') return fail();
    const Option<u64> y = text::parse_decimal(ymd.substr(0, 4), 9999);
    const Option<u64> m = text::parse_decimal(ymd.substr(5, 2), 12);
    const Option<u64> d = text::parse_decimal(ymd.substr(8, 2), 31);
    if (!y || !m || !d) return fail();
    const Date date{static_cast<std::uint16_t>(*y), static_cast<std::uint8_t>(*m),
                    static_cast<std::uint8_t>(*d)};
    // The limits above check each number alone, so `2023-02-30` passes them and is refused only
    // here.
    if (!date::is_real(date)) return fail();
    const std::int64_t minor = calendar::nightly_on(date::day_number(date));
    if (minor < 0 || minor > UINT16_MAX) {
      return "no nightly toolchain of 1.x dates from " + to_string(date) +
             ": the release calendar starts with 1.0 on 2015-05-14";
    }
    return Version{static_cast<std::uint16_t>(minor), 0, Channel::nightly(date)};
  }
  if (t.substr(0, 2) != "1.") return fail();
  // `1.N` is 1.N.0; the longer forms are the compiler's own release strings.
  std::string release(t);
  // The search starts at 2 to skip the dot of `1.`: `1.56` becomes `1.56.0`, while `1.56.1` and
  // `1.56.0-beta.2` stay as written.
  if (t.find('.', 2) == std::string_view::npos && t.find('-') == std::string_view::npos) {
    release += ".0";
  }
  Result<Version, std::string> v = version::from_release(release, "");
  if (!v.ok()) return fail();
  return v;
}

Result<Version, std::string> detect_compiler() {
  const std::optional<std::string> env = platform::env("RUSTC");
  // An empty RUSTC counts as unset, and plain `rustc` is run.
  const bool from_env = env && !env->empty();
  const std::string program = from_env ? *env : "rustc";
  const std::string shown = from_env ? "$RUSTC (" + program + ")" : "`rustc`";

  Result<platform::Ran, platform::Failure> ran = platform::run_capture(program, {"-vV"});
  if (!ran.ok()) {
    const platform::Failure& f = ran.error();
    if (f.cause == platform::Failure::Cause::Missing) {
      return from_env ? "no Rust compiler at " + shown + ": " + f.why
                      : std::string(
                            "no Rust compiler found: set RUSTC or put rustc on PATH, or "
                            "name one with --rustc");
    }
    return "cannot run " + shown + ": " + f.why;
  }
  // The program did start, so the advice here is to name another compiler, not to install one.
  if (!ran.value().exited_zero) {
    return "`" + program + " -vV` failed; name the compiler with --rustc";
  }
  const std::string& out = ran.value().out;
  Result<Version, std::string> v = version::parse_output(out);
  if (!v.ok()) {
    // Quote the line that failed, not the whole output.
    const std::size_t at = out.find("release:");
    // Without a `release:` line this is the whole output, and its first line is the one quoted.
    const std::string_view from =
        at == std::string::npos ? std::string_view(out) : std::string_view(out).substr(at);
    const std::string_view line = text::trim(from.substr(0, from.find('\n')));
    return "`" + program + " -vV`: " + version::parse_output(line).error();
  }
  return v;
}

}  // namespace toolgate::cli
