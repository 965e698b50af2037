// Running the built tool as a user would: arguments, environment and
// standard input in; exit code, standard output and standard error out.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace toolgate::cli::test {

struct Outcome {
  int code = -1;  // the exit status, or 128 + signal
  std::string out;
  std::string err;
};

struct How {
  // Set (a value) or unset (none) on top of the tests' fixed environment:
  // SOURCE_DATE_EPOCH at 2026-01-01, CARGO_PKG_NAME so that the library's
  // messages show its fixed date, no NO_COLOR, no RUSTC, no
  // CARGO_PKG_RUST_VERSION (a crate without an MSRV), no GITHUB_WORKSPACE.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  std::string input;       // standard input
  bool terminal = false;   // standard error on a pseudo-terminal
  bool as_nobody = false;  // run as user nobody when the tests run as root
  std::string cwd;         // default: tests/cli in the source tree
  std::string binary;      // default: the built tool
  // A cap on the child's address space, in bytes, to make it run out of
  // memory on purpose.
  std::optional<unsigned long> memory_limit;
};

Outcome run(const std::vector<std::string>& args, const How& how = {});

// tests/cli in the source tree, and the source tree's root.
std::string here();
std::string source_root();

// Whether this build runs under AddressSanitizer, which reserves more
// address space than any cap leaves and aborts where memory runs out.
bool sanitized();

// The file's bytes, or empty when it cannot be read.
std::string slurp(const std::string& path);

// A fresh directory that is removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes `bytes` to the file `rel` below the directory, making folders.
  std::string write(const std::string& rel, const std::string& bytes) const;

 private:
  std::string path_;
};

}  // namespace toolgate::cli::test
