// The tool's commands with each of the library's allocations failed in turn
// (failing_allocator.hpp): every run gives the answer of the run without the
// failure, or ends with status 2 and says that memory ran out. Never another
// answer, and never a different --fix reported as success. The tool runs
// in-process, through toolgate_cli_main, its standard output and error
// caught in files: a run costs no process, so hundreds of them stay cheap.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "failing_allocator.hpp"
#include "tool.hpp"

namespace toolgate::test {
namespace {

struct Case {
  const char* what;
  const char* folder;  // the working folder, below tests/cli; empty: tests/cli
  std::vector<std::string> args;
  // CARGO_PKG_RUST_VERSION, as cargo sets it; null: unset.
  const char* crate_msrv = nullptr;
};

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
  std::size_t allocations = 0;  // that the library asked for
  std::size_t failed = 0;       // of them, made to fail
};

std::string read_all(std::FILE* f) {
  std::string bytes;
  std::rewind(f);
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
  return bytes;
}

// One stream's file descriptor sent to a temporary file while it lives.
class Caught {
 public:
  explicit Caught(int fd) : fd_(fd), saved_(dup(fd)), file_(std::tmpfile()) {
    if (saved_ < 0 || file_ == nullptr || dup2(fileno(file_), fd_) < 0) std::abort();
  }
  ~Caught() {
    dup2(saved_, fd_);
    close(saved_);
    std::fclose(file_);
  }
  Caught(const Caught&) = delete;
  Caught& operator=(const Caught&) = delete;
  // What was written, once it is all flushed.
  std::string text() const { return read_all(file_); }

 private:
  int fd_;
  int saved_;
  std::FILE* file_;
};

// The tool as `toolgate ARGS` run in the case's folder, with allocation
// `fail_at` of the library failing (0: none).
Outcome run(const Case& c, std::size_t fail_at) {
  const std::string folder = std::string(TOOLGATE_CLI_TESTS_DIR) + "/" + c.folder;
  char* const previous = getcwd(nullptr, 0);
  if (previous == nullptr || chdir(folder.c_str()) != 0) std::abort();
  // The environment of tests/cli's runs: a fixed today, so that the
  // library's messages show a fixed date, and nothing else of the caller's.
  setenv("SOURCE_DATE_EPOCH", "1767225600", 1);
  setenv("CARGO_PKG_NAME", "toolgate-tests", 1);
  unsetenv("NO_COLOR");
  unsetenv("RUSTC");
  unsetenv("GITHUB_WORKSPACE");
  if (c.crate_msrv != nullptr) {
    setenv("CARGO_PKG_RUST_VERSION", c.crate_msrv, 1);
  } else {
    unsetenv("CARGO_PKG_RUST_VERSION");
  }
  std::vector<std::string> words{"toolgate"};
  words.insert(words.end(), c.args.begin(), c.args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  Outcome o;
  std::fflush(stdout);
  std::fflush(stderr);
  {
    Caught out(STDOUT_FILENO);
    Caught err(STDERR_FILENO);
    fail_allocation(fail_at);
    o.code = toolgate_cli_main(static_cast<int>(words.size()), argv.data());
    o.allocations = allocations();
    o.failed = failed_allocations();
    fail_allocation(0);
    std::fflush(stdout);
    std::fflush(stderr);
    o.out = out.text();
    o.err = err.text();
  }
  if (chdir(previous) != 0) std::abort();
  std::free(previous);
  return o;
}

std::string shown(const Outcome& o) {
  return "status " + std::to_string(o.code) + "\n--- stdout\n" + o.out + "--- stderr\n" + o.err;
}

using Args = std::vector<std::string>;

const Case kCases[] = {
    {"eval: a selector that holds", "",
     Args{"eval", "--rustc", "1.80", "any(nightly, all(since(1.70), not(before(1.75.1))))"}},
    {"eval: on a nightly", "", Args{"eval", "--rustc", "nightly-2025-03-01", "since(2025-02-01)"}},
    {"eval: a mistake", "", Args{"eval", "--rustc", "1.80", "all(stable, nope)"}},
    {"expand: const where the selector holds", "",
     Args{"expand", "--rustc", "1.80", "attr", "since(1.61), const", "pub unsafe fn f() {}"}},
    {"expand: attributes", "",
     Args{"expand", "--rustc", "1.80", "attr", "since(1.65), derive(Debug), repr(C)",
          "struct S(u8);"}},
    // Kept for a crate of MSRV 1.63: marked for clippy, the item's own mark
    // replaced.
    {"expand: a kept item marked for clippy", "",
     Args{"expand", "--rustc", "1.80", "since", "1.70",
          "#[clippy::msrv = \"1.65\"] #[inline] fn f() {}"},
     "1.63"},
    {"expand: cfg", "", Args{"expand", "--rustc", "1.80", "cfg", "any(stable, since(1.90))"}},
    {"expand: a mistake", "",
     Args{"expand", "--rustc", "1.80", "nightly", "2025-13-01", "fn f() {}"}},
    // Stale and dead gates of every form: attributes removed, items
    // deleted, cfg! folded into the expressions around it.
    {"gates --fix --dry-run: the fix fixture", "fix_fixture",
     Args{"gates", "--msrv", "1.80", "--fix", "--dry-run", "."}},
    {"gates --fix --dry-run: the fold fixture", "fold_fixture",
     Args{"gates", "--msrv", "1.80", "--fix", "--dry-run", "."}},
    {"gates: the audit of a crate", "fixture", Args{"gates", "."}},
};

TEST(ToolAllocation, EveryFailureGivesTheAnswerOrStatusTwoAndSaysMemoryRanOut) {
  std::size_t runs = 0;
  std::size_t out_of_memory = 0;
  for (const Case& c : kCases) {
    const Outcome plain = run(c, 0);
    ASSERT_EQ(plain.failed, 0u) << c.what;
    ASSERT_NE(plain.code, 2) << c.what << ": the case itself fails\n" << shown(plain);
    ASSERT_GT(plain.allocations, 0u) << c.what << ": the library allocates nothing to fail";
    for (std::size_t k = 1; k <= plain.allocations; ++k) {
      const Outcome failing = run(c, k);
      // The failure was injected where it was meant to be, and only there.
      ASSERT_EQ(failing.failed, 1u) << c.what << ": allocation " << k;
      ++runs;
      if (failing.code == 2) {
        ++out_of_memory;
        EXPECT_NE(failing.err.find("out of memory"), std::string::npos)
            << c.what << ": allocation " << k << "\n"
            << shown(failing);
        continue;
      }
      EXPECT_EQ(shown(failing), shown(plain)) << c.what << ": allocation " << k;
    }
    // And with memory enough, the run is as it was.
    const Outcome again = run(c, plain.allocations + 1);
    EXPECT_EQ(again.failed, 0u) << c.what;
    EXPECT_EQ(shown(again), shown(plain)) << c.what;
  }
  // Every case was run with each of its allocations failed; not all of the
  // failures can be absorbed.
  EXPECT_GE(runs, std::size(kCases));
  EXPECT_GT(out_of_memory, 0u);
  std::printf("%zu runs, each with one of the library's allocations failed; %zu out of memory\n",
              runs, out_of_memory);
}

}  // namespace
}  // namespace toolgate::test
