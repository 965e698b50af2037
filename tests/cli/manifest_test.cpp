// What the audit reads of a crate's manifests, in-process: rust-version,
// edition and the names of toolgate, written every way TOML allows, and
// inherited from the workspace.
#include "manifest.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run.hpp"

namespace toolgate::cli::test {
namespace {

// One row of the table: the manifests to write to disk and what the crate must read as. The values
// given are those after inheritance, so a row whose manifest says only `workspace = true` expects
// the version written in root.
struct ManifestCase {
  const char* what;
  std::string manifest;      // the crate's Cargo.toml
  std::string root;          // the workspace root's Cargo.toml above it, if any
  const char* rust_version;  // "" for none
  // E2015 is expected in each row where neither manifest sets an edition.
  local::Edition edition;
  // Compared in order, and spelled as Rust identifiers: the dependency key `gate-dev` is expected
  // as `gate_dev`.
  std::vector<std::string> names;  // besides "toolgate"
};

// Writes the version back as text so that it compares with the table: minor 60 and patch 1 give
// "1.60.1". The major number is taken to be 1, and a crate with no version gives "", the table's
// mark for none.
std::string version_of(const Crate& c) {
  if (!c.rust_version) return "";
  std::string s = "1." + std::to_string(c.rust_version->minor);
  // Tests whether a patch is present, not its value: a patch of 0 would still be printed, as
  // "1.60.0".
  if (c.rust_version->patch) s += "." + std::to_string(*c.rust_version->patch);
  return s;
}

using E = local::Edition;

const ManifestCase kRead[] = {
    {"plain",
     "[package]\nname = \"x\"\nrust-version = \"1.60\"\nedition = \"2021\"\n",
     "",
     "1.60",
     E::E2021,
     {}},
    {"dotted key at the top",
     "package.name = \"x\"\npackage.rust-version = \"1.60\"\n",
     "",
     "1.60",
     E::E2015,
     {}},
    {"inline table",
     "package = { name = \"x\", rust-version = \"1.60\", edition = \"2018\" }\n",
     "",
     "1.60",
     E::E2018,
     {}},
    {"quoted header",
     "[\"package\"]\nname = \"x\"\n'rust-version' = \"1.60\"\n",
     "",
     "1.60",
     E::E2015,
     {}},
    {"a multi-line string that holds a header",
     "[package]\nname = \"x\"\ndescription = '''\n[workspace]\nrust-version = \"9.9\"\n'''\n"
     "rust-version = \"1.60\"\n",
     "",
     "1.60",
     E::E2015,
     {}},
    {"literal strings",
     "[package]\nname = 'x'\nrust-version = '1.60'\nedition = '2024'\n",
     "",
     "1.60",
     E::E2024,
     {}},
    {"CRLF", "[package]\r\nname = \"x\"\r\nrust-version = \"1.60\"\r\n", "", "1.60", E::E2015, {}},
    {"comments and a patch release",
     "# rust-version = \"1.10\"\n[package] # the crate\nrust-version = \"1.60.1\" # MSRV\n",
     "",
     "1.60.1",
     E::E2015,
     {}},
    {"no rust-version", "[package]\nname = \"x\"\n", "", "", E::E2015, {}},
    {"inherited, dotted",
     "[package]\nrust-version.workspace = true\nedition.workspace = true\n",
     "[workspace]\nmembers = [\"m\"]\n[workspace.package]\nrust-version = \"1.60\"\nedition = "
     "\"2021\"\n",
     "1.60",
     E::E2021,
     {}},
    {"inherited, inline",
     "[package]\nrust-version = { workspace = true }\nedition = { workspace = true }\n",
     "[workspace.package]\nrust-version = \"1.60\"\nedition = \"2018\"\n",
     "1.60",
     E::E2018,
     {}},
    {"renamed dependencies",
     "[package]\nname = \"x\"\n[dependencies]\ntg = { package = \"toolgate\", path = \"../t\" }\n"
     "serde = \"1\"\n[dev-dependencies.gate-dev]\npackage = \"toolgate\"\n"
     "[target.'cfg(unix)'.dependencies]\nunix-gate = { package = \"toolgate\" }\n",
     "",
     "",
     E::E2015,
     {"tg", "gate_dev", "unix_gate"}},
    {"a renamed dependency of the workspace",
     "[package]\nname = \"x\"\n[dependencies]\nwg = { workspace = true }\nother = { workspace = "
     "true "
     "}\n",
     "[workspace.dependencies]\nwg = { package = \"toolgate\", path = \"t\" }\nother = \"1\"\n",
     "",
     E::E2015,
     {"wg"}},
};

TEST(Manifest, EveryWayOfWritingIt) {
  for (const ManifestCase& c : kRead) {
    // A new folder and a new Manifests for each row, so nothing read for one row can answer for
    // the next.
    TempDir dir;
    // With no root text the file must be absent, not empty, as an empty Cargo.toml would still be
    // a manifest above the crate.
    if (!c.root.empty()) dir.write("Cargo.toml", c.root);
    dir.write("m/Cargo.toml", c.manifest);
    dir.write("m/src/lib.rs", "");
    Manifests m(false);
    const Crate& crate = m.for_file(dir.path() + "/m/src/lib.rs");
    // An ASSERT leaves the whole test, so one unreadable row also skips the rows after it. The
    // error is dereferenced only when the check fails, which is when there is one.
    ASSERT_FALSE(crate.error) << c.what << "\n" << *crate.error;
    EXPECT_EQ(version_of(crate), c.rust_version) << c.what;
    EXPECT_EQ(crate.edition, c.edition) << c.what;
    // "toolgate" itself comes first even when the manifest names no such dependency; renames
    // follow.
    std::vector<std::string> names{"toolgate"};
    names.insert(names.end(), c.names.begin(), c.names.end());
    EXPECT_EQ(crate.names, names) << c.what;
  }
}

// The root lies beside the crate's ancestors, not among them: `../../ws` from crates/m is ws,
// which a walk up through crates would not meet. The source file asked for is not written, so the
// answer has to come from its path and the manifests.
TEST(Manifest, AnExplicitWorkspaceRoot) {
  TempDir dir;
  dir.write("ws/Cargo.toml", "[workspace]\n[workspace.package]\nrust-version = \"1.61\"\n");
  dir.write("crates/m/Cargo.toml",
            "[package]\nworkspace = \"../../ws\"\nrust-version.workspace = true\n");
  Manifests m(false);
  const Crate& crate = m.for_file(dir.path() + "/crates/m/src/lib.rs");
  ASSERT_FALSE(crate.error) << *crate.error;
  EXPECT_EQ(version_of(crate), "1.61");
}

// One row for a manifest that must be refused. An empty root again means that no workspace
// manifest is written.
struct Broken {
  const char* what;
  std::string manifest;
  std::string root;
  // Where a position is given, it is line and column counted from 1. In `rust-version = 1.60` the
  // value starts at column 16, hence 2:16, while a failed inheritance points at the key, 2:1.
  const char* message;  // the start of the error
};

const Broken kBroken[] = {
    {"not TOML", "[package\nname = \"x\"\n", "", "error: `m/Cargo.toml` is not TOML: "},
    {"a key twice", "[package]\nrust-version = \"1.60\"\nrust-version = \"1.61\"\n", "",
     "error: `m/Cargo.toml` is not TOML: "},
    {"a number", "[package]\nrust-version = 1.60\n", "",
     "error: cannot read `rust-version`: expected a release number like \"1.56\"\n --> "
     "m/Cargo.toml:2:16\n"},
    {"an edition to come", "[package]\nedition = \"2027\"\n", "",
     "error: cannot read `edition`: expected \"2015\", \"2018\", \"2021\" or \"2024\"\n"},
    {"nothing to inherit from", "[package]\nrust-version.workspace = true\n", "",
     "error: `m/Cargo.toml` inherits from its workspace, but there is none above it\n"},
    {"a workspace without it", "[package]\nrust-version.workspace = true\n",
     "[workspace]\nmembers = [\"m\"]\n",
     "error: cannot inherit `rust-version`: `Cargo.toml` has no `workspace.package.rust-version`\n"
     " --> m/Cargo.toml:2:1\n"},
    {"a workspace that is broken", "[package]\nedition.workspace = true\n",
     "[workspace.package]\nedition = 2021\n", "error: cannot read `edition`"},
};

TEST(Manifest, WhatCannotBeReadIsAnError) {
  for (const Broken& c : kBroken) {
    TempDir dir;
    if (!c.root.empty()) dir.write("Cargo.toml", c.root);
    dir.write("m/Cargo.toml", c.manifest);
    // Shown relative to the working folder.
    const std::string cwd = std::filesystem::current_path().string();
    // The crate is asked for by a relative path, so the working folder must be the temporary one
    // during the lookup for `m/Cargo.toml` to be found.
    std::filesystem::current_path(dir.path());
    Manifests m(false);
    const Crate& crate = m.for_file("m/src/lib.rs");
    // Put back before the checks: a failing ASSERT returns at once and would leave the later tests
    // of this process in the temporary folder.
    std::filesystem::current_path(cwd);
    ASSERT_TRUE(crate.error) << c.what;
    // rfind from position 0 can match only at the start, so this is a prefix test. The rest of the
    // message is left open, such as the words that follow "is not TOML: ".
    EXPECT_EQ(crate.error->rfind(c.message, 0), 0u) << c.what << "\n" << *crate.error;
  }
}

}  // namespace
}  // namespace toolgate::cli::test
