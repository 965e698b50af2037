/*
 * Asks `cargo metadata` about a workspace and turns its JSON into the member packages, with their
 * editions, minimum compilers and names for toolgate. `load_workspace` drives it: `ask` runs cargo
 * through `run_captured` and hands the output to `read_metadata`. When cargo refuses, `blamed`
 * picks the members at fault out of its message, and `StandIns` asks again on a mirror of the file
 * system where empty packages take their place. This repeats with a growing list until cargo
 * answers, or until its message names nothing new or too many. Paths from the mirror are turned
 * back into the user's before anything compares them.
 */
#include "metadata.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "json.hpp"

// POSIX leaves it to the program to declare this. It is passed on so that cargo runs in the tool's
// own environment.
extern char** environ;

namespace toolgate::cli {
namespace fs = std::filesystem;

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

// `/w/a/../b/` becomes `/w/b`. Member paths are compared as strings, and the trailing slash that
// `lexically_normal` keeps would make the same folder look like two.
std::string normal(const std::string& path) {
  std::string s = fs::path(path).lexically_normal().generic_string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// `/w/a/Cargo.toml` gives `/w/a`, `/Cargo.toml` gives `/`, and a bare file name gives `.`.
std::string folder_of(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

// Any field that is missing or of the wrong kind fails the package, and through `read_metadata`
// the whole answer, rather than leaving a default that would pass for what cargo said.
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
  c.manifest = *manifest;
  c.folder = folder_of(*manifest);
  const std::optional<local::Edition> e = edition_named(*edition);
  if (!e) return "edition `" + *edition + "` of `" + *name + "`, which this toolgate does not know";
  c.edition = *e;
  // Cargo before 1.58 printed no rust_version; null is none declared.
  if (const json::Value* rv = p.find("rust_version");
      rv != nullptr && !rv->is(json::Value::Kind::Null)) {
    // The assignment inside the condition is meant: it stores the parsed release and, when there
    // is none, leads to the error.
    if (!rv->is(json::Value::Kind::String) || !(c.rust_version = parse_release_arg(rv->text))) {
      return "rust_version `" + rv->text + "` of `" + *name + "`: expected a release like 1.56";
    }
  }
  for (const json::Value& d : deps->items) {
    const std::string* dep = d.string_at("name");
    if (dep == nullptr) return "a dependency of `" + *name + "` without a name";
    if (*dep != "toolgate") continue;
    const std::string* rename = d.string_at("rename");
    // Cargo gives the real package under `name` and the key it was renamed to under `rename`. For
    // `my-tg = { package = "toolgate" }` the code sees `my_tg`.
    const std::string used = underscored(rename != nullptr ? *rename : *dep);
    // A dependency is listed once for each table it stands in, such as normal and dev, so the same
    // name can come up again.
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
  // The number's text is compared, and it must be the format version that `ask` requests on the
  // command line.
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
  w.root = *root;
  for (const json::Value& p : packages->items) {
    const std::string* id = p.string_at("id");
    if (id == nullptr) return std::string("a package without an id");
    // Packages outside the workspace are dropped before `package_of`, so nothing odd in them can
    // fail the read.
    if (ids.count(*id) == 0) continue;
    TOOLGATE_TRY(CargoPackage c, package_of(p));
    w.packages.push_back(std::move(c));
  }
  return w;
}

Result<Captured, std::string> run_captured(const std::string& program,
                                           const std::vector<std::string>& args) {
  int out[2];
  int err[2];
  if (pipe(out) != 0) return std::string(std::strerror(errno));
  if (pipe(err) != 0) {
    // `close` may change `errno`, so the reason is kept first.
    const int why = errno;
    close(out[0]);
    close(out[1]);
    return std::string(std::strerror(why));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child gets an empty standard input, so it neither waits for the terminal nor takes input
  // meant for this tool.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  // The actions run in the order they were added: the pipes are first duplicated onto the child's
  // output and error, and only then are the original descriptors closed.
  for (const int fd : {out[0], out[1], err[0], err[1]}) {
    posix_spawn_file_actions_addclose(&actions, fd);
  }
  // `argv` needs writable, null-terminated strings. `owned` holds them and must not change once
  // the pointers are taken, since growing it would move the strings.
  std::vector<std::string> owned{program};
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Returns the error number instead of setting `errno`. A name without a slash, such as `cargo`,
  // is looked up in `PATH`.
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write ends: while one is open, reading never reaches the end of
  // the pipe and the loop below would not finish.
  close(out[1]);
  close(err[1]);
  if (rc != 0) {
    close(out[0]);
    close(err[0]);
    return std::string(std::strerror(rc));
  }
  Captured c;
  // Both pipes are read as data comes. Reading one to its end first could hang, with the child
  // blocked on writing to the other once that is full.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&c.out, &c.err};
  char buf[65536];
  for (int open = 2; open > 0;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // `poll` ignores a negative descriptor, which is how a finished pipe is left out. Any event
      // leads to a read, not `POLLIN` alone, because a closed pipe may report only a hang-up.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // Something is still open here only if `poll` itself failed.
  for (const pollfd& p : fds) {
    if (p.fd >= 0) close(p.fd);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal has no exit code. It gets -1, which `ask` takes for a failure like
  // any other nonzero status.
  c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return c;
}

// Cargo sets `CARGO` for the subcommands it runs, so the same cargo answers that started the tool.
// An empty value counts as unset.
std::string cargo_program(bool subcommand) {
  const char* env = std::getenv("CARGO");
  return subcommand && env != nullptr && *env != '\0' ? env : "cargo";
}

namespace {

// What `cargo metadata` said: the workspace, or cargo's message.
struct Asked {
  // Set when cargo succeeded; otherwise `message` says why it did not and is not empty.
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
  // This rests on the wording of cargo's messages. If neither phrase is found the list is empty,
  // and `load_workspace` passes the message on as it is.
  std::vector<std::string> found;
  const std::string load = "failed to load manifest for workspace member `";
  for (std::size_t at = message.find(load); at != std::string::npos;
       at = message.find(load, at + 1)) {
    const std::size_t from = at + load.size();
    const std::size_t to = message.find('`', from);
    if (to != std::string::npos) found.push_back(normal(message.substr(from, to - from)));
  }
  const std::string roots = "multiple workspace roots found in the same workspace:\n";
  if (const std::size_t at = message.find(roots); at != std::string::npos) {
    std::vector<std::string> listed;
    for (std::size_t line = at + roots.size(); line < message.size();) {
      // A last line without a newline gives `npos`, which `min` cuts down to the end of the
      // message.
      const std::size_t end = std::min(message.find('\n', line), message.size());
      const std::string_view l = std::string_view(message).substr(line, end - line);
      if (l.substr(0, 2) != "  ") break;
      listed.push_back(normal(std::string(l.substr(2))));
      line = end + 1;
    }
    // The workspace's own root holds the others: they are the members that
    // have a [workspace] of their own.
    std::sort(listed.begin(), listed.end(),
              [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    // With `/w`, `/w/a` and `/w/b` listed, the shortest is dropped and the other two are blamed.
    // An empty list has nothing to drop, hence the test.
    found.insert(found.end(), listed.begin() + (listed.empty() ? 0 : 1), listed.end());
  }
  return found;
}

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  // An empty string is found at every position, so the loop would not end.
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
  // Each path is split at its first part. `bad` goes into `here` and is created at this level;
  // `home/u/bad` goes into `below` under `home` with `u/bad` left over for the recursive call.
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
  // Kept apart from `ec`, so a folder that cannot be listed ends its own listing without failing
  // the mirror.
  std::error_code listed;
  for (fs::directory_iterator it(from, listed), end; !listed && it != end; it.increment(listed)) {
    const std::string name = it->path().filename().string();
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
      // The `x` makes opening fail if the file exists, so nothing is written through a link to one
      // of the user's files.
      FILE* f = std::fopen(file.c_str(), "wx");
      if (f == nullptr) {
        ec = std::error_code(errno, std::generic_category());
        return;
      }
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
  }
  for (const auto& [name, rest] : below) {
    mirror(from / name, to / name, rest, made, ec);
    if (ec) return;
  }
}

// Cargo asked on a copy of the workspace in which each blamed member is
// an empty package.
class StandIns {
 public:
  StandIns(const std::string& cargo, const std::string& manifest)
      : cargo_(cargo), manifest_(manifest) {}
  ~StandIns() { clear(); }
  // Two copies would share one temporary folder, and the first to be destroyed would remove it
  // from under the other.
  StandIns(const StandIns&) = delete;
  StandIns& operator=(const StandIns&) = delete;

  Result<Asked, std::string> ask_without(const std::vector<std::string>& members) {
    // Each call starts from a fresh copy, so `members` must be the whole list so far and not just
    // the latest additions.
    clear();
    std::string pattern = (fs::temp_directory_path() / "toolgate-workspace-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      return "cannot make a folder for cargo: " + std::string(std::strerror(errno));
    }
    // Set only once `mkdtemp` has created the folder and filled in its name, so `clear` never
    // removes a path this object did not make.
    temp_ = pattern;
    // The copy is of the whole file system, so that cargo finds above the
    // manifest whatever it finds above the original: the workspace's root,
    // its configuration.
    const std::string copy = temp_ + "/w";
    std::vector<fs::path> relative;
    // Without the leading slash, `/w/bad` becomes `w/bad`, whose first part is a name that
    // `mirror` can find in the root folder.
    for (const std::string& m : members) relative.push_back(fs::path(m).relative_path());
    std::error_code ec;
    std::size_t made = 0;
    mirror("/", copy, relative, made, ec);
    if (ec) return "cannot make a copy of the workspace for cargo: " + ec.message();
    // Plain concatenation works because `manifest_` starts with a slash: `/w/Cargo.toml` is found
    // under the copy at the same path. An early return leaves the folder to the destructor.
    TOOLGATE_TRY(Asked a, ask(cargo_, copy + manifest_));
    // Back to the user's paths.
    replace_all(a.message, copy + "/", "/");
    // The message was turned back above because `blamed` reads it next, and the folders are turned
    // back here because `load_workspace` compares them with the members' original paths.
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
  // The usual case ends here, without any temporary copy.
  if (first.workspace) {
    l.workspace = std::move(*first.workspace);
    return l;
  }
  StandIns stand_ins(cargo, normal(manifest));
  std::vector<std::string> members;
  Asked a = std::move(first);
  // Each further round adds at least one member, and the total is capped, so the loop ends.
  while (!a.workspace) {
    const std::vector<std::string> more = blamed(a.message);
    // Each blamed member must be new. One that is already stood in for means the last copy did not
    // help, and `/` cannot be replaced by an empty package. Either way cargo's latest message is
    // returned as the error.
    const bool new_ones =
        !more.empty() && std::none_of(more.begin(), more.end(), [&](const std::string& m) {
          return std::find(members.begin(), members.end(), m) != members.end() || m == "/";
        });
    if (!new_ones || members.size() + more.size() > kMaxStandIns) return std::move(a.message);
    for (const std::string& m : more) {
      members.push_back(m);
      // Members blamed together share one message, the one cargo gave before they were stood in
      // for.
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
                                  // Cargo lists the empty packages as members of the copy. Their
                                  // folders, back at the user's paths, match the entries of
                                  // `members`, which `blamed` has normalized the same way.
                                  return std::find(members.begin(), members.end(),
                                                   normal(p.folder)) != members.end();
                                }),
                 packages.end());
  return l;
}

}  // namespace toolgate::cli
