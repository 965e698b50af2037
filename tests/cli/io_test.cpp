// Reading files whole: what is refused and why, and a reader of many files
// that hands its buffer back.
#include "io.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "run.hpp"

namespace toolgate::cli::test {
namespace {

TEST(ReadRegularFile, RefusesWhatIsNoFileToRead) {
  const TempDir dir;
  const std::string big = dir.write("big.rs", std::string(100, 'x'));
  const std::string pipe = dir.path() + "/pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const struct Case {
    std::string path;
    std::uint64_t limit;
    const char* why;
    bool not_regular;
  } cases[] = {
      {dir.path() + "/missing.rs", 1000, "No such file or directory", false},
      {big, 99, "too large: 100 bytes, more than a Rust source can be", false},
      {pipe, 1000, "a named pipe", true},
      {dir.path(), 1000, "a folder", true},
  };
  for (const Case& c : cases) {
    Result<File, ReadFailure> r = read_regular_file(c.path, c.limit);
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_EQ(r.error().why, c.why) << c.path;
    EXPECT_EQ(r.error().not_regular, c.not_regular) << c.path;
  }
  Result<File, ReadFailure> at_limit = read_regular_file(big, 100);
  ASSERT_TRUE(at_limit.ok());
  EXPECT_EQ(at_limit.value().bytes, std::string(100, 'x'));
}

// The buffer handed in is the one the bytes come back in, holding the new
// file's bytes alone, however much longer the last one was.
TEST(ReadRegularFile, ReadsIntoTheBufferItIsGiven) {
  const TempDir dir;
  const std::string first = dir.write("a.rs", std::string(5000, 'a'));
  const std::string second = dir.write("b.rs", "fn b() {}\n");
  const std::string empty = dir.write("c.rs", "");
  Result<File, ReadFailure> a = read_regular_file(first, 1 << 20);
  ASSERT_TRUE(a.ok());
  std::string buffer = a.take().bytes;
  const char* memory = buffer.data();
  Result<File, ReadFailure> b = read_regular_file(second, 1 << 20, std::move(buffer));
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b.value().bytes, "fn b() {}\n");
  EXPECT_EQ(b.value().bytes.data(), memory);
  Result<File, ReadFailure> c = read_regular_file(empty, 1 << 20, b.take().bytes);
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c.value().bytes, "");
  // Two reads of one file tell it is the same.
  Result<File, ReadFailure> again = read_regular_file(first, 1 << 20);
  ASSERT_TRUE(again.ok());
  Result<File, ReadFailure> once = read_regular_file(first, 1 << 20);
  ASSERT_TRUE(once.ok());
  EXPECT_FALSE(again.value().id < once.value().id || once.value().id < again.value().id);
  EXPECT_TRUE(c.value().id < again.value().id || again.value().id < c.value().id);
}

}  // namespace
}  // namespace toolgate::cli::test
