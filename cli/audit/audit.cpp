#include "audit.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

#include "console.hpp"
#include "diagnostic.hpp"
#include "diff.hpp"
#include "fix.hpp"
#include "platform.hpp"
#include "values.hpp"

namespace toolgate::cli {
namespace fs = std::filesystem;

namespace {

// The lexer's offsets are 32-bit, as rustc's are: no larger file is Rust.
constexpr std::uint64_t kSourceLimit = 0xFFFFFFFFU;

// toolgate itself builds from its rust-version on (TOOLGATE_MSRV, "1.N",
// which the build reads from the crate's Cargo.toml): no compiler before it
// can run a gate.
#ifndef TOOLGATE_MSRV
#error "TOOLGATE_MSRV must be defined by the build: the crate's rust-version"
#endif
constexpr ReleaseArg minor_release(const char* text) {
  ReleaseArg r;
  for (const char* c = text + 2; *c != '\0'; ++c) {
    r.minor = static_cast<std::uint16_t>(r.minor * 10 + (*c - '0'));
  }
  return r;
}
constexpr ReleaseArg kOwnMsrv = minor_release(TOOLGATE_MSRV);

std::string relative_to(const std::string& path, const std::string& cwd) {
  const fs::path p = fs::u8path(path).lexically_normal();
  if (p.is_relative()) return p.generic_u8string();
  const fs::path rel = p.lexically_relative(fs::u8path(cwd));
  if (!rel.empty() && *rel.begin() != "..") return rel.generic_u8string();
  return path;
}

// Where GitHub's annotations name files from: the workspace it checked out
// (GITHUB_WORKSPACE), else the root of the git repository around the working
// folder, found by its `.git` (a folder, or a file in a worktree); else the
// working folder itself.
std::string repository_root(const std::string& cwd) {
  std::error_code ec;
  if (const std::optional<std::string> ws = platform::env("GITHUB_WORKSPACE"); ws && !ws->empty()) {
    const fs::path root = fs::weakly_canonical(fs::absolute(fs::u8path(*ws), ec), ec);
    if (!ec) return root.generic_u8string();
  }
  for (fs::path p = fs::u8path(cwd); !p.empty(); p = p.parent_path()) {
    if (fs::exists(p / ".git", ec)) return p.generic_u8string();
    if (p == p.root_path()) break;
  }
  return cwd;
}

// A path for GitHub, from the repository's root when it lies below it.
std::string from_root(const std::string& path, const std::string& cwd, const std::string& root) {
  const fs::path p = fs::path(path).is_relative() ? fs::path(cwd) / path : fs::path(path);
  const fs::path rel = p.lexically_normal().lexically_relative(root);
  if (!rel.empty() && *rel.begin() != "..") return rel.generic_string();
  return relative_to(path, cwd);
}

std::int64_t first_of(const ReleaseArg& r) { return linear(r.minor, r.patch.value_or(0)); }
std::int64_t last_of(const ReleaseArg& r) { return linear(r.minor, r.patch.value_or(65535)); }

}  // namespace

// The names of one file: as a terminal shows it, as JSON holds it,
// relative to the working folder, and from the repository's root.
struct Audit::Names {
  std::string path;
  std::string shown;
  std::string raw;
  std::string relative;
  std::string from_root;
};

struct Audit::Judged {
  const Gate* gate;
  std::optional<Status> status;  // none: malformed
  std::string holds;
  // Why --fix must leave it whatever it holds on: the day no calendar has
  // that it names.
  std::string leave;
};

void Audit::report_error(const ToolError& error) {
  ++errors_;
  err(shown(error, color_err()));
}

void Audit::trouble(const ToolError& error) {
  if (reported_.insert(shown(error, false)).second) report_error(error);
}

void Audit::error(const std::string& path, bool folder, const std::string& why) {
  report_error(ToolError::trouble(why).within(
      std::string(folder ? "cannot read the folder `" : "cannot read `") + escaped_name(path) +
      "`"));
}

void Audit::note(const std::string& path, const std::string& why) {
  err(render_note("skipped `" + escaped_name(path) + "`: " + why, color_err()));
}

void Audit::file(const std::string& path, bool via_link) {
  if (cwd_.empty()) {
    std::error_code ec;
    cwd_ = fs::current_path(ec).generic_u8string();
    root_ = repository_root(cwd_);
  }
  const Names n{path, escaped_name(path), valid_utf8(path), valid_utf8(relative_to(path, cwd_)),
                valid_utf8(from_root(path, cwd_, root_))};
  // A file that cannot be audited (out of memory, or a fault of the tool's
  // own) is told, and the walk goes on with the next.
  try {
    Result<File, ReadFailure> r = read_regular_file(path, kSourceLimit, std::move(buffer_));
    if (!r.ok()) {
      const ReadFailure& f = r.error();
      return report_error(ToolError::trouble(f.why).within("cannot read `" + n.shown + "`"));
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
    report_error(ToolError::trouble("out of memory while auditing `" + n.shown + "`"));
  } catch (const std::exception& e) {
    report_error(ToolError::trouble(e.what()).within("cannot audit `" + n.shown + "`"));
  }
}

Result<Audit::Start, ToolError> Audit::start_of(const Names& n, const Crate& crate) const {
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
    return ToolError::trouble("the minimum supported release " + release_text(lo) + " (" + origin +
                              ") is later than " + release_text(options_.until))
        .within("`" + n.shown + "`");
  }
  return start;
}

void Audit::audit(const Names& n, const File& file, bool via_link) {
  const Crate& crate = manifests_.for_file(n.path);
  if (crate.error) return trouble(ToolError::shown_as(ToolError::Kind::Trouble, *crate.error));
  ++tally_.files;
  // Only a file that names the crate can hold a gate: the others need no
  // lexing.
  if (!may_hold_gates(file.bytes, crate.names)) return;
  Result<Start, ToolError> start = start_of(n, crate);
  if (!start.ok()) return report_error(start.error());
  const auto& [range, msrv, origin] = start.value();
  Result<FileGates, ToolError> scanned =
      finder_.find(n.shown, file.bytes, crate.edition, crate.names, color_err());
  if (!scanned.ok()) return report_error(scanned.error());
  const FileGates found = scanned.take();
  for (const std::string& note : found.notes) err(render_note(n.shown + ":" + note, color_err()));
  Package* package = nullptr;
  if (!crate.manifest.empty()) {
    const auto [it, fresh] = packages_.try_emplace(crate.manifest);
    package = &it->second;
    if (fresh) package_seen(*package, crate);
    package->gates += found.gates.size();
  }

  const std::string range_text = release_text(msrv) + " to " + release_text(options_.until);
  std::vector<Judged> judged;
  for (const Gate& g : found.gates) {
    report_.range(range_text, origin);
    Judged j{&g, std::nullopt, "", ""};
    if (const Expr* selector = g.parsed()) {
      const Coverage c = analyse(*selector, range);
      j.status = status(c);
      j.holds = describe(c);
      // Beyond --until: a gate for releases not out then is no mistake, and
      // one that holds on every compiler up to it but not on all after it
      // (`before(V)` with V later) is live until V.
      if (*j.status != Status::Live) {
        const Coverage ever = analyse(*selector, Range{range.lo, kForever});
        const Status later = status(ever);
        if (*j.status == Status::Dead && later != Status::Dead) {
          j.status = Status::Unreleased;
          j.holds = describe(ever);
        } else if (*j.status == Status::Stale && later != Status::Stale) {
          j.status = Status::Live;
          j.holds = describe(ever);
        }
      }
      // A day no calendar has is a slip whatever the selector holds on: its
      // author meant some other day, which no rewrite can guess.
      if (std::optional<std::string> slip = impossible_day(*selector)) {
        j.status = Status::Impossible;
        j.leave = std::move(*slip);
      }
      tally_.count(*j.status);
    } else {
      ++tally_.malformed;
      err(shown(g.malformed(), color_err()));
    }
    const Finding f{n.shown, n.raw, n.from_root, g, j.status, j.holds, range_text};
    if (!options_.fix || !j.status) report_.gate(f);
    judged.push_back(std::move(j));
  }
  if (!options_.fix) return;
  const std::size_t rewritten = fixes_.rewritten;
  fix(n, file, found.gates, found.imports, found.gated, judged, via_link);
  if (package != nullptr) package->rewritten += fixes_.rewritten - rewritten;
}

// A --msrv above the package's first release judges its gates for
// compilers its rust-version still admits: a --fix of them breaks the
// build there. Told once, by the manifest that says so.
void Audit::package_seen(Package& package, const Crate& crate) {
  package.origin = crate.origin;
  package.rust_version = crate.rust_version;
  if (!options_.msrv) return;
  const std::int64_t own =
      std::max(first_of(crate.rust_version.value_or(kOwnMsrv)), first_of(kOwnMsrv));
  if (first_of(*options_.msrv) <= own) return;
  package.below_msrv = true;
  const std::string what =
      crate.rust_version ? crate.origin + ", " + release_text(*crate.rust_version)
                         : "toolgate's own " + release_text(kOwnMsrv) + " (" + crate.origin + ")";
  err(render_warning("--msrv " + release_text(*options_.msrv) + " is above " + what, color_err()));
}

void Audit::finish() {
  if (!options_.fix) return;
  const bool dry = options_.dry_run;
  for (const auto& [manifest, p] : packages_) {
    if (p.rewritten == 0) continue;
    if (p.below_msrv) {
      err(render_warning("rust-version must follow --msrv " + release_text(*options_.msrv) +
                             ": the files --fix " + (dry ? "would rewrite" : "rewrote") +
                             " build on " + release_text(*options_.msrv) + " and later only (" +
                             p.origin +
                             (p.rust_version ? " is " + release_text(*p.rust_version) : "") + ")",
                         color_err()));
    }
    // Only when every file could be read: one that could not may hold more.
    if (p.rewritten == p.gates && errors_ == 0) {
      err(render_note(std::string("--fix ") + (dry ? "would remove" : "removed") +
                          " every gate it found in the package of `" + manifest +
                          "`: toolgate can leave that Cargo.toml",
                      color_err()));
    }
  }
}

void Audit::fix(const Names& n, const File& file, const std::vector<Gate>& gates,
                const std::vector<Import>& found_imports, const std::vector<GatedItem>& gated,
                const std::vector<Judged>& judged, bool via_link) {
  std::vector<FixRequest> requests;
  std::vector<FixOutcome> outcomes;  // decided here, before any rewrite
  for (std::size_t i = 0; i < judged.size(); ++i) {
    const Judged& j = judged[i];
    if (!j.status || *j.status == Status::Live || *j.status == Status::Unreleased) continue;
    if (via_link) {
      outcomes.push_back(FixOutcome{i, false, "reached through a symbolic link"});
    } else if (!j.leave.empty()) {
      outcomes.push_back(FixOutcome{i, false, j.leave});
    } else {
      requests.push_back(FixRequest{i, *j.status});
    }
  }
  const Crate& crate = manifests_.for_file(n.path);
  FileFix fixed = fix_file(file.bytes, gates, found_imports, std::move(requests), finder_, n.shown,
                           crate.edition, crate.names, gated);
  const bool changed = fixed.text != file.bytes;
  // The rewrite must still be Rust; were it not, the fault is the tool's.
  if (fixed.unlexable) {
    report_error(
        ToolError::trouble("the rewrite of `" + n.shown + "` would not lex; it is left as it was"));
  }
  // Written (or, for a dry run, found writable) before anything is told:
  // no rewrite is claimed that did not happen.
  const bool any_planned = std::any_of(fixed.outcomes.begin(), fixed.outcomes.end(),
                                       [](const FixOutcome& o) { return o.done; });
  if (changed && any_planned) {
    const auto write = [&]() -> Result<Replaced, NotReplaced> {
      if (!options_.dry_run) return replace_file(n.path, fixed.text, file);
      Result<void, std::string> ok = check_replaceable(n.path, file.id);
      if (!ok.ok()) return NotReplaced{ok.take_error()};
      return Replaced{};
    };
    const Result<Replaced, NotReplaced> written = write();
    if (written.ok() && written.value().note) {
      err(render_note("`" + n.shown + "`: " + *written.value().note, color_err()));
    }
    if (!written.ok()) {
      report_error(ToolError::trouble(written.error().why + "; " + written.error().after)
                       .within("cannot rewrite `" + n.shown + "` in place"));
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
