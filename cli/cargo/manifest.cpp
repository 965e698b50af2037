/*
 * Finds the crate of a source file by climbing from its folder until a Cargo.toml gives a package
 * or an error. `for_file` turns the path into a folder, `for_folder` climbs and keeps one answer
 * per folder, and `crate_at` has `workspace_in` load a manifest that is not known yet. One load
 * fills `packages_` with the members cargo read and `failed_` with those it could not, so later
 * questions about them are answered from the maps. Nothing is erased from these maps, so the
 * references and pointers handed out last as long as the `Manifests` object.
 */
#include "manifest.hpp"

#include <filesystem>
#include <utility>

#include "console.hpp"
#include "diagnostic.hpp"
#include "io.hpp"
#include "memory.hpp"
#include "platform.hpp"
#include "values.hpp"

namespace toolgate::cli {
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kManifestLimit = 64U << 20U;

// A path without a slash also has `/` as its parent, so a climb from `Z:/w` goes to `Z:`, then to
// `/`, where `for_folder` stops.
std::string parent_of(const std::string& folder) {
  const std::size_t slash = folder.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

// The root is handled apart because these strings are map keys, and `//Cargo.toml` would not match
// `/Cargo.toml`.
std::string in_folder(const std::string& folder, const char* name) {
  return folder == "/" ? std::string("/") + name : folder + "/" + name;
}

// Cargo's message under ours, indented, so that its own `error:` lines read
// as the cause.
std::string indented(const std::string& message) {
  std::string s;
  // Each line brings its own leading newline, and an empty one gets no spaces: `a\n\nb` becomes
  // `\n  a\n\n  b`. A final newline adds no line.
  for (std::size_t at = 0; at < message.size();) {
    const std::size_t end = std::min(message.find('\n', at), message.size());
    s += "\n";
    if (end > at) s += "  " + message.substr(at, end - at);
    at = end + 1;
  }
  return s;
}

}  // namespace

Manifests::Manifests(bool color) : color_(color), subcommand_(program() == "cargo toolgate") {
  std::error_code ec;
  cwd_ = fs::current_path(ec).generic_u8string();
}

Manifests::~Manifests() = default;

std::string Manifests::shown(const std::string& path) const {
  // With `/w` as the working folder, `/w/a/Cargo.toml` is shown as `a/Cargo.toml`, while
  // `/v/Cargo.toml` would start with `..` and so stays absolute.
  const fs::path rel = fs::u8path(path).lexically_relative(fs::u8path(cwd_));
  if (!rel.empty() && *rel.begin() != "..") return escaped_name(rel.generic_u8string());
  return escaped_name(path);
}

Result<const Loaded*, std::string> Manifests::workspace_in(const std::string& folder) {
  const std::string file = in_folder(folder, "Cargo.toml");
  if (const auto known = workspaces_.find(file); known != workspaces_.end()) return &known->second;
  if (const auto failed = failed_.find(file); failed != failed_.end()) {
    return std::string(failed->second);
  }
  // Cargo would block on a pipe, and word a manifest it cannot open in its
  // own way: what the tool cannot read as a file is said as for any file.
  Result<File, ReadFailure> readable = read_regular_file(file, kManifestLimit);
  if (!readable.ok()) {
    std::string e =
        render("cannot read `" + shown(file) + "`: " + readable.error().why, std::nullopt, color_);
    failed_.emplace(file, e);
    return e;
  }
  Result<Loaded, std::string> loaded = load_workspace(cargo_program(subcommand_), file);
  if (!loaded.ok()) {
    std::string e = render("cargo cannot read `" + shown(file) + "`:" + indented(loaded.error()),
                           std::nullopt, color_);
    failed_.emplace(file, e);
    return e;
  }
  // Map nodes do not move, so this reference and the returned pointer stay valid when other
  // workspaces are added.
  const Loaded& l = workspaces_.emplace(file, loaded.take()).first->second;
  for (const CargoPackage& p : l.workspace.packages) {
    const std::string manifest = normal_path(p.manifest);
    Crate c;
    c.rust_version = p.rust_version;
    c.origin = (p.rust_version ? "rust-version in " : "no rust-version in ") + shown(manifest);
    c.manifest = shown(manifest);
    c.edition = p.edition;
    c.names = p.names;
    packages_.emplace(manifest, std::move(c));
  }
  // Filed under the member's own manifest, so that a later question about its files gets this
  // message without another cargo run. `emplace` keeps a message that is already there.
  for (const MemberFailure& f : l.failures) {
    failed_.emplace(in_folder(f.folder, "Cargo.toml"),
                    render("cargo cannot read `" + shown(f.folder) +
                               "`, a member of the workspace:" + indented(f.message),
                           std::nullopt, color_));
  }
  return &l;
}

const Crate* Manifests::crate_at(const std::string& file) {
  if (const auto known = packages_.find(file); known != packages_.end()) return &known->second;
  // A member that cargo could not load, when its workspace was read first.
  if (failed_.count(file) == 0 && workspaces_.count(file) == 0) {
    (void)workspace_in(parent_of(file));
    if (const auto known = packages_.find(file); known != packages_.end()) return &known->second;
  }
  // Null means either a virtual manifest or a failed load; `for_folder` tells them apart by
  // looking in `failed_`.
  return nullptr;
}

const Crate& Manifests::for_file(const std::string& path) {
  // `Z:/x` is absolute on Windows, though it does not start with `/`.
  const bool is_absolute = (!path.empty() && path[0] == '/') || fs::u8path(path).is_absolute();
  const std::string absolute = is_absolute ? path : cwd_ + "/" + path;
  std::string folder = fs::u8path(absolute).lexically_normal().parent_path().generic_u8string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return for_folder(folder.empty() ? "/" : folder);
}

const Crate& Manifests::for_folder(const std::string& folder) {
  const auto known = folders_.find(folder);
  if (known != folders_.end()) return known->second;
  const std::string file = in_folder(folder, "Cargo.toml");
  Crate c;
  if (Result<platform::Status, platform::Failure> st = platform::status(file, true); !st.ok()) {
    const bool missing = st.error().cause == platform::Failure::Cause::Missing;
    // The second look does not follow links: if it succeeds, a link is there whose target is
    // missing, which is an error and not a reason to climb.
    if (missing && !platform::status(file, false).ok()) {
      if (folder == "/") {
        c.origin = "no Cargo.toml";
      } else {
        c = for_folder(parent_of(folder));
      }
    } else {
      c.error = render("cannot read `" + shown(file) +
                           "`: " + (missing ? "the link points nowhere" : st.error().why),
                       std::nullopt, color_);
    }
  } else if (const Crate* found = crate_at(file)) {
    c = *found;
  } else if (const auto failed = failed_.find(file); failed != failed_.end()) {
    // Looked up only after `crate_at`, which may just have added the entry. The climb ends here,
    // so a broken manifest is never hidden by a package above it.
    c.error = failed->second;
  } else if (folder == "/") {
    c.origin = "no Cargo.toml";  // a virtual manifest: the package lies above, if anywhere
  } else {
    c = for_folder(parent_of(folder));
  }
  // The recursion has already stored the folders above, so every folder passed on the way has its
  // own copy of the answer.
  return folders_.emplace(folder, std::move(c)).first->second;
}

}  // namespace toolgate::cli
