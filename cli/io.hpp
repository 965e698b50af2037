// Reading and writing whole files, with the system's reason on failure.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "result.hpp"

namespace toolgate::cli {

// Which file was read, to tell the same file under two names and a file
// that changed since it was read.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  off_t size = 0;
  std::int64_t modified_ns = 0;
  friend bool operator<(const FileId& a, const FileId& b) {
    return a.device != b.device ? a.device < b.device : a.inode < b.inode;
  }
};

// A file read whole, and which file it was.
struct File {
  std::string bytes;
  FileId id;
};

// Why a file was not read: the system's words, or what the file is instead.
struct ReadFailure {
  std::string why;
  // Not a regular file (a pipe, a device, a folder...): skipped, not an error.
  bool not_regular = false;
};

// Reads a regular file whole, and nothing else: a named pipe or a device is
// never opened for long or read. Files above `limit` bytes are refused
// unread. The bytes go into `buffer`, whose memory a reader of many files
// hands back from the last one.
Result<File, ReadFailure> read_regular_file(const std::string& path, std::uint64_t limit,
                                            std::string buffer = {});
Result<std::string, ReadFailure> read_stdin();

// What a file system object is, in words: "a named pipe", "a socket", ...
std::string kind_of(mode_t mode);

// Why the file at `path`, read as `was`, cannot be replaced as it is: a
// symbolic link, no longer that file, a file of several names (hard links),
// read-only or not writable, or owned by a user or group the writer cannot
// give it back to.
Result<void, std::string> check_replaceable(const std::string& path, const FileId& was);

// Replaces the regular file at `path` by `bytes` through a temporary file in
// the same folder and a rename, so that it is never seen half written; the
// file's permissions, owner and group are kept. Refuses what
// check_replaceable refuses.
Result<void, std::string> replace_file(const std::string& path, std::string_view bytes,
                                       const FileId& was);

}  // namespace toolgate::cli
