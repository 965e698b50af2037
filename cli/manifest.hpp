// What the audit needs to know of the crate a file belongs to, from the
// nearest Cargo.toml above it with a [package] (and, for what it inherits
// with `workspace = true`, its workspace's root manifest): the minimum
// supported compiler (`rust-version`), the edition whose lexical rules the
// file follows, and the names under which the crate uses toolgate (a
// dependency can be renamed: `tg = { package = "toolgate", ... }`).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compiler.hpp"
#include "lexer.hpp"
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
  // A rendered diagnostic: the crate's manifests cannot be read as they must
  // be, and its files are not audited.
  std::optional<std::string> error;
};

// What a folder's own Cargo.toml says of the packages it holds.
struct Layout {
  std::string shown;  // the manifest, named for people
  bool package = false;
  bool workspace = false;
  std::vector<std::string> members;  // workspace.members, as written
  std::vector<std::string> exclude;  // workspace.exclude, as written
};

class Manifests {
 public:
  explicit Manifests(bool color);
  ~Manifests();
  Manifests(const Manifests&) = delete;
  Manifests& operator=(const Manifests&) = delete;

  const Crate& for_file(const std::string& path);
  // The Cargo.toml of an absolute, lexically normal folder, none when there
  // is none; or the rendered error when it cannot be read.
  Result<std::optional<Layout>, std::string> layout_in(const std::string& folder);
  // The working folder, absolute; empty when it cannot be told.
  const std::string& cwd() const { return cwd_; }

  struct Manifest;  // one Cargo.toml as read

 private:
  // Null when the folder has no Cargo.toml.
  Result<const Manifest*, std::string> manifest_in(const std::string& folder);
  const Manifest& read(const std::string& file);
  const Crate& for_folder(const std::string& folder);
  Crate crate_of(const Manifest& package, const std::string& folder);
  // Never null.
  Result<const Manifest*, std::string> workspace_of(const Manifest& package,
                                                    const std::string& folder);

  bool color_;
  std::string cwd_;
  std::map<std::string, std::unique_ptr<Manifest>> manifests_;  // by file
  std::map<std::string, Crate> folders_;
};

}  // namespace toolgate::cli
