/*
 * Works out which folders an audit of the current folder starts from. `plan_here` runs one
 * `Planner`, which reads the layout of the current folder, has `Expansion` turn the member
 * patterns into folders, drops the excluded ones and reads the layout of each that is left.
 * Trouble with the current folder's own layout sets `error` and ends the plan; trouble with a
 * single pattern or member is added to `errors` and the rest goes on. Folders are compared as
 * normalized text, so `normal` has to come before any comparison.
 */
#include "workspace.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "diagnostic.hpp"
#include "values.hpp"

namespace toolgate::cli {
namespace fs = std::filesystem;

namespace {

bool is_glob(const std::string& part) { return part.find_first_of("*?[") != std::string::npos; }

// One name against one glob as fnmatch(3) reads it without flags (`*`, `?`,
// `[...]` with `!` or `^`, `\` quoting), written here so that it is the
// same on every host. Backtracks only to the last `*`: linear in practice.
bool glob_matches(const std::string& glob, const std::string& name) {
  // `star` is the last `*` seen and `resume` the place in the name where its match ends for now.
  // With `a*c` and `abcc`, the first `c` uses up the glob too early; the `*` then takes one more
  // character and the second `c` matches.
  std::size_t g = 0, n = 0, star = std::string::npos, resume = 0;
  // Whether the class at glob[g] ('[') matches c; `end` past its ']'.
  const auto in_class = [&](std::size_t at, char c, std::size_t& end) {
    std::size_t i = at + 1;
    const bool negated = i < glob.size() && (glob[i] == '!' || glob[i] == '^');
    if (negated) ++i;
    bool hit = false;
    // `first` lets a `]` right after the opening stand for itself: `[]a]` matches `]` or `a`.
    for (bool first = true; i < glob.size() && (first || glob[i] != ']'); first = false) {
      char lo = glob[i];
      if (lo == '\\' && i + 1 < glob.size()) lo = glob[++i];
      char hi = lo;
      // A `-` just before the closing `]` is no range, so `[a-]` matches `a` or `-`.
      if (i + 2 < glob.size() && glob[i + 1] == '-' && glob[i + 2] != ']') {
        hi = glob[i + 2];
        i += 2;
      }
      hit = hit || (lo <= c && c <= hi);
      ++i;
    }
    if (i >= glob.size()) return std::optional<bool>();  // no ']': a plain '['
    end = i + 1;
    return std::optional<bool>(hit != negated);
  };
  while (n < name.size()) {
    std::size_t next = g + 1;
    bool ok = false;
    // With the glob used up but name left over, `ok` stays false, which sends the match back to
    // the last `*` or ends it.
    if (g < glob.size()) {
      const char p = glob[g];
      if (p == '*') {
        star = g++;
        resume = n;
        continue;
      }
      if (p == '?') {
        ok = true;
      } else if (p == '[') {
        std::size_t end = 0;
        const std::optional<bool> hit = in_class(g, name[n], end);
        ok = hit ? *hit : name[n] == '[';
        if (hit) next = end;
      } else if (p == '\\' && g + 1 < glob.size()) {
        ok = glob[g + 1] == name[n];
        next = g + 2;
      } else {
        ok = p == name[n];
      }
    }
    if (ok) {
      g = next;
      ++n;
    } else if (star != std::string::npos) {
      g = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (g < glob.size() && glob[g] == '*') ++g;
  // The name is used up here, and only stars may be left of the glob: `a*` matches `a`, `a?` does
  // not.
  return g == glob.size();
}

std::string normal(const fs::path& p) {
  // `crates/x/` and `crates/./x` both become `crates/x`. This works on the text alone and resolves
  // no symbolic links.
  std::string s = p.lexically_normal().generic_u8string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool is_folder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// Where one pattern of workspace.members leads, as cargo expands it: `*`,
// `?` and `[...]` within a name (a leading dot matched too), `**` for any
// depth of folders. Only folders are members; a glob that matches none is
// no error, a folder that cannot be read is.
class Expansion {
 public:
  Expansion(std::vector<std::string>& errors, bool color) : errors_(errors), color_(color) {}

  std::vector<fs::path> expand(const fs::path& root, const std::string& pattern) {
    const fs::path p = fs::u8path(pattern);
    std::vector<fs::path> at{p.is_absolute() ? fs::path("/") : root};
    for (const fs::path& part : p.relative_path()) {
      const std::string name = part.generic_u8string();
      if (name.empty() || name == ".") continue;
      std::vector<fs::path> next;
      for (const fs::path& folder : at) {
        if (name == "**") {
          every_folder(folder, next);
        } else if (is_glob(name)) {
          matching(folder, name, next);
        } else {
          // Joined without a look at the disk; whether a member is really there is left to
          // `Planner::member`.
          next.push_back(folder / name);
        }
      }
      at = std::move(next);
    }
    return at;
  }

 private:
  void matching(const fs::path& folder, const std::string& glob, std::vector<fs::path>& into) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().u8string();
      if (glob_matches(glob, name) && is_folder(it->path())) {
        into.push_back(it->path());
      }
    }
    // A path that is missing or no folder simply matches nothing. Only a folder that exists but
    // fails to list is reported, and what was found before the failure is kept.
    if (ec && is_folder(folder)) failed(folder, ec);
  }

  void every_folder(const fs::path& folder, std::vector<fs::path>& into) {
    into.push_back(folder);
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code entry;
      // Linked folders are left out, and the iterator does not enter them by default, so a link to
      // a parent cannot loop. `entry` is separate from `ec` so that one unreadable entry does not
      // end the listing.
      if (it->is_directory(entry) && !it->is_symlink(entry)) into.push_back(it->path());
    }
    if (ec && is_folder(folder)) failed(folder, ec);
  }

  void failed(const fs::path& folder, const std::error_code& ec) {
    errors_.push_back(render("cannot read the folder `" + escaped_name(folder.u8string()) +
                                 "` for `workspace.members`: " + ec.message(),
                             std::nullopt, color_));
  }

  std::vector<std::string>& errors_;
  bool color_;
};

// Whether `path` is `prefix` or lies below it, both lexically normal.
bool at_or_below(const std::string& path, const std::string& prefix) {
  // The character after the prefix must be a slash, or `/w/ab` would count as below `/w/a`. A
  // prefix of `/` already ends in one.
  return path == prefix ||
         (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
          (prefix.back() == '/' || path[prefix.size()] == '/'));
}

class Planner {
 public:
  Planner(Manifests& manifests, bool color) : manifests_(manifests), color_(color) {}

