// The platform layer on Linux, macOS and the other POSIX systems.
#if !defined(_WIN32)

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform.hpp"

// Turns POSIX calls into the layer's Result values: errno becomes a Failure with a cause and the
// system's words, and struct stat becomes a Status whose FileId callers compare later. A file is
// replaced in steps that replace_file drives in order: check_writable, write_beside, then swap,
// with rename_over when swap answers Unsupported, and remove_file for what is left over. Running a
// program is separate: run_capture spawns it, drains its pipes and then collects its exit status.
// No state is kept here between calls except the process environment, which set_env changes and
// spawned programs inherit through `environ`.
extern char** environ;

namespace toolgate::cli::platform {
namespace {

// Takes an error number, not errno itself, because posix_spawnp returns its error and other
// callers save errno before a cleanup call can overwrite it. ENOTDIR counts as Missing: with `a` a
// regular file, `a/b` names nothing.
Failure failure(int code) {
  Failure f;
  f.cause = code == ENOENT || code == ENOTDIR  ? Failure::Cause::Missing
            : code == ELOOP                    ? Failure::Cause::Loop
            : code == EBUSY || code == ETXTBSY ? Failure::Cause::Busy
                                               : Failure::Cause::Other;
  f.why = std::strerror(code);
  return f;
}

Kind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return Kind::Regular;
  if (S_ISDIR(mode)) return Kind::Folder;
  if (S_ISLNK(mode)) return Kind::Link;
  if (S_ISFIFO(mode)) return Kind::Pipe;
  if (S_ISSOCK(mode)) return Kind::Socket;
  if (S_ISCHR(mode)) return Kind::CharDevice;
  if (S_ISBLK(mode)) return Kind::BlockDevice;
  return Kind::Other;
}

Status status_of(const struct stat& st) {
  Status s;
  s.kind = kind_of(st.st_mode);
  s.id.device = static_cast<std::uint64_t>(st.st_dev);
  s.id.inode = static_cast<std::uint64_t>(st.st_ino);
  // Keeps the set-id and sticky bits along with the nine permission bits, and drops the file type,
  // which `kind` already holds. write_beside gives these same bits to the new file.
  s.id.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  s.id.owner = st.st_uid;
  s.id.group = st.st_gid;
  s.id.size = static_cast<std::uint64_t>(st.st_size);
  s.id.links = static_cast<std::uint64_t>(st.st_nlink);
#if defined(__APPLE__)
  const struct timespec& t = st.st_mtimespec;
#else
  const struct timespec& t = st.st_mtim;
#endif
  // Seconds are widened to 64 bits before the multiplication, so it cannot overflow a 32-bit
  // time_t. 2 s and 5 ns become 2000000005.
  s.id.modified_ns = static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
  return s;
}

// Closes on every path out of a scope.
struct Fd {
  int fd;
  ~Fd() {
    // A failed open or mkstemp leaves -1 here, and there is nothing to close. On an error return,
    // the Failure is built from errno before this close runs.
    if (fd >= 0) close(fd);
  }
};

// Appends what is left to read of `fd` to `into`.
Result<void, Failure> read_all(int fd, std::string& into) {
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0) {
      // Zero bytes means the end of the file, or that every writer of a pipe has closed it. A read
      // interrupted by a signal (EINTR) falls through and is tried again.
      return {};
    } else if (errno != EINTR) {
      return failure(errno);
    }
  }
}

// Keeps the trailing slash, so `src/a.rs` gives `src/` and `/a.rs` gives `/` rather than an empty
// string. A bare `a.rs` gives `.`, since access() needs a real path.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

}  // namespace

Result<Status, Failure> status(const std::string& path, bool follow) {
  struct stat st {};
  if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) return failure(errno);
  return status_of(st);
}

Result<Listing, Failure> list_folder(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return failure(errno);
  struct Closer {
    DIR* d;
    ~Closer() { closedir(d); }
  } closer{dir};
  struct stat st {};
  // Asks the open folder, not the path again, so that the identity is that of the folder being
  // listed even if the name is moved meanwhile.
  if (fstat(dirfd(dir), &st) != 0) return failure(errno);
  Listing listing{status_of(st).id, {}};
  for (;;) {
    // readdir returns null both at the end and on an error, and leaves errno alone at the end.
    // Without this reset, an old errno would turn a complete listing into a failure.
    errno = 0;
    const dirent* d = readdir(dir);
    if (d == nullptr) {
      if (errno != 0) return failure(errno);
      return listing;
    }
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    Kind kind = Kind::Unknown;
#if defined(DT_UNKNOWN)
    switch (d->d_type) {
      case DT_REG: kind = Kind::Regular; break;
      case DT_DIR: kind = Kind::Folder; break;
      case DT_LNK: kind = Kind::Link; break;
      case DT_FIFO: kind = Kind::Pipe; break;
      case DT_SOCK: kind = Kind::Socket; break;
      case DT_CHR: kind = Kind::CharDevice; break;
      case DT_BLK: kind = Kind::BlockDevice; break;
      // Some file systems do not fill in the type: the kind stays Unknown and the caller must ask
      // status().
      default: break;
    }
#endif
    listing.names.emplace_back(name, kind);
  }
}

