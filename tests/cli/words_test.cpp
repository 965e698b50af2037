// What `gates` and `expand` say, as a user reads it: which gates are stale,
// a day the calendar lacks, an --msrv that the manifest must follow, a
// dependency that --fix leaves unused, and the crate's MSRV as the macros
// see it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "run.hpp"

namespace toolgate::cli::test {
namespace {

using Args = std::vector<std::string>;

// This rust-version equals the lowest release the tool itself supports, 1.63, so the range starts
// there unless a row passes --msrv. An --msrv above 1.63 draws the warning that names this value.
const char kAt163[] = "[package]\nname = \"x\"\nrust-version = \"1.63\"\n";
// Below the tool's own 1.63, so the range starts at 1.63 with or without `--msrv 1.63`. That flag
// is above 1.60, yet the row using this manifest expects no warning, because the supported range
// does not change.
const char kAt160[] = "[package]\nname = \"x\"\nrust-version = \"1.60\"\n";
// With no rust-version to compare against, the warnings change their wording: --msrv is measured
// against the tool's own 1.63, and the request that rust-version must follow says that there is
// none in Cargo.toml.
const char kNoMsrv[] = "[package]\nname = \"x\"\n";

// 1.104 lies past `--until 1.90` when the minor numbers are compared as integers, 104 against 90;
// read as decimals, 1.104 would sort before 1.90. The `since` half then counts as not yet released
// and the `before` half as live, so --deny-stale passes.
const char kAhead[] =
    "#[toolgate::since(1.104)]\nfn f() {}\n#[toolgate::before(1.104)]\nfn f() {}\n";
// The selector is well formed and just the day does not exist, so the gate is counted under
// impossible days and the malformed count stays 0. That matters for the exit code: an impossible
// day fails under --deny-stale, a malformed gate fails without it.
const char kNoSuchDay[] = "#[toolgate::nightly(2025-02-30)]\nfn f() {}\n";
// The sole gate of its file. Under `--msrv 1.70` it holds on the whole range 1.70 to 1.90 and
// --fix removes it, which leaves the package without gates and brings the note that the dependency
// can go.
const char kStale[] = "#[toolgate::since(1.70)]\nfn f() {}\n";
// The floor decides how these two gates are judged. From 1.80, since(1.70) covers the whole range
// and is stale, while since(1.85) still excludes 1.80 to 1.84 and is live. From 1.63 both are
// live. The second gate outlives --fix in these rows, so the note about dropping the dependency
// must not appear.
const char kStaleAndLive[] =
    "#[toolgate::since(1.70)]\nfn f() {}\n#[toolgate::since(1.85)]\nfn g() {}\n";

// Heads the text report on stdout. In a dry run stdout carries the diff, so the same line is
// expected at the head of stderr instead; the JSON and GitHub rows expect no such line.
const char kSupported163[] = "supported: 1.63 to 1.90 (rust-version in Cargo.toml)\n";
// The parenthesis names where the floor came from. --msrv wins over the manifest in both
// directions: this line is expected with a rust-version of 1.63 and also with one of 1.85.
const char kSupported180[] = "supported: 1.80 to 1.90 (--msrv)\n";

// One run of `gates` and everything it leaves behind: both streams, the exit code and whether the
// source changed. Rows fill the fields by position, so a field inserted in the middle shifts the
// values of every row below.
struct Said {
  // Goes into the failure messages only, where it tells which row of the table broke.
  const char* what;
  const char* manifest;
  const char* source;  // src/lib.rs
  // Flags alone. The runner adds the subcommand, the top of the range and the path around them.
  Args args;           // after `gates --until 1.90`, before `src`
  // The whole of stdout, compared exactly. It is a std::string, not a pointer, because many rows
  // build it by joining a shared first line to their own text.
  std::string out;
  // The whole of stderr. An empty string here is a claim in itself: the run must give no warning,
  // note or error.
  std::string err;
  // Stale, dead and impossible gates make this 1 under --deny-stale; a malformed gate does so
  // without the flag. Warnings about --msrv leave it at 0.
  int code;
  // Independent of the exit code: in the last row --fix removes a dead item and the run still ends
  // with 1, because a malformed gate remains. Dry runs expect false, as their change appears as a
  // diff on stdout.
  bool rewritten;  // src/lib.rs changed
};

// Rows are grouped by topic: gates ahead of a release, impossible days, --msrv against
// rust-version, and the last gate removed. Neighbouring rows often differ in one flag or one
// manifest, so that a change in the output can be traced to that difference.
const std::vector<Said> kSaid = {
    // A pair written ahead of a release: the `before` half holds until then.
    {"before(V) with V after --until is live",
     kAt163,
     kAhead,
     {"--deny-stale"},
     std::string(kSupported163) +
         "src/lib.rs:1:1: since(1.104): 1.104 and later (not yet released)\n"
         "src/lib.rs:3:1: before(1.104): before 1.104\n"
         "1 file, 2 gates: 1 live, 0 stale, 0 dead, 1 not yet released, 0 malformed\n",
     "",
     0,
     false},
    {"--fix has nothing to do with it",
     kAt163,
     kAhead,
     {"--fix", "--deny-stale"},
     std::string(kSupported163) +
         "1 file, 2 gates: 1 live, 0 stale, 0 dead, 1 not yet released, 0 malformed\n"
         "rewrote 0 gates in 0 files; 0 left as they were\n",
     "",
     0,
     false},
    // Nightly and dev compilers of the range reach 1.92: every one of them
    // is before 1.93, but later ones are not.
    {"before(V) with V just after the range's nightlies: live",
     kAt163,
     "#[toolgate::before(1.93)]\nfn f() {}\n",
     {"--deny-stale"},
     std::string(kSupported163) + "src/lib.rs:1:1: before(1.93): before 1.93\n"
                                  "1 file, 1 gate: 1 live, 0 stale, 0 dead, 0 malformed\n",
     "",
     0,
     false},
    {"stale ever: since(V) below the range",
     kAt163,
     "#[toolgate::any(since(1.50), before(1.104))]\nfn f() {}\n",
     {"--deny-stale"},
     std::string(kSupported163) +
         "src/lib.rs:1:1: any(since(1.50), before(1.104)): every compiler (stale)\n"
         "1 file, 1 gate: 0 live, 1 stale, 0 dead, 0 malformed\n",
     "error: 1 gate is stale or dead: it holds on every supported compiler or on none\n\n",
     1,
     false},

    // A day no calendar has: named, no finding of its own, denied, left.
    {"an impossible day is named",
     kAt163,
     kNoSuchDay,
     {},
     std::string(kSupported163) +
         "src/lib.rs:1:1: nightly(2025-02-30): no compiler (impossible day: 2025-02-30: February "
         "2025 has 28 days)\n"
         "1 file, 1 gate: 0 live, 0 stale, 0 dead, 1 impossible day, 0 malformed\n",
     "",
     0,
     false},
    {"an impossible day fails --deny-stale",
     kAt163,
     kNoSuchDay,
     {"--deny-stale"},
     std::string(kSupported163) +
         "src/lib.rs:1:1: nightly(2025-02-30): no compiler (impossible day: 2025-02-30: February "
         "2025 has 28 days)\n"
         "1 file, 1 gate: 0 live, 0 stale, 0 dead, 1 impossible day, 0 malformed\n",
     "error: 1 gate names a day that the calendar does not have\n\n",
     1,
     false},
    {"--fix leaves an impossible day and what it guards",
     kAt163,
     kNoSuchDay,
     {"--fix", "--deny-stale"},
     std::string(kSupported163) +
         "src/lib.rs:1:1: nightly(2025-02-30): impossible day: left as it was: 2025-02-30: "
         "February 2025 has 28 days\n"
         "1 file, 1 gate: 0 live, 0 stale, 0 dead, 1 impossible day, 0 malformed\n"
         "rewrote 0 gates in 0 files; 1 left as it was\n",
     "error: 1 gate names a day that the calendar does not have\n\n",
     1,
     false},
    {"an impossible day beside a stale gate: each told",
     kAt163,
     "#[toolgate::since(1.50)]\nfn f() {}\n#[toolgate::since(2025-04-31)]\nfn g() {}\n"
     "#[toolgate::before(2024-00-01)]\nfn h() {}\n",
     {"--deny-stale"},
     std::string(kSupported163) +
         "src/lib.rs:1:1: since(1.50): every compiler (stale)\n"
         "src/lib.rs:3:1: since(2025-04-31): nightly from 2025-05-01; dev (impossible day: "
         "2025-04-31: April 2025 has 30 days)\n"
         "src/lib.rs:5:1: before(2024-00-01): stable and beta; nightly before 2024-01-01 "
         "(impossible day: 2024-00-01: there is no month 0)\n"
         "1 file, 3 gates: 0 live, 1 stale, 0 dead, 2 impossible days, 0 malformed\n",
     "error: 1 gate is stale or dead: it holds on every supported compiler or on none\n\n"
     "error: 2 gates name a day that the calendar does not have\n\n",
     1,
     false},
    {"as JSON: the day told as its error",
     kAt163,
     kNoSuchDay,
     {"--format", "json"},
     "{\"file\":\"src/lib.rs\",\"line\":1,\"column\":1,\"selector\":\"nightly(2025-02-30)\","
     "\"holds\":\"no compiler\",\"status\":\"impossible\",\"error\":\"2025-02-30: February 2025 "
     "has 28 days\"}\n",
     "",
     0,
     false},
    {"for GitHub: a warning on its line",
     kAt163,
     kNoSuchDay,
     {"--format", "github"},
     "::warning file=src/lib.rs,line=1,col=1,title=toolgate gate with an impossible "
     "day::nightly(2025-02-30): names a day that the calendar does not have (2025-02-30: February "
     "2025 has 28 days)\n"
     "1 file, 1 gate: 0 live, 0 stale, 0 dead, 1 impossible day, 0 malformed\n",
     "",
     0,
     false},
    {"a leap day is a day",
     kAt163,
     "#[toolgate::nightly(2024-02-29)]\nfn f() {}\n",
     {"--deny-stale"},
     std::string(kSupported163) + "src/lib.rs:1:1: nightly(2024-02-29): nightly 2024-02-29 only\n"
                                  "1 file, 1 gate: 1 live, 0 stale, 0 dead, 0 malformed\n",
     "",
     0,
     false},

    // --msrv above rust-version: the manifest is named, and must follow.
    {"--msrv above rust-version warns",
     kAt163,
     kStaleAndLive,
     {"--msrv", "1.80"},
     std::string(kSupported180) + "src/lib.rs:1:1: since(1.70): every compiler (stale)\n"
                                  "src/lib.rs:3:1: since(1.85): 1.85 and later\n"
                                  "1 file, 2 gates: 1 live, 1 stale, 0 dead, 0 malformed\n",
     "warning: --msrv 1.80 is above rust-version in Cargo.toml, 1.63\n",
     0,
     false},
    {"--fix then says rust-version must follow",
     kAt163,
     kStaleAndLive,
     {"--msrv", "1.80", "--fix"},
     std::string(kSupported180) + "src/lib.rs:1:1: since(1.70): stale: attribute removed\n"
                                  "1 file, 2 gates: 1 live, 1 stale, 0 dead, 0 malformed\n"
                                  "rewrote 1 gate in 1 file; 0 left as they were\n",
     "warning: --msrv 1.80 is above rust-version in Cargo.toml, 1.63\n"
     "warning: rust-version must follow --msrv 1.80: the files --fix rewrote build on 1.80 and "
     "later only (rust-version in Cargo.toml is 1.63)\n",
     0,
     true},
    {"without rust-version, one must be set",
     kNoMsrv,
     kStaleAndLive,
     {"--msrv", "1.80", "--fix"},
     std::string(kSupported180) + "src/lib.rs:1:1: since(1.70): stale: attribute removed\n"
                                  "1 file, 2 gates: 1 live, 1 stale, 0 dead, 0 malformed\n"
                                  "rewrote 1 gate in 1 file; 0 left as they were\n",
     "warning: --msrv 1.80 is above toolgate's own 1.63 (no rust-version in Cargo.toml)\n"
     "warning: rust-version must follow --msrv 1.80: the files --fix rewrote build on 1.80 and "
     "later only (no rust-version in Cargo.toml)\n",
     0,
     true},
    {"a --fix that rewrites nothing asks nothing of rust-version",
     kAt163,
     "#[toolgate::since(1.85)]\nfn g() {}\n",
     {"--msrv", "1.80", "--fix"},
     std::string(kSupported180) + "1 file, 1 gate: 1 live, 0 stale, 0 dead, 0 malformed\n"
                                  "rewrote 0 gates in 0 files; 0 left as they were\n",
     "warning: --msrv 1.80 is above rust-version in Cargo.toml, 1.63\n",
     0,
     false},
    {"--msrv at rust-version: nothing to say",
     kAt163,
     kStaleAndLive,
     {"--msrv", "1.63"},
     "supported: 1.63 to 1.90 (--msrv)\n"
     "src/lib.rs:1:1: since(1.70): 1.70 and later\n"
     "src/lib.rs:3:1: since(1.85): 1.85 and later\n"
     "1 file, 2 gates: 2 live, 0 stale, 0 dead, 0 malformed\n",
     "",
     0,
     false},
    {"--msrv at toolgate's own, above a lower rust-version: the same range",
     kAt160,
     kStaleAndLive,
     {"--msrv", "1.63"},
     "supported: 1.63 to 1.90 (--msrv)\n"
     "src/lib.rs:1:1: since(1.70): 1.70 and later\n"
     "src/lib.rs:3:1: since(1.85): 1.85 and later\n"
     "1 file, 2 gates: 2 live, 0 stale, 0 dead, 0 malformed\n",
     "",
     0,
     false},
    {"--msrv below rust-version: nothing to follow",
     "[package]\nname = \"x\"\nrust-version = \"1.85\"\n",
     kStaleAndLive,
     {"--msrv", "1.80", "--fix", "--dry-run"},
     "--- src/lib.rs\n+++ src/lib.rs\n@@ -1,4 +1,3 @@\n-#[toolgate::since(1.70)]\n fn f() {}\n"
     " #[toolgate::since(1.85)]\n fn g() {}\n",
     std::string(kSupported180) + "src/lib.rs:1:1: since(1.70): stale: attribute removed\n"
                                  "1 file, 2 gates: 1 live, 1 stale, 0 dead, 0 malformed\n"
                                  "would rewrite 1 gate in 1 file; 0 left as they were\n",
     0,
     false},

    // The last gate gone: the dependency can go.
    {"--fix removed the last gate",
     kAt163,
     kStale,
     {"--msrv", "1.70", "--fix"},
     "supported: 1.70 to 1.90 (--msrv)\n"
     "src/lib.rs:1:1: since(1.70): stale: attribute removed\n"
     "1 file, 1 gate: 0 live, 1 stale, 0 dead, 0 malformed\n"
     "rewrote 1 gate in 1 file; 0 left as they were\n",
     "warning: --msrv 1.70 is above rust-version in Cargo.toml, 1.63\n"
     "warning: rust-version must follow --msrv 1.70: the files --fix rewrote build on 1.70 and "
     "later only (rust-version in Cargo.toml is 1.63)\n"
     "note: --fix removed every gate it found in the package of `Cargo.toml`: toolgate can leave "
     "that Cargo.toml\n",
     0,
     true},
    {"a dry run says it would",
     kAt163,
     "#[toolgate::before(1.50)]\nfn f() {}\n",
     {"--fix", "--dry-run"},
     "--- src/lib.rs\n+++ src/lib.rs\n@@ -1,2 +0,0 @@\n-#[toolgate::before(1.50)]\n-fn f() {}\n",
     std::string(kSupported163) +
         "src/lib.rs:1:1: before(1.50): dead: item removed\n"
         "note: --fix would remove every gate it found in the package of `Cargo.toml`: toolgate "
         "can leave that Cargo.toml\n"
         "1 file, 1 gate: 0 live, 0 stale, 1 dead, 0 malformed\n"
         "would rewrite 1 gate in 1 file; 0 left as they were\n",
     0,
     false},
    {"a gate left: no such note",
     kAt163,
     kStaleAndLive,
     {"--msrv", "1.70", "--fix"},
     "supported: 1.70 to 1.90 (--msrv)\n"
     "src/lib.rs:1:1: since(1.70): stale: attribute removed\n"
     "1 file, 2 gates: 1 live, 1 stale, 0 dead, 0 malformed\n"
     "rewrote 1 gate in 1 file; 0 left as they were\n",
     "warning: --msrv 1.70 is above rust-version in Cargo.toml, 1.63\n"
     "warning: rust-version must follow --msrv 1.70: the files --fix rewrote build on 1.70 and "
     "later only (rust-version in Cargo.toml is 1.63)\n",
     0,
     true},
    {"a malformed gate stays: no such note",
     kAt163,
     "#[toolgate::before(1.50)]\nfn f() {}\n#[toolgate::stable(1.x)]\nfn g() {}\n",
     {"--fix"},
     std::string(kSupported163) +
         "src/lib.rs:3:1: stable(1.x): malformed: expected rustc release number, like 1.31\n"
         "src/lib.rs:1:1: before(1.50): dead: item removed\n"
         "1 file, 2 gates: 0 live, 0 stale, 1 dead, 1 malformed\n"
         "rewrote 1 gate in 1 file; 0 left as they were\n",
     "error: expected rustc release number, like 1.31\n --> src/lib.rs:3:20\n  |\n"
     "3 | #[toolgate::stable(1.x)]\n  |                    ^^^\n\n",
     1,
     true},
};

// Runs each row in a directory of its own and checks with EXPECT, so one mismatch hides neither
// the other checks of its row nor the rows after it.
TEST(Words, WhatGatesSays) {
  for (const Said& c : kSaid) {
    // Fresh for each row, since --fix may rewrite src/lib.rs and several rows start from the same
    // source text.
    TempDir dir;
    dir.write("Cargo.toml", c.manifest);
    const std::string file = dir.write("src/lib.rs", c.source);
    // Fixing the top of the range at 1.90 keeps the expected text steady: `1.63 to 1.90`, and
    // which gates count as not yet released, both depend on it.
    Args args{"gates", "--until", "1.90"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The path goes last, after the row's flags. Being relative, it makes reports read
    // `src/lib.rs:1:1`, with no temporary directory in them.
    args.push_back("src");
    How how;
    // Needed for the relative `src` to resolve, and for messages to call the manifest plain
    // `Cargo.toml`.
    how.cwd = dir.path();
    const Outcome o = run(args, how);
    // The two streams are compared separately, so a line that moves from one to the other fails
    // even when its text is unchanged.
    EXPECT_EQ(o.out, c.out) << c.what;
    EXPECT_EQ(o.err, c.err) << c.what;
    // An unexpected exit code is explained by what the run wrote to stderr, so that is printed
    // along with it.
    EXPECT_EQ(o.code, c.code) << c.what << "\n" << o.err;
    // Compares contents with what was written before the run, which catches a rewrite that should
    // not happen as well as one that is missing. It does not check what the new text is; the
    // report on stdout stands for that.
    EXPECT_EQ(slurp(file) != c.source, c.rewritten) << c.what;
  }
}

// `expand --msrv`: the crate's MSRV as cargo hands it to the macros, over
// what the environment says.
TEST(Words, ExpandForACratesMsrv) {
  // The rule behind the rows: when the gate's floor is above the crate's MSRV, the item gains a
  // clippy::msrv attribute with that floor. Floor 1.80 over MSRV 1.63 adds it; 1.80 over 1.80 or
  // 1.85 leaves the item bare.
  const struct {
    const char* what;
    Args args;
    // No value and an empty string are different cases: the first sets nothing for the run, the
    // second sets the variable to nothing. --msrv must win over an empty value just as over
    // `1.63`.
    std::optional<std::string> env;  // CARGO_PKG_RUST_VERSION
    bool nightly;                    // else stable 1.95
    // Empty for the rows that end with 2: a rejected --msrv must leave no partly expanded item on
    // stdout.
    const char* out;
    int code;
  } cases[] = {
      {"a floor above the MSRV",
       {"--msrv", "1.63", "since", "1.80", "fn f() {}"},
       std::nullopt,
       false,
       "#[clippy::msrv = \"1.80\"] fn f() {}\n",
       0},
      {"a floor at the MSRV",
       {"--msrv", "1.80", "since", "1.80", "fn f() {}"},
       std::nullopt,
       false,
       "fn f() {}\n",
       0},
      {"a floor below it",
       {"--msrv", "1.85", "since", "1.80", "fn f() {}"},
       std::nullopt,
       false,
       "fn f() {}\n",
       0},
      {"with a patch",
       {"--msrv", "1.70.1", "since", "1.80", "fn f() {}"},
       std::nullopt,
       false,
       "#[clippy::msrv = \"1.80\"] fn f() {}\n",
       0},
      {"no MSRV, no attribute",
       {"since", "1.80", "fn f() {}"},
       std::nullopt,
       false,
       "fn f() {}\n",
       0},
      {"over the environment's",
       {"--msrv", "1.85", "since", "1.80", "fn f() {}"},
       std::string("1.63"),
       false,
       "fn f() {}\n",
       0},
      {"over an empty one",
       {"--msrv", "1.63", "since", "1.80", "fn f() {}"},
       std::string(""),
       false,
       "#[clippy::msrv = \"1.80\"] fn f() {}\n",
       0},
      {"nightly only: clippy told to keep out",
       {"--msrv", "1.63", "nightly", "", "fn f() {}"},
       std::nullopt,
       true,
       "#[allow(clippy::incompatible_msrv)] fn f() {}\n",
       0},
      {"an item's own lower attribute raised",
       {"--msrv", "1.63", "since", "1.80", "#[clippy::msrv = \"1.70\"] fn f() {}"},
       std::nullopt,
       false,
       "#[clippy::msrv = \"1.80\"] fn f() {}\n",
       0},
      {"attr(S, const): S's floor",
       {"--msrv", "1.63", "attr", "since(1.80), const", "fn f() {}"},
       std::nullopt,
       false,
       "#[clippy::msrv = \"1.80\"] const fn f() {}\n",
       0},
      {"not a release",
       {"--msrv", "1.x", "since", "1.80", "fn f() {}"},
       std::nullopt,
       false,
       "",
       2},
      {"not 1.N", {"--msrv", "2.0", "since", "1.80", "fn f() {}"}, std::nullopt, false, "", 2},
  };
  for (const auto& c : cases) {
    How how;
    // Set only when the row has a value, so the other rows keep the default environment of How.
    if (c.env) how.env = {{"CARGO_PKG_RUST_VERSION", *c.env}};
    // The compiler must satisfy the row's gate, or there would be no item to carry an attribute:
    // 1.95 passes since(1.80), and the dated nightly passes the `nightly` gate with its empty
    // argument.
    Args args{"expand", "--rustc", c.nightly ? "nightly-2026-01-01" : "1.95"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = run(args, how);
    EXPECT_EQ(o.out, c.out) << c.what << "\n" << o.err;
    EXPECT_EQ(o.code, c.code) << c.what;
    // Two different mistakes share this code and message: `1.x` is not a number, while `2.0` is
    // one but does not have the form 1.N.
    if (c.code == 2) {
      // Matches up to the opening backtick, so the check does not depend on how the refused value
      // is quoted or on what follows it.
      EXPECT_NE(o.err.find("--msrv: expected a release like 1.56, not `"), std::string::npos)
          << c.what << "\n"
          << o.err;
    }
  }
}

}  // namespace
}  // namespace toolgate::cli::test