  // Moves `plan_` out, so a `Planner` is good for one call.
  Plan plan() {
    const std::string& root = manifests_.cwd();
    if (root.empty()) {
      plan_.error = render("cannot tell which folder is the current one", std::nullopt, color_);
      return std::move(plan_);
    }
    Result<std::optional<Layout>, std::string> read = manifests_.layout_in(root);
    const std::optional<Layout> layout = read.ok() ? read.value() : std::nullopt;
    if (!read.ok()) {
      plan_.error = read.take_error();
    } else if (!layout) {
      plan_.no_manifest = true;
    } else if (!layout->package && !layout->workspace) {
      plan_.error = render("`" + layout->shown +
                               "` has neither [package] nor [workspace]: there is nothing to audit",
                           std::nullopt, color_);
    } else {
      // A manifest may have both tables; the package's own folder then comes first, ahead of the
      // members.
      if (layout->package) plan_.roots.emplace_back(".");
      if (layout->workspace) members(root, *layout);
    }
    return std::move(plan_);
  }

 private:
  void members(const std::string& root, const Layout& layout) {
    std::vector<std::string> excluded;
    for (const std::string& e : layout.exclude) {
      excluded.push_back(normal(fs::u8path(root) / fs::u8path(e)));
      plan_.fenced.push_back(shown(excluded.back(), root));
    }
    Expansion expansion(plan_.errors, color_);
    std::vector<std::string> found;
    for (const std::string& pattern : layout.members) {
      for (const fs::path& p : expansion.expand(fs::u8path(root), pattern)) {
        found.push_back(normal(p));
      }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (const std::string& folder : found) {
      const bool out = std::any_of(excluded.begin(), excluded.end(),
                                   [&](const std::string& e) { return at_or_below(folder, e); });
      // With a package, the root is in `roots` already as `.`, and a pattern that leads back to it
      // must not add it twice.
      if (out || (folder == root && layout.package)) continue;
      member(folder, shown(folder, root));
    }
  }

  void member(const std::string& folder, const std::string& name) {
    // Fenced before the manifest is read, so a member that turns out to be broken is fenced as
    // well.
    plan_.fenced.push_back(name);
    Result<std::optional<Layout>, std::string> read = manifests_.layout_in(folder);
    const std::optional<Layout> layout = read.ok() ? read.value() : std::nullopt;
    if (!read.ok()) {
      plan_.errors.push_back(read.take_error());
    } else if (!layout) {
      plan_.errors.push_back(
          render("`" + escaped_name(name) + "`, a member of the workspace, has no Cargo.toml",
                 std::nullopt, color_));
    } else if (!layout->package) {
      plan_.errors.push_back(
          render("`" + layout->shown + "`, of a member of the workspace, has no [package]",
                 std::nullopt, color_));
    } else {
      plan_.roots.push_back(name);
    }
  }

  // As the walk names it: `./x` below the current folder, as `gates .`
  // names what it finds there, and `../x` beside it.
  static std::string shown(const std::string& folder, const std::string& root) {
    if (folder == root) return ".";
    // Skips the root and the slash after it: `/w/a` under `/w` gives `./a`. The root `/` is its
    // own slash, so nothing more is skipped there.
    if (at_or_below(folder, root)) return "./" + folder.substr(root.size() + (root == "/" ? 0 : 1));
    return normal(fs::u8path(folder).lexically_relative(fs::u8path(root)));
  }

  Manifests& manifests_;
  bool color_;
  Plan plan_;
};

}  // namespace

Plan plan_here(Manifests& manifests, bool color) { return Planner(manifests, color).plan(); }

}  // namespace toolgate::cli
