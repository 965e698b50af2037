// Packages and workspaces as cargo sees them: `cargo metadata --no-deps
// --format-version 1`, run as cargo runs its subcommands (`$CARGO` when the
// tool is `cargo toolgate`, else the `cargo` on PATH, which rustup resolves by
// the folder's toolchain file). Cargo has the last word on what a manifest
// means: members and their globs, what a member inherits from its workspace,
// renamed dependencies.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler.hpp"
#include "lexer.hpp"
#include "result.hpp"

namespace toolgate::cli {

// One package of a workspace, as cargo resolved its manifest.
struct CargoPackage {
  std::string manifest;  // absolute, lexically normal, `/` between the parts
  std::string folder;    // the manifest's, as it
  std::optional<ReleaseArg> rust_version;
  local::Edition edition = local::Edition::E2015;
  // The names under which it uses toolgate: `toolgate`, then each renamed
  // dependency on it, `-` as `_`.
  std::vector<std::string> names{"toolgate"};
};

struct CargoWorkspace {
  std::string root;                    // the workspace's folder, as a manifest
  std::vector<CargoPackage> packages;  // its members
};

// What `cargo metadata --format-version 1` printed, read; or why it cannot
// be (it is no JSON, or not of the shape cargo gives).
Result<CargoWorkspace, std::string> read_metadata(std::string_view json);

// A path lexically normal, `/` between its parts and none after them (but
// for the root): the one form in which the cargo part compares paths.
std::string normal_path(const std::string& path);

// A program's exit status and what it wrote, both streams kept apart.
struct Captured {
  int status = 0;  // the exit status; -1 when a signal ended it
  std::string out;
  std::string err;
};

// Runs `program` (looked up on PATH when it has no slash) with `args`,
// standard input closed; the message when it cannot be started. The tool's
// one way of starting cargo.
Result<Captured, std::string> run_captured(const std::string& program,
                                           const std::vector<std::string>& args);

// The cargo that reads manifests: `$CARGO` when the tool runs as `cargo
// toolgate` (`subcommand`), else `cargo`.
std::string cargo_program(bool subcommand);

// A workspace member that cargo could not load, and why.
struct MemberFailure {
  std::string folder;   // absolute, lexically normal
  std::string message;  // cargo's, paths as the user's
};

struct Loaded {
  CargoWorkspace workspace;
  std::vector<MemberFailure> failures;  // members left out, in the order cargo met them
};

// The workspace of the manifest `manifest` (absolute): `cargo metadata
// --no-deps` on it. Cargo stops at the first member it cannot load; when
// `manifest` is its workspace's root, the members it names are stood in for
// by empty packages, in a copy of the workspace made of symbolic links, and
// cargo is asked again, so that the other members are still read. The
// failure: cargo's message, or why cargo could not be run.
Result<Loaded, std::string> load_workspace(const std::string& cargo, const std::string& manifest);

}  // namespace toolgate::cli
