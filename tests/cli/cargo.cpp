/*
 * Finds cargo on PATH, installs the crate under cli once per test process, and runs cargo or the
 * installed programs for the tests. Both ways to the installed programs go through one shared
 * install result, so the first caller pays for the install and later ones reuse its folder or its
 * failure. The check of a fix works on a temporary copy of the fixture, which it builds and runs
 * before and after the rewrite.
 */
#include "cargo.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace toolgate::cli::test {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  for (std::size_t at = 0; at <= dirs.size();) {
    // The last entry has no colon after it, so npos is cut to the length. For "/a::/b" the entries
    // end at 2, 3 and 6: "/a" is tried, the empty one at 3 is skipped, "/b" is tried, and at
    // becomes 7, past the length 6, which ends the loop.
    const std::size_t colon = std::min(dirs.find(':', at), dirs.size());
    const std::string candidate = dirs.substr(at, colon - at) + "/" + program;
    if (colon > at && access(candidate.c_str(), X_OK) == 0) return candidate;
    at = colon + 1;
  }
  return std::nullopt;
}

// Where cargo-toolgate was installed, or why it could not be.
struct Installed {
  TempDir root;
  std::optional<std::string> failure;
};

const Installed& installed() {
  // A failed install is kept as well: it is not tried again, and every later caller gets the same
  // message.
  static const std::unique_ptr<Installed> once = [] {
    auto i = std::make_unique<Installed>();
    const std::optional<std::string> cargo = cargo_program();
    if (!cargo) {
      i->failure = "no cargo on PATH";
      return i;
    }
    How how = cargo_in(source_root());
    how.binary = *cargo;
    // The tool depends on no crate, so its install needs no registry: `--offline` keeps it
    // from asking one, as on a machine that reaches none.
    const std::string cli = source_root() + "/cli";
    const Args args{"install", "--offline", "--path", cli, "--root", i->root.path()};
    const Outcome o = run(args, how);
    if (o.code != 0) {
      i->failure = "cargo install --path cli failed:\n" + o.err;
      return i;
    }
    // A status of 0 does not prove that both programs are there, so each is looked for.
    for (const char* program : {"cargo-toolgate", "toolgate"}) {
      if (access((i->root.path() + "/bin/" + program).c_str(), X_OK) != 0) {
        i->failure =
            std::string("cargo install --path cli installed no ") + program + ":\n" + o.err;
      }
    }
    return i;
  }();
  return *once;
}

}  // namespace

std::optional<std::string> cargo_program() { return on_path("cargo"); }

How cargo_in(const std::string& cwd) {
  How how;
  how.cwd = cwd;
  how.env = {{"RUSTUP_TOOLCHAIN", "stable"},
             {"CARGO_TARGET_DIR", TOOLGATE_CARGO_TARGET_DIR},
             {"CARGO_TERM_COLOR", "never"},
             {"SOURCE_DATE_EPOCH", std::nullopt},
             {"CARGO_PKG_NAME", std::nullopt}};
  return how;
}

void expect_fix_keeps_output(const Tool& tool, const Args& fix, const Args& audit) {
  const std::optional<std::string> cargo = cargo_program();
  ASSERT_TRUE(cargo) << "no cargo on PATH";
  TempDir dir;
  const std::string crate = dir.path() + "/crate";
  fs::copy(here() + "/fix_fixture", crate, fs::copy_options::recursive);
  std::string manifest = slurp(crate + "/Cargo.toml");
  // The fixture's relative path leads to the source root only from its own place in the tree; the
  // copy needs the absolute one to build.
  const std::string rel = "path = \"../../..\"";
  ASSERT_NE(manifest.find(rel), std::string::npos);
  manifest.replace(manifest.find(rel), rel.size(), "path = \"" + source_root() + "\"");
  dir.write("crate/Cargo.toml", manifest);

  How build = cargo_in(crate);
  build.binary = *cargo;
  const Outcome before = run({"run", "-q", "--offline"}, build);
  ASSERT_EQ(before.code, 0) << before.err;
  const std::string source = slurp(crate + "/src/main.rs");

  const Outcome fixed = tool(fix, crate);
  EXPECT_EQ(fixed.code, 0) << fixed.out << fixed.err;
  // Without a change here, equal output before and after would prove nothing.
  EXPECT_NE(slurp(crate + "/src/main.rs"), source);
  const Outcome audited = tool(audit, crate);
  // The leading space keeps a count such as "10 stale" from matching.
  EXPECT_NE(audited.out.find(" 0 stale, 0 dead, 0 malformed\n"), std::string::npos) << audited.out;
  EXPECT_EQ(audited.code, 0) << audited.err;

  const Outcome after = run({"run", "-q", "--offline"}, build);
  ASSERT_EQ(after.code, 0) << after.err;
  EXPECT_EQ(after.out, before.out);
}

std::string installed_program(const std::string& name) {
  const Installed& i = installed();
  if (!i.failure) return i.root.path() + "/bin/" + name;
  ADD_FAILURE() << *i.failure;
  return "";
}

std::string cargo_toolgate_program() { return installed_program("cargo-toolgate"); }

Outcome cargo_toolgate(const Args& args, const std::string& cwd) {
  const Installed& i = installed();
  if (i.failure) {
    ADD_FAILURE() << *i.failure;
    return Outcome{};
  }
  How how;
  how.cwd = cwd;
  // Cargo was found if the install succeeded, so there is a value to take here.
  how.binary = *cargo_program();
  // cargo looks for `cargo-toolgate` in CARGO_HOME/bin before PATH: there,
  // one installed by hand cannot stand in for the one under test.
  how.env = {{"CARGO_HOME", i.root.path()}, {"RUSTUP_TOOLCHAIN", "stable"}};
  // This first word makes cargo look for the `cargo-toolgate` program.
  Args full{"toolgate"};
  full.insert(full.end(), args.begin(), args.end());
  return run(full, how);
}

}  // namespace toolgate::cli::test
