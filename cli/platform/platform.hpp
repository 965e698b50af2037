// What the tool asks of the operating system, and nothing else does:
// starting a program, what a path names (kind, identity, links, owner),
// listing folders, reading files, and swapping a new file in at a name.
// Paths and arguments are UTF-8 inside the tool on every host; on Windows
// this layer turns them into wide-character Win32 calls, and refuses what
// cannot be UTF-8 with a message. platform_posix.cpp and
// platform_windows.cpp are its two sides; no other file of the tool
// includes a system header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace toolgate::cli::platform {

// What a name leads to. A Windows reparse point counts as a link only when
// it is a name surrogate (a symbolic link or a junction); others (a cloud
// placeholder, a deduplicated file) are the file they stand for.
enum class Kind : std::uint8_t {
  Unknown,  // a folder listing that does not say; ask status()
  Regular,
  Folder,
  Link,
  Pipe,
  Socket,
  CharDevice,
  BlockDevice,
  Other,
};

// "a named pipe", "a socket", ...: what a skipped name is, in words.
std::string kind_words(Kind kind);

// Which file a name led to, to tell the same file under two names and a
// file that changed since it was read. `device` and `inode` are the volume
// and the file's number on it (on Windows, the volume serial number and the
// file index); `mode` the permission bits (on Windows, the attributes).
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint32_t mode = 0;
  std::uint64_t owner = 0;
  std::uint64_t group = 0;
  std::uint64_t size = 0;
  std::uint64_t links = 1;
  std::int64_t modified_ns = 0;
  friend bool operator<(const FileId& a, const FileId& b) {
    return a.device != b.device ? a.device < b.device : a.inode < b.inode;
  }
  bool same_file(const FileId& o) const { return device == o.device && inode == o.inode; }
  // The same file with the same size and time: nothing seen has changed.
  bool same_state(const FileId& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified_ns == o.modified_ns;
  }
};

struct Status {
  Kind kind = Kind::Unknown;
  FileId id;
};

// Why a call failed: the system's words, and the causes callers tell apart.
struct Failure {
  enum class Cause : std::uint8_t { Other, Missing, Loop, Busy, Unsupported, NotRegular };
  Cause cause = Cause::Other;
  std::string why;
};

// What `path` names, following links when `follow` (a loop of them is
// Cause::Loop), else the link itself.
Result<Status, Failure> status(const std::string& path, bool follow);

// The names a folder holds ("." and ".." left out), with their kind when
// the listing tells it, and which folder was listed.
struct Listing {
  FileId folder;
  std::vector<std::pair<std::string, Kind>> names;
};
Result<Listing, Failure> list_folder(const std::string& path);

// A path as the tool shows it and walks it: on Windows, `\` between names
// becomes `/` (which Windows reads the same), so that diffs and annotations
// name files as every other tool reads them; elsewhere `\` is part of a
// name and the path is kept as it is.
std::string generic_path(std::string path);

// What a program's file name ends with: ".exe" on Windows, else nothing.
std::string_view executable_suffix();

// The path with every link resolved, absolute, `/` between names.
std::optional<std::string> real_path(const std::string& path);

// Reads a regular file whole, and nothing else: a pipe or a device is never
// waited on. Files above `limit` bytes are refused unread (Cause::Other,
// "too large..."); what is no regular file is Cause::NotRegular, told by
// its kind.
struct Read {
  std::string bytes;
  Status status;
};
Result<Read, Failure> read_file(const std::string& path, std::uint64_t limit, std::string buffer);
Result<std::string, Failure> read_stdin();

// Why the current user may not write `path` (described by `was`) and its
// folder, or give a new file the owner (on Windows, the owner SID; the DACL
// travels with the replace) and group that `was` has.
Result<void, std::string> check_writable(const std::string& path, const FileId& was);

// Writes `bytes` to a new hidden file beside `path`, with the permissions,
// owner and group of `was`, flushed to the disk; its name.
Result<std::string, Failure> write_beside(const std::string& path, std::string_view bytes,
                                          const FileId& was);

// Puts the file named `replacement` at `target` in one step, and returns
// the name at which what was at `target` now is (Linux: `replacement`, by
// renameat2's exchange; Windows: a backup name, by ReplaceFileW). Where the
// file system cannot swap, Cause::Unsupported and nothing has moved; a file
// held open by another program (Windows' sharing violation) is Cause::Busy.
Result<std::string, Failure> swap(const std::string& target, const std::string& replacement);

// Whether a swap leaves each file its own identity: true of an exchange of
// names; not of ReplaceFileW, which gives the new file the old one's.
extern const bool kSwapKeepsIdentity;

// A plain rename over `target`: for file systems that cannot swap.
Result<void, std::string> rename_over(const std::string& target, const std::string& replacement);

Result<void, std::string> remove_file(const std::string& path);

// Runs `program` (found on PATH when it names no folder) with `args`, its
// standard output captured, and its standard error too when `capture_err`
// (else it goes where the tool's does); its standard input is empty.
// Cause::Missing when there is no such program.
struct Ran {
  bool exited_zero = false;
  int code = -1;  // the exit status; -1 when ended by a signal
  std::string out;
  std::string err;
};
Result<Ran, Failure> run_capture(const std::string& program, const std::vector<std::string>& args,
                                 bool capture_err = false);

// An environment variable as UTF-8, when set.
std::optional<std::string> env(const char* name);
// Sets one in the process's own environment, which the local host reads; false when it cannot.
bool set_env(const char* name, const std::string& value);

// Whether the stream (1 standard output, 2 standard error) is a terminal.
bool is_terminal(int stream);

// Sets the standard streams up for the tool's bytes: on Windows, UTF-8 on
// the console and no translation of "\n", so that a diff is the same on
// every host.
void setup_console();

// The command line as UTF-8: on Windows read again as the wide characters
// it was given, and refused (a message naming the argument) when one
// cannot be UTF-8; elsewhere the bytes as they are.
Result<std::vector<std::string>, std::string> arguments(int argc, char** argv);

}  // namespace toolgate::cli::platform
