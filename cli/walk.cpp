#include "walk.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "io.hpp"
#include "values.hpp"

namespace toolgate::cli {

// One thing a folder holds, told when the walk gets to it by name.
struct Walker::Entry {
  enum class Kind : std::uint8_t { Folder, File, Note, Error };
  Kind kind = Kind::File;
  std::string path;
  bool via_link = false;
  std::string why;  // notes and errors
};

namespace {

using Kind = Walker::Entry::Kind;

bool is_rs(const std::string& name) {
  return name.size() > 3 && name.compare(name.size() - 3, 3, ".rs") == 0;
}

std::string joined(const std::string& folder, const std::string& name) {
  // A folder that ends in a slash gets no second one: `/` and `a` give `/a`.
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Brings a stat mode to the same DT_ values that readdir gives, so entry has one set of types to
// test.
unsigned char type_of(mode_t mode) {
  if (S_ISDIR(mode)) return DT_DIR;
  if (S_ISREG(mode)) return DT_REG;
  if (S_ISLNK(mode)) return DT_LNK;
  if (S_ISFIFO(mode)) return DT_FIFO;
  if (S_ISSOCK(mode)) return DT_SOCK;
  if (S_ISCHR(mode)) return DT_CHR;
  if (S_ISBLK(mode)) return DT_BLK;
  return DT_UNKNOWN;
}

// Gives kind_of a mode for a type known only from readdir. Folders, regular files and links are
// dealt with before entry gets here, so they have no case.
mode_t mode_of(unsigned char type) {
  switch (type) {
    case DT_FIFO: return S_IFIFO;
    case DT_SOCK: return S_IFSOCK;
    case DT_CHR: return S_IFCHR;
    case DT_BLK: return S_IFBLK;
    default: return 0;
  }
}

std::optional<std::string> real_path(const std::string& path) {
  // With a null buffer realpath allocates the result itself, and it has to be freed here.
  char* r = realpath(path.c_str(), nullptr);
  if (r == nullptr) return std::nullopt;
  std::string s = r;
  std::free(r);
  return s;
}

// Closes the folder on every path out of a scope.
struct Folder {
  DIR* dir;
  ~Folder() {
    if (dir != nullptr) closedir(dir);
  }
};

}  // namespace

bool hidden_or_target(const std::string& name) {
  // `.` and `..` do not count as hidden.
  return name == "target" || (name.size() > 1 && name[0] == '.' && name != "..");
}

void Walker::walk(const std::string& root) {
  struct stat st {};
  if (stat(root.c_str(), &st) != 0) {
    const int why = errno;
    struct stat link {};
    const bool dangling = why == ENOENT && lstat(root.c_str(), &link) == 0;
    sink_.error(root, false,
                dangling        ? "the link points nowhere"
                : why == ENOENT ? "no such file or directory"
                                : std::strerror(why));
    return;
  }
  if (S_ISREG(st.st_mode)) return sink_.file(root, false);
  // Named on the command line, it was meant to be read.
  if (!S_ISDIR(st.st_mode)) return sink_.error(root, false, kind_of(st.st_mode));
  root_ = root;
  root_real_ = real_path(root).value_or("");
  walk_folder(root);
}

void Walker::fence(const std::string& folder) {
  struct stat st {};
  // Device and inode identify the folder, so the fence holds whichever path or link leads to it.
  if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) fenced_.emplace(st.st_dev, st.st_ino);
}

// Asked before the folder is opened: one that is fenced off is none of this
// walk's business, even when it cannot be read.
bool Walker::is_fenced(const std::string& folder) const {
  struct stat st {};
  return !fenced_.empty() && stat(folder.c_str(), &st) == 0 &&
         fenced_.count({st.st_dev, st.st_ino}) != 0;
}

void Walker::walk_folder(const std::string& root) {
  // Depth first with a stack of its own, so that deep trees cost heap and
  // only one folder is open at a time.
  std::vector<Entry> todo{Entry{Kind::Folder, root, false, ""}};
  bool at_root = true;
  while (!todo.empty()) {
    const Entry e = std::move(todo.back());
    todo.pop_back();
    // True for the first entry popped and for no other, which is how a fenced folder can still be
    // walked as the root.
    const bool is_root = std::exchange(at_root, false);
    switch (e.kind) {
      case Kind::File: sink_.file(e.path, e.via_link); continue;
      case Kind::Note: sink_.note(e.path, e.why); continue;
      case Kind::Error: sink_.error(e.path, false, e.why); continue;
      case Kind::Folder: break;
    }
    if (!is_root && is_fenced(e.path)) continue;
    const Folder f{opendir(e.path.c_str())};
    if (f.dir == nullptr) {
      sink_.error(e.path, true, std::strerror(errno));
      continue;
    }
    struct stat st {};
    // Asks the open folder rather than its path, so the identity belongs to what readdir will list
    // even if the path is replaced meanwhile.
    if (fstat(dirfd(f.dir), &st) != 0) {
      sink_.error(e.path, true, std::strerror(errno));
      continue;
    }
    if (!first_visit(e.path, st.st_dev, st.st_ino)) continue;
    std::map<std::string, Entry> inside;  // in the order of names
    for (;;) {
      // readdir returns null both at the end and on failure, and only errno tells them apart, so
      // it is cleared before each call. After a failure the names read so far are still walked.
      errno = 0;
      const dirent* d = readdir(f.dir);
      if (d == nullptr) {
        if (errno != 0) sink_.error(e.path, true, std::strerror(errno));
        break;
      }
      const std::string name = d->d_name;
      if (name == "." || name == ".." || hidden_or_target(name)) continue;
      if (std::optional<Entry> x = entry(e.path, name, d->d_type, e.via_link)) {
        inside.emplace(name, std::move(*x));
      }
    }
    // Pushed in reverse because the stack gives back the last one first: with `a` and `b` inside,
    // `a` is popped next, and all below it is done before `b`.
    for (auto it = inside.rbegin(); it != inside.rend(); ++it)
      todo.push_back(std::move(it->second));
  }
}

std::optional<Walker::Entry> Walker::entry(const std::string& folder, const std::string& name,
                                           unsigned char type, bool via_link) const {
  const std::string path = joined(folder, name);
  const auto note = [&](std::string why) { return Entry{Kind::Note, path, via_link, why}; };
  const auto error = [&](std::string why) { return Entry{Kind::Error, path, via_link, why}; };
  struct stat st {};
  if (type == DT_UNKNOWN) {
    if (lstat(path.c_str(), &st) != 0) {
      // Gone since the folder was listed: nothing left to audit.
      if (errno == ENOENT) return std::nullopt;
      return error(std::strerror(errno));
    }
    type = type_of(st.st_mode);
  }
  if (type == DT_LNK) {
    if (stat(path.c_str(), &st) != 0) {
      if (errno == ELOOP) return note("a loop of symbolic links");
      if (errno != ENOENT) return error(std::strerror(errno));
      if (is_rs(name)) return error("the link points nowhere");
      return std::nullopt;
    }
    type = type_of(st.st_mode);
    if (type != DT_DIR && type != DT_REG) {
      if (is_rs(name)) return error(kind_of(st.st_mode));
      return std::nullopt;
    }
    if (type == DT_REG && !is_rs(name)) return std::nullopt;
    // What the link leads to inside this walk is audited under its own name.
    if (const std::optional<std::string> there = inside_walk(path)) {
      const std::optional<std::string> here = real_path(folder);
      const std::optional<std::string> target = real_path(path);
      if (type == DT_DIR && here && target &&
          (*here == *target || here->compare(0, target->size() + 1, *target + "/") == 0)) {
        return note("it leads back to `" + escaped_name(*there) + "`, a folder it lies in: a loop");
      }
      return note("a link to `" + escaped_name(*there) + "`, audited there");
    }
    via_link = true;
  }
  if (type == DT_DIR) return Entry{Kind::Folder, path, via_link, ""};
  if (!is_rs(name)) return std::nullopt;
  if (type == DT_REG) return Entry{Kind::File, path, via_link, ""};
  // A .rs that is no file (a named pipe, a device) could hold Rust that the
  // audit does not see: the audit is incomplete.
  return error(kind_of(mode_of(type)));
}

std::optional<std::string> Walker::inside_walk(const std::string& link) const {
  const std::optional<std::string> real = real_path(link);
  if (!real || root_real_.empty()) return std::nullopt;
  if (*real == root_real_) return root_;
  // With root `src` at `/w/src`, a link to `/w/src/a/b.rs` leaves the rest `a/b.rs` and gives
  // `src/a/b.rs`.
  const std::string prefix = root_real_ == "/" ? "/" : root_real_ + "/";
  if (real->compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  // Where the walk never goes, the link is the way in.
  const std::string rest = real->substr(prefix.size());
  std::size_t at = 0;
  // Checks each name of the rest. In `a/target/x.rs` the second one is skipped by the walk, so the
  // answer is none and the link gets followed. After the last name, at is one past the size and
  // ends the loop.
  while (at <= rest.size()) {
    const std::size_t slash = std::min(rest.find('/', at), rest.size());
    if (hidden_or_target(rest.substr(at, slash - at))) return std::nullopt;
    at = slash + 1;
  }
  return joined(root_, rest);
}

bool Walker::first_visit(const std::string& path, dev_t device, ino_t inode) {
  // emplace keeps an existing entry, so the path stored is the one by which the folder was first
  // reached.
  const auto [it, fresh] = folders_.emplace(std::make_pair(device, inode), path);
  if (fresh) return true;
  const std::string& first = it->second;
  // Compares the paths as text: `src/a/b` lies in `src/a`, but `src/ab` does not, as no slash
  // follows the prefix.
  const bool ancestor = path.size() > first.size() && path.compare(0, first.size(), first) == 0 &&
                        (first.back() == '/' || path[first.size()] == '/');
  sink_.note(
      path, ancestor ? "it leads back to `" + escaped_name(first) + "`, a folder it lies in: a loop"
                     : "the same folder as `" + escaped_name(first) + "`, walked already");
  return false;
}

}  // namespace toolgate::cli
