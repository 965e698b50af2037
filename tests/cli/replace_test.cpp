// The replace of `--fix` against a user editing the same file: each kind of
// writer at each moment of the replace, run between the replace's own file
// operations through a FileSystem whose operations are the system's with a
// writer put between two of them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io.hpp"
#include "run.hpp"

namespace toolgate::cli::test {
namespace {

namespace stdfs = std::filesystem;

enum class Writer { None, AppendInPlace, TruncateAndRewrite, RenameOver, HeldOpen };
enum class Moment { AfterTheRead, BeforeTheReplace, AfterIt, AfterTheCompare };

const char* name(Writer w) {
  switch (w) {
    case Writer::None: return "no writer";
    case Writer::AppendInPlace: return "append in place";
    case Writer::TruncateAndRewrite: return "truncate and rewrite";
    case Writer::RenameOver: return "a new file renamed over the name";
    case Writer::HeldOpen: return "a writer holding the file open";
  }
  return "";
}

const char* name(Moment m) {
  switch (m) {
    case Moment::AfterTheRead: return "after the read";
    case Moment::BeforeTheReplace: return "before the replace";
    case Moment::AfterIt: return "after the replace";
    case Moment::AfterTheCompare: return "after the compare";
  }
  return "";
}

const char kBefore[] = "fn f() {}\n";
const char kFixed[] = "fn f() { /* fixed */ }\n";
const char kEdit[] = "// the user's edit\n";

// The one writer of a row, and where it stands. The seam's operations are
// plain function pointers, as the tool's are, so they find it here.
struct Scene {
  Writer writer = Writer::None;
  Moment moment = Moment::AfterTheRead;
  bool can_swap = true;
  std::string path;
  int held = -1;  // the held-open writer's descriptor
  bool done = false;
};
Scene scene;

void write_all(int fd, const std::string& bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// The user's edit, as the row's writer makes it.
void edit() {
  if (scene.done) return;
  scene.done = true;
  const std::string& path = scene.path;
  switch (scene.writer) {
    case Writer::None: return;
    case Writer::AppendInPlace: {
      const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
      ASSERT_GE(fd, 0);
      write_all(fd, kEdit);
      close(fd);
      return;
    }
    case Writer::TruncateAndRewrite: {
      // An editor that saves its buffer (the text it loaded, and the edit)
      // into the file it opened by name.
      const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
      ASSERT_GE(fd, 0);
      write_all(fd, std::string(kBefore) + kEdit);
      close(fd);
      return;
    }
    case Writer::RenameOver: {
      const std::string tmp = path + ".saved";
      const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(fd, 0);
      write_all(fd, std::string(kBefore) + kEdit);
      close(fd);
      ASSERT_EQ(rename(tmp.c_str(), path.c_str()), 0);
      return;
    }
    case Writer::HeldOpen: write_all(scene.held, kEdit); return;
  }
}

Result<std::string, platform::Failure> swap(const std::string& target,
                                            const std::string& replacement) {
  const bool first = !scene.done;
  if (first && scene.moment == Moment::BeforeTheReplace) edit();
  if (!scene.can_swap) {
    return platform::Failure{platform::Failure::Cause::Unsupported, "Invalid argument"};
  }
  Result<std::string, platform::Failure> r = platform::swap(target, replacement);
  if (first && scene.moment == Moment::AfterIt) edit();
  return r;
}

// The first read of the replace is its compare (or, where nothing swaps,
// its last look before the rename).
Result<platform::Read, platform::Failure> read(const std::string& path, std::uint64_t limit,
                                               std::string buffer) {
  Result<platform::Read, platform::Failure> r = platform::read_file(path, limit, std::move(buffer));
  if (scene.moment == Moment::AfterTheCompare) edit();
  return r;
}

// The seam with identity compared (as where names are exchanged) and with
// bytes alone (as where ReplaceFileW hands identity over): each row holds
// for both.
const FileSystem kSeams[] = {
    {platform::status, read, platform::check_writable, platform::write_beside, swap,
     platform::rename_over, platform::remove_file, true},
    {platform::status, read, platform::check_writable, platform::write_beside, swap,
     platform::rename_over, platform::remove_file, false},
};

struct Row {
  Writer writer;
  Moment moment;
  bool replaced;    // reported as rewritten
  bool edit_kept;   // the edit is in the file at its name
  bool fix_there;   // the fix is in the file at its name
  const char* why;  // when not replaced: the start of the message
};

struct Ran {
  Result<Replaced, NotReplaced> result;
  std::string now;
  std::vector<std::string> names;  // what the folder holds after
};

Ran replace_with(const TempDir& dir, Writer writer, Moment moment, bool can_swap,
                 const FileSystem& seam = kSeams[0]) {
  const std::string path = dir.write("lib.rs", kBefore);
  scene = Scene{writer, moment, can_swap, path, -1, false};
  if (writer == Writer::HeldOpen) scene.held = open(path.c_str(), O_WRONLY | O_APPEND);
  Result<File, ReadFailure> was = read_regular_file(path, 1 << 20);
  EXPECT_TRUE(was.ok());
  if (moment == Moment::AfterTheRead) edit();
  Ran ran{replace_file(path, kFixed, was.value(), seam), slurp(path), {}};
  if (scene.held >= 0) close(scene.held);
  for (const auto& e : stdfs::directory_iterator(dir.path())) {
    ran.names.push_back(e.path().filename().string());
  }
  return ran;
}

// Each row: the edit is kept and the run fails (status 2), or nothing was
// edited in the old file that the tool could see. The one loss, a writer
// that still holds the old file open and writes after the compare, is what
// no swap can catch (the README says so): the row shows it.
TEST(Replace, KeepsAnEditMadeWhileItRuns) {
  const Row rows[] = {
      {Writer::None, Moment::AfterTheRead, true, false, true, ""},
      {Writer::AppendInPlace, Moment::AfterTheRead, false, true, false, "it changed"},
      {Writer::AppendInPlace, Moment::BeforeTheReplace, false, true, false, "it changed"},
      {Writer::AppendInPlace, Moment::AfterIt, false, true, true, "it changed just after"},
      {Writer::AppendInPlace, Moment::AfterTheCompare, false, true, true, "it changed just after"},
      {Writer::TruncateAndRewrite, Moment::AfterTheRead, false, true, false, "it changed"},
      {Writer::TruncateAndRewrite, Moment::BeforeTheReplace, false, true, false, "it changed"},
      {Writer::TruncateAndRewrite, Moment::AfterIt, false, true, false, "it changed just after"},
      {Writer::TruncateAndRewrite, Moment::AfterTheCompare, false, true, false,
       "it changed just after"},
      {Writer::RenameOver, Moment::AfterTheRead, false, true, false, "it changed"},
      {Writer::RenameOver, Moment::BeforeTheReplace, false, true, false, "it changed"},
      {Writer::RenameOver, Moment::AfterIt, false, true, false, "it changed just after"},
      {Writer::RenameOver, Moment::AfterTheCompare, false, true, false, "it changed just after"},
      {Writer::HeldOpen, Moment::AfterTheRead, false, true, false, "it changed"},
      {Writer::HeldOpen, Moment::BeforeTheReplace, false, true, false, "it changed"},
      {Writer::HeldOpen, Moment::AfterIt, false, true, false, "it changed"},
      {Writer::HeldOpen, Moment::AfterTheCompare, true, false, true, ""},
  };
  for (const FileSystem& seam : kSeams) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(name(row.writer)) + ", " + name(row.moment) +
                   (seam.swap_keeps_identity ? ", identity compared" : ", bytes compared"));
      const TempDir dir;
      const Ran ran = replace_with(dir, row.writer, row.moment, true, seam);
      EXPECT_EQ(ran.result.ok(), row.replaced) << (ran.result.ok() ? "" : ran.result.error().why);
      if (!ran.result.ok()) {
        EXPECT_EQ(ran.result.error().why.rfind(row.why, 0), 0u) << ran.result.error().why;
      } else {
        EXPECT_FALSE(ran.result.value().note.has_value());
      }
      EXPECT_EQ(ran.now.find(kEdit) != std::string::npos, row.edit_kept) << ran.now;
      EXPECT_EQ(ran.now.find("fixed") != std::string::npos, row.fix_there) << ran.now;
      // Nothing is left beside it: what the tool wrote and the old text are
      // removed once nothing that holds an edit depends on them.
      EXPECT_EQ(ran.names, std::vector<std::string>{"lib.rs"});
    }
  }
}

