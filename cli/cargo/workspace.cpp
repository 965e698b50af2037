/*
 * Works out what to audit when the tool is run in the current folder: the roots to walk, the
 * folders fenced off from them, and the errors to report. `plan` checks that there is a Cargo.toml
 * and has `Manifests` load its workspace; then `members` adds the other packages if this folder is
 * the workspace's root, and `fence_packages` looks for further manifests below. That order
 * matters, because the last step reads the roots and the member list the earlier ones filled.
 * Paths are compared in absolute, normal form and turned into the walk's spelling only when they
 * enter the plan.
 */
#include "workspace.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "diagnostic.hpp"
#include "platform.hpp"
#include "values.hpp"
#include "walk.hpp"

namespace toolgate::cli {
namespace fs = std::filesystem;

namespace {

// Links are not followed, so a Cargo.toml that is a link to nowhere still counts as a manifest.
bool has_manifest(const std::string& folder) {
  return platform::status(folder + "/Cargo.toml", false).ok();
}

// Whether `path` is `prefix` or lies below it, both lexically normal.
bool at_or_below(const std::string& path, const std::string& prefix) {
  // The character after the prefix must be a slash, or `/w/ab` would pass as lying below `/w/a`. A
  // prefix of `/` already ends in one. `prefix` must not be empty, since `back()` is taken of it.
  return path == prefix ||
         (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
          (prefix.back() == '/' || path[prefix.size()] == '/'));
}

class Planner {
 public:
  Planner(Manifests& manifests, bool color) : manifests_(manifests), color_(color) {}

  // Can be called once per `Planner`, because every return moves `plan_` out.
  Plan plan() {
    const std::string& root = manifests_.cwd();
    if (root.empty()) {
      plan_.error = render("cannot tell which folder is the current one", std::nullopt, color_);
      return std::move(plan_);
    }
    const std::string file = (root == "/" ? "" : root) + "/Cargo.toml";
    if (Result<platform::Status, platform::Failure> st = platform::status(file, true); !st.ok()) {
      const bool missing = st.error().cause == platform::Failure::Cause::Missing;
      // Missing both with and without following links means there is no manifest at all, which is
      // reported as a state of its own and not as an error.
      if (missing && !platform::status(file, false).ok()) {
        plan_.no_manifest = true;
      } else {
        plan_.error =
            render("cannot read `Cargo.toml`: " +
                       (missing ? std::string("the link points nowhere") : st.error().why),
                   std::nullopt, color_);
      }
      return std::move(plan_);
    }
    Result<const Loaded*, std::string> read = manifests_.workspace_in(root);
    if (!read.ok()) {
      // Already rendered by `workspace_in`, so it is passed on as it is.
      plan_.error = read.take_error();
      return std::move(plan_);
    }
    const Loaded& loaded = *read.value();
    const std::vector<CargoPackage>& packages = loaded.workspace.packages;
    // A virtual manifest has no package in this folder, so `.` is then not a root and only members
    // can be.
    if (std::any_of(packages.begin(), packages.end(),
                    [&](const CargoPackage& p) { return normal_path(p.folder) == root; })) {
      plan_.roots.emplace_back(".");
    }
    // A member of a workspace above is audited as itself; the root of one,
    // with every member.
    if (normal_path(loaded.workspace.root) == root) members(root, loaded);
    fence_packages(root);
    return std::move(plan_);
  }

