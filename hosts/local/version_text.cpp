/*
 * Turns versions, dates and parse faults into text, and wraps the core's version readers so that a
 * failed read becomes a message. Both readers go through `result`, which quotes the input they
 * were given.
 */
#include "version_text.hpp"

namespace toolgate {

std::string to_string(Date d) { return std::string(date::format(d).view()); }

namespace version {
namespace {

Result<Version, std::string> result(const Parsed& p, std::string_view text) {
  // `p.version` is used only when the parse succeeded; otherwise the trimmed input is quoted, so a
  // trailing newline does not split the message.
  if (p.ok()) return p.version;
  return "cannot read the rustc version `" + std::string(text::trim(text)) +
         "`: expected a release like 1.85.0, 1.86.0-beta.3, 1.87.0-nightly or 1.87.0-dev";
}

}  // namespace

Result<Version, std::string> parse_output(std::string_view text) {
  return result(read_output(text), text);
}

Result<Version, std::string> from_release(std::string_view release, std::string_view commit_date) {
  return result(read_release(release, commit_date), release);
}

std::string describe(const Version& v) {
  // The major number is a fixed 1; only minor and patch come from `v`.
  std::string numbers = "1." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  switch (v.channel.kind) {
    case Channel::Kind::Stable: return "stable " + numbers;
    case Channel::Kind::Beta: return "beta " + numbers;
    case Channel::Kind::Nightly:
      return "nightly " + numbers + " (" + to_string(v.channel.date) + ")";
    case Channel::Kind::Dev: return "dev " + numbers;
  }
  // Reached only if `kind` holds none of the four enumerators.
  return numbers;
}

std::string_view describe(Fault fault) {
  switch (fault) {
    case Fault::None: return "";
    case Fault::NoRelease: return TOOLGATE_FAULT_RELEASE;
    case Fault::Suffix: return TOOLGATE_FAULT_SUFFIX;
    case Fault::CommitDate: return TOOLGATE_FAULT_COMMIT_DATE;
  }
  return "";
}

}  // namespace version
}  // namespace toolgate
