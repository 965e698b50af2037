// `toolgate gates` against what a hostile tree can hold: files that are no
// files, manifests that cannot be read, names that would rewrite a
// terminal, memory that runs out; and its output for GitHub Actions.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "report.hpp"
#include "run.hpp"

namespace toolgate::cli::test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// A version for cargo 1.63, which a test run as another user may find.
const char kCrate[] = "[package]\nname = \"x\"\nversion = \"0.1.0\"\nrust-version = \"1.60\"\n";

How in_dir(const std::string& dir) {
  How how;
  how.cwd = dir;
  return how;
}

// Run as a user that a lock keeps out (root reads through locks), from a
// copy of the tool that user can run wherever the build lies.
How as_nobody_in(const TempDir& dir) {
  How how = in_dir(dir.path());
  how.as_nobody = true;
  how.binary = dir.path() + "/toolgate";
  fs::copy_file(TOOLGATE_BIN, how.binary, fs::copy_options::overwrite_existing);
  chmod(how.binary.c_str(), 0755);
  return how;
}

// A named pipe would hang a reader for ever, /dev/zero would fill memory:
// neither is read, and the audit that skipped them is incomplete.
TEST(Audit, WhatIsNoRegularFileIsSkippedAsAnError) {
  TempDir dir;
  dir.write("Cargo.toml", kCrate);
  dir.write("src/lib.rs", "#[toolgate::since(1.70)] fn f() {}\n");
  ASSERT_EQ(mkfifo((dir.path() + "/src/pipe.rs").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir.path() + "/src/zero.rs");
  const Outcome o = run({"gates", "--until", "1.80", "src", "src/pipe.rs"}, in_dir(dir.path()));
  EXPECT_EQ(
      o.out,
      "supported: 1.63 to 1.80 (rust-version in Cargo.toml is 1.60, below toolgate's own 1.63)\n"
      "src/lib.rs:1:1: since(1.70): 1.70 and later\n"
      "1 file, 1 gate: 1 live, 0 stale, 0 dead, 0 malformed\n");
  EXPECT_EQ(o.err,
            "error: cannot read `src/pipe.rs`: a named pipe\n\n"
            "error: cannot read `src/zero.rs`: a character device\n\n"
            "error: cannot read `src/pipe.rs`: a named pipe\n\n");
  EXPECT_EQ(o.code, 2);
}

// Read as "no Cargo.toml", an unreadable manifest would start the range at
// 1.0 and let a stale gate pass --deny-stale.
TEST(Audit, AManifestThatCannotBeReadIsAnError) {
  const struct {
    const char* what;
    void (*make)(const TempDir&);
    const char* error;
  } cases[] = {
      {"locked", [](const TempDir& d) { chmod(d.write("Cargo.toml", kCrate).c_str(), 0); },
       "error: cannot read `Cargo.toml`: Permission denied\n\n"},
      {"a named pipe", [](const TempDir& d) { mkfifo((d.path() + "/Cargo.toml").c_str(), 0644); },
       "error: cannot read `Cargo.toml`: a named pipe\n\n"},
      {"a folder", [](const TempDir& d) { fs::create_directory(d.path() + "/Cargo.toml"); },
       "error: cannot read `Cargo.toml`: a folder\n\n"},
      {"a link to nowhere",
       [](const TempDir& d) { fs::create_symlink("nowhere", d.path() + "/Cargo.toml"); },
       "error: cannot read `Cargo.toml`: the link points nowhere\n\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("src/lib.rs", "#[toolgate::since(1.50)] fn f() {}\n");
    c.make(dir);
    const Outcome o = run({"gates", "--deny-stale", "src"}, as_nobody_in(dir));
    EXPECT_EQ(o.err, c.error) << c.what;
    EXPECT_EQ(o.out, "0 files, 0 gates: 0 live, 0 stale, 0 dead, 0 malformed\n") << c.what;
    EXPECT_EQ(o.code, 2) << c.what;
  }
}

// A dependency renamed in the manifest is the crate under another name; a
// file that writes only that name is read for gates too.
TEST(Audit, TheCrateUnderTheNameItsManifestGivesIt) {
  TempDir dir;
  dir.write("Cargo.toml", std::string(kCrate) +
                              "[dependencies]\nvg = { package = \"toolgate\", version = \"0.1\" }\n");
  dir.write("src/lib.rs", "#[vg::since(1.70)] fn f() {}\nfn g() -> bool { ::vg::cfg!(beta) }\n");
  const Outcome o = run({"gates", "--until", "1.80", "src"}, in_dir(dir.path()));
  EXPECT_EQ(
      o.out,
      "supported: 1.63 to 1.80 (rust-version in Cargo.toml is 1.60, below toolgate's own 1.63)\n"
      "src/lib.rs:1:1: since(1.70): 1.70 and later\n"
      "src/lib.rs:2:18: beta: beta\n"
      "1 file, 2 gates: 2 live, 0 stale, 0 dead, 0 malformed\n");
  EXPECT_EQ(o.code, 0) << o.err;
}

// A gate for a release not out yet is no mistake: told apart from a dead
// one, and neither it nor a live one fails --deny-stale. A crate without
// rust-version starts at toolgate's own 1.63.
TEST(Audit, StatesOnTheDayUntilWasTheNewestStable) {
  TempDir dir;
  dir.write("Cargo.toml", "[package]\nname = \"x\"\n");
  dir.write("src/lib.rs",
            "#[toolgate::since(1.96)] fn a() {}\n"
            "#[toolgate::since(1.97)] fn b() {}\n"
            "#[toolgate::since(1.98)] fn c() {}\n"
            "#[toolgate::stable(1.96)] fn d() {}\n");
  const Outcome o = run({"gates", "--until", "1.95", "--deny-stale", "src"}, in_dir(dir.path()));
  EXPECT_EQ(o.out,
            "supported: 1.63 to 1.95 (no rust-version in Cargo.toml: toolgate's own 1.63)\n"
            "src/lib.rs:1:1: since(1.96): beta, nightly and dev 1.96 and later\n"
            "src/lib.rs:2:1: since(1.97): nightly and dev 1.97 and later\n"
            "src/lib.rs:3:1: since(1.98): 1.98 and later (not yet released)\n"
            "src/lib.rs:4:1: stable(1.96): stable 1.96 only (not yet released)\n"
            "1 file, 4 gates: 2 live, 0 stale, 0 dead, 2 not yet released, 0 malformed\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.code, 0);
  const Outcome json =
      run({"gates", "--until", "1.95", "--format", "json", "src/lib.rs"}, in_dir(dir.path()));
  EXPECT_NE(json.out.find("\"selector\":\"since(1.98)\",\"holds\":\"1.98 and later\","
                          "\"status\":\"unreleased\"}\n"),
            std::string::npos)
      << json.out;
  // Nothing to rewrite, nothing left.
  const Outcome fix = run({"gates", "--until", "1.95", "--fix", "src"}, in_dir(dir.path()));
  EXPECT_NE(fix.out.find("rewrote 0 gates in 0 files; 0 left as they were\n"), std::string::npos)
      << fix.out;
  EXPECT_EQ(fix.code, 0);
  // Dead is what no compiler from the lowest release on passes, ever; and
  // stale what every one of them passes, ever.
  dir.write("src/lib.rs",
            "#[toolgate::before(1.50)] fn a() {}\n#[toolgate::all(stable, nightly)] fn b() {}\n"
            "#[toolgate::before(1.98)] fn c() {}\n");
  const Outcome dead = run({"gates", "--until", "1.95", "--deny-stale", "src"}, in_dir(dir.path()));
  EXPECT_EQ(dead.out,
            "supported: 1.63 to 1.95 (no rust-version in Cargo.toml: toolgate's own 1.63)\n"
            "src/lib.rs:1:1: before(1.50): no compiler (dead)\n"
            "src/lib.rs:2:1: all(stable, nightly): no compiler (dead)\n"
            "src/lib.rs:3:1: before(1.98): before 1.98\n"
            "1 file, 3 gates: 1 live, 0 stale, 2 dead, 0 malformed\n");
  EXPECT_EQ(dead.code, 1);
}

// Other files can write gates through what a `pub use` re-exports, where
// the search (one file at a time) does not see them: said, not passed over.
TEST(Audit, ReexportsAreNamed) {
  const struct {
    const char* use;
    const char* note;  // after "note: lib.rs:1:1: this `pub use` re-exports "
  } cases[] = {
      {"pub use toolgate::since as from;", "toolgate's `since` as `from`"},
      {"pub(crate) use toolgate::attr;", "toolgate's `attr` as `attr`"},
      {"pub use ::toolgate as tg;", "toolgate as `tg`"},
      {"pub use toolgate::{self as tg2};", "toolgate as `tg2`"},
      {"pub use toolgate::*;", "toolgate's macros"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("lib.rs", std::string(c.use) + "\nuse toolgate::before;\n");
    const Outcome o = run({"gates", "--msrv", "1.60", "lib.rs"}, in_dir(dir.path()));
    EXPECT_EQ(o.err, std::string("note: lib.rs:1:1: this `pub use` re-exports ") + c.note +
                         ": gates written with it in other files are not found\n")
        << c.use;
    EXPECT_EQ(o.code, 0) << c.use;
  }
}

TEST(Audit, ControlCharactersInFileNamesAreEscaped) {
  const struct {
    std::string name;
    std::string text;  // as the text output shows it
    std::string json;  // as JSON holds it
  } cases[] = {
      {"a\x1b[2J.rs", "a\\u{1b}[2J.rs", "a\\u001b[2J.rs"},
      {"b\nsrc/fake.rs:1:1: x.rs", "b\\nsrc/fake.rs:1:1: x.rs", "b\\nsrc/fake.rs:1:1: x.rs"},
      {"c\\d\t.rs", "c\\\\d\\t.rs", "c\\\\d\\t.rs"},
      {"e\xe2\x80\xaer.rs", "e\\u{202e}r.rs", "e\xe2\x80\xaer.rs"},
      {"f\xff.rs", "f\\xFF.rs", "f\xef\xbf\xbd.rs"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write(c.name, "#[toolgate::since(1.70)] fn f() {}\n#[toolgate::since(x)] fn g() {}\n");
    const How how = in_dir(dir.path());
    const Outcome text = run({"gates", "--msrv", "1.60", "--until", "1.80", "."}, how);
    EXPECT_NE(text.out.find("\n./" + c.text + ":1:1: since(1.70): 1.70 and later\n"),
              std::string::npos)
        << c.text << "\n"
        << text.out;
    EXPECT_NE(text.err.find(" --> ./" + c.text + ":2:19\n"), std::string::npos) << text.err;
    const Outcome json =
        run({"gates", "--msrv", "1.60", "--until", "1.80", "--format", "json", "."}, how);
    EXPECT_EQ(json.out.rfind("{\"file\":\"./" + c.json + "\",\"line\":1,", 0), 0u) << json.out;
  }
}

// Out of memory while a file is read or lexed: told with the file's name,
// and the walk goes on. Under AddressSanitizer a cap on memory cannot be
// set, and running out of it aborts by design.
TEST(Audit, RunningOutOfMemoryIsNoAbort) {
  if (sanitized()) GTEST_SKIP() << "AddressSanitizer aborts where memory runs out";
  const struct {
    const char* what;
    void (*make)(const std::string& path);
  } cases[] = {
      // Sparse: a gigabyte on no disk, more than the cap to read into.
      {"read", [](const std::string& p) { fs::resize_file(p, 1UL << 30U); }},
      // Tens of millions of tokens in 64 MB: more trees than the cap holds.
      {"lexed",
       [](const std::string& p) {
         std::ofstream out(p, std::ios::binary);
         out << "toolgate";
         const std::string chunk(1 << 20, ' ');
         std::string tokens;
         for (std::size_t i = 0; i < chunk.size(); i += 2) tokens += "a ";
         for (int i = 0; i < 64; ++i) out << tokens;
       }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // Cargo wants a target, and src/lib.rs would be one more file.
    dir.write("Cargo.toml", std::string(kCrate) + "[lib]\npath = \"src/z_after.rs\"\n");
    c.make(dir.write("src/a_big.rs", ""));
    dir.write("src/z_after.rs", "#[toolgate::since(1.70)] fn f() {}\n");
    How how = in_dir(dir.path());
    how.memory_limit = 192UL << 20U;
    const Outcome o = run({"gates", "--until", "1.80", "src"}, how);
    EXPECT_EQ(o.code, 2) << c.what << "\n" << o.err;
    EXPECT_EQ(o.err, "error: out of memory while auditing `src/a_big.rs`\n\n") << c.what;
    EXPECT_NE(o.out.find("src/z_after.rs:1:1: since(1.70): 1.70 and later\n"), std::string::npos)
        << c.what << "\n"
        << o.out;
  }
}

TEST(Audit, GithubEscapes) {
  const struct {
    const char* in;
    const char* message;
    const char* property;
  } cases[] = {
      {"plain text", "plain text", "plain text"},
      {"100% sure", "100%25 sure", "100%25 sure"},
      {"two\nlines\r\n", "two%0Alines%0D%0A", "two%0Alines%0D%0A"},
      {"a:b,c", "a:b,c", "a%3Ab%2Cc"},
      {"%0A", "%250A", "%250A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(github_message(c.in), c.message) << c.in;
    EXPECT_EQ(github_property(c.in), c.property) << c.in;
  }
}

TEST(Audit, GithubWorkflowCommands) {
  How from_the_checkout;
  from_the_checkout.env = {{"GITHUB_WORKSPACE", source_root()}};
  const Outcome o =
      run({"gates", "--until", "1.90", "--format", "github", "fixture"}, from_the_checkout);
  EXPECT_EQ(o.out,
            "::error file=tests/cli/fixture/src/io/mod.rs,line=2,col=5,title=malformed toolgate "
            "gate::since(1.56.x): expected rustc release number, like 1.31\n"
            "::warning file=tests/cli/fixture/src/lib.rs,line=8,col=9,title=dead toolgate "
            "gate::before(1.40): holds on no supported compiler (1.63 to 1.90), so what it "
            "guards is dead\n"
            "::warning file=tests/cli/fixture/src/lib.rs,line=16,col=1,title=stale toolgate "
            "gate::since(1.50): holds on every supported compiler (1.63 to 1.90), so the gate "
            "can go\n"
            "2 files, 8 gates: 5 live, 1 stale, 1 dead, 1 malformed\n");
  EXPECT_EQ(o.code, 1);

  // Outside any repository: paths relative to the working folder, escaped
  // as properties.
  TempDir dir;
  dir.write("src/a,b:c%.rs", "#[toolgate::since(1.50)] fn f() {}\n");
  const Outcome odd = run(
      {"gates", "--msrv", "1.60", "--until", "1.90", "--format", "github", dir.path() + "/./src"},
      in_dir(dir.path()));
  EXPECT_EQ(odd.out.rfind("::warning file=src/a%2Cb%3Ac%25.rs,line=1,col=1,title=", 0), 0u)
      << odd.out;
}

// A pull request's lines are named from the repository's root, wherever in
// it the tool runs: a member's folder, a path through a link.
TEST(Audit, GithubNamesFilesFromTheRepositoryRoot) {
  const struct {
    const char* what;
    std::vector<const char*> git;          // `.git` folders (or files, ending in `=file`)
    std::optional<std::string> workspace;  // GITHUB_WORKSPACE, below the TempDir ("." itself)
    const char* file;                      // as the annotation names it
  } cases[] = {
      {"a .git folder at the root", {"."}, std::nullopt, "crates/a/src/lib.rs"},
      {"a .git file at the root (a worktree)", {".=file"}, std::nullopt, "crates/a/src/lib.rs"},
      {"no repository: the working folder", {}, std::nullopt, "src/lib.rs"},
      {"GITHUB_WORKSPACE without a .git", {}, ".", "crates/a/src/lib.rs"},
      {"GITHUB_WORKSPACE over the git root", {"crates"}, ".", "crates/a/src/lib.rs"},
      {"GITHUB_WORKSPACE through a link", {}, "link", "crates/a/src/lib.rs"},
      {"GITHUB_WORKSPACE empty: the git root", {"."}, "", "crates/a/src/lib.rs"},
      {"GITHUB_WORKSPACE elsewhere: the working folder", {"."}, "crates/b", "src/lib.rs"},
      {"the nearest .git (a submodule)", {".", "crates/a"}, std::nullopt, "src/lib.rs"},
      {"a .git between", {"crates"}, std::nullopt, "a/src/lib.rs"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("crates/a/Cargo.toml", kCrate);
    dir.write("crates/a/src/lib.rs", "#[toolgate::since(1.50)] fn f() {}\n");
    fs::create_directories(dir.path() + "/crates/b");
    fs::create_directory_symlink(dir.path(), dir.path() + "/link");
    for (const std::string g : c.git) {
      const std::size_t eq = g.find("=file");
      if (eq != std::string::npos) {
        dir.write(g.substr(0, eq) + "/.git", "gitdir: /elsewhere\n");
      } else {
        fs::create_directories(dir.path() + "/" + g + "/.git");
      }
    }
    How how = in_dir(dir.path() + "/crates/a");
    if (c.workspace) {
      how.env = {{"GITHUB_WORKSPACE", c.workspace->empty() ? "" : dir.path() + "/" + *c.workspace}};
    }
    const Outcome o = run({"gates", "--until", "1.90", "--format", "github", "src"}, how);
    EXPECT_EQ(o.out.substr(0, o.out.find(",line=")), std::string("::warning file=") + c.file)
        << c.what << "\n"
        << o.out << o.err;
    EXPECT_EQ(o.code, 0) << c.what;
  }
}

TEST(Audit, VersionIsTheCrates) {
  const std::string manifest = slurp(source_root() + "/Cargo.toml");
  const std::string key = "\nversion = \"";
  const std::size_t at = manifest.find(key);
  ASSERT_NE(at, std::string::npos);
  const std::size_t from = at + key.size();
  const std::string version = manifest.substr(from, manifest.find('"', from) - from);
  for (const char* flag : {"--version", "-V"}) {
    const Outcome o = run({flag});
    EXPECT_EQ(o.out, "toolgate " + version + "\n") << flag;
    EXPECT_EQ(o.code, 0) << flag;
  }
}

}  // namespace
}  // namespace toolgate::cli::test
