// How `gates` shows what it found: text for people, JSON for programs, or
// GitHub Actions workflow commands that put each finding on its line of a
// pull request.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "coverage.hpp"
#include "gates.hpp"

namespace toolgate::cli {

enum class Format { Text, Json, Github };

// How many gates of each status, in how many files.
struct Tally {
  std::size_t files = 0;
  std::size_t live = 0;
  std::size_t stale = 0;
  std::size_t dead = 0;
  std::size_t unreleased = 0;  // hold only on releases after the range
  std::size_t impossible = 0;  // name a day the calendar does not have
  std::size_t malformed = 0;

  void count(Status status);
  std::size_t gates() const { return live + stale + dead + unreleased + impossible + malformed; }
};

// What --fix did.
struct FixTally {
  std::size_t rewritten = 0;  // gates
  std::size_t files = 0;      // files changed
  std::size_t left = 0;       // stale or dead gates left as they were
  bool dry_run = false;
};

// One gate as found, with the names of its file in each form.
struct Finding {
  const std::string& file;      // as a terminal shows it
  const std::string& raw;       // the path itself, in valid UTF-8
  const std::string& relative;  // raw, from the repository's root when below it (GitHub's)
  const Gate& gate;
  std::optional<Status> status;  // none: malformed
  std::string holds;             // where it holds, in words
  std::string range;             // the supported range: "1.56 to 1.90"
};

class Report {
 public:
  virtual ~Report() = default;
  // The supported range of the gates that follow, with where it comes from.
  virtual void range(const std::string& range, const std::string& origin) = 0;
  virtual void gate(const Finding& f) = 0;
  // What --fix did with a stale or dead gate: `done`, or left as it was.
  virtual void fixed(const Finding& f, const std::string& what, bool done) = 0;
  virtual void summary(const Tally& tally, const FixTally* fixes) = 0;
};

// With --fix the report is text; on standard error when a diff takes
// standard output.
std::unique_ptr<Report> make_report(Format format, bool to_stderr);

// GitHub's escapes for workflow commands: in a message `%`, CR and LF; in a
// property also `:` and `,`.
std::string github_message(std::string_view s);
std::string github_property(std::string_view s);

}  // namespace toolgate::cli
