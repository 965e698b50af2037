// The one file of the tool that reads TOML: toml++ is large, and compiled
// here alone, header-only, reporting failures by value.
#include "manifest.hpp"

#include <filesystem>
#include <utility>

// These settings have to come before the include, since the header reads them as it is compiled.
// With exceptions off, `toml::parse` returns a result that is tested with `!parsed`, and
// `Manifests::read` relies on that to report a syntax error.
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include "diagnostic.hpp"
#include "io.hpp"
#include "memory.hpp"
#include "values.hpp"

namespace toolgate::cli {
namespace fs = std::filesystem;

namespace {

// 64 << 20 is 67,108,864 bytes, or 64 MiB.
constexpr std::uint64_t kManifestLimit = 64U << 20U;

// A key of [package] that holds a value or `{ workspace = true }`.
template <class T>
struct Field {
  // Empty with `inherits` false means that the key is absent or that its value could not be read.
  // `package_keys` tells the two apart, since it still holds the node, and records an error for
  // the second.
  std::optional<T> value;
  bool inherits = false;
  std::size_t lo = 0, hi = 0;  // where it is written
};

std::optional<local::Edition> edition_named(std::string_view s) {
  if (s == "2015") return local::Edition::E2015;
  if (s == "2018") return local::Edition::E2018;
  if (s == "2021") return local::Edition::E2021;
  if (s == "2024") return local::Edition::E2024;
  return std::nullopt;
}

// Rust code cannot write a dash in a crate's name, so a dependency `my-gate` is used as `my_gate`.
// The argument is a copy, and the caller's key keeps its dashes.
std::string underscored(std::string s) {
  for (char& c : s) {
    if (c == '-') c = '_';
  }
  return s;
}

// A missing key and a string such as "true" both give false.
bool is_true(toml::node_view<const toml::node> v) { return v.value<bool>().value_or(false); }

}  // namespace

// Instances live behind `unique_ptr` in `manifests_`, so their addresses stay put while other
// manifests are read. `lines` stays empty when the file could not be read, so it may be
// dereferenced only once the text is loaded.
struct Manifests::Manifest {
  std::string shown;  // for people
  std::string text;
  std::optional<text::LineIndex> lines;
  bool package = false;
  bool workspace = false;
  // When this is set, the fields below may be empty or half filled, so users of a manifest test it
  // before they trust the rest.
  std::optional<std::string> error;  // rendered

  // [package]
  Field<ReleaseArg> rust_version;
  Field<local::Edition> edition;
  std::optional<std::string> workspace_path;  // package.workspace
  std::vector<std::string> names;             // toolgate's names among the dependencies
  // Kept as written, dashes included, because `crate_of` looks them up among the keys of
  // `ws_packages`, which are also as written. They are underscored only after that lookup.
  std::vector<std::string> inherited_deps;    // keys of `{ workspace = true }` dependencies

  // [workspace]: its members, what it excludes, [workspace.package] and
  // [workspace.dependencies]
  std::vector<std::string> members;
  std::vector<std::string> exclude;
  std::optional<ReleaseArg> ws_rust_version;
  std::optional<local::Edition> ws_edition;
  std::map<std::string, std::string> ws_packages;  // dependency key -> package name
};

namespace {

using Manifest = Manifests::Manifest;

// Fills one `Manifest` from its parsed tables. It borrows the manifest, whose `text` and `lines`
// must be set before `where` or `fail` is called, as both go through the line index.
class Reader {
 public:
  Reader(Manifest& m, bool color) : m_(m), color_(color) {}

