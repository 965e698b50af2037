// What the audit reads of a crate's manifests, in-process and through the
// cargo on PATH: rust-version, edition and the names of toolgate, written
// every way TOML allows, and inherited from the workspace; and cargo's word
// on a manifest that it cannot read.
#include "manifest.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run.hpp"

namespace toolgate::cli::test {
namespace {

// One row of kRead. `manifest` is written to m/Cargo.toml and `root` to the Cargo.toml one folder
// up, which is why the roots list "m" as their member.
struct ManifestCase {
  const char* what;
  std::string manifest;      // the crate's Cargo.toml
  std::string root;          // the workspace root's Cargo.toml above it, if any
  const char* rust_version;  // "" for none
  local::Edition edition;
  std::vector<std::string> names;  // besides "toolgate"
};

// Gives the release in the form the tables use: minor 60 with patch 1 is "1.60.1", without a patch
// "1.60", and no version at all is "". The leading 1 is fixed text.
std::string version_of(const Crate& c) {
  if (!c.rust_version) return "";
  std::string s = "1." + std::to_string(c.rust_version->minor);
  if (c.rust_version->patch) s += "." + std::to_string(*c.rust_version->patch);
  return s;
}

using E = local::Edition;

// Every manifest names a version: cargo before 1.75 needs one.
const ManifestCase kRead[] = {
    {"plain",
     "[package]\nname = \"x\"\nversion = \"0.1.0\"\nrust-version = \"1.60\"\nedition = \"2021\"\n",
     "",
     "1.60",
     E::E2021,
     {}},
    {"dotted key at the top",
     "package.name = \"x\"\npackage.version = \"0.1.0\"\npackage.rust-version = \"1.60\"\n",
     "",
     "1.60",
     E::E2015,
     {}},
    {"inline table",
     "package = { name = \"x\", version = \"0.1.0\", rust-version = \"1.60\", edition = \"2018\" }\n",
     "",
     "1.60",
     E::E2018,
     {}},
    {"quoted header",
     "[\"package\"]\nname = \"x\"\nversion = \"0.1.0\"\n'rust-version' = \"1.60\"\n",
     "",
     "1.60",
     E::E2015,
     {}},
    {"a multi-line string that holds a header",
     "[package]\nname = \"x\"\nversion = \"0.1.0\"\ndescription = '''\n[workspace]\nrust-version = "
     "\"9.9\"\n'''\nrust-version = \"1.60\"\n",
     "",
     "1.60",
     E::E2015,
     {}},
    {"literal strings",
     "[package]\nname = 'x'\nversion = '0.1.0'\nrust-version = '1.85'\nedition = '2024'\n",
     "",
     "1.85",
     E::E2024,
     {}},
    {"CRLF",
     "[package]\r\nname = \"x\"\r\nversion = \"0.1.0\"\r\nrust-version = \"1.60\"\r\n",
     "",
     "1.60",
     E::E2015,
     {}},
    {"comments and a patch release",
     "# rust-version = \"1.10\"\n[package] # the crate\nname = \"x\"\nversion = \"0.1.0\"\n"
     "rust-version = \"1.60.1\" # MSRV\n",
     "",
     "1.60.1",
     E::E2015,
     {}},
    {"no rust-version", "[package]\nname = \"x\"\nversion = \"0.1.0\"\n", "", "", E::E2015, {}},
    {"inherited, dotted",
     "[package]\nname = \"x\"\nversion = \"0.1.0\"\nrust-version.workspace = true\n"
     "edition.workspace = true\n",
     "[workspace]\nmembers = [\"m\"]\n[workspace.package]\nrust-version = \"1.60\"\nedition = "
     "\"2021\"\n",
     "1.60",
     E::E2021,
     {}},
    {"inherited, inline",
     "[package]\nname = \"x\"\nversion = \"0.1.0\"\nrust-version = { workspace = true }\n"
     "edition = { workspace = true }\n",
     "[workspace]\nmembers = [\"m\"]\n[workspace.package]\nrust-version = \"1.60\"\n"
     "edition = \"2018\"\n",
     "1.60",
     E::E2018,
     {}},
    {"renamed dependencies",
     "[package]\nname = \"x\"\nversion = \"0.1.0\"\n[dependencies]\n"
     "tg = { package = \"toolgate\", version = \"0.1\" }\nserde = \"1\"\n"
     "[dev-dependencies.gate-dev]\npackage = \"toolgate\"\nversion = \"0.1\"\n"
     "[target.'cfg(unix)'.dependencies]\nunix-gate = { package = \"toolgate\", version = \"0.1\" }\n",
     "",
     "",
     E::E2015,
     {"tg", "gate_dev", "unix_gate"}},
    {"a renamed dependency of the workspace",
     "[package]\nname = \"x\"\nversion = \"0.1.0\"\n[dependencies]\nwg = { workspace = true }\n"
     "other = { workspace = true }\n",
     "[workspace]\nmembers = [\"m\"]\n[workspace.dependencies]\n"
     "wg = { package = \"toolgate\", version = \"0.1\" }\nother = \"1\"\n",
     "",
     E::E2015,
     {"wg"}},
};

// Each row gets a folder and a Manifests of its own, so neither files nor earlier answers carry
// over from one row to the next.
TEST(Manifest, EveryWayOfWritingIt) {
  for (const ManifestCase& c : kRead) {
    TempDir dir;
    // Without a root no file is written above, so the crate stands alone.
    if (!c.root.empty()) dir.write("Cargo.toml", c.root);
    dir.write("m/Cargo.toml", c.manifest);
    // Cargo refuses a package that has no target; an empty src/lib.rs is enough to give it one.
    dir.write("m/src/lib.rs", "");
    Manifests m(false);
    const Crate& crate = m.for_file(dir.path() + "/m/src/lib.rs");
    // The error is dereferenced only when the check fails, which is when it holds a text.
    ASSERT_FALSE(crate.error) << c.what << "\n" << *crate.error;
    EXPECT_EQ(version_of(crate), c.rust_version) << c.what;
    EXPECT_EQ(crate.edition, c.edition) << c.what;
    // The vectors are compared whole, so order counts: "toolgate" comes first, then the renames as
    // the row lists them. For the renamed dependencies that is toolgate, tg, gate_dev, unix_gate,
    // with hyphens turned into underscores.
    std::vector<std::string> names{"toolgate"};
    names.insert(names.end(), c.names.begin(), c.names.end());
    EXPECT_EQ(crate.names, names) << c.what;
  }
}

// ws is beside crates and not above the crate, so walking up from crates/m would not meet it. The
// crate's `workspace` key leads there, and the root lists the crate as a member in turn.
TEST(Manifest, AnExplicitWorkspaceRoot) {
  TempDir dir;
  dir.write("ws/Cargo.toml",
            "[workspace]\nmembers = [\"../crates/m\"]\n[workspace.package]\nrust-version = "
            "\"1.61\"\n");
  dir.write("crates/m/Cargo.toml",
            "[package]\nname = \"m\"\nversion = \"0.1.0\"\nworkspace = \"../../ws\"\n"
            "rust-version.workspace = true\n");
  dir.write("crates/m/src/lib.rs", "");
  Manifests m(false);
  const Crate& crate = m.for_file(dir.path() + "/crates/m/src/lib.rs");
  ASSERT_FALSE(crate.error) << *crate.error;
  // The crate's manifest states no number itself, so 1.61 can only have come from the root in ws.
  EXPECT_EQ(version_of(crate), "1.61");
}

// Laid out on disk like a ManifestCase, but expected to fail. `says` may stand anywhere in the
// error.
struct Broken {
  const char* what;
  std::string manifest;
  std::string root;
  const char* says;  // what cargo says, in the words of cargo 1.63 and of today's
};

// A macro and not a constant, so that it joins the string literals beside it into one. It supplies
// a valid package, which leaves the line after it, or the root above, as what is wrong in the row.
#define TOOLGATE_PACKAGE "[package]\nname = \"x\"\nversion = \"0.1.0\"\n"

const Broken kBroken[] = {
    {"not TOML", "[package\nname = \"x\"\n", "", "| [package"},
    {"a key twice", TOOLGATE_PACKAGE "rust-version = \"1.60\"\nrust-version = \"1.61\"\n", "",
     "rust-version = \"1.61\""},
    {"a number", TOOLGATE_PACKAGE "rust-version = 1.60\n", "", "rust-version"},
    {"no release number", TOOLGATE_PACKAGE "rust-version = \"latest\"\n", "", "like \"1.32\""},
    {"an edition to come", TOOLGATE_PACKAGE "edition = \"2027\"\n", "",
     "older than the `2027` edition"},
    {"nothing to inherit from", TOOLGATE_PACKAGE "rust-version.workspace = true\n", "",
     "failed to find a workspace root"},
    {"a workspace without it", TOOLGATE_PACKAGE "rust-version.workspace = true\n",
     "[workspace]\nmembers = [\"m\"]\n", "`workspace.package.rust-version` was not defined"},
    {"a workspace that is broken", TOOLGATE_PACKAGE "edition.workspace = true\n",
     "[workspace]\nmembers = [\"m\"]\n[workspace.package]\nedition = 2021\n",
     "invalid type: integer `2021`, expected a string"},
    {"no member of the workspace above", TOOLGATE_PACKAGE, "[workspace]\nmembers = []\n",
     "believes it's in a workspace when it's not"},
};

#undef TOOLGATE_PACKAGE

TEST(Manifest, WhatCannotBeReadIsAnError) {
  for (const Broken& c : kBroken) {
    TempDir dir;
    if (!c.root.empty()) dir.write("Cargo.toml", c.root);
    dir.write("m/Cargo.toml", c.manifest);
    dir.write("m/src/lib.rs", "");
    // Shown relative to the working folder.
    const std::string cwd = std::filesystem::current_path().string();
    // The file is then asked for by a relative path, and the message has to name the manifest as
    // `m/Cargo.toml`, without the temporary folder.
    std::filesystem::current_path(dir.path());
    Manifests m(false);
    const Crate& crate = m.for_file("m/src/lib.rs");
    // The working folder belongs to the whole process. It is put back before the first ASSERT,
    // since a failing one returns at once and would leave the later tests in this row's folder.
    std::filesystem::current_path(cwd);
    ASSERT_TRUE(crate.error) << c.what;
    // The start is fixed, matched with rfind at position 0: the tool's own line naming the
    // manifest, then cargo's message indented by two spaces.
    EXPECT_EQ(crate.error->rfind("error: cargo cannot read `m/Cargo.toml`:\n  error: ", 0), 0u)
        << c.what << "\n"
        << *crate.error;
    // The rest is cargo's wording, so a telling part of it is looked for anywhere in the text.
    EXPECT_NE(crate.error->find(c.says), std::string::npos) << c.what << "\n" << *crate.error;
  }
}

// A virtual manifest holds no package: a file below it belongs to the
// package above, or to none.
TEST(Manifest, AVirtualManifestAndNoneAtAll) {
  TempDir dir;
  dir.write("Cargo.toml",
            "[package]\nname = \"top\"\nversion = \"0.1.0\"\nrust-version = \"1.66\"\n");
  dir.write("src/lib.rs", "");
  // This manifest has no [package], so the search for the package of a file under ws has to go on
  // to the folder above.
  dir.write("ws/Cargo.toml", "[workspace]\nmembers = []\n");
  Manifests m(false);
  // The file was never written: its path alone is enough to find the manifest it belongs to.
  const Crate& below = m.for_file(dir.path() + "/ws/build/gen.rs");
  ASSERT_FALSE(below.error) << *below.error;
  EXPECT_EQ(version_of(below), "1.66");
  // The origin names the manifest that states the version, here the one at the top and not the
  // nearer ws/Cargo.toml.
  EXPECT_EQ(below.origin, "rust-version in " + dir.path() + "/Cargo.toml");
  // Having no manifest above is not an error: the crate comes back without a version, and its
  // origin says why.
  const Crate& none = m.for_file("/no-such-folder/lib.rs");
  EXPECT_FALSE(none.error);
  EXPECT_EQ(none.origin, "no Cargo.toml");
  EXPECT_EQ(version_of(none), "");
}

}  // namespace
}  // namespace toolgate::cli::test
