#include "io.hpp"

#include <limits>
#include <utility>

namespace toolgate::cli {
namespace {

constexpr const char* kChanged = "it changed while it was being fixed";
constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

ReadFailure failure(platform::Failure f) {
  return ReadFailure{std::move(f.why), f.cause == platform::Failure::Cause::NotRegular};
}

// Whether `path` holds exactly `bytes` as the file `id`: the same file, and
// with the same size and time when it is what was read. Where the swap
// passes identity from one file to the other (ReplaceFileW: "the
// replacement file assumes the name of the replaced file and its
// identity"), the bytes alone tell.
bool holds(const FileSystem& fs, const std::string& path, std::string_view bytes, const FileId& id,
           bool by_time = true) {
  Result<platform::Read, platform::Failure> r = fs.read(path, kNoLimit, {});
  if (!r.ok() || r.value().bytes != bytes) return false;
  if (!fs.swap_keeps_identity) return true;
  const FileId& now = r.value().status.id;
  return by_time ? now.same_state(id) : now.same_file(id);
}

}  // namespace

std::string kind_of(platform::Kind kind) { return platform::kind_words(kind); }

std::string platform::kind_words(Kind kind) {
  switch (kind) {
    case Kind::Pipe: return "a named pipe";
    case Kind::Socket: return "a socket";
    case Kind::CharDevice: return "a character device";
    case Kind::BlockDevice: return "a block device";
    case Kind::Folder: return "a folder";
    case Kind::Link: return "a symbolic link";
    default: return "not a regular file";
  }
}

const FileSystem& system_file_system() {
  static const FileSystem fs{platform::status,         platform::read_file,
                             platform::check_writable, platform::write_beside,
                             platform::swap,           platform::rename_over,
                             platform::remove_file,    platform::kSwapKeepsIdentity};
  return fs;
}

Result<File, ReadFailure> read_regular_file(const std::string& path, std::uint64_t limit,
                                            std::string buffer) {
  Result<platform::Read, platform::Failure> r = platform::read_file(path, limit, std::move(buffer));
  if (!r.ok()) return failure(r.take_error());
  platform::Read read = r.take();
  if (read.bytes.size() > limit) return ReadFailure{"too large: it grew while it was read", false};
  return File{std::move(read.bytes), read.status.id};
}

Result<std::string, ReadFailure> read_stdin() {
  Result<std::string, platform::Failure> r = platform::read_stdin();
  if (!r.ok()) return failure(r.take_error());
  return r.take();
}

Result<void, std::string> check_replaceable(const std::string& path, const FileId& was,
                                            const FileSystem& fs) {
  Result<platform::Status, platform::Failure> st = fs.status(path, false);
  if (!st.ok()) return std::string(st.error().why);
  if (st.value().kind == platform::Kind::Link) return std::string("it is a symbolic link");
  const FileId& now = st.value().id;
  if (!now.same_state(was)) return std::string(kChanged);
  // A new file in its place would leave the other names with the old text.
  if (now.links > 1) {
    return "it has " + std::to_string(now.links) +
           " names (hard links), which a rewrite would part";
  }
  return fs.check_writable(path, now);
}

Result<Replaced, NotReplaced> replace_file(const std::string& path, std::string_view bytes,
                                           const File& was, const FileSystem& fs) {
  if (Result<void, std::string> ok = check_replaceable(path, was.id, fs); !ok.ok()) {
    return NotReplaced{ok.take_error()};
  }
  Result<std::string, platform::Failure> written = fs.write_beside(path, bytes, was.id);
  if (!written.ok()) return NotReplaced{written.take_error().why};
  const std::string tmp = written.take();
  Result<platform::Status, platform::Failure> mine = fs.status(tmp, false);
  if (!mine.ok()) {
    (void)fs.remove(tmp);
    return NotReplaced{"cannot write: " + mine.error().why};
  }
  const FileId ours = mine.value().id;

  Result<std::string, platform::Failure> swapped = fs.swap(path, tmp);
  if (!swapped.ok()) {
    const platform::Failure f = swapped.take_error();
    if (f.cause == platform::Failure::Cause::Unsupported) {
      // The last look is as late as it can be, and still a look before a
      // rename: the window between them remains, and the user is told.
      if (!holds(fs, path, was.bytes, was.id)) {
        (void)fs.remove(tmp);
        return NotReplaced{kChanged};
      }
      if (Result<void, std::string> moved = fs.rename_over(path, tmp); !moved.ok()) {
        (void)fs.remove(tmp);
        return NotReplaced{"cannot replace it: " + moved.error()};
      }
      if (!holds(fs, path, bytes, ours, false)) {
        return NotReplaced{"it changed just after it was rewritten",
                           "that change is kept, and the fix may not be in it"};
      }
      return Replaced{"this file system cannot swap two files (" + f.why +
                      "), so it was renamed over: an edit saved between the last check and the "
                      "rename would not have been seen"};
    }
    (void)fs.remove(tmp);
    if (f.cause == platform::Failure::Cause::Busy) {
      return NotReplaced{"another program holds it open (" + f.why + ")"};
    }
    return NotReplaced{"cannot replace it: " + f.why};
  }
  // What was at the name now has the other name: it must be what was read.
  const std::string old_at = swapped.take();
  if (!holds(fs, old_at, was.bytes, was.id)) {
    Result<std::string, platform::Failure> back = fs.swap(path, old_at);
    if (!back.ok()) {
      return NotReplaced{std::string(kChanged) + ", and could not be put back (" +
                             back.error().why + "): the edited file is `" + old_at + "`",
                         "the fix is at its name"};
    }
    // Only the tool's own file goes: a second writer's file is kept.
    const std::string displaced = back.take();
    if (holds(fs, displaced, bytes, ours, false)) {
      (void)fs.remove(displaced);
      return NotReplaced{kChanged};
    }
    return NotReplaced{std::string(kChanged) +
                       " twice: one edit is back at its name, the other "
                       "is kept as `" +
                       displaced + "`"};
  }
  // Claimed only when the name holds what was written.
  if (!holds(fs, path, bytes, ours, false)) {
    (void)fs.remove(old_at);
    return NotReplaced{"it changed just after it was rewritten",
                       "that change is kept, and the fix may not be in it"};
  }
  if (Result<void, std::string> gone = fs.remove(old_at); !gone.ok()) {
    return Replaced{"the old text is left as `" + old_at + "`: " + gone.error()};
  }
  return Replaced{};
}

}  // namespace toolgate::cli