std::string generic_path(std::string path) { return path; }

std::string_view executable_suffix() { return ""; }

std::optional<std::string> real_path(const std::string& path) {
  // With a null buffer realpath allocates the result, which is why it is freed below. It fails
  // when the path does not exist, and that gives nullopt.
  char* r = realpath(path.c_str(), nullptr);
  if (r == nullptr) return std::nullopt;
  std::string s = r;
  std::free(r);
  return s;
}

Result<Read, Failure> read_file(const std::string& path, std::uint64_t limit, std::string buffer) {
  // Non-blocking, so that a named pipe put in place after the walk looked
  // does not wait for a writer; without a controlling terminal.
  const Fd f{open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (f.fd < 0) return failure(errno);
  struct stat st {};
  // Looks at the descriptor already open, so the kind and size checked are those of the file that
  // is read, whatever the name leads to by now.
  if (fstat(f.fd, &st) != 0) return failure(errno);
  Read r{std::move(buffer), status_of(st)};
  if (r.status.kind != Kind::Regular) {
    return Failure{Failure::Cause::NotRegular, kind_words(r.status.kind)};
  }
  if (r.status.id.size > limit) {
    return Failure{Failure::Cause::Other, "too large: " + std::to_string(r.status.id.size) +
                                              " bytes, more than a Rust source can be"};
  }
  // Drops the previous file's text but normally keeps its memory, which is the point of passing
  // `buffer` in. The size is only a hint for the reserve: reading goes on to the end, so a file
  // that grows can exceed `limit`, and read_regular_file checks again.
  r.bytes.clear();
  r.bytes.reserve(static_cast<std::size_t>(r.status.id.size));
  TOOLGATE_CHECK(read_all(f.fd, r.bytes));
  return r;
}

Result<std::string, Failure> read_stdin() {
  std::string bytes;
  TOOLGATE_CHECK(read_all(STDIN_FILENO, bytes));
  return bytes;
}

Result<void, std::string> check_writable(const std::string& path, const FileId& was) {
  // Root writes through any mode: a file nobody may write is left as such.
  if ((was.mode & 0222) == 0) return std::string("it is read-only");
  if (access(path.c_str(), W_OK) != 0) return std::string(std::strerror(errno));
  // The new text goes into a file beside it, swapped in at its name.
  if (access(folder_of(path).c_str(), W_OK | X_OK) != 0) {
    return "its folder cannot be written: " + std::string(std::strerror(errno));
  }
  // Only root may give a file away: a file of another user or group would
  // come back as the writer's.
  const uid_t me = geteuid();
  if (me != 0 && (was.owner != me || was.group != getegid())) {
    // The effective group is compared on its own because getgroups need not include it in its
    // list.
    bool member = was.group == getegid();
    if (!member) {
      const int n = getgroups(0, nullptr);
      std::vector<gid_t> groups(n > 0 ? static_cast<std::size_t>(n) : 0);
      // The first call only gave the count. If the second does not return the same count, the list
      // is not used and the file is refused unless the effective group already matched.
      if (n > 0 && getgroups(n, groups.data()) == n) {
        for (const gid_t g : groups) member = member || g == was.group;
      }
    }
    if (was.owner != me || !member) return std::string("its owner or group could not be kept");
  }
  return {};
}

Result<std::string, Failure> write_beside(const std::string& path, std::string_view bytes,
                                          const FileId& was) {
  const std::size_t slash = path.rfind('/');
  // Empty for a bare name, so that the returned name is bare too: `a.rs` gives `.a.rs.toolgate-`
  // and six characters chosen by mkstemp. Staying in the same folder keeps both names on one file
  // system, which swap and rename need.
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // Hidden, so that a walk never takes a leftover for a source.
  std::string tmp = dir + "." + base + ".toolgate-XXXXXX";
  // mkstemp writes the chosen characters into its argument, so it needs a writable,
  // null-terminated copy.
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  const Fd f{mkstemp(name.data())};
  if (f.fd < 0) {
    Failure why = failure(errno);
    why.why = "cannot create a file next to it: " + why.why;
    return why;
  }
  fcntl(f.fd, F_SETFD, FD_CLOEXEC);
  tmp = name.data();
  const auto fail = [&](const char* what) -> Result<std::string, Failure> {
    // Reads errno before unlink, which could overwrite it.
    Failure e = failure(errno);
    e.why = std::string(what) + ": " + e.why;
    unlink(tmp.c_str());
    return e;
  };
  // write may take fewer bytes than asked, so each turn continues at `done`. Empty `bytes` skips
  // the loop and leaves an empty file.
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(f.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("cannot write");
    done += static_cast<std::size_t>(n);
  }
  // The owner first: changing it may clear the set-id bits that the mode
  // then restores.
  if (fchown(f.fd, static_cast<uid_t>(was.owner), static_cast<gid_t>(was.group)) != 0) {
    return fail("cannot keep the owner");
  }
  if (fchmod(f.fd, static_cast<mode_t>(was.mode & 07777)) != 0) {
    return fail("cannot keep the permissions");
  }
  // Flushed before the name is handed back, so that the text is on the disk before the file takes
  // the target's place.
  if (fsync(f.fd) != 0) return fail("cannot write");
  return tmp;
}

Result<std::string, Failure> swap(const std::string& target, const std::string& replacement) {
#if defined(__linux__) && defined(SYS_renameat2)
  // RENAME_EXCHANGE (linux/fs.h), through the system call itself: older C
  // libraries have no wrapper.
  constexpr unsigned kExchange = 1u << 1;
  if (syscall(SYS_renameat2, AT_FDCWD, replacement.c_str(), AT_FDCWD, target.c_str(), kExchange) ==
      0) {
    // The two names have traded files, so the old file is now found under `replacement`. Both
    // names must exist for an exchange.
    return replacement;
  }
  const int why = errno;
  // No such call (an old kernel, a sandbox) or a file system without it.
  if (why == EINVAL || why == ENOSYS || why == EOPNOTSUPP || why == EPERM) {
    return Failure{Failure::Cause::Unsupported, std::strerror(why)};
  }
  return failure(why);
#else
  (void)target;
  (void)replacement;
  return Failure{Failure::Cause::Unsupported, "no exchange of two names on this system"};
#endif
}

// An exchange moves names and leaves inodes alone, and so does a plain rename. replace_file can
// therefore check identity as well as bytes after either one.
const bool kSwapKeepsIdentity = true;

Result<void, std::string> rename_over(const std::string& target, const std::string& replacement) {
  if (rename(replacement.c_str(), target.c_str()) != 0) return std::string(std::strerror(errno));
  return {};
}

Result<void, std::string> remove_file(const std::string& path) {
  if (unlink(path.c_str()) != 0) return std::string(std::strerror(errno));
  return {};
}

namespace {

// Reads both pipes to their ends, whichever the program writes first, so
// that neither fills while the other is waited on.
void read_both(int out, int err, std::string& into_out, std::string& into_err) {
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  std::string* into[2] = {&into_out, &into_err};
  char buf[65536];
  for (int open = err < 0 ? 1 : 2; open > 0;) {
    if (poll(fds, err < 0 ? 1 : 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not just POLLIN: a closed pipe may report only POLLHUP, and the read
      // then returns 0 and retires it.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // poll skips negative descriptors, so a finished pipe no longer wakes the loop while the
        // other is still open.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

Result<Ran, Failure> run_capture(const std::string& program, const std::vector<std::string>& args,
                                 bool capture_err) {
  int fds[2];
  if (pipe(fds) != 0) return failure(errno);
  int errs[2] = {-1, -1};
  if (capture_err && pipe(errs) != 0) {
    const int why = errno;
    close(fds[0]);
    close(fds[1]);
    return failure(why);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  if (capture_err) posix_spawn_file_actions_adddup2(&actions, errs[1], STDERR_FILENO);
  for (const int fd : {fds[0], fds[1], errs[0], errs[1]}) {
    if (fd >= 0) posix_spawn_file_actions_addclose(&actions, fd);
  }
  std::vector<std::string> owned{program};
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of `owned`, which must not change or grow until the spawn
  // has returned.
  for (std::string& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copies of the write ends must go before reading: while one is open, the pipe
  // never reports its end and read_both would wait forever.
  close(fds[1]);
  if (errs[1] >= 0) close(errs[1]);
  if (rc != 0) {
    close(fds[0]);
    if (errs[0] >= 0) close(errs[0]);
    return failure(rc);
  }
  Ran ran;
  read_both(fds[0], errs[0], ran.out, ran.err);
  close(fds[0]);
  if (errs[0] >= 0) close(errs[0]);
  int st = 0;
  // Waits only after the pipes are drained, since a program blocked on a full pipe would never
  // exit.
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  ran.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  ran.exited_zero = ran.code == 0;
  return ran;
}

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  // A variable that is set but empty gives an empty string, not nullopt.
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

bool set_env(const char* name, const std::string& value) {
  return setenv(name, value.c_str(), 1) == 0;
}

bool is_terminal(int stream) { return isatty(stream == 1 ? STDOUT_FILENO : STDERR_FILENO) == 1; }

void setup_console() {}

Result<std::vector<std::string>, std::string> arguments(int argc, char** argv) {
  std::vector<std::string> args;
  // The program name stays as the first element, and a null entry becomes an empty string, so
  // positions match `argv`.
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return args;
}

}  // namespace toolgate::cli::platform

#endif  // !_WIN32
