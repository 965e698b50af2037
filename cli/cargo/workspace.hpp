// What `gates` audits when no PATH is given, as cargo sees the current
// folder: the package whose Cargo.toml is there; when that Cargo.toml is the
// root of its workspace, each member cargo finds (workspace.members, globs
// expanded, less what workspace.exclude names) and the root package if it is
// one. A package's files are those cargo would package: none in a folder
// below it that holds a Cargo.toml of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "manifest.hpp"

namespace toolgate::cli {

struct Plan {
  // No Cargo.toml in the current folder: nothing to audit.
  bool no_manifest = false;
  // Rendered: the current folder's Cargo.toml cannot be used, and nothing
  // is audited.
  std::optional<std::string> error;
  // The folders to walk, in this order, named as the report shows them:
  // `.` for the current one, `./crates/a` for a member below it.
  std::vector<std::string> roots;
  // Folders that a walk enters only as its own root: every member, so that
  // the root package's walk leaves each to its own, and every other folder
  // below a root that holds a Cargo.toml (what the workspace excludes, a
  // package of its own).
  std::vector<std::string> fenced;
  // Rendered: members that cannot be audited. The others still are.
  std::vector<std::string> errors;
};

Plan plan_here(Manifests& manifests, bool color);

}  // namespace toolgate::cli
