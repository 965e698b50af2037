// Reading and writing whole files, with the system's reason on failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform.hpp"
#include "result.hpp"

namespace toolgate::cli {

// Which file was read, to tell the same file under two names and a file
// that changed since it was read.
using FileId = platform::FileId;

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
std::string kind_of(platform::Kind kind);

// The file operations of a replace, one by one, so that a test can run a
// writer of its own between any two of them. system_file_system() is the
// platform's.
struct FileSystem {
  Result<platform::Status, platform::Failure> (*status)(const std::string& path, bool follow);
  Result<platform::Read, platform::Failure> (*read)(const std::string& path, std::uint64_t limit,
                                                    std::string buffer);
  Result<void, std::string> (*check_writable)(const std::string& path, const FileId& was);
  Result<std::string, platform::Failure> (*write_beside)(const std::string& path,
                                                         std::string_view bytes, const FileId& was);
  Result<std::string, platform::Failure> (*swap)(const std::string& target,
                                                 const std::string& replacement);
  Result<void, std::string> (*rename_over)(const std::string& target,
                                           const std::string& replacement);
  Result<void, std::string> (*remove)(const std::string& path);
  // Whether each file keeps its identity (device, number, time) through
  // `swap`, so that identity tells files apart as well as bytes do.
  bool swap_keeps_identity;
};
const FileSystem& system_file_system();

// Why the file at `path`, read as `was`, cannot be replaced as it is: a
// link, no longer that file, a file of several names (hard links),
// read-only or not writable, or owned by a user or group the writer cannot
// give it back to.
Result<void, std::string> check_replaceable(const std::string& path, const FileId& was,
                                            const FileSystem& fs = system_file_system());

// A replace that did not happen as asked: why, and what that left.
struct NotReplaced {
  std::string why;
  std::string after = "it is left as it was";
};
// A replace that happened; `note` when the file system could not swap, so
// that an edit saved in the last moment before the rename was not seen.
struct Replaced {
  std::optional<std::string> note;
};

// Replaces the regular file at `path`, read as `was`, by `bytes`, never
// losing an edit made meanwhile that the tool can see: the new file is
// written beside it (permissions, owner and group kept) and swapped in at
// the name in one step, which hands back what was there; that is compared,
// bytes and identity, with `was`, and if it differs it is swapped back
// (status 2, "it changed while it was being fixed"). Nothing is removed that
// is not exactly what was read or what was written, and the replace is
// reported only when what is at the name is what was written. Refuses what
// check_replaceable refuses.
Result<Replaced, NotReplaced> replace_file(const std::string& path, std::string_view bytes,
                                           const File& was,
                                           const FileSystem& fs = system_file_system());

}  // namespace toolgate::cli