 private:
  void members(const std::string& root, const Loaded& loaded) {
    std::vector<std::string> found;
    for (const CargoPackage& p : loaded.workspace.packages) {
      const std::string folder = normal_path(p.folder);
      // The root's own package was entered as `.` by `plan`; adding it here would list it twice
      // and fence it off.
      if (folder != root) found.push_back(folder);
    }
    std::vector<const MemberFailure*> failures;
    for (const MemberFailure& f : loaded.failures) failures.push_back(&f);
    std::sort(found.begin(), found.end());
    // Pointers are sorted because the failures belong to the cache in `Manifests`, which is const
    // here and keeps cargo's order.
    std::sort(failures.begin(), failures.end(),
              [](const MemberFailure* a, const MemberFailure* b) { return a->folder < b->folder; });
    for (const std::string& folder : found) {
      members_.push_back(folder);
      plan_.fenced.push_back(shown(folder, root));
      plan_.roots.push_back(shown(folder, root));
    }
    // A failed member is fenced but is not made a root, so it shows up in the plan only through
    // its fence and its error.
    for (const MemberFailure* f : failures) {
      members_.push_back(f->folder);
      const std::string name = shown(f->folder, root);
      plan_.fenced.push_back(name);
      // A folder without a manifest gets its own wording. Otherwise `for_file` finds the message
      // that `workspace_in` stored for this member, and the general sentence stands in if the
      // crate carries no error.
      if (!has_manifest(f->folder)) {
        plan_.errors.push_back(
            render("`" + escaped_name(name) + "`, a member of the workspace, has no Cargo.toml",
                   std::nullopt, color_));
      } else {
        // Rendered when cargo blamed it, with what cargo said.
        plan_.errors.push_back(
            manifests_.for_file(f->folder + "/Cargo.toml")
                .error.value_or(render(
                    "cargo cannot read `" + escaped_name(name) + "`, a member of the workspace",
                    std::nullopt, color_)));
      }
    }
    std::sort(plan_.fenced.begin(), plan_.fenced.end());
  }

  // Below each root, the first folder on every path that holds a Cargo.toml
  // of its own is none of the root's package: cargo leaves it out of the
  // package, as a member or excluded, or as a package of its own.
  void fence_packages(const std::string& root) {
    std::vector<std::string> nested;
    for (const std::string& r : plan_.roots) {
      // Roots are spelled as the walk names them, so they are resolved again here: with `/w` as
      // the root, `./a` gives `/w/a` and `../x` gives `/x`.
      const std::string top = normal_path((fs::u8path(root) / r).generic_u8string());
      std::vector<std::string> stack{top};
      while (!stack.empty()) {
        const std::string folder = stack.back();
        stack.pop_back();
        std::error_code ec;
        // A folder that cannot be listed ends its loop through `ec` without an error in the plan.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
          std::error_code type;
          const std::string name = it->path().filename().u8string();
          // `is_directory` follows links, so the `is_symlink` test is what keeps the search from
          // leaving the tree or running in circles.
          if (hidden_or_target(name) || !it->is_directory(type) || it->is_symlink(type)) continue;
          const std::string below = normal_path(it->path().generic_u8string());
          const bool member =
              std::any_of(members_.begin(), members_.end(),
                          [&](const std::string& m) { return at_or_below(below, m); });
          if (member) continue;
          // The search stops at a folder with a manifest, so with one in `x` and one in `x/y` only
          // `x` is recorded. Folders without one are stacked to be searched in turn.
          if (has_manifest(below)) {
            nested.push_back(shown(below, root));
          } else {
            stack.push_back(below);
          }
        }
      }
    }
    std::sort(nested.begin(), nested.end());
    nested.erase(std::unique(nested.begin(), nested.end()), nested.end());
    // Appended after the sorted members, so `fenced` as a whole is not in sorted order.
    plan_.fenced.insert(plan_.fenced.end(), nested.begin(), nested.end());
  }

  // As the walk names it: `./x` below the current folder, as `gates .`
  // names what it finds there, and `../x` beside it.
  static std::string shown(const std::string& folder, const std::string& root) {
    if (folder == root) return ".";
    // The slash after the root is skipped too, except for `/`, which is itself that slash: `/w/a`
    // under `/w` and `/a` under `/` both give `./a`.
    if (at_or_below(folder, root)) return "./" + folder.substr(root.size() + (root == "/" ? 0 : 1));
    return normal_path(fs::u8path(folder).lexically_relative(fs::u8path(root)).generic_u8string());
  }

  Manifests& manifests_;
  bool color_;
  Plan plan_;
  std::vector<std::string> members_;  // absolute, also those cargo could not load
};

}  // namespace

Plan plan_here(Manifests& manifests, bool color) { return Planner(manifests, color).plan(); }

}  // namespace toolgate::cli
