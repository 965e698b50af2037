// The replace of `--fix` on Windows (ReplaceFileW as the swap), run under
// wine by tests/windows/run: edits made between its file operations, through
// the same FileSystem seam as tests/cli/replace_test.cpp, each kept with the
// run failing. Writers that hold the file open are left to the workflow's
// Windows job: wine keeps Windows' sharing rules only in part.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "io.hpp"

namespace toolgate::cli::test {
namespace {

namespace stdfs = std::filesystem;

enum class Writer { None, AppendInPlace, TruncateAndRewrite, RenameOver };
// When the edit lands: just before the first swap, just after it, or just after a read made
// through the seam has taken its bytes.
enum class Moment { BeforeTheReplace, AfterIt, AfterTheCompare };

// The three texts can be told apart by search: `fixed` occurs only in kFixed, and kEdit in neither
// of the others, so the test can look for each on its own.
const char kBefore[] = "fn f() {}\r\n";
const char kFixed[] = "fn f() { /* fixed */ }\r\n";
const char kEdit[] = "// the user's edit\r\n";

// The row being run, shared by the test and the seam's functions, whose parameters have no room
// for it. `done` limits the edit to one per row.
struct Scene {
  Writer writer = Writer::None;
  Moment moment = Moment::BeforeTheReplace;
  std::string path;
  bool done = false;
};
Scene scene;

void put(const std::string& path, const std::string& bytes, std::ios::openmode mode) {
  std::ofstream f(stdfs::u8path(path), std::ios::binary | mode);
  f << bytes;
}

std::string slurp(const std::string& path) {
  std::ifstream f(stdfs::u8path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Makes the row's edit on the first call and does nothing after that, however many reads or swaps
// replace_file asks for.
void edit() {
  if (scene.done) return;
  scene.done = true;
  switch (scene.writer) {
    case Writer::None: return;
    case Writer::AppendInPlace: put(scene.path, kEdit, std::ios::app); return;
    case Writer::TruncateAndRewrite:
      put(scene.path, std::string(kBefore) + kEdit, std::ios::trunc);
      return;
    case Writer::RenameOver:
      put(scene.path + ".saved", std::string(kBefore) + kEdit, std::ios::trunc);
      // The rename replaces the file already at the path and uses up the `.saved` name, so the
      // folder listing at the end of a row does not find it.
      stdfs::rename(stdfs::u8path(scene.path + ".saved"), stdfs::u8path(scene.path));
      return;
  }
}

Result<std::string, platform::Failure> swap(const std::string& target,
                                            const std::string& replacement) {
  // Taken before edit() can set `done`. Any swap after the edit goes straight to the platform.
  const bool first = !scene.done;
  if (first && scene.moment == Moment::BeforeTheReplace) edit();
  Result<std::string, platform::Failure> r = platform::swap(target, replacement);
  if (first && scene.moment == Moment::AfterIt) edit();
  return r;
}

Result<platform::Read, platform::Failure> read(const std::string& path, std::uint64_t limit,
                                               std::string buffer) {
  Result<platform::Read, platform::Failure> r = platform::read_file(path, limit, std::move(buffer));
  // The bytes in `r` were read before the edit, so the caller compares the old content while the
  // disk already holds the new.
  if (scene.moment == Moment::AfterTheCompare) edit();
  return r;
}

// Only read and swap are wrapped; the rest is the platform's own. The entries go by position, so
// they must keep the order of FileSystem's fields.
const FileSystem kSeam{platform::status,
                       read,
                       platform::check_writable,
                       platform::write_beside,
                       swap,
                       platform::rename_over,
                       platform::remove_file,
                       platform::kSwapKeepsIdentity};

TEST(ReplaceOnWindows, KeepsAnEditMadeWhileItRuns) {
  // `replaced` is whether replace_file reports success, `fix_there` whether the fixed text is in
  // the file at the end. They can differ: an append just after the swap leaves kFixed followed by
  // kEdit, so the fix is there and the run still fails.
  const struct Row {
    Writer writer;
    Moment moment;
    bool replaced;
    bool fix_there;
  } rows[] = {
      {Writer::None, Moment::BeforeTheReplace, true, true},
      {Writer::AppendInPlace, Moment::BeforeTheReplace, false, false},
      {Writer::AppendInPlace, Moment::AfterIt, false, true},
      {Writer::AppendInPlace, Moment::AfterTheCompare, false, true},
      {Writer::TruncateAndRewrite, Moment::BeforeTheReplace, false, false},
      {Writer::TruncateAndRewrite, Moment::AfterIt, false, false},
      {Writer::RenameOver, Moment::BeforeTheReplace, false, false},
      {Writer::RenameOver, Moment::AfterIt, false, false},
  };
  // A folder of a non-ASCII name: the paths go to Windows as UTF-16.
  const stdfs::path root = stdfs::temp_directory_path() / stdfs::u8path("toolgate-ünïcode-名前");
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE("row " + std::to_string(n));
    const stdfs::path dir = root / std::to_string(n++);
    // A failed ASSERT leaves the test before its last cleanup, so an earlier run's folder may
    // still be here.
    stdfs::remove_all(dir);
    stdfs::create_directories(dir);
    const std::string path = (dir / "lib.rs").u8string();
    put(path, kBefore, std::ios::trunc);
    // Arms the edit for this row; it must come before replace_file, as `done` is still true from
    // the row before.
    scene = Scene{row.writer, row.moment, path, false};
    Result<File, ReadFailure> was = read_regular_file(path, 1 << 20);
    ASSERT_TRUE(was.ok()) << was.error().why;
    Result<Replaced, NotReplaced> r = replace_file(path, kFixed, was.value(), kSeam);
    EXPECT_EQ(r.ok(), row.replaced) << (r.ok() ? "" : r.error().why);
    if (r.ok()) {
      EXPECT_FALSE(r.value().note.has_value()) << *r.value().note;
    }
    const std::string now = slurp(path);
    // Whatever the outcome, the edit must still be in the file, and must be absent when there was
    // no writer.
    EXPECT_EQ(now.find(kEdit) != std::string::npos, row.writer != Writer::None) << now;
    EXPECT_EQ(now.find("fixed") != std::string::npos, row.fix_there) << now;
    std::vector<std::string> names;
    for (const auto& e : stdfs::directory_iterator(dir))
      names.push_back(e.path().filename().u8string());
    // No temporary or backup file may stay beside the target, on success or on failure.
    EXPECT_EQ(names, std::vector<std::string>{"lib.rs"});
  }
  stdfs::remove_all(root);
}

// Identity and links as the platform layer reads them: two names of one
// file are one file with two links; a name given with `\` reads as with `/`.
TEST(ReplaceOnWindows, TellsFilesApartByIdentity) {
  const stdfs::path dir = stdfs::temp_directory_path() / stdfs::u8path("toolgate-ïdentity");
  stdfs::remove_all(dir);
  stdfs::create_directories(dir);
  const std::string a = (dir / "a.rs").u8string();
  const std::string b = (dir / "b.rs").u8string();
  const std::string c = (dir / "c.rs").u8string();
  put(a, kBefore, std::ios::trunc);
  put(c, kBefore, std::ios::trunc);
  // The link is made before any status is read, since the link count of `a` becomes 2 only with
  // it. `c` holds the same bytes as `a` but is a file of its own, so equal content cannot pass for
  // equal identity.
  stdfs::create_hard_link(stdfs::u8path(a), stdfs::u8path(b));
  Result<platform::Status, platform::Failure> sa = platform::status(a, false);
  Result<platform::Status, platform::Failure> sb = platform::status(b, false);
  Result<platform::Status, platform::Failure> sc = platform::status(c, false);
  ASSERT_TRUE(sa.ok() && sb.ok() && sc.ok());
  EXPECT_EQ(sa.value().kind, platform::Kind::Regular);
  EXPECT_TRUE(sa.value().id.same_file(sb.value().id));
  EXPECT_FALSE(sa.value().id.same_file(sc.value().id));
  EXPECT_EQ(sa.value().id.links, 2u);
  EXPECT_EQ(sc.value().id.links, 1u);
  EXPECT_EQ(platform::generic_path("a\\b\\c.rs"), "a/b/c.rs");
  Result<platform::Status, platform::Failure> folder = platform::status(dir.u8string(), true);
  ASSERT_TRUE(folder.ok());
  EXPECT_EQ(folder.value().kind, platform::Kind::Folder);
  Result<platform::Status, platform::Failure> missing =
      platform::status((dir / "none.rs").u8string(), true);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().cause, platform::Failure::Cause::Missing);
  stdfs::remove_all(dir);
}

}  // namespace
}  // namespace toolgate::cli::test
