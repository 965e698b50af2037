// The crate of a file named by an absolute Windows path (`C:/x`, `C:\x`),
// not taken for one below the current folder. Run under wine by
// tests/windows/run.
#include "manifest.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace toolgate::cli::test {
namespace {

namespace stdfs = std::filesystem;

std::string backslashed(std::string s) {
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  return s;
}

TEST(ManifestsOnWindows, AnAbsolutePathIsTheFilesOwn) {
  const stdfs::path base = stdfs::temp_directory_path() / "toolgate-manifest-test";
  stdfs::remove_all(base);
  // The current folder has no Cargo.toml above it; the crate has one the
  // tool cannot read as a file (a folder), which it says before any cargo
  // is asked.
  stdfs::create_directories(base / "here");
  stdfs::create_directories(base / "crate" / "Cargo.toml");
  stdfs::create_directories(base / "crate" / "src");
  const stdfs::path before = stdfs::current_path();
  stdfs::current_path(base / "here");
  const std::string crate = (base / "crate").generic_u8string();
  const std::string want = "cannot read `" + crate + "/Cargo.toml`";
  const std::string cases[] = {
      crate + "/src/lib.rs", backslashed(crate + "/src/lib.rs"), crate + "\\src/lib.rs",
      "../crate/src/lib.rs",  // and as a relative path
  };
  for (const std::string& path : cases) {
    Manifests manifests(false);
    const Crate& c = manifests.for_file(path);
    ASSERT_TRUE(c.error) << path << ": " << c.origin;
    EXPECT_NE(c.error->find(want), std::string::npos) << path << "\n" << *c.error;
  }
  stdfs::current_path(before);
  stdfs::remove_all(base);
}

}  // namespace
}  // namespace toolgate::cli::test
