#include "walk.hpp"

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

using EntryKind = Walker::Entry::Kind;
using platform::real_path;

bool is_rs(const std::string& name) {
  return name.size() > 3 && name.compare(name.size() - 3, 3, ".rs") == 0;
}

std::string joined(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

using platform::Failure;
using platform::Kind;

std::string missing_or(const Failure& f, const char* missing) {
  return f.cause == Failure::Cause::Missing ? missing : f.why;
}

}  // namespace

bool hidden_or_target(const std::string& name) {
  return name == "target" || (name.size() > 1 && name[0] == '.' && name != "..");
}

void Walker::walk(const std::string& given) {
  const std::string root = platform::generic_path(given);
  Result<platform::Status, Failure> st = platform::status(root, true);
  if (!st.ok()) {
    const Failure& f = st.error();
    const bool dangling = f.cause == Failure::Cause::Missing && platform::status(root, false).ok();
    sink_.error(root, false,
                dangling ? "the link points nowhere" : missing_or(f, "no such file or directory"));
    return;
  }
  const Kind kind = st.value().kind;
  if (kind == Kind::Regular) return sink_.file(root, false);
  // Named on the command line, it was meant to be read.
  if (kind != Kind::Folder) return sink_.error(root, false, kind_of(kind));
  root_ = root;
  root_real_ = real_path(root).value_or("");
  walk_folder(root);
}

void Walker::fence(const std::string& folder) {
  Result<platform::Status, Failure> st = platform::status(folder, true);
  if (st.ok() && st.value().kind == Kind::Folder) {
    fenced_.emplace(st.value().id.device, st.value().id.inode);
  }
}

// Asked before the folder is opened: one that is fenced off is none of this
// walk's business, even when it cannot be read.
bool Walker::is_fenced(const std::string& folder) const {
  if (fenced_.empty()) return false;
  Result<platform::Status, Failure> st = platform::status(folder, true);
  return st.ok() && fenced_.count({st.value().id.device, st.value().id.inode}) != 0;
}

void Walker::walk_folder(const std::string& root) {
  // Depth first with a stack of its own, so that deep trees cost heap and
  // only one folder is open at a time.
  std::vector<Entry> todo{Entry{EntryKind::Folder, root, false, ""}};
  bool at_root = true;
  while (!todo.empty()) {
    const Entry e = std::move(todo.back());
    todo.pop_back();
    const bool is_root = std::exchange(at_root, false);
    switch (e.kind) {
      case EntryKind::File: sink_.file(e.path, e.via_link); continue;
      case EntryKind::Note: sink_.note(e.path, e.why); continue;
      case EntryKind::Error: sink_.error(e.path, false, e.why); continue;
      case EntryKind::Folder: break;
    }
    if (!is_root && is_fenced(e.path)) continue;
    Result<platform::Listing, Failure> listing = platform::list_folder(e.path);
    if (!listing.ok()) {
      sink_.error(e.path, true, listing.error().why);
      continue;
    }
    if (!first_visit(e.path, listing.value().folder)) continue;
    std::map<std::string, Entry> inside;  // in the order of names
    for (const auto& [name, kind] : listing.value().names) {
      if (hidden_or_target(name)) continue;
      if (std::optional<Entry> x = entry(e.path, name, kind, e.via_link)) {
        inside.emplace(name, std::move(*x));
      }
    }
    for (auto it = inside.rbegin(); it != inside.rend(); ++it)
      todo.push_back(std::move(it->second));
  }
}

std::optional<Walker::Entry> Walker::entry(const std::string& folder, const std::string& name,
                                           Kind type, bool via_link) const {
  const std::string path = joined(folder, name);
  const auto note = [&](std::string why) { return Entry{EntryKind::Note, path, via_link, why}; };
  const auto error = [&](std::string why) { return Entry{EntryKind::Error, path, via_link, why}; };
  if (type == Kind::Unknown) {
    Result<platform::Status, Failure> st = platform::status(path, false);
    if (!st.ok()) {
      // Gone since the folder was listed: nothing left to audit.
      if (st.error().cause == Failure::Cause::Missing) return std::nullopt;
      return error(st.error().why);
    }
    type = st.value().kind;
  }
  if (type == Kind::Link) {
    Result<platform::Status, Failure> st = platform::status(path, true);
    if (!st.ok()) {
      if (st.error().cause == Failure::Cause::Loop) return note("a loop of symbolic links");
      if (st.error().cause != Failure::Cause::Missing) return error(st.error().why);
      if (is_rs(name)) return error("the link points nowhere");
      return std::nullopt;
    }
    type = st.value().kind;
    if (type != Kind::Folder && type != Kind::Regular) {
      if (is_rs(name)) return error(kind_of(type));
      return std::nullopt;
    }
    if (type == Kind::Regular && !is_rs(name)) return std::nullopt;
    // What the link leads to inside this walk is audited under its own name.
    if (const std::optional<std::string> there = inside_walk(path)) {
      const std::optional<std::string> here = real_path(folder);
      const std::optional<std::string> target = real_path(path);
      if (type == Kind::Folder && here && target &&
          (*here == *target || here->compare(0, target->size() + 1, *target + "/") == 0)) {
        return note("it leads back to `" + escaped_name(*there) + "`, a folder it lies in: a loop");
      }
      return note("a link to `" + escaped_name(*there) + "`, audited there");
    }
    via_link = true;
  }
  if (type == Kind::Folder) return Entry{EntryKind::Folder, path, via_link, ""};
  if (!is_rs(name)) return std::nullopt;
  if (type == Kind::Regular) return Entry{EntryKind::File, path, via_link, ""};
  // A .rs that is no file (a named pipe, a device) could hold Rust that the
  // audit does not see: the audit is incomplete.
  return error(kind_of(type));
}

std::optional<std::string> Walker::inside_walk(const std::string& link) const {
  const std::optional<std::string> real = real_path(link);
  if (!real || root_real_.empty()) return std::nullopt;
  if (*real == root_real_) return root_;
  const std::string prefix = root_real_ == "/" ? "/" : root_real_ + "/";
  if (real->compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  // Where the walk never goes, the link is the way in.
  const std::string rest = real->substr(prefix.size());
  std::size_t at = 0;
  while (at <= rest.size()) {
    const std::size_t slash = std::min(rest.find('/', at), rest.size());
    if (hidden_or_target(rest.substr(at, slash - at))) return std::nullopt;
    at = slash + 1;
  }
  return joined(root_, rest);
}

bool Walker::first_visit(const std::string& path, const platform::FileId& folder) {
  const auto [it, fresh] = folders_.emplace(std::make_pair(folder.device, folder.inode), path);
  if (fresh) return true;
  const std::string& first = it->second;
  const bool ancestor = path.size() > first.size() && path.compare(0, first.size(), first) == 0 &&
                        (first.back() == '/' || path[first.size()] == '/');
  sink_.note(
      path, ancestor ? "it leads back to `" + escaped_name(first) + "`, a folder it lies in: a loop"
                     : "the same folder as `" + escaped_name(first) + "`, walked already");
  return false;
}

}  // namespace toolgate::cli
