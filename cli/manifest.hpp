// The minimum supported compiler of the crate a file belongs to: the
// `rust-version` of the nearest Cargo.toml above it (following
// `rust-version.workspace = true` up to the workspace's own manifest).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "compiler.hpp"

namespace toolgate::cli {

struct Msrv {
  std::optional<ReleaseArg> release;  // none: no rust-version declared
  std::string manifest;               // where it was read, for people; empty when none
  std::optional<std::string> error;   // a rendered diagnostic: rust-version unreadable
};

class Manifests {
 public:
  explicit Manifests(bool color) : color_(color) {}
  Msrv for_file(const std::filesystem::path& file);

 private:
  struct Read {
    bool package = false;    // has [package]
    bool workspace = false;  // has [workspace]
    bool inherits = false;   // rust-version.workspace = true
    std::optional<ReleaseArg> own;        // [package] rust-version
    std::optional<ReleaseArg> workspace_value;  // [workspace.package] rust-version
    std::optional<std::string> error;
  };
  const Read& read(const std::filesystem::path& manifest);

  bool color_;
  std::map<std::string, Read> manifests_;
  std::map<std::string, Msrv> dirs_;
};

}  // namespace toolgate::cli
