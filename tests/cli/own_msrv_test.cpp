// toolgate's own MSRV is written once, as the crate's rust-version, and the
// tool's build reads it from there (TOOLGATE_MSRV). Every other file that
// states it to users or to a build is held to it here, so that raising it in
// Cargo.toml and forgetting one of them fails the tests.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "run.hpp"

namespace toolgate::cli::test {
namespace {

// `phrase` with `{}` standing for a release number, as a pattern that
// captures the number.
std::regex pattern_of(const std::string& phrase) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  const std::size_t hole = phrase.find("{}");
  const auto quote = [](const std::string& s) { return std::regex_replace(s, special, R"(\$&)"); };
  return std::regex(quote(phrase.substr(0, hole)) + R"((1\.[0-9]+(?:\.[0-9]+)?))" +
                    quote(phrase.substr(hole + 2)));
}

TEST(OwnMsrv, EveryFileThatStatesItAgreesWithCargoToml) {
  const std::string msrv = TOOLGATE_MSRV;
  ASSERT_TRUE(std::regex_match(msrv, std::regex(R"(1\.[0-9]+)"))) << msrv;
  struct Case {
    const char* file;    // from the repository's root
    const char* phrase;  // `{}` where it states the release
  } cases[] = {
      {"cli/Cargo.toml", "rust-version = \"{}\""},
      {"examples/demo/Cargo.toml", "rust-version = \"{}\""},
      {"compile/cxx.rs", "with nothing but std and Rust {}."},
      {"README.md", "never before {}, the first release toolgate builds on"},
      {"README.md", "Both build with Rust {} and later"},
      {"README.md", "Supported compilers: Rust {} and later"},
      {".github/workflows/ci.yml", "rust: [\"{}\", stable]"},
  };
  for (const Case& c : cases) {
    const std::string text = slurp(source_root() + "/" + c.file);
    ASSERT_FALSE(text.empty()) << c.file;
    const std::regex pattern = pattern_of(c.phrase);
    std::vector<std::string> stated;
    for (auto m = std::sregex_iterator(text.begin(), text.end(), pattern);
         m != std::sregex_iterator(); ++m) {
      stated.push_back((*m)[1].str());
    }
    EXPECT_FALSE(stated.empty()) << c.file << " no longer says: " << c.phrase;
    for (const std::string& s : stated) EXPECT_EQ(s, msrv) << c.file << ": " << c.phrase;
  }
}

// What the tool tells of it comes from the same definition.
TEST(OwnMsrv, TheToolTellsIt) {
  const Outcome help = run({"gates", "--help"});
  EXPECT_NE(help.out.find(std::string(TOOLGATE_MSRV) + ", the first that toolgate builds on"),
            std::string::npos)
      << help.out;
}

}  // namespace
}  // namespace toolgate::cli::test
