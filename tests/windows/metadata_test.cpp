// What the tool takes from `cargo metadata` as cargo prints it on Windows:
// `\` between the parts, which the tool compares with the walk's `/` paths.
// Run under wine by tests/windows/run.
#include "metadata.hpp"

#include <gtest/gtest.h>

#include <string>

namespace toolgate::cli::test {
namespace {

// A JSON string of `path`, every `\` escaped as cargo writes it.
std::string quoted(const std::string& path) {
  std::string s = "\"";
  for (const char c : path) s += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return s + "\"";
}

TEST(MetadataOnWindows, PathsAsTheWalkWritesThem) {
  const struct {
    const char* root;  // as cargo prints them
    const char* manifest;
    const char* want_root;  // as the tool keeps them
    const char* want_manifest;
    const char* want_folder;
  } cases[] = {
      {R"(Z:\w)", R"(Z:\w\Cargo.toml)", "Z:/w", "Z:/w/Cargo.toml", "Z:/w"},
      {R"(Z:\w)", R"(Z:\w\crates\new\Cargo.toml)", "Z:/w", "Z:/w/crates/new/Cargo.toml",
       "Z:/w/crates/new"},
      // A root folder printed with its `\`; a path of both separators.
      {R"(Z:\w\)", R"(Z:\w/a\Cargo.toml)", "Z:/w", "Z:/w/a/Cargo.toml", "Z:/w/a"},
      {R"(C:\Users\ü名\w)", R"(C:\Users\ü名\w\Cargo.toml)", "C:/Users/ü名/w",
       "C:/Users/ü名/w/Cargo.toml", "C:/Users/ü名/w"},
  };
  for (const auto& c : cases) {
    const std::string json =
        "{\"packages\":[{\"name\":\"a\",\"id\":\"a\",\"manifest_path\":" + quoted(c.manifest) +
        ",\"edition\":\"2021\",\"dependencies\":[]}],\"workspace_members\":[\"a\"],"
        "\"workspace_root\":" +
        quoted(c.root) + ",\"version\":1}";
    Result<CargoWorkspace, std::string> r = read_metadata(json);
    ASSERT_TRUE(r.ok()) << json << "\n" << r.error();
    EXPECT_EQ(r.value().root, c.want_root) << json;
    ASSERT_EQ(r.value().packages.size(), 1u) << json;
    EXPECT_EQ(r.value().packages[0].manifest, c.want_manifest) << json;
    EXPECT_EQ(r.value().packages[0].folder, c.want_folder) << json;
  }
}

}  // namespace
}  // namespace toolgate::cli::test