  // A root manifest may hold both tables, so the two are looked at independently. Dependencies are
  // read only under [package], since a manifest with [workspace] alone has no code of its own that
  // could use them.
  void read(const toml::table& root) {
    if (const toml::table* package = root["package"].as_table()) {
      m_.package = true;
      package_keys(*package);
      for (const char* deps : {"dependencies", "dev-dependencies", "dev_dependencies",
                               "build-dependencies", "build_dependencies"}) {
        dependencies(root[deps].as_table());
      }
      if (const toml::table* targets = root["target"].as_table()) {
        // For tables such as `[target.'cfg(unix)'.dependencies]`. The condition is not evaluated:
        // a name that toolgate has on one platform counts on all of them.
        for (const auto& [cfg, target] : *targets) {
          if (!target.is_table()) continue;
          for (const char* deps : {"dependencies", "dev-dependencies", "dev_dependencies",
                                   "build-dependencies", "build_dependencies"}) {
            dependencies(target.as_table()->get_as<toml::table>(deps));
          }
        }
      }
    }
    if (const toml::table* workspace = root["workspace"].as_table()) {
      m_.workspace = true;
      workspace_keys(*workspace);
    }
  }

  // Bytes [lo, hi) of the manifest that a node was read from.
  std::pair<std::size_t, std::size_t> where(const toml::source_region& r) const {
    const std::size_t lo = m_.lines->offset(text::LineCol{r.begin.line, r.begin.column});
    const std::size_t hi = m_.lines->offset(text::LineCol{r.end.line, r.end.column});
    // The end is never put before the start, so the range handed to a diagnostic is at worst
    // empty.
    return {lo, std::max(lo, hi)};
  }

  void fail(std::string message, std::size_t lo, std::size_t hi) {
    if (m_.error) return;  // the first one is enough to fix first
    m_.error = render(message, Place{m_.shown, m_.text, lo, hi, &*m_.lines}, color_);
  }

 private:
  void package_keys(const toml::table& package) {
    const toml::node* rv = package.get("rust-version");
    if (rv != nullptr) {
      m_.rust_version = field<ReleaseArg>(*rv, [](const toml::node& n) {
        const std::optional<std::string_view> s = n.value<std::string_view>();
        return s ? parse_release_arg(*s) : std::nullopt;
      });
      // An unquoted `rust-version = 1.56` is a TOML float, not a string, so it gives no value and
      // ends here. So does `{ workspace = false }`, a table that neither inherits nor holds a
      // release.
      if (!m_.rust_version.value && !m_.rust_version.inherits) {
        fail("cannot read `rust-version`: expected a release number like \"1.56\"",
             m_.rust_version.lo, m_.rust_version.hi);
      }
    }
    const toml::node* ed = package.get("edition");
    if (ed != nullptr) {
      m_.edition = field<local::Edition>(*ed, [](const toml::node& n) {
        const std::optional<std::string_view> s = n.value<std::string_view>();
        return s ? edition_named(*s) : std::nullopt;
      });
      if (!m_.edition.value && !m_.edition.inherits) {
        fail("cannot read `edition`: expected \"2015\", \"2018\", \"2021\" or \"2024\"",
             m_.edition.lo, m_.edition.hi);
      }
    }
    if (const std::optional<std::string_view> ws = package["workspace"].value<std::string_view>()) {
      m_.workspace_path = std::string(*ws);
    }
  }

  // A table is never given to `parse`: it is only asked for `workspace = true`, which also covers
  // the dotted form `edition.workspace = true`. The place is recorded in both cases, for errors
  // found here and for those `crate_of` finds later in the workspace.
  template <class T, class Parse>
  Field<T> field(const toml::node& n, Parse parse) const {
    Field<T> f;
    std::tie(f.lo, f.hi) = where(n.source());
    if (const toml::table* t = n.as_table()) {
      f.inherits = is_true((*t)["workspace"]);
    } else {
      f.value = parse(n);
    }
    return f;
  }

  // Takes null for a table that is absent, so that callers can pass each lookup straight in. The
  // package is the key unless `package` says otherwise: `tg = { package = "toolgate" }` adds `tg`
  // to the names, and `toolgate = "1"` adds `toolgate`.
  void dependencies(const toml::table* deps) {
    if (deps == nullptr) return;
    for (const auto& [key, value] : *deps) {
      std::string package(key.str());
      if (const toml::table* t = value.as_table()) {
        if (const std::optional<std::string_view> p = (*t)["package"].value<std::string_view>()) {
          package = std::string(*p);
        } else if (is_true((*t)["workspace"])) {
          // What package this key stands for is written in the workspace's manifest, which is not
          // at hand here. `crate_of` settles it later.
          m_.inherited_deps.emplace_back(key.str());
          continue;
        }
      }
      if (package == "toolgate") m_.names.push_back(underscored(std::string(key.str())));
    }
  }

