#include "io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace toolgate::cli {
namespace {

Read read_all(int fd) {
  Read r;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      r.bytes.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0) {
      r.ok = true;
      return r;
    } else if (errno != EINTR) {
      r.why = std::strerror(errno);
      return r;
    }
  }
}

}  // namespace

Read read_file(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Read r;
    r.why = std::strerror(errno);
    return r;
  }
  Read r = read_all(fd);
  close(fd);
  return r;
}

Read read_stdin() { return read_all(STDIN_FILENO); }

}  // namespace toolgate::cli
