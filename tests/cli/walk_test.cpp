// The walk in-process: what it reports of each thing a folder can hold, in
// the order of names, and that it goes on past whatever it cannot read.
#include "walk.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "run.hpp"

namespace toolgate::cli::test {
namespace {

namespace fs = std::filesystem;

// Every event of a walk as one line: "file P", "file P (link)",
// "error P: why", "folder error P: why", "note P: why".
struct Record : WalkSink {
  std::vector<std::string> events;
  std::function<void(const std::string&)> on_file;  // run after a file is told

  void file(const std::string& path, bool via_link) override {
    events.push_back("file " + path + (via_link ? " (link)" : ""));
    if (on_file) on_file(path);
  }
  void error(const std::string& path, bool folder, const std::string& why) override {
    events.push_back(std::string(folder ? "folder error " : "error ") + path + ": " + why);
  }
  void note(const std::string& path, const std::string& why) override {
    events.push_back("note " + path + ": " + why);
  }
};

std::vector<std::string> walk(const std::vector<std::string>& roots, Record& r) {
  Walker w(r);
  for (const std::string& root : roots) w.walk(root);
  return r.events;
}

TEST(Walk, EveryKindOfEntryInTheOrderOfNames) {
  TempDir dir;
  TempDir elsewhere;
  const std::string t = dir.path() + "/t";
  elsewhere.write("lib/out.rs", "");
  dir.write("t/a.rs", "");
  dir.write("t/b/c.rs", "");
  dir.write("t/b/not_rust.txt", "");
  dir.write("t/.hidden/h.rs", "");
  dir.write("t/target/debug/x.rs", "");
  dir.write("t/.h.rs", "");
  ASSERT_EQ(mkfifo((t + "/d_pipe.rs").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((t + "/d_pipe.txt").c_str(), 0644), 0);  // no Rust: not the walk's business
  fs::create_symlink("/dev/zero", t + "/e_zero.rs");
  fs::create_symlink("/dev/zero", t + "/e_zero");
  fs::create_symlink("f_loop", t + "/f_loop");
  fs::create_symlink("nowhere.rs", t + "/g_gone.rs");
  fs::create_symlink("nowhere", t + "/g_gone_folder");
  fs::create_symlink("..", t + "/b/h_up");
  fs::create_symlink(".", t + "/b/i_here");
  fs::create_symlink("b", t + "/i_again");
  fs::create_symlink("a.rs", t + "/j_alias.rs");
  fs::create_symlink(elsewhere.path() + "/lib", t + "/k_outside");
  fs::create_symlink(elsewhere.path() + "/lib", t + "/l_outside_again");
  fs::create_symlink(".hidden", t + "/m_into_hidden");
  Record r;
  const std::vector<std::string> expected = {
      "file " + t + "/a.rs",
      "file " + t + "/b/c.rs",
      "note " + t + "/b/h_up: it leads back to `" + t + "`, a folder it lies in: a loop",
      "note " + t + "/b/i_here: it leads back to `" + t + "/b`, a folder it lies in: a loop",
      // A .rs that is no file could hold gates the audit does not see.
      "error " + t + "/d_pipe.rs: a named pipe",
      "error " + t + "/e_zero.rs: a character device",
      "note " + t + "/f_loop: a loop of symbolic links",
      "error " + t + "/g_gone.rs: the link points nowhere",
      "note " + t + "/i_again: a link to `" + t + "/b`, audited there",
      "note " + t + "/j_alias.rs: a link to `" + t + "/a.rs`, audited there",
      "file " + t + "/k_outside/out.rs (link)",
      "note " + t + "/l_outside_again: the same folder as `" + t + "/k_outside`, walked already",
      "file " + t + "/m_into_hidden/h.rs (link)",
  };
  EXPECT_EQ(walk({t}, r), expected);
}

TEST(Walk, PathsOfTheCommandLine) {
  TempDir dir;
  dir.write("x.txt", "");
  dir.write("src/a.rs", "");
  ASSERT_EQ(mkfifo((dir.path() + "/pipe.rs").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((dir.path() + "/pipe").c_str(), 0644), 0);
  fs::create_symlink("nowhere", dir.path() + "/gone");
  const std::string d = dir.path();
  const struct {
    std::string root;
    std::vector<std::string> events;
  } cases[] = {
      // A file named on the command line is audited whatever its name.
      {d + "/x.txt", {"file " + d + "/x.txt"}},
      {d + "/src/", {"file " + d + "/src/a.rs"}},
      {d + "/pipe.rs", {"error " + d + "/pipe.rs: a named pipe"}},
      {d + "/pipe", {"error " + d + "/pipe: a named pipe"}},
      {"/dev/null", {"error /dev/null: a character device"}},
      {d + "/gone", {"error " + d + "/gone: the link points nowhere"}},
      {d + "/missing", {"error " + d + "/missing: no such file or directory"}},
  };
  for (const auto& c : cases) {
    Record r;
    EXPECT_EQ(walk({c.root}, r), c.events) << c.root;
  }
  // A folder given twice is walked once.
  Record twice;
  EXPECT_EQ(walk({d + "/src", d + "/src"}, twice),
            (std::vector<std::string>{
                "file " + d + "/src/a.rs",
                "note " + d + "/src: the same folder as `" + d + "/src`, walked already"}));
}

// A fenced folder is entered only as a walk's root, even through a link,
// and one that cannot be read is no error for the walks it is fenced from.
TEST(Walk, FencedFoldersAreLeftToTheirOwnWalk) {
  TempDir dir;
  TempDir beside;
  beside.write("o.rs", "");
  dir.write("src/lib.rs", "");
  dir.write("member/src/lib.rs", "");
  dir.write("member/inner/deep.rs", "");
  dir.write("locked/x.rs", "");
  dir.write("tail.rs", "");
  const std::string d = dir.path();
  fs::create_symlink(d + "/member", d + "/src/to_member");
  fs::create_symlink(beside.path(), d + "/src/to_beside");
  ASSERT_EQ(chmod((d + "/locked").c_str(), 0), 0);
  Record r;
  Walker w(r);
  w.fence(d + "/member");
  w.fence(d + "/member/inner");
  w.fence(d + "/locked");
  w.fence(d + "/missing");  // fences nothing
  w.fence(beside.path());
  w.walk(d);
  w.walk(d + "/member");
  w.walk(d + "/member/inner");
  w.walk(beside.path());
  chmod((d + "/locked").c_str(), 0755);  // so that it can be removed
  EXPECT_EQ(r.events,
            (std::vector<std::string>{
                "file " + d + "/src/lib.rs",
                "note " + d + "/src/to_member: a link to `" + d + "/member`, audited there",
                "file " + d + "/tail.rs",
                "file " + d + "/member/src/lib.rs",
                "file " + d + "/member/inner/deep.rs",
                "file " + beside.path() + "/o.rs",
            }));
}

// A folder listed and then gone before the walk opens it: told, and the
// folders after it walked all the same.
TEST(Walk, AFolderThatDisappearsIsToldAndTheWalkGoesOn) {
  TempDir dir;
  dir.write("a/x.rs", "");
  dir.write("b/y.rs", "");
  dir.write("c/z.rs", "");
  const std::string d = dir.path();
  Record r;
  r.on_file = [&](const std::string& path) {
    if (path == d + "/a/x.rs") fs::remove_all(d + "/b");
  };
  EXPECT_EQ(walk({d}, r), (std::vector<std::string>{
                              "file " + d + "/a/x.rs",
                              "folder error " + d + "/b: No such file or directory",
                              "file " + d + "/c/z.rs",
                          }));
}

}  // namespace
}  // namespace toolgate::cli::test
