#include "audit.hpp"

#include <algorithm>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

#include "console.hpp"
#include "diagnostic.hpp"
#include "diff.hpp"
#include "fix.hpp"
#include "values.hpp"

namespace toolgate::cli {
namespace fs = std::filesystem;

namespace {

// The lexer's offsets are 32-bit, as rustc's are: no larger file is Rust.
constexpr std::uint64_t kSourceLimit = 0xFFFFFFFFU;

// toolgate itself builds from 1.63 on: no compiler before it can run a gate.
constexpr ReleaseArg kOwnMsrv{63, std::nullopt};

std::string relative_to(const std::string& path, const std::string& cwd) {
  const fs::path p = fs::path(path).lexically_normal();
  if (p.is_relative()) return p.generic_string();
  const fs::path rel = p.lexically_relative(cwd);
  if (!rel.empty() && *rel.begin() != "..") return rel.generic_string();
  return path;
}

std::int64_t first_of(const ReleaseArg& r) { return linear(r.minor, r.patch.value_or(0)); }
std::int64_t last_of(const ReleaseArg& r) { return linear(r.minor, r.patch.value_or(65535)); }

}  // namespace

// The names of one file: as a terminal shows it, as JSON holds it, and
// relative to the working folder.
struct Audit::Names {
  std::string path;
  std::string shown;
  std::string raw;
  std::string relative;
};

struct Audit::Judged {
  const Gate* gate;
  std::optional<Status> status;  // none: malformed
  std::string holds;
  // Stale or dead up to --until but not on every compiler after it: why a
  // rewrite would change what later compilers build.
  std::string not_forever;
};

void Audit::report_error(const std::string& rendered) {
  ++errors_;
  err(rendered);
}

void Audit::trouble(const std::string& rendered) {
  if (reported_.insert(rendered).second) report_error(rendered);
}

void Audit::error(const std::string& path, bool folder, const std::string& why) {
  report_error(render(std::string(folder ? "cannot read the folder `" : "cannot read `") +
                          escaped_name(path) + "`: " + why,
                      std::nullopt, color_err()));
}

void Audit::note(const std::string& path, const std::string& why) {
  err(render_note("skipped `" + escaped_name(path) + "`: " + why, color_err()));
}

void Audit::file(const std::string& path, bool via_link) {
  if (cwd_.empty()) {
    std::error_code ec;
    cwd_ = fs::current_path(ec).generic_string();
  }
  const Names n{path, escaped_name(path), valid_utf8(path), valid_utf8(relative_to(path, cwd_))};
  // A file that cannot be audited (out of memory, or a fault of the tool's
  // own) is told, and the walk goes on with the next.
  try {
    Result<File, ReadFailure> r = read_regular_file(path, kSourceLimit, std::move(buffer_));
    if (!r.ok()) {
      const ReadFailure& f = r.error();
      if (f.not_regular) return note(path, f.why);
      return report_error(
          render("cannot read `" + n.shown + "`: " + f.why, std::nullopt, color_err()));
    }
    File file = r.take();
    const auto [first, fresh] = seen_.emplace(file.id, n.shown);
    if (fresh) {
      audit(n, file, via_link);
    } else {
      note(path, "the same file as `" + first->second + "`");
    }
    buffer_ = std::move(file.bytes);
  } catch (const std::bad_alloc&) {
    report_error(
        render("out of memory while auditing `" + n.shown + "`", std::nullopt, color_err()));
  } catch (const std::exception& e) {
    report_error(render("cannot audit `" + n.shown + "`: " + e.what(), std::nullopt, color_err()));
  }
}

Result<Audit::Start, std::string> Audit::start_of(const Names& n, const Crate& crate) const {
  Start start{Range{}, ReleaseArg{0, std::nullopt}, ""};
  ReleaseArg& lo = start.msrv;
  std::string& origin = start.origin;
  if (options_.msrv) {
    lo = *options_.msrv;
    origin = "--msrv";
  } else {
    if (crate.rust_version) lo = *crate.rust_version;
    origin = crate.origin;
  }
  if (first_of(lo) < first_of(kOwnMsrv)) {
    origin += (options_.msrv || crate.rust_version)
                  ? " is " + release_text(lo) + ", below toolgate's own " + release_text(kOwnMsrv)
                  : ": toolgate's own " + release_text(kOwnMsrv);
    lo = kOwnMsrv;
  }
  start.range = until(first_of(lo), last_of(options_.until));
  if (start.range.lo > start.range.hi) {
    return render("`" + n.shown + "`: the minimum supported release " + release_text(lo) + " (" +
                      origin + ") is later than " + release_text(options_.until),
                  std::nullopt, color_err());
  }
  return start;
}

void Audit::audit(const Names& n, const File& file, bool via_link) {
  const Crate& crate = manifests_.for_file(n.path);
  if (crate.error) return trouble(*crate.error);
  ++tally_.files;
  // Only a file that names the crate can hold a gate: the others need no
  // lexing.
  if (!may_hold_gates(file.bytes, crate.names)) return;
  Result<Start, std::string> start = start_of(n, crate);
  if (!start.ok()) return report_error(start.error());
  const auto& [range, msrv, origin] = start.value();
  Result<FileGates, std::string> scanned =
      finder_.find(n.shown, file.bytes, crate.edition, crate.names, color_err());
  if (!scanned.ok()) return report_error(scanned.error());
  const FileGates found = scanned.take();
  for (const std::string& note : found.notes) err(render_note(n.shown + ":" + note, color_err()));

  const std::string range_text = release_text(msrv) + " to " + release_text(options_.until);
  std::vector<Judged> judged;
  for (const Gate& g : found.gates) {
    report_.range(range_text, origin);
    Judged j{&g, std::nullopt, "", ""};
    if (g.parsed) {
      const Coverage c = analyse(*g.parsed, range);
      j.status = status(c);
      j.holds = describe(c);
      // Beyond --until: a gate for releases not out then is no mistake, and
      // one stale up to it but not on every compiler after it is no safe
      // rewrite.
      if (*j.status != Status::Live) {
        const Coverage ever = analyse(*g.parsed, Range{range.lo, kForever});
        const Status later = status(ever);
        if (*j.status == Status::Dead && later != Status::Dead) {
          j.status = Status::Unreleased;
          j.holds = describe(ever);
        } else if (*j.status == Status::Stale && later != Status::Stale) {
          j.not_forever = "it holds on every compiler up to " + release_text(options_.until) +
                          " but not on all after it";
        }
      }
      tally_.count(*j.status);
    } else {
      ++tally_.malformed;
      err(g.diagnostic);
    }
    const Finding f{n.shown, n.raw, n.relative, g, j.status, j.holds, range_text};
    if (!options_.fix || !j.status) report_.gate(f);
    judged.push_back(std::move(j));
  }
  if (options_.fix) fix(n, file, found.gates, found.imports, judged, via_link);
}

void Audit::fix(const Names& n, const File& file, const std::vector<Gate>& gates,
                const std::vector<Import>& found_imports, const std::vector<Judged>& judged,
                bool via_link) {
  std::vector<FixRequest> requests;
  std::vector<FixOutcome> outcomes;  // decided here, before any rewrite
  for (std::size_t i = 0; i < judged.size(); ++i) {
    const Judged& j = judged[i];
    if (!j.status || *j.status == Status::Live || *j.status == Status::Unreleased) continue;
    if (via_link) {
      outcomes.push_back(FixOutcome{i, false, "reached through a symbolic link"});
    } else if (!j.not_forever.empty()) {
      outcomes.push_back(FixOutcome{i, false, j.not_forever});
    } else {
      requests.push_back(FixRequest{i, *j.status});
    }
  }
  const Crate& crate = manifests_.for_file(n.path);
  FileFix fixed = fix_file(file.bytes, gates, found_imports, std::move(requests), finder_, n.shown,
                           crate.edition, crate.names);
  const bool changed = fixed.text != file.bytes;
  // The rewrite must still be Rust; were it not, the fault is the tool's.
  if (fixed.unlexable) {
    report_error(render("the rewrite of `" + n.shown + "` would not lex; it is left as it was",
                        std::nullopt, color_err()));
  }
  // Written (or, for a dry run, found writable) before anything is told:
  // no rewrite is claimed that did not happen.
  const bool any_planned = std::any_of(fixed.outcomes.begin(), fixed.outcomes.end(),
                                       [](const FixOutcome& o) { return o.done; });
  if (changed && any_planned) {
    const Result<void, std::string> written = options_.dry_run
                                                  ? check_replaceable(n.path, file.id)
                                                  : replace_file(n.path, fixed.text, file.id);
    if (!written.ok()) {
      report_error(render("cannot rewrite `" + n.shown + "` in place: " + written.error() +
                              "; it is left as it was",
                          std::nullopt, color_err()));
      for (FixOutcome& o : fixed.outcomes) {
        if (o.done) o = FixOutcome{o.gate, false, "its file cannot be rewritten in place"};
      }
    }
  }
  outcomes.insert(outcomes.end(), fixed.outcomes.begin(), fixed.outcomes.end());
  std::sort(outcomes.begin(), outcomes.end(),
            [](const FixOutcome& a, const FixOutcome& b) { return a.gate < b.gate; });
  bool any_done = false;
  for (const FixOutcome& o : outcomes) {
    const Judged& j = judged[o.gate];
    report_.fixed(Finding{n.shown, n.raw, n.relative, *j.gate, j.status, j.holds, ""}, o.what,
                  o.done);
    ++(o.done ? fixes_.rewritten : fixes_.left);
    any_done = any_done || o.done;
  }
  if (!changed || !any_done) return;
  ++fixes_.files;
  if (options_.dry_run) out(unified_diff(escaped_name(n.relative), file.bytes, fixed.text));
}

}  // namespace toolgate::cli