  void workspace_keys(const toml::table& workspace) {
    paths(workspace, "members", m_.members);
    paths(workspace, "exclude", m_.exclude);
    if (const toml::table* package = workspace["package"].as_table()) {
      if (const toml::node* rv = package->get("rust-version")) {
        const std::optional<std::string_view> s = rv->value<std::string_view>();
        // Nothing is left to inherit from at this level, so a plain string is required, and a `{
        // workspace = true }` table is an error here.
        m_.ws_rust_version = s ? parse_release_arg(*s) : std::nullopt;
        if (!m_.ws_rust_version) {
          const auto [lo, hi] = where(rv->source());
          fail("cannot read `rust-version`: expected a release number like \"1.56\"", lo, hi);
        }
      }
      if (const toml::node* ed = package->get("edition")) {
        const std::optional<std::string_view> s = ed->value<std::string_view>();
        m_.ws_edition = s ? edition_named(*s) : std::nullopt;
        if (!m_.ws_edition) {
          const auto [lo, hi] = where(ed->source());
          fail("cannot read `edition`: expected \"2015\", \"2018\", \"2021\" or \"2024\"", lo, hi);
        }
      }
    }
    if (const toml::table* deps = workspace["dependencies"].as_table()) {
      for (const auto& [key, value] : *deps) {
        std::string package(key.str());
        if (const toml::table* t = value.as_table()) {
          package = std::string((*t)["package"].value<std::string_view>().value_or(key.str()));
        }
        // Every dependency is recorded, not just toolgate: `serde = "1"` maps to itself, and `tg =
        // { package = "toolgate" }` maps `tg` to `toolgate`.
        m_.ws_packages[std::string(key.str())] = package;
      }
    }
  }

  // An array of paths under `key` of [workspace].
  void paths(const toml::table& workspace, const char* key, std::vector<std::string>& into) {
    const toml::node* n = workspace.get(key);
    if (n == nullptr) return;
    const toml::array* a = n->as_array();
    if (a != nullptr) {
      for (const toml::node& p : *a) {
        const std::optional<std::string_view> s = p.value<std::string_view>();
        if (!s) {
          // Null now stands for both a value that is no array and an array with an entry that is
          // no string, so one report below serves the two. Entries already copied stay in `into`,
          // but the error keeps `layout_in` from handing them out.
          a = nullptr;
          break;
        }
        into.emplace_back(*s);
      }
    }
    if (a == nullptr) {
      const auto [lo, hi] = where(n->source());
      fail(std::string("cannot read `workspace.") + key + "`: expected an array of paths", lo, hi);
    }
  }