// Where the file system cannot swap, the rename happens after a last look,
// and the user is told that the window between them remains.
TEST(Replace, SaysTheWindowRemainsWhereNothingSwaps) {
  const struct Case {
    Writer writer;
    Moment moment;
    bool replaced;
    bool edit_kept;
  } cases[] = {
      {Writer::None, Moment::AfterTheRead, true, false},
      {Writer::AppendInPlace, Moment::BeforeTheReplace, false, true},
      {Writer::RenameOver, Moment::BeforeTheReplace, false, true},
      // The window itself: an edit between the last look and the rename is
      // lost, which is why the note is given.
      {Writer::AppendInPlace, Moment::AfterTheCompare, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(name(c.writer)) + ", " + name(c.moment));
    const TempDir dir;
    const Ran ran = replace_with(dir, c.writer, c.moment, false);
    ASSERT_EQ(ran.result.ok(), c.replaced);
    if (ran.result.ok()) {
      ASSERT_TRUE(ran.result.value().note.has_value());
      EXPECT_NE(ran.result.value().note->find("cannot swap"), std::string::npos);
      EXPECT_EQ(ran.now, kFixed);
    }
    EXPECT_EQ(ran.now.find(kEdit) != std::string::npos, c.edit_kept) << ran.now;
    EXPECT_EQ(ran.names, std::vector<std::string>{"lib.rs"});
  }
}

// What cannot be replaced as it is, whatever the moment.
TEST(Replace, RefusesWhatARewriteWouldChange) {
  const TempDir dir;
  const std::string path = dir.write("a.rs", kBefore);
  const std::string other = dir.path() + "/b.rs";
  ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
  Result<File, ReadFailure> was = read_regular_file(path, 1 << 20);
  ASSERT_TRUE(was.ok());
  Result<Replaced, NotReplaced> r = replace_file(path, kFixed, was.value());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().why, "it has 2 names (hard links), which a rewrite would part");
  EXPECT_EQ(slurp(path), kBefore);
}

}  // namespace
}  // namespace toolgate::cli::test
