// What the audit needs to know of the crate a file belongs to, from the
// nearest Cargo.toml above it that cargo reads as a package: the minimum
// supported compiler (`rust-version`, also one inherited from the
// workspace), the edition whose lexical rules the file follows, and the names
// under which the crate uses toolgate (a dependency can be renamed: `tg = {
// package = "toolgate", ... }`). Cargo reads the manifests (metadata.hpp), once
// for each workspace.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "compiler.hpp"
#include "lexer.hpp"
#include "metadata.hpp"
#include "result.hpp"

namespace toolgate::cli {

struct Crate {
  std::optional<ReleaseArg> rust_version;  // none: not declared
  // Where the range starts, for people: "rust-version in Cargo.toml",
  // "no rust-version in x/Cargo.toml", "no Cargo.toml".
  std::string origin;
  // The package's Cargo.toml, named for people; empty outside any package.
  std::string manifest;
  local::Edition edition = local::Edition::E2015;
  std::vector<std::string> names{"toolgate"};
  // A rendered diagnostic: cargo cannot read the crate's manifests, and its
  // files are not audited.
  std::optional<std::string> error;
};

class Manifests {
 public:
  explicit Manifests(bool color);
  ~Manifests();
  Manifests(const Manifests&) = delete;
  Manifests& operator=(const Manifests&) = delete;

  const Crate& for_file(const std::string& path);
  // The workspace of the Cargo.toml in an absolute, lexically normal folder
  // (one that has one), as cargo loads it; or the rendered error when cargo
  // cannot read it. Its packages are those of for_file from then on.
  Result<const Loaded*, std::string> workspace_in(const std::string& folder);
  // The working folder, absolute; empty when it cannot be told.
  const std::string& cwd() const { return cwd_; }
  // A path as the tool shows it: relative to the working folder when it lies
  // below it.
  std::string shown(const std::string& path) const;

 private:
  const Crate& for_folder(const std::string& folder);
  // The crate of the Cargo.toml `file` (absolute, normal): null when cargo
  // reads it as a virtual manifest, of no package.
  const Crate* crate_at(const std::string& file);

  bool color_;
  bool subcommand_;  // run as `cargo toolgate`
  std::string cwd_;
  std::map<std::string, Loaded> workspaces_;   // by the manifest cargo was asked about
  std::map<std::string, std::string> failed_;  // rendered, by the manifest asked about
  std::map<std::string, Crate> packages_;      // by manifest
  std::map<std::string, Crate> folders_;
};

}  // namespace toolgate::cli
