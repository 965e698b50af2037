// The .rs files under the paths of the command line, in the order of their
// names, each folder read once: target/ and hidden folders skipped; links
// followed, but one that leads to what the walk reaches by its own name is
// left to that name, and a loop is noticed and not entered; a `.rs` (or a
// path given) that is neither a folder nor a regular file is an error, for it
// cannot be read; a fenced
// folder entered only as a walk's root, without a word. A folder that
// cannot be read is reported and the walk goes on.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform.hpp"

namespace toolgate::cli {

class WalkSink {
 public:
  virtual ~WalkSink() = default;
  // A file to audit; `via_link` when a symbolic link below the path given
  // leads to it.
  virtual void file(const std::string& path, bool via_link) = 0;
  // Something that could not be read: the walk is incomplete.
  virtual void error(const std::string& path, bool folder, const std::string& why) = 0;
  // Something skipped on purpose.
  virtual void note(const std::string& path, const std::string& why) = 0;
};

class Walker {
 public:
  struct Entry;

  explicit Walker(WalkSink& sink) : sink_(sink) {}
  // One path of the command line: a folder to walk or a file to audit,
  // whatever its name.
  void walk(const std::string& root);
  // A folder that later walks enter only when it is their root: the walk
  // of a workspace's root package leaves each member to its own walk. One
  // that does not exist fences nothing.
  void fence(const std::string& folder);

 private:
  void walk_folder(const std::string& root);
  std::optional<Entry> entry(const std::string& folder, const std::string& name,
                             platform::Kind type, bool via_link) const;
  // Where the walk of the current root reaches the target of `link` by its
  // own name, if it does.
  std::optional<std::string> inside_walk(const std::string& link) const;
  bool is_fenced(const std::string& folder) const;
  bool first_visit(const std::string& path, const platform::FileId& folder);

  WalkSink& sink_;
  std::string root_;
  std::string root_real_;
  // Walked: where each folder was first seen.
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> folders_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> fenced_;
};

// Skipped below a path: build output and hidden names.
bool hidden_or_target(const std::string& name);

}  // namespace toolgate::cli
