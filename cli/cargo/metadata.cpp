#include "metadata.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "json.hpp"
#include "platform.hpp"

extern char** environ;

namespace toolgate::cli {
namespace fs = std::filesystem;

std::string normal_path(const std::string& path) {
  std::string s = fs::u8path(path).lexically_normal().generic_u8string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

namespace {

std::optional<local::Edition> edition_named(std::string_view s) {
  if (s == "2015") return local::Edition::E2015;
  if (s == "2018") return local::Edition::E2018;
  if (s == "2021") return local::Edition::E2021;
  if (s == "2024") return local::Edition::E2024;
  return std::nullopt;
}

std::string underscored(std::string s) {
  std::replace(s.begin(), s.end(), '-', '_');
  return s;
}

std::string folder_of(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

Result<CargoPackage, std::string> package_of(const json::Value& p) {
  const std::string* name = p.string_at("name");
  const std::string* manifest = p.string_at("manifest_path");
  const std::string* edition = p.string_at("edition");
  const json::Value* deps = p.find("dependencies");
  if (name == nullptr || manifest == nullptr || edition == nullptr || deps == nullptr ||
      !deps->is(json::Value::Kind::Array)) {
    return std::string("a package without name, manifest_path, edition or dependencies");
  }
  CargoPackage c;
  // Cargo on Windows writes `Z:\w\a\Cargo.toml`, the walk `Z:/w/a/...`:
  // the tool compares paths as the walk writes them.
  c.manifest = normal_path(*manifest);
  c.folder = folder_of(c.manifest);
  const std::optional<local::Edition> e = edition_named(*edition);
  if (!e) return "edition `" + *edition + "` of `" + *name + "`, which this toolgate does not know";
  c.edition = *e;
  // Cargo before 1.58 printed no rust_version; null is none declared.
  if (const json::Value* rv = p.find("rust_version");
      rv != nullptr && !rv->is(json::Value::Kind::Null)) {
    if (!rv->is(json::Value::Kind::String) || !(c.rust_version = parse_release_arg(rv->text))) {
      return "rust_version `" + rv->text + "` of `" + *name + "`: expected a release like 1.56";
    }
  }
  for (const json::Value& d : deps->items) {
    const std::string* dep = d.string_at("name");
    if (dep == nullptr) return "a dependency of `" + *name + "` without a name";
    if (*dep != "toolgate") continue;
    const std::string* rename = d.string_at("rename");
    const std::string used = underscored(rename != nullptr ? *rename : *dep);
    if (std::find(c.names.begin(), c.names.end(), used) == c.names.end()) c.names.push_back(used);
  }
  return c;
}

}  // namespace

Result<CargoWorkspace, std::string> read_metadata(std::string_view text) {
  Result<json::Value, json::ParseError> parsed = json::parse(text);
  if (!parsed.ok()) {
    return "not JSON at byte " + std::to_string(parsed.error().offset) + ": " + parsed.error().why;
  }
  const json::Value& top = parsed.value();
  const json::Value* version = top.find("version");
  if (version == nullptr || version->text != "1") return std::string("not format version 1");
  const std::string* root = top.string_at("workspace_root");
  const json::Value* packages = top.find("packages");
  const json::Value* members = top.find("workspace_members");
  if (root == nullptr || packages == nullptr || !packages->is(json::Value::Kind::Array) ||
      members == nullptr || !members->is(json::Value::Kind::Array)) {
    return std::string("no workspace_root, packages or workspace_members");
  }
  std::set<std::string> ids;
  for (const json::Value& m : members->items) {
    if (!m.is(json::Value::Kind::String)) return std::string("a workspace member that is no id");
    ids.insert(m.text);
  }
  CargoWorkspace w;
  w.root = normal_path(*root);
  for (const json::Value& p : packages->items) {
    const std::string* id = p.string_at("id");
    if (id == nullptr) return std::string("a package without an id");
    if (ids.count(*id) == 0) continue;
    TOOLGATE_TRY(CargoPackage c, package_of(p));
    w.packages.push_back(std::move(c));
  }
  return w;
}

Result<Captured, std::string> run_captured(const std::string& program,
                                           const std::vector<std::string>& args) {
  Result<platform::Ran, platform::Failure> ran = platform::run_capture(program, args, true);
  if (!ran.ok()) return std::string(ran.error().why);
  platform::Ran r = ran.take();
  return Captured{r.code, std::move(r.out), std::move(r.err)};
}

std::string cargo_program(bool subcommand) {
  const std::optional<std::string> cargo = platform::env("CARGO");
  return subcommand && cargo && !cargo->empty() ? *cargo : "cargo";
}

namespace {

// What `cargo metadata` said: the workspace, or cargo's message.
struct Asked {
  std::optional<CargoWorkspace> workspace;
  std::string message;
};

Result<Asked, std::string> ask(const std::string& cargo, const std::string& manifest) {
  Result<Captured, std::string> ran = run_captured(
      cargo,
      {"metadata", "--no-deps", "--format-version", "1", "--offline", "--manifest-path", manifest});
  if (!ran.ok()) return "cannot run `" + cargo + "`: " + ran.error();
  Captured c = ran.take();
  Asked a;
  if (c.status != 0) {
    a.message = std::move(c.err);
    while (!a.message.empty() && (a.message.back() == '\n' || a.message.back() == ' ')) {
      a.message.pop_back();
    }
    if (a.message.empty()) a.message = "`" + cargo + " metadata` failed and said nothing";
    return a;
  }
  Result<CargoWorkspace, std::string> read = read_metadata(c.out);
  if (!read.ok()) return "`" + cargo + " metadata` printed what it does not print: " + read.error();
  a.workspace = read.take();
  return a;
}

// The members that cargo's message blames, absolute and lexically normal:
// one it could not load, or those that are workspaces of their own.
std::vector<std::string> blamed(const std::string& message) {
  std::vector<std::string> found;
  const std::string load = "failed to load manifest for workspace member `";
  for (std::size_t at = message.find(load); at != std::string::npos;
       at = message.find(load, at + 1)) {
    const std::size_t from = at + load.size();
    const std::size_t to = message.find('`', from);
    if (to != std::string::npos) found.push_back(normal_path(message.substr(from, to - from)));
  }
  const std::string roots = "multiple workspace roots found in the same workspace:\n";
  if (const std::size_t at = message.find(roots); at != std::string::npos) {
    std::vector<std::string> listed;
    for (std::size_t line = at + roots.size(); line < message.size();) {
      const std::size_t end = std::min(message.find('\n', line), message.size());
      const std::string_view l = std::string_view(message).substr(line, end - line);
      if (l.substr(0, 2) != "  ") break;
      listed.push_back(normal_path(std::string(l.substr(2))));
      line = end + 1;
    }
    // The workspace's own root holds the others: they are the members that
    // have a [workspace] of their own.
    std::sort(listed.begin(), listed.end(),
              [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    found.insert(found.end(), listed.begin() + (listed.empty() ? 0 : 1), listed.end());
  }
  return found;
}

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
}

// `from` again at `to`, every entry a symbolic link to the original, but
// for the folders in `stands_in` (relative to `from`): those are empty
// packages, and the folders on the way to them are real folders of links.
void mirror(const fs::path& from, const fs::path& to, const std::vector<fs::path>& stands_in,
            std::size_t& made, std::error_code& ec) {
  fs::create_directories(to, ec);
  if (ec) return;
  std::set<std::string> here;
  std::map<std::string, std::vector<fs::path>> below;
  for (const fs::path& s : stands_in) {
    auto part = s.begin();
    const std::string first = part->string();
    fs::path rest;
    for (++part; part != s.end(); ++part) rest /= *part;
    if (rest.empty()) {
      here.insert(first);
    } else {
      below[first].push_back(rest);
    }
  }
  std::error_code listed;
  for (fs::directory_iterator it(from, listed), end; !listed && it != end; it.increment(listed)) {
    const std::string name = it->path().filename().u8string();
    if (here.count(name) != 0 || below.count(name) != 0) continue;
    fs::create_symlink(it->path(), to / name, ec);
    if (ec) return;
  }
  for (const std::string& name : here) {
    fs::create_directories(to / name, ec);
    if (ec) return;
    // Its name cannot be a crate's on a registry: no real package meets it.
    // No folder inside, which a member glob `**` would take for a member.
    const std::string manifest = "[package]\nname = \"toolgate-stand-in-" + std::to_string(++made) +
                                 "\"\nversion = \"0.0.0\"\nedition = \"2015\"\n[lib]\npath = "
                                 "\"lib.rs\"\n";
    for (const auto& [file, text] :
         {std::pair<fs::path, std::string>{to / name / "Cargo.toml", manifest},
          {to / name / "lib.rs", ""}}) {
      // The folder is new and the user's alone: nothing else can be there.
      std::ofstream f(file, std::ios::binary);
      if (!(f << text) || !(f.flush())) {
        ec = std::make_error_code(std::errc::io_error);
        return;
      }
    }
  }
  for (const auto& [name, rest] : below) {
    mirror(from / name, to / name, rest, made, ec);
    if (ec) return;
  }
}

// A new folder in the temporary folder that only the user can enter. Made
// under a name nobody else has made (creating a folder takes no existing
// one, nor a link in its place).
Result<fs::path, std::string> private_folder() {
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) return "cannot make a folder for cargo: " + ec.message();
  const auto seed =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const fs::path p = base / ("toolgate-workspace-" + std::to_string(seed + attempt));
    if (fs::create_directory(p, ec)) {
      fs::permissions(p, fs::perms::owner_all, ec);
      if (ec) {
        fs::remove(p, ec);
        break;
      }
      return p;
    }
    if (ec) break;
  }
  return "cannot make a folder for cargo: " + (ec ? ec.message() : std::string("every name taken"));
}

// Cargo asked on a copy of the workspace in which each blamed member is
// an empty package.
class StandIns {
 public:
  StandIns(const std::string& cargo, const std::string& manifest)
      : cargo_(cargo), manifest_(manifest) {}
  ~StandIns() { clear(); }
  StandIns(const StandIns&) = delete;
  StandIns& operator=(const StandIns&) = delete;

  Result<Asked, std::string> ask_without(const std::vector<std::string>& members) {
    clear();
    TOOLGATE_TRY(const fs::path made_here, private_folder());
    temp_ = made_here.generic_u8string();
    // The copy is of the whole file system, so that cargo finds above the
    // manifest whatever it finds above the original: the workspace's root,
    // its configuration.
    const std::string copy = temp_ + "/w";
    std::vector<fs::path> relative;
    for (const std::string& m : members) relative.push_back(fs::u8path(m).relative_path());
    std::error_code ec;
    std::size_t made = 0;
    mirror("/", copy, relative, made, ec);
    if (ec) return "cannot make a copy of the workspace for cargo: " + ec.message();
    TOOLGATE_TRY(Asked a, ask(cargo_, copy + manifest_));
    // Back to the user's paths.
    replace_all(a.message, copy + "/", "/");
    if (a.workspace) {
      replace_all(a.workspace->root, copy + "/", "/");
      for (CargoPackage& p : a.workspace->packages) {
        replace_all(p.manifest, copy + "/", "/");
        replace_all(p.folder, copy + "/", "/");
      }
    }
    return a;
  }

 private:
  void clear() {
    if (temp_.empty()) return;
    std::error_code ec;
    fs::remove_all(temp_, ec);  // removes the links, never what they point to
    temp_.clear();
  }

  std::string cargo_;
  std::string manifest_;  // absolute, normal
  std::string temp_;
};

// Cargo stops at the first member it cannot load: this many are stood in
// for at most, one cargo run each.
constexpr std::size_t kMaxStandIns = 64;

}  // namespace

Result<Loaded, std::string> load_workspace(const std::string& cargo, const std::string& manifest) {
  TOOLGATE_TRY(Asked first, ask(cargo, manifest));
  Loaded l;
  if (first.workspace) {
    l.workspace = std::move(*first.workspace);
    return l;
  }
  StandIns stand_ins(cargo, normal_path(manifest));
  std::vector<std::string> members;
  Asked a = std::move(first);
  while (!a.workspace) {
    const std::vector<std::string> more = blamed(a.message);
    const bool new_ones =
        !more.empty() && std::none_of(more.begin(), more.end(), [&](const std::string& m) {
          return std::find(members.begin(), members.end(), m) != members.end() || m == "/";
        });
    if (!new_ones || members.size() + more.size() > kMaxStandIns) return std::move(a.message);
    for (const std::string& m : more) {
      members.push_back(m);
      l.failures.push_back(MemberFailure{m, a.message});
    }
    TOOLGATE_TRY(Asked next, stand_ins.ask_without(members));
    a = std::move(next);
  }
  l.workspace = std::move(*a.workspace);
  // The stand-ins are no members.
  auto& packages = l.workspace.packages;
  packages.erase(std::remove_if(packages.begin(), packages.end(),
                                [&](const CargoPackage& p) {
                                  return std::find(members.begin(), members.end(),
                                                   normal_path(p.folder)) != members.end();
                                }),
                 packages.end());
  return l;
}

}  // namespace toolgate::cli
