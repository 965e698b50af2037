// Versions and dates as std::string for people and tools: what the tool and
// the tests print, and the messages for version output that cannot be read
// (with Date::to_string). Not part of the macros' build, which has no use
// for std::string.
#pragma once

#include <string>
#include <string_view>

#include "result.hpp"
#include "version.hpp"

namespace toolgate {
// "2025-02-25"; the year padded to four digits, month and day to two.
std::string to_string(Date d);
}  // namespace toolgate

namespace toolgate::version {

// On failure: "cannot read the rustc version `TEXT`: expected a release like …".
Result<Version, std::string> parse_output(std::string_view text);
Result<Version, std::string> from_release(std::string_view release, std::string_view commit_date);

// "stable 1.95.0", "nightly 1.97.0 (2026-05-20)": for people.
std::string describe(const Version& version);

// What is wrong, in a few words ("the commit date is not a calendar day").
std::string_view describe(Fault fault);

}  // namespace toolgate::version
