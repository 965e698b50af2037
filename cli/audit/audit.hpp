// The audit of `gates`: each file the walk finds read, its gates found and
// judged against the supported range of its crate, shown through a Report,
// and with --fix the stale and dead ones rewritten.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "compiler.hpp"
#include "gates.hpp"
#include "io.hpp"
#include "manifest.hpp"
#include "report.hpp"
#include "tool_error.hpp"
#include "walk.hpp"

namespace toolgate::cli {

struct AuditOptions {
  std::optional<ReleaseArg> msrv;  // --msrv, over every crate's rust-version
  ReleaseArg until;
  bool fix = false;
  bool dry_run = false;
};

class Audit : public WalkSink {
 public:
  Audit(const AuditOptions& options, Report& report, Manifests& manifests)
      : options_(options), report_(report), manifests_(manifests) {
    fixes_.dry_run = options.dry_run;
  }

  void file(const std::string& path, bool via_link) override;
  void error(const std::string& path, bool folder, const std::string& why) override;
  void note(const std::string& path, const std::string& why) override;

  // Something that cannot be audited: told once however often it comes up
  // (a manifest that every file of its crate runs into).
  void trouble(const ToolError& error);

  const Tally& tally() const { return tally_; }
  const FixTally& fixes() const { return fixes_; }
  // Something could not be read or audited.
  bool incomplete() const { return errors_ > 0; }
  // Once every file is audited, what each package must do after --fix: its
  // rust-version follow --msrv, or its dependency on toolgate go.
  void finish();

 private:
  struct Names;
  struct Judged;
  void audit(const Names& names, const File& file, bool via_link);
  // The range of a crate's files, its first release and where that is told;
  // or the error when the range is empty.
  struct Start {
    Range range;
    ReleaseArg msrv;
    std::string origin;
  };
  Result<Start, ToolError> start_of(const Names& names, const Crate& crate) const;
  void fix(const Names& names, const File& file, const std::vector<Gate>& gates,
           const std::vector<Import>& imports, const std::vector<GatedItem>& gated,
           const std::vector<Judged>& judged, bool via_link);
  void report_error(const ToolError& error);
  struct Package;
  void package_seen(Package& package, const Crate& crate);

  const AuditOptions& options_;
  Report& report_;
  Manifests& manifests_;
  Tally tally_;
  FixTally fixes_;
  int errors_ = 0;
  std::set<std::string> reported_;      // messages told once
  std::map<FileId, std::string> seen_;  // files read, by identity
  std::string cwd_;
  std::string root_;  // the repository's, for GitHub's annotations

  // A package's gates, and what --fix did with them.
  struct Package {
    std::string origin;  // of its rust-version
    std::optional<ReleaseArg> rust_version;
    bool below_msrv = false;  // its first release is below --msrv
    std::size_t gates = 0;
    std::size_t rewritten = 0;
  };
  std::map<std::string, Package> packages_;  // by manifest
  // Kept from file to file: the last file's bytes, and the finder's tables.
  std::string buffer_;
  GateFinder finder_;
};

}  // namespace toolgate::cli
