#include "io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace toolgate::cli {
namespace {

FileId id_of(const struct stat& st) {
  FileId id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.mode = st.st_mode;
  id.owner = st.st_uid;
  id.group = st.st_gid;
  id.size = st.st_size;
  id.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return id;
}

// Appends what is left to read of `fd` to `into`.
Result<void, std::string> read_all(int fd, std::string& into) {
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return {};
    } else if (errno != EINTR) {
      return std::string(std::strerror(errno));
    }
  }
}

ReadFailure failure(std::string why) { return ReadFailure{std::move(why), false}; }

// Closes on every path out of a scope.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

std::string kind_of(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a regular file";
}

Result<File, ReadFailure> read_regular_file(const std::string& path, std::uint64_t limit,
                                            std::string buffer) {
  // Non-blocking, so that a named pipe put in place after the walk looked
  // does not wait for a writer; without a controlling terminal.
  const Fd f{open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (f.fd < 0) return failure(std::strerror(errno));
  struct stat st {};
  if (fstat(f.fd, &st) != 0) return failure(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return ReadFailure{kind_of(st.st_mode), true};
  if (static_cast<std::uint64_t>(st.st_size) > limit) {
    return failure("too large: " + std::to_string(st.st_size) +
                   " bytes, more than a Rust source can be");
  }
  File file{std::move(buffer), id_of(st)};
  file.bytes.clear();
  file.bytes.reserve(static_cast<std::size_t>(st.st_size));
  if (Result<void, std::string> read = read_all(f.fd, file.bytes); !read.ok()) {
    return failure(read.take_error());
  }
  if (file.bytes.size() > limit) return failure("too large: it grew while it was read");
  return file;
}

Result<std::string, ReadFailure> read_stdin() {
  std::string bytes;
  if (Result<void, std::string> read = read_all(STDIN_FILENO, bytes); !read.ok()) {
    return failure(read.take_error());
  }
  return bytes;
}

Result<void, std::string> check_replaceable(const std::string& path, const FileId& was) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return std::string(std::strerror(errno));
  if (S_ISLNK(st.st_mode)) return std::string("it is a symbolic link");
  const FileId now = id_of(st);
  if (now.device != was.device || now.inode != was.inode || now.size != was.size ||
      now.modified_ns != was.modified_ns) {
    return std::string("it changed while it was being fixed");
  }
  // A new file in its place would leave the other names with the old text.
  if (st.st_nlink > 1) {
    return "it has " + std::to_string(st.st_nlink) +
           " names (hard links), which a rewrite would part";
  }
  // Root writes through any mode: a file nobody may write is left as such.
  if ((st.st_mode & 0222) == 0) return std::string("it is read-only");
  if (access(path.c_str(), W_OK) != 0) return std::string(std::strerror(errno));
  // The new text goes into a file beside it, renamed over it.
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    return "its folder cannot be written: " + std::string(std::strerror(errno));
  }
  // Only root may give a file away: a file of another user or group would
  // come back as the writer's.
  if (geteuid() != 0 && (st.st_uid != geteuid() || st.st_gid != getegid())) {
    bool member = st.st_gid == getegid();
    if (!member) {
      const int n = getgroups(0, nullptr);
      std::vector<gid_t> groups(n > 0 ? static_cast<std::size_t>(n) : 0);
      if (n > 0 && getgroups(n, groups.data()) == n) {
        for (const gid_t g : groups) member = member || g == st.st_gid;
      }
    }
    if (st.st_uid != geteuid() || !member) {
      return std::string("its owner or group could not be kept");
    }
  }
  return {};
}

Result<void, std::string> replace_file(const std::string& path, std::string_view bytes,
                                       const FileId& was) {
  TOOLGATE_CHECK(check_replaceable(path, was));
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // Hidden, so that a walk never takes a leftover for a source.
  std::string tmp = dir + "." + base + ".toolgate-XXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  const Fd f{mkostemp(name.data(), O_CLOEXEC)};
  if (f.fd < 0) return "cannot create a file next to it: " + std::string(std::strerror(errno));
  tmp = name.data();
  const auto fail = [&](const char* what) {
    const std::string why = std::string(what) + ": " + std::strerror(errno);
    unlink(tmp.c_str());
    return Result<void, std::string>(std::string(why));
  };
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(f.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("cannot write");
    done += static_cast<std::size_t>(n);
  }
  // The owner first: changing it may clear the set-id bits that the mode
  // then restores.
  if (fchown(f.fd, was.owner, was.group) != 0) return fail("cannot keep the owner");
  if (fchmod(f.fd, was.mode & 07777) != 0) return fail("cannot keep the permissions");
  if (fsync(f.fd) != 0) return fail("cannot write");
  if (rename(tmp.c_str(), path.c_str()) != 0) return fail("cannot replace it");
  return {};
}

}  // namespace toolgate::cli
