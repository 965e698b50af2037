/*
 * Runs a program in a child process with a controlled environment, folder and user, feeds its
 * standard input while collecting both outputs, and returns the text with the exit status. The
 * strings and pointer arrays are built before the fork, so the child only has to move descriptors,
 * apply limits and call execve. The parent closes its copies of the child's ends, serves the
 * streams from one poll loop and reaps the child once both outputs have ended. TempDir gives a
 * test a folder that goes away with the object.
 */
#include "run.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

extern char** environ;

namespace toolgate::cli::test {
namespace fs = std::filesystem;

std::string here() { return TOOLGATE_CLI_TESTS_DIR; }
std::string source_root() { return TOOLGATE_SOURCE_DIR; }

// The inner test stands on its own line because a preprocessor without __has_feature cannot parse
// a call of it, even behind a defined() on the same line.
bool sanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  return bytes.str();
}

Outcome run(const std::vector<std::string>& args, const How& how) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string kv = *e;
    // Only the first `=` separates, so `A=b=c` is kept as A with the value `b=c`.
    const std::size_t eq = kv.find('=');
    if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  env.erase("NO_COLOR");
  env.erase("RUSTC");
  env.erase("CARGO_PKG_RUST_VERSION");
  env.erase("GITHUB_WORKSPACE");
  env["SOURCE_DATE_EPOCH"] = "1767225600";
  env["CARGO_PKG_NAME"] = "toolgate-tests";
  // Applied last, so that a test can put back a variable erased above or replace one set there.
  for (const auto& [k, v] : how.env) {
    if (v) {
      env[k] = *v;
    } else {
      env.erase(k);
    }
  }
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp;
  // envp, like argv below, points into its strings: the vector that owns them must not grow or
  // change until execve.
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_strings{how.binary.empty() ? TOOLGATE_BIN : how.binary};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const std::string cwd = how.cwd.empty() ? here() : how.cwd;

  uid_t uid = 0;
  gid_t gid = 0;
  const bool drop = how.as_nobody && geteuid() == 0;
  if (drop) {
    const passwd* nobody = getpwnam("nobody");
    uid = nobody != nullptr ? nobody->pw_uid : 65534;
    gid = nobody != nullptr ? nobody->pw_gid : 65534;
  }

  int in[2], out[2], err[2];
  // dup2 gives the child's 0, 1 and 2 without the close-on-exec flag, while the pipe ends
  // themselves vanish at execve. A child that kept in[1] would never see the end of its own input.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return Outcome{-1, "", "pipe"};
  if (how.terminal) {
    if (openpty(&err[0], &err[1], nullptr, nullptr, nullptr) != 0) return Outcome{-1, "", "pty"};
  } else if (pipe2(err, O_CLOEXEC) != 0) {
    return Outcome{-1, "", "pipe"};
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (how.memory_limit) {
      const rlimit cap{*how.memory_limit, *how.memory_limit};
      if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(126);
    }
    // Groups and gid go first: once setuid has given up root, the kernel refuses the other two.
    if (drop && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // While the parent held out[1] or err[1] open, reading the other end would never report the end.
  close(in[0]);
  close(out[1]);
  close(err[1]);

  Outcome o;
  std::size_t written = 0;
  int to_child = in[1];
  if (how.input.empty()) {
    close(to_child);
    to_child = -1;
  }
  int from[2] = {out[0], err[0]};
  std::string* into[2] = {&o.out, &o.err};
  while (from[0] >= 0 || from[1] >= 0) {
    pollfd fds[3];
    nfds_t n = 0;
    // Maps a slot of fds back to its stream, since closed ones leave no gap: 0 is standard output,
    // 1 standard error, 2 the child's input.
    int which[3];
    for (int k = 0; k < 2; ++k) {
      if (from[k] >= 0) {
        fds[n] = pollfd{from[k], POLLIN, 0};
        which[n++] = k;
      }
    }
    if (to_child >= 0) {
      fds[n] = pollfd{to_child, POLLOUT, 0};
      which[n++] = 2;
    }
    if (poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (nfds_t i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (which[i] == 2) {
        const ssize_t w = write(to_child, how.input.data() + written, how.input.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        if (w < 0 || written == how.input.size()) {
          close(to_child);
          to_child = -1;
        }
        continue;
      }
      char buf[65536];
      const int k = which[i];
      const ssize_t r = read(from[k], buf, sizeof buf);
      if (r > 0) {
        into[k]->append(buf, static_cast<std::size_t>(r));
      } else if (r == 0 || errno != EINTR) {  // a pseudo-terminal ends with EIO
        close(from[k]);
        from[k] = -1;
      }
    }
  }
  if (to_child >= 0) close(to_child);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by SIGSEGV, signal 11, gives 139.
  o.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return o;
}

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "toolgate-cli-XXXXXX").string();
  if (mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
  // Readable by the user the tool may run as.
  fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& rel, const std::string& bytes) const {
  const fs::path p = fs::path(path_) / rel;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
  // Readable by anyone whatever the umask, folders on the way included.
  fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                         fs::perms::others_read);
  // For `member/src/lib.rs` this opens `member/src`, then `member`, and stops at the temporary
  // folder itself.
  for (fs::path d = p.parent_path(); d != fs::path(path_) && d.has_relative_path();
       d = d.parent_path()) {
    fs::permissions(d, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  }
  return p.string();
}

}  // namespace toolgate::cli::test
