// What `gates` without PATH walks, in-process and through the cargo on
// PATH: the package of the current folder, or the members of its workspace
// as cargo finds them, and the members cargo cannot load beside the others.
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

// A package named after its folder, as cargo wants names in a workspace
// unique, with the target cargo wants: src/lib.rs, or lib.rs beside the
// manifest, which leaves no folder for a member glob `**` to take.
Files package(const std::string& folder, const std::string& more = "", bool flat = false) {
  const std::string name = folder.empty() ? "root" : folder.substr(folder.rfind('/') + 1);
  const std::string at = folder.empty() ? "" : folder + "/";
  const std::string head = "[package]\nname = \"" + name + "\"\nversion = \"0.1.0\"\n";
  if (flat) return {{at + "Cargo.toml", head + "[lib]\npath = \"lib.rs\"\n" + more}, {at + "lib.rs", ""}};
  return {{at + "Cargo.toml", head + more}, {at + "src/lib.rs", ""}};
}

Files operator+(Files a, const Files& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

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

const PlanCase kPlans[] = {
    {"a package", package(""), {"."}, {}, {}},
    {"a package with an empty workspace", package("", "[workspace]\n"), {"."}, {}, {}},
    {"a package, and a package of its own below it",
     package("") + package("tests/fixture") + Files{{"tests/run.rs", ""}},
     {"."},
     {"./tests/fixture"},
     {}},
    {"a virtual workspace: globs, in the order of names, less what it excludes",
     Files{{"Cargo.toml", "[workspace]\nmembers = [\"crates/*\"]\nexclude = [\"crates/c\"]\n"},
           {"crates/README.md", ""}} +
         package("crates/b") + package("crates/a") + package("crates/c"),
     {"./crates/a", "./crates/b"},
     {"./crates/a", "./crates/b"},
     {}},
    {"the root package first, a member named twice once, and what it excludes fenced",
     package("", "[workspace]\nmembers = [\"z\", \"./z/\", \"[yz]\", \".\"]\nexclude = [\"ex\"]\n") +
         package("z") + package("ex/in"),
     {".", "./z"},
     {"./z", "./ex/in"},
     {}},
    {"any depth, and a member beside the root",
     Files{{"Cargo.toml", "[workspace]\nmembers = [\"a/**\", \"../beside\"]\n"}} +
         package("a", "", true) + package("a/b/c", "", true) + package("a/b", "", true) +
         package("../beside", "workspace = \"../root\"\n"),
     // As cargo expands `a/**`: the folders below `a`, not `a`.
     {"../beside", "./a/b", "./a/b/c"},
     {"../beside", "./a/b", "./a/b/c"},
     {}},
    {"members that cannot be audited, and the others that can",
     Files{{"Cargo.toml",
            "[workspace]\nmembers = [\"gone\", \"bare\", \"broken\", \"virtual\", \"ok\"]\n"},
           {"bare/src/lib.rs", ""},
           {"broken/Cargo.toml", "[package\n"},
           {"virtual/Cargo.toml", "[workspace]\n"}} +
         package("ok"),
     {"./ok"},
     {"./bare", "./broken", "./gone", "./ok", "./virtual"},
     {"error: `./bare`, a member of the workspace, has no Cargo.toml\n",
      "error: cargo cannot read `broken`, a member of the workspace:\n  error: ",
      "error: `./gone`, a member of the workspace, has no Cargo.toml\n",
      "error: cargo cannot read `virtual`, a member of the workspace:\n  error: multiple "
      "workspace roots found in the same workspace:\n"}},
    // Cargo takes a glob that matches nothing for a folder of that name.
    {"a glob that matches nothing",
     Files{{"Cargo.toml", "[workspace]\nmembers = [\"crates/*\", \"none-*\"]\n"}} +
         package("crates/a"),
     {"./crates/a"},
     {"./crates/a", "./none-*"},
     {"error: `./none-*`, a member of the workspace, has no Cargo.toml\n"}},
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
    const char* error;  // none: no Cargo.toml
    const char* says;   // what cargo says, in the words of cargo 1.63 and of today's
  } cases[] = {
      {"no Cargo.toml, one in a folder below", package("sub"), nullptr, nullptr},
      {"neither [package] nor [workspace]",
       {{"Cargo.toml", "[dependencies]\n"}},
       "error: cargo cannot read `Cargo.toml`:\n  error: ",
       "virtual manifest"},
      {"not TOML",
       {{"Cargo.toml", "[package\n"}},
       "error: cargo cannot read `Cargo.toml`:\n  error: ",
       "| [package"},
      {"members that are no paths",
       {{"Cargo.toml", "[workspace]\nmembers = \"crates/*\"\n"}},
       "error: cargo cannot read `Cargo.toml`:\n  error: ",
       "members"},
      {"an exclude that is no path",
       {{"Cargo.toml", "[workspace]\nexclude = [\"a\", 1]\n"}},
       "error: cargo cannot read `Cargo.toml`:\n  error: ",
       "exclude"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const Plan plan = plan_in(dir, c.files).plan;
    EXPECT_TRUE(plan.roots.empty()) << c.what;
    EXPECT_EQ(plan.no_manifest, c.error == nullptr) << c.what;
    if (c.error == nullptr) continue;
    ASSERT_TRUE(plan.error) << c.what;
    EXPECT_EQ(plan.error->rfind(c.error, 0), 0u) << c.what << "\n" << *plan.error;
    EXPECT_NE(plan.error->find(c.says), std::string::npos) << c.what << "\n" << *plan.error;
  }
}

}  // namespace
}  // namespace toolgate::cli::test
