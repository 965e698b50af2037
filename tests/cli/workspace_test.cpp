// What `gates` without PATH walks, in-process: the package of the current
// folder, or the members of its workspace as cargo finds them.
#include "workspace.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "run.hpp"

namespace toolgate::cli::test {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::pair<std::string, std::string>>;
using Names = std::vector<std::string>;

// Runs the planner in-process over small folder trees and compares the plan with tables of
// expected results. Each case is written into a fresh temporary directory, the process steps into
// its `root` folder for the call and back out, and only then are the fields compared. One table
// holds cases that give a plan, where single members may still fail; the other holds cases where
// the whole plan fails or there is no manifest. Paths in the expectations are relative to `root`.
const char kPackage[] = "[package]\nname = \"p\"\n";

// `roots` and `fenced` are compared in order, `errors` by count, order and prefix. A case can
// expect roots and errors together: a bad member does not stop the others.
struct PlanCase {
  const char* what;
  Files files;  // below the current folder, `../` for beside it
  Names roots;
  // Excluded folders first, then the members in order of names, including those that end in an
  // error. The root folder itself is not listed, even where `.` is in `roots`.
  Names fenced;
  Names errors;  // the start of each
};

// Example: `z`, `./z/` and `[yz]` all lead to one `./z`, `.` is the root package, and `ex/in`
// falls under the excluded `ex`, so the roots are `.` and `./z`. A glob without a match,
// `no-match-*`, is silent, while the plain name `gone` gives an error. `../beside` sorts before
// `./a` because `.` is a lower byte than `/`.
const PlanCase kPlans[] = {
    {"a package", {{"Cargo.toml", kPackage}}, {"."}, {}, {}},
    {"a package with an empty workspace",
     {{"Cargo.toml", std::string(kPackage) + "[workspace]\n"}},
     {"."},
     {},
     {}},
    {"a virtual workspace: globs, in the order of names, less what it excludes",
     {{"Cargo.toml", "[workspace]\nmembers = [\"crates/*\"]\nexclude = [\"crates/c\"]\n"},
      {"crates/b/Cargo.toml", kPackage},
      {"crates/a/Cargo.toml", kPackage},
      {"crates/c/Cargo.toml", kPackage},
      {"crates/README.md", ""}},
     {"./crates/a", "./crates/b"},
     {"./crates/c", "./crates/a", "./crates/b"},
     {}},
    {"the root package first, and a member named twice once",
     {{"Cargo.toml", std::string(kPackage) +
                         "[workspace]\nmembers = [\"z\", \"./z/\", \"[yz]\", \".\", \"ex/in\"]\n"
                         "exclude = [\"ex\"]\n"},
      {"z/Cargo.toml", kPackage},
      {"ex/in/Cargo.toml", kPackage}},
     {".", "./z"},
     {"./ex", "./z"},
     {}},
    {"any depth, and a member beside the root",
     {{"Cargo.toml", "[workspace]\nmembers = [\"a/**\", \"../beside\", \"no-match-*\"]\n"},
      {"a/Cargo.toml", kPackage},
      {"a/b/c/Cargo.toml", kPackage},
      {"a/b/Cargo.toml", kPackage},
      {"../beside/Cargo.toml", kPackage}},
     {"../beside", "./a", "./a/b", "./a/b/c"},
     {"../beside", "./a", "./a/b", "./a/b/c"},
     {}},
    {"members that cannot be audited, and the others that can",
     {{"Cargo.toml",
       "[workspace]\nmembers = [\"gone\", \"bare\", \"broken\", \"virtual\", \"ok\"]\n"},
      {"bare/src/lib.rs", ""},
      {"broken/Cargo.toml", "[package\n"},
      {"virtual/Cargo.toml", "[workspace]\n"},
      {"ok/Cargo.toml", kPackage}},
     {"./ok"},
     {"./bare", "./broken", "./gone", "./ok", "./virtual"},
     {"error: `./bare`, a member of the workspace, has no Cargo.toml\n",
      "error: `broken/Cargo.toml` is not TOML: ",
      "error: `./gone`, a member of the workspace, has no Cargo.toml\n",
      "error: `virtual/Cargo.toml`, of a member of the workspace, has no [package]\n"}},
};

struct Planned {
  Plan plan;
  std::string root;
};

// The plan in the folder `root` of a fresh directory holding `files`.
Planned plan_in(const TempDir& dir, const Files& files) {
  for (const auto& [path, text] : files) {
    // `../beside/Cargo.toml` loses its first three characters and lands next to `root`;
    // `Cargo.toml` becomes `root/Cargo.toml`.
    dir.write(path.rfind("../", 0) == 0 ? path.substr(3) : "root/" + path, text);
  }
  // Keeps the step into `root` below valid for a case with no file in it; an existing folder is no
  // error.
  fs::create_directories(dir.path() + "/root");
  // The current folder belongs to the whole process, so it is saved here and restored before
  // returning, or the next case would start inside this one's directory.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir.path() + "/root");
  Manifests manifests(false);
  // The planner is given no folder, so it must run while `root` is the current one.
  Planned p{plan_here(manifests, false), dir.path() + "/root"};
  fs::current_path(cwd);
  return p;
}

TEST(Workspace, WhatIsWalked) {
  for (const PlanCase& c : kPlans) {
    TempDir dir;
    const Plan plan = plan_in(dir, c.files).plan;
    ASSERT_FALSE(plan.error) << c.what << "\n" << *plan.error;
    EXPECT_FALSE(plan.no_manifest) << c.what;
    EXPECT_EQ(plan.roots, c.roots) << c.what;
    EXPECT_EQ(plan.fenced, c.fenced) << c.what;
    // Fatal, since the loop below indexes `plan.errors` by the expected count.
    ASSERT_EQ(plan.errors.size(), c.errors.size()) << c.what;
    for (std::size_t i = 0; i < c.errors.size(); ++i) {
      // `rfind` with position 0 can match only at the start, so this is a prefix test; the rest of
      // the text, such as the TOML parser's own words, is left open.
      EXPECT_EQ(plan.errors[i].rfind(c.errors[i], 0), 0u) << c.what << "\n" << plan.errors[i];
    }
  }
}

TEST(Workspace, NothingToWalk) {
  const struct {
    const char* what;
    Files files;
    // Null expects `no_manifest` and ends the case there; a string expects `no_manifest` to be
    // false and `plan.error` to begin with it.
    const char* error;  // the start of it; none: no Cargo.toml
  } cases[] = {
      {"no Cargo.toml, one in a folder below", {{"sub/Cargo.toml", kPackage}}, nullptr},
      {"neither [package] nor [workspace]",
       {{"Cargo.toml", "[dependencies]\n"}},
       "error: `Cargo.toml` has neither [package] nor [workspace]: there is nothing to audit\n"},
      {"not TOML", {{"Cargo.toml", "[package\n"}}, "error: `Cargo.toml` is not TOML: "},
      {"members that are no paths",
       {{"Cargo.toml", "[workspace]\nmembers = \"crates/*\"\n"}},
       "error: cannot read `workspace.members`: expected an array of paths\n"
       " --> Cargo.toml:2:11\n"},
      {"an exclude that is no path",
       {{"Cargo.toml", "[workspace]\nexclude = [\"a\", 1]\n"}},
       "error: cannot read `workspace.exclude`: expected an array of paths\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const Plan plan = plan_in(dir, c.files).plan;
    EXPECT_TRUE(plan.roots.empty()) << c.what;
    EXPECT_EQ(plan.no_manifest, c.error == nullptr) << c.what;
    if (c.error == nullptr) continue;
    // Must hold before the next line dereferences the error.
    ASSERT_TRUE(plan.error) << c.what;
    EXPECT_EQ(plan.error->rfind(c.error, 0), 0u) << c.what << "\n" << *plan.error;
  }
}

}  // namespace
}  // namespace toolgate::cli::test