  Manifest& m_;
  bool color_;
};

// For people: relative to the working directory when it lies below it.
std::string shown(const std::string& path, const std::string& cwd) {
  // From `/w`, the file `/w/a/Cargo.toml` is shown as `a/Cargo.toml`, while `/x/Cargo.toml` would
  // become `../x/Cargo.toml` and is shown whole. With an empty `cwd` there is no relative path,
  // and the whole path is shown too.
  const fs::path rel = fs::u8path(path).lexically_relative(fs::u8path(cwd));
  if (!rel.empty() && *rel.begin() != "..") return escaped_name(rel.generic_u8string());
  return escaped_name(path);
}

// `/a/b` gives `/a`, and `/a` gives `/`. The root is its own parent, so a walk upwards has to test
// for `/` itself or it would never end.
std::string parent_of(const std::string& folder) {
  const std::size_t slash = folder.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

std::string in_folder(const std::string& folder, const char* name) {
  return folder == "/" ? std::string("/") + name : folder + "/" + name;
}

}  // namespace

Manifests::Manifests(bool color) : color_(color) {
  // With an error code, a working folder that cannot be told gives an empty path instead of an
  // exception.
  std::error_code ec;
  cwd_ = fs::current_path(ec).generic_u8string();
}

// Defined here because the map's `unique_ptr` needs the complete `Manifest` to destroy it, and the
// header only declares that type.
Manifests::~Manifests() = default;

// Reads each file once. A manifest with an error is kept like any other, so a broken file gives
// the same diagnostic each time without being read again.
const Manifests::Manifest& Manifests::read(const std::string& file) {
  std::unique_ptr<Manifest>& slot = manifests_[file];
  if (slot) return *slot;
  slot = std::make_unique<Manifest>();
  Manifest& m = *slot;
  m.shown = shown(file, cwd_);
  Result<File, ReadFailure> r = read_regular_file(file, kManifestLimit);
  if (!r.ok()) {
    m.error = render("cannot read `" + m.shown + "`: " + r.error().why, std::nullopt, color_);
    return m;
  }
  m.text = r.take().bytes;
  // The index must exist before the parser runs, since a syntax error is placed through `where`
  // and `fail`. The text is already in its final place in the manifest and is not changed
  // afterwards.
  m.lines.emplace(take_or_throw(text::LineIndex::of(m.text)));
  Reader reader(m, color_);
  toml::parse_result parsed = toml::parse(std::string_view(m.text), std::string_view(file));
  if (!parsed) {
    const auto [lo, hi] = reader.where(parsed.error().source());
    reader.fail("`" + m.shown + "` is not TOML: " + std::string(parsed.error().description()), lo,
                hi);
    return m;
  }
  reader.read(parsed.table());
  return m;
}

// There are three outcomes: a manifest, null for a folder without one, or an error when the file's
// status cannot be had. A file that was found but is unreadable or malformed counts as the first,
// with its `error` set, so callers check both places.
Result<const Manifests::Manifest*, std::string> Manifests::manifest_in(const std::string& folder) {
  const std::string file = in_folder(folder, "Cargo.toml");
  if (manifests_.count(file) != 0) return manifests_[file].get();
  if (Result<platform::Status, platform::Failure> st = platform::status(file, true); !st.ok()) {
    const bool missing = st.error().cause == platform::Failure::Cause::Missing;
    // The second call tells a name that does not exist from a link whose target does not. Only the
    // former means there is no manifest; a dangling link is reported rather than passed over.
    if (missing && !platform::status(file, false).ok()) return nullptr;
    return render("cannot read `" + shown(file, cwd_) +
                      "`: " + (missing ? "the link points nowhere" : st.error().why),
                  std::nullopt, color_);
  }
  return &read(file);
}

Result<std::optional<Layout>, std::string> Manifests::layout_in(const std::string& folder) {
  TOOLGATE_TRY(const Manifest* m, manifest_in(folder));
  if (m == nullptr) return std::optional<Layout>();
  if (m->error) return std::string(*m->error);
  return std::optional<Layout>(Layout{m->shown, m->package, m->workspace, m->members, m->exclude});
}

const Crate& Manifests::for_file(const std::string& path) {
  const std::string absolute = !path.empty() && path[0] == '/' ? path : cwd_ + "/" + path;
  // `src/../lib.rs` under `/w` gives the folder `/w`. The `..` is resolved in the text alone,
  // without asking the file system about symbolic links.
  std::string folder = fs::u8path(absolute).lexically_normal().parent_path().generic_u8string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return for_folder(folder.empty() ? "/" : folder);
}

// Climbs by recursion until a manifest with a [package] or an error stops it, or the root is
// reached. A manifest with [workspace] alone is passed by. Each folder on the way gets its own
// entry, so a later file in a sibling folder stops at the first known ancestor. The returned
// reference stays valid, as a `std::map` does not move its entries.
const Crate& Manifests::for_folder(const std::string& folder) {
  const auto known = folders_.find(folder);
  if (known != folders_.end()) return known->second;
  Result<const Manifest*, std::string> found = manifest_in(folder);
  const Manifest* m = found.ok() ? found.value() : nullptr;
  Crate c;
  if (!found.ok()) {
    c.error = found.take_error();
  } else if (m != nullptr && (m->package || m->error)) {
    c = crate_of(*m, folder);
  } else if (folder == "/") {
    c.origin = "no Cargo.toml";
  } else {
    c = for_folder(parent_of(folder));
  }
  return folders_.emplace(folder, std::move(c)).first->second;
}

Result<const Manifests::Manifest*, std::string> Manifests::workspace_of(const Manifest& package,
                                                                        const std::string& folder) {
  if (package.workspace_path) {
    const std::string root =
        fs::u8path(folder + "/" + *package.workspace_path).lexically_normal().generic_u8string();
    TOOLGATE_TRY(const Manifest* m,
                 manifest_in(root.size() > 1 && root.back() == '/' ? root.substr(0, root.size() - 1)
                                                                   : root));
    if (m == nullptr) {
      return render("`package.workspace` in `" + package.shown + "` names `" +
                        escaped_name(*package.workspace_path) + "`, where there is no Cargo.toml",
                    std::nullopt, color_);
    }
    return m;
  }
  // The search begins in the package's own folder, because a package can be the root of its
  // workspace. A manifest with an error ends it as well: whether that one holds a [workspace]
  // cannot be told, and going past it could pick the wrong root.
  for (std::string d = folder;; d = parent_of(d)) {
    TOOLGATE_TRY(const Manifest* m, manifest_in(d));
    if (m != nullptr && (m->workspace || m->error)) return m;
    if (d == "/") break;
  }
  return render("`" + package.shown + "` inherits from its workspace, but there is none above it",
                std::nullopt, color_);
}

Crate Manifests::crate_of(const Manifest& package, const std::string& folder) {
  Crate c;
  if (package.error) {
    c.error = package.error;
    return c;
  }
  c.names.insert(c.names.end(), package.names.begin(), package.names.end());
  c.manifest = package.shown;
  // The workspace is looked for only if something is inherited, so a package that states
  // everything itself is not held up by a broken manifest above it.
  const bool inherits =
      package.rust_version.inherits || package.edition.inherits || !package.inherited_deps.empty();
  // Stays null when nothing is inherited. Each use below depends on one of the three conditions in
  // `inherits`, so a new use needs such a condition too.
  const Manifest* ws = nullptr;
  if (inherits) {
    Result<const Manifest*, std::string> found = workspace_of(package, folder);
    if (!found.ok()) {
      c.error = found.take_error();
      return c;
    }
    ws = found.value();
    if (ws->error) {
      c.error = ws->error;
      return c;
    }
  }
  // The diagnostic points at the inheriting key in the package's manifest, since the workspace's
  // has no place to show for a key it lacks.
  const auto missing = [&](const char* key, std::size_t lo, std::size_t hi) {
    return render(std::string("cannot inherit `") + key + "`: `" + ws->shown +
                      "` has no `workspace.package." + key + "`",
                  Place{package.shown, package.text, lo, hi, &*package.lines}, color_);
  };
  if (package.rust_version.inherits) {
    if (!ws->ws_rust_version) {
      c.error = missing("rust-version", package.rust_version.lo, package.rust_version.hi);
      return c;
    }
    c.rust_version = ws->ws_rust_version;
    c.origin = "rust-version in " + ws->shown;
  } else if (package.rust_version.value) {
    c.rust_version = package.rust_version.value;
    c.origin = "rust-version in " + package.shown;
  } else {
    c.origin = "no rust-version in " + package.shown;
  }
  if (package.edition.inherits) {
    if (!ws->ws_edition) {
      c.error = missing("edition", package.edition.lo, package.edition.hi);
      return c;
    }
    c.edition = *ws->ws_edition;
  } else if (package.edition.value) {
    // With no edition at all, the crate keeps the default of 2015, which is also what Cargo
    // assumes.
    c.edition = *package.edition.value;
  }
  for (const std::string& key : package.inherited_deps) {
    const auto it = ws->ws_packages.find(key);
    // A key the workspace does not list stands for the package of the same name. With `tg = {
    // workspace = true }` here and `tg = { package = "toolgate" }` there, the lookup gives
    // `toolgate` and `tg` joins the names.
    if ((it == ws->ws_packages.end() ? key : it->second) == "toolgate") {
      c.names.push_back(underscored(key));
    }
  }
  return c;
}

}  // namespace toolgate::cli
