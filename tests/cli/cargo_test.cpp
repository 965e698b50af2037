// `cargo toolgate`: the tool as a cargo subcommand, built and installed by
// `cargo install --path cli`, run by cargo as users run it.
#include "cargo.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run.hpp"

namespace toolgate::cli::test {
namespace {

namespace fs = std::filesystem;

// The tool built by CMake, run by the name the subcommand gives itself: the
// subcommand must print exactly what it prints.
How as_cargo_toolgate(const TempDir& dir, const std::string& cwd) {
  const std::string link = dir.path() + "/cargo toolgate";
  if (!fs::exists(link)) fs::create_symlink(TOOLGATE_BIN, link);
  How how;
  how.cwd = cwd;
  how.binary = link;
  return how;
}

struct Same {
  const char* what;
  std::string cwd;
  Args subcommand;
  Args tool;  // what the tool is given for the same answer
};

TEST(CargoToolgate, SaysWhatTheToolSays) {
  if (!cargo_program()) GTEST_SKIP() << "no cargo on PATH: the cargo subcommand is not tested";
  TempDir links;
  TempDir nowhere;  // no Cargo.toml in it
  const std::string package = here() + "/fix_fixture";
  const std::string workspace = here() + "/workspace_fixture";
  const Same cases[] = {
      {"a package without PATH: its folder", package, {"gates"}, {"gates", "."}},
      {"a workspace from its root: each member against its own rust-version",
       workspace,
       {"gates", "--until", "1.90"},
       {"gates", "--until", "1.90"}},
      {"as JSON",
       workspace,
       {"gates", "--until", "1.90", "--format", "json"},
       {"gates", "--until", "1.90", "--format", "json"}},
      {"outside any crate", nowhere.path(), {"gates"}, {"gates"}},
      {"a usage error", package, {"gates", "--format", "yaml"}, {"gates", "--format", "yaml"}},
      {"help", package, {"gates", "--help"}, {"gates", "--help"}},
      {"the version", package, {"--version"}, {"--version"}},
  };
  for (const Same& c : cases) {
    const Outcome sub = cargo_toolgate(c.subcommand, c.cwd);
    const Outcome tool = run(c.tool, as_cargo_toolgate(links, c.cwd));
    EXPECT_EQ(sub.out, tool.out) << c.what;
    EXPECT_EQ(sub.err, tool.err) << c.what;
    EXPECT_EQ(sub.code, tool.code) << c.what;
    EXPECT_FALSE(sub.out.empty() && sub.err.empty()) << c.what;
  }
}

// The cargo that reads the manifests: the one that runs the subcommand
// (CARGO), else the one on PATH, whatever CARGO says then.
TEST(CargoToolgate, WhichCargoReadsTheManifests) {
  const std::optional<std::string> cargo = cargo_program();
  if (!cargo) GTEST_SKIP() << "no cargo on PATH: the cargo subcommand is not tested";
  TempDir dir;
  const std::string fake = dir.write("bin/cargo", "#!/bin/sh\necho \"the cargo on PATH\" >&2\nexit 101\n");
  fs::permissions(fake, fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  const std::string fake_first = dir.path() + "/bin:" + (path != nullptr ? path : "");
  const std::string workspace = here() + "/workspace_fixture";
  const struct {
    const char* what;
    bool subcommand;
    bool the_fake;  // reads with the cargo on PATH
  } cases[] = {{"by hand", false, true}, {"as cargo toolgate", true, false}};
  for (const auto& c : cases) {
    How how = c.subcommand ? as_cargo_toolgate(dir, workspace) : How{};
    how.cwd = workspace;
    how.env = {{"PATH", fake_first}, {"CARGO", *cargo}, {"RUSTUP_TOOLCHAIN", "stable"}};
    const Outcome o = run({"gates", "--until", "1.90"}, how);
    if (c.the_fake) {
      EXPECT_EQ(o.err, "error: cargo cannot read `Cargo.toml`:\n  the cargo on PATH\n\n") << c.what;
      EXPECT_EQ(o.code, 2) << c.what;
    } else {
      EXPECT_EQ(o.err, "") << c.what;
      EXPECT_NE(o.out.find("\n3 files, 3 gates: "), std::string::npos) << c.what << "\n" << o.out;
      EXPECT_EQ(o.code, 0) << c.what;
    }
  }
}

TEST(CargoToolgate, NamesItselfWhereItSaysHowToGetHelp) {
  if (!cargo_program()) GTEST_SKIP() << "no cargo on PATH: the cargo subcommand is not tested";
  TempDir nowhere;
  const Outcome o = cargo_toolgate({"gates"}, nowhere.path());
  EXPECT_EQ(o.err,
            "error: no PATH given, and no Cargo.toml in the current folder\n\n"
            "Run `cargo toolgate gates --help` for usage.\n");
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.code, 2);
  const Outcome help = cargo_toolgate({"--help"}, nowhere.path());
  EXPECT_NE(help.out.find("\nUsage: cargo toolgate COMMAND [OPTIONS] ...\n"), std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("\nRun `cargo toolgate COMMAND --help` for the options"),
            std::string::npos)
      << help.out;
  // Run by hand, it goes by its own name.
  How by_hand;
  by_hand.binary = cargo_toolgate_program();
  by_hand.cwd = nowhere.path();
  const Outcome own = run({"gates", "--format", "yaml"}, by_hand);
  EXPECT_NE(own.err.find("\nRun `cargo-toolgate gates --help` for usage.\n"), std::string::npos)
      << own.err;
  EXPECT_EQ(own.code, 2);
}

// `cargo install --path cli` installs the tool under its own name as well:
// it is the tool that CMake builds, and takes its arguments as they come (a
// first `toolgate` is no subcommand's name to drop, as it is for
// `cargo-toolgate`).
TEST(CargoToolgate, InstallsTheToolUnderItsOwnName) {
  if (!cargo_program()) GTEST_SKIP() << "no cargo on PATH: the cargo install is not tested";
  TempDir links;
  TempDir nowhere;
  const std::string package = here() + "/fix_fixture";
  const std::string link = links.path() + "/toolgate";
  fs::create_symlink(TOOLGATE_BIN, link);
  const struct {
    const char* what;
    std::string cwd;
    Args args;
  } cases[] = {
      {"eval", nowhere.path(), {"eval", "--rustc", "1.80", "all(since(1.34), not(nightly))"}},
      {"expand", nowhere.path(), {"expand", "attr", "since(1.32), const", "pub unsafe fn f() {}"}},
      {"gates of a package", package, {"gates", "--until", "1.90"}},
      {"a usage error that names the program", nowhere.path(), {"gates"}},
      {"a first argument `toolgate`", nowhere.path(), {"toolgate", "--version"}},
      {"the version", nowhere.path(), {"--version"}},
      {"help", nowhere.path(), {"--help"}},
  };
  How installed;
  installed.binary = installed_program("toolgate");
  ASSERT_FALSE(installed.binary.empty());
  How built;
  built.binary = link;
  for (const auto& c : cases) {
    installed.cwd = built.cwd = c.cwd;
    const Outcome got = run(c.args, installed);
    const Outcome want = run(c.args, built);
    EXPECT_EQ(got.out, want.out) << c.what;
    EXPECT_EQ(got.err, want.err) << c.what;
    EXPECT_EQ(got.code, want.code) << c.what;
    EXPECT_FALSE(got.out.empty() && got.err.empty()) << c.what;
  }
  const Outcome usage = run({"gates"}, installed);
  EXPECT_NE(usage.err.find("\nRun `toolgate gates --help` for usage.\n"), std::string::npos)
      << usage.err;
}

TEST(CargoToolgate, FixKeepsWhatTheProgramPrints) {
  if (!cargo_program()) GTEST_SKIP() << "no cargo on PATH: the cargo subcommand is not tested";
  expect_fix_keeps_output(cargo_toolgate, {"gates", "--msrv", "1.80", "--fix"},
                          {"gates", "--msrv", "1.80", "--deny-stale"});
}

}  // namespace
}  // namespace toolgate::cli::test
