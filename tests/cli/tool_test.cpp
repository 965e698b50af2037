// The tool as a user runs it: arguments in, output and exit code checked.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run.hpp"

namespace toolgate::cli::test {
namespace {

using Args = std::vector<std::string>;

// The path stays relative: run starts the tool in tests/cli by default, and the reports expected
// below quote the path as it was given, as in `fixture/src/lib.rs:8:9`.
std::string fixture(const std::string& rel = "") {
  return rel.empty() ? "fixture" : "fixture/" + rel;
}

// The variable goes on top of the environment that run fixes, so it wins over run's own
// SOURCE_DATE_EPOCH and brings back RUSTC, which run erases.
How with_env(const std::string& name, const std::string& value) {
  How how;
  how.env.emplace_back(name, value);
  return how;
}

// as_nobody takes effect only where the tests run as root; for any other user run leaves the
// child's identity as it is.
How in_dir(const std::string& dir, bool as_nobody = false) {
  How how;
  how.cwd = dir;
  how.as_nobody = as_nobody;
  return how;
}

// ---- eval -----------------------------------------------------------------

struct EvalCase {
  // Handed over as one argument after --rustc with no shell in between, so a row can hold spaces
  // and newlines, as the pasted compiler reports do.
  const char* compiler;
  const char* selector;
  // The whole of standard output, its newline included.
  const char* printed;
};

// Every form of COMPILER, each with selectors that only that compiler
// answers this way.
const EvalCase kEval[] = {
    {"1.40", "all(stable, stable(1.40), stable(1.40.0), since(1.34))", "true\n"},
    {"1.40", "any(beta, nightly, stable(1.39), since(1.41))", "false\n"},
    {"1.40.2", "all(stable(1.40.2), not(stable(1.40.1)), since(1.40.2), before(1.40.3))", "true\n"},
    {"1.41.0-beta.3", "all(beta, since(1.41), not(stable), not(nightly))", "true\n"},
    {"1.41.0-beta.3", "stable(1.41)", "false\n"},
    // By the release calendar the nightly of 2025-01-01 is 1.85 (stable 1.83
    // came out on 2024-11-28).
    {"nightly-2025-01-01", "all(nightly, nightly(2025-01-01), since(2025-01-01), since(1.85))",
     "true\n"},
    {"nightly-2025-01-01",
     "any(stable, beta, since(1.86), nightly(2025-01-02), before(2025-01-01))", "false\n"},
    {"dev", "all(nightly, since(2999-12-31), not(beta))", "true\n"},
    {"dev", "any(stable, nightly(2025-01-01), before(2015-01-01))", "false\n"},
    // Pasted whole: `rustc --version` and `rustc -vV`.
    {"rustc 1.95.0 (59807616e 2026-04-14)", "all(stable(1.95.0), not(nightly))", "true\n"},
    {"rustc 1.96.0-beta.3 (0e2a5f4b1 2026-04-30)", "all(beta, since(1.96))", "true\n"},
    {"rustc 1.97.0-nightly (4d8f4e2c1 2026-05-19)", "nightly(2026-05-20)", "true\n"},
    {"rustc 1.95.0 (59807616e 2026-04-14)\nbinary: rustc\ncommit-hash: "
     "59807616e1fa2540724bfbac14d7976d7e4a3860\n"
     "commit-date: 2026-04-14\nhost: x86_64-unknown-linux-gnu\nrelease: 1.95.0\nLLVM version: "
     "22.1.2\n",
     "all(stable(1.95), since(1.95.0))", "true\n"},
    // A nightly carries the day after its last commit: the toolchain's date.
    {"rustc 1.97.0-nightly (4d8f4e2c1 2026-05-19)\nbinary: rustc\ncommit-date: 2026-05-19\n"
     "release: 1.97.0-nightly\n",
     "all(nightly(2026-05-20), since(1.97), not(nightly(2026-05-19)))", "true\n"},
    {"release: 1.97.0-dev\n", "all(nightly, since(2999-01-01))", "true\n"},
};

// True and false both exit with 0: the answer is on standard output, and the status tells only
// that there was one. A script that tests the exit code alone would take `false` for a success.
TEST(Eval, EveryFormOfCompiler) {
  for (const EvalCase& c : kEval) {
    const Outcome o = run({"eval", "--rustc", c.compiler, c.selector});
    EXPECT_EQ(o.out, c.printed) << c.compiler << " / " << c.selector << "\n" << o.err;
    EXPECT_EQ(o.code, 0) << c.compiler;
  }
}

// The value may be joined to the option by `=` as well as follow it as an argument of its own;
// 1.30 lies before 1.31, so the answer is true.
TEST(Eval, OptionWithEqualsSign) {
  EXPECT_EQ(run({"eval", "--rustc=1.30", "before(1.31)"}).out, "true\n");
}

// A compiler named badly on the command line is the caller's mistake and gives 2. A compiler found
// through RUSTC whose version cannot be read gives 1, as AsksTheCompilerABuildWouldUse checks.
TEST(Eval, UnreadableCompilerIsAUsageError) {
  // Some of these have the wrong shape, like `1.x`; `nightly-2025-02-30` has the right one but
  // names a day that does not exist, so checking the form alone would let it through.
  for (const char* bad : {"1.x", "2.0", "nightly-2025-02-30", "nightly-2010-01-01", "stable-ish",
                          "1.40.0-alpha", "rustc 1.95"}) {
    const Outcome o = run({"eval", "--rustc", bad, "stable"});
    EXPECT_EQ(o.code, 2) << bad;
    EXPECT_EQ(o.out, "") << bad;
    // The message has to name the option at fault; the reason after the colon differs from value
    // to value and is left open.
    EXPECT_NE(o.err.find("error: --rustc:"), std::string::npos) << bad << "\n" << o.err;
  }
}

// The diagnostic is compared with standard error as a whole, so a row spells out the gutter, the
// caret line and the blank line that closes the message.
struct Caret {
  const char* selector;
  const char* diagnostic;
};

// The library's message, with carets from the first to the last token its
// error blames; the command line's selector is its own one-line source.
const Caret kCarets[] = {
    {"any(stable beta)",
     "error: expected `,`\n"
     " --> <command line>:1:12\n"
     "  |\n"
     "1 | any(stable beta)\n"
     "  |            ^^^^\n\n"},
    {"all(since(1.31), before(1.x.y))",
     "error: expected nightly date, like 2025-02-25\n"
     " --> <command line>:1:25\n"
     "  |\n"
     "1 | all(since(1.31), before(1.x.y))\n"
     "  |                         ^^^^^\n\n"},
    {"not()",
     "error: expected one of `stable`, `beta`, `nightly`, `since`, `before`, `not`, `any`, `all`\n"
     " --> <command line>:1:1\n"
     "  |\n"
     "1 | not()\n"
     "  | ^^^^^\n\n"},
    {"stable, beta",
     "error: unexpected token\n"
     " --> <command line>:1:7\n"
     "  |\n"
     "1 | stable, beta\n"
     "  |       ^\n\n"},
    {"\tany(since(1.40), since[1.41])",
     "error: expected `(`\n"
     " --> <command line>:1:24\n"
     "  |\n"
     "1 |     any(since(1.40), since[1.41])\n"
     "  |                           ^^^^^^\n\n"},
    {"any(stable",
     "error: unclosed delimiter `(`\n"
     " --> <command line>:1:4\n"
     "  |\n"
     "1 | any(stable\n"
     "  |    ^\n\n"},
};

// In the row that starts with a tab, the tab counts as one column in the position but is shown as
// four spaces. The `[` is therefore at column 24, while its carets start after 26 shown
// characters: 4 for the tab and 22 for `any(since(1.40), since`.
TEST(Eval, MalformedSelectorShowsCaretsUnderItsTokens) {
  for (const Caret& c : kCarets) {
    const Outcome o = run({"eval", "--rustc", "1.40", c.selector});
    EXPECT_EQ(o.err, c.diagnostic) << c.selector;
    // A selector that cannot be parsed has no answer, so standard output must stay empty rather
    // than say `false`.
    EXPECT_EQ(o.out, "") << c.selector;
    EXPECT_EQ(o.code, 1) << c.selector;
  }
}

TEST(Eval, SpanOverSeveralLines) {
  const Outcome o = run({"eval", "--rustc", "1.40", "any(\n  stable,\n  since(1.34\n    .x)\n)"});
  EXPECT_EQ(o.err,
            "error: expected rustc release number, like 1.31\n"
            " --> <command line>:3:9\n"
            "  |\n"
            "3 |   since(1.34\n"
            "  |         ^^^^\n"
            "4 |     .x)\n"
            "  |     ^^\n\n");
  EXPECT_EQ(o.code, 1);
}

// Shell scripts stand in for rustc, so the test needs no Rust toolchain and knows exactly which
// version is reported. Each case changes one variable, RUSTC or PATH, and without --rustc the tool
// has to go by it.
TEST(Eval, AsksTheCompilerABuildWouldUse) {
  TempDir dir;
  const std::string fake = dir.write("rustc",
                                     "#!/bin/sh\nprintf 'rustc 1.30.0 (x 2018-10-24)\\nrelease: "
                                     "1.30.0\\ncommit-date: 2018-10-24\\n'\n");
  // TempDir::write gives its files no execute permission, so without this the script could not be
  // started.
  chmod(fake.c_str(), 0755);
  // $RUSTC first, then rustc on PATH.
  EXPECT_EQ(run({"eval", "stable(1.30)"}, with_env("RUSTC", fake)).out, "true\n");
  // PATH holds nothing but the temporary folder, so no installed compiler can answer in the
  // script's place. The script still runs, as it names its shell by an absolute path.
  EXPECT_EQ(run({"eval", "stable(1.30)"}, with_env("PATH", dir.path())).out, "true\n");

  // The folder does not exist, and run has erased RUSTC, so neither source yields a compiler. The
  // status is 1 and not 2: the command line itself is in order.
  const Outcome missing = run({"eval", "stable"}, with_env("PATH", dir.path() + "/none"));
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err,
            "error: no Rust compiler found: set RUSTC or put rustc on PATH, or name one with "
            "--rustc\n\n");
  // PATH is left as inherited here. A tool that fell back to it when RUSTC leads nowhere would
  // answer on a machine with rustc installed, and this case would fail.
  const Outcome gone = run({"eval", "stable"}, with_env("RUSTC", dir.path() + "/gone"));
  EXPECT_EQ(gone.code, 1);
  EXPECT_NE(gone.err.find("no Rust compiler at $RUSTC (" + dir.path() + "/gone)"),
            std::string::npos)
      << gone.err;

  // This one runs and prints a release line, but with a version that the tool does not accept. The
  // message must quote both the command and the line, so that a user can see which program gave
  // the odd answer.
  const std::string odd = dir.write("odd", "#!/bin/sh\necho 'release: 2.0.0'\n");
  chmod(odd.c_str(), 0755);
  const Outcome unreadable = run({"eval", "stable"}, with_env("RUSTC", odd));
  EXPECT_EQ(unreadable.code, 1);
  EXPECT_EQ(unreadable.err,
            "error: `" + odd +
                " -vV`: cannot read the rustc version `release: 2.0.0`: expected a "
                "release like 1.85.0, 1.86.0-beta.3, 1.87.0-nightly or 1.87.0-dev\n\n");
}

// A parser or evaluator that recursed once for each level could run out of stack here, and run
// would then report 128 plus the signal, 139 for SIGSEGV. The selector takes 80000 + 6 + 20000 =
// 100006 bytes. Linux limits one argument to 131072 bytes with 4 KiB pages, so at 5 bytes a level
// there is room for about 26000 levels and no more.
TEST(Eval, DeepNestingIsNoCrash) {
  std::string selector;
  for (int i = 0; i < 20000; ++i) selector += "not(";
  selector += "stable";
  selector += std::string(20000, ')');
  const Outcome o = run({"eval", "--rustc", "1.40", selector});
  EXPECT_EQ(o.out, "true\n");  // an even number of `not`
  EXPECT_EQ(o.code, 0);
}

// ---- expand ---------------------------------------------------------------

struct ExpandCase {
  const char* compiler;
  // What follows the compiler on the command line: the macro's name, its arguments and, where
  // there is one, the item.
  Args args;
  // Empty where the item is dropped.
  const char* printed;
};

// Several rows sit on either side of a bound. since(1.32) holds on 1.32 and fails on 1.31, so its
// bound is included; before(1.33) holds on 1.32 and fails on 1.33, so its bound is not. Moving a
// compiler in one of these rows by a release would lose the edge it checks.
const ExpandCase kExpand[] = {
    // A selector attribute keeps its item (in a crate without an MSRV, as it
    // is; behind the allow attribute where only nightlies are left), or drops it.
    {"1.40", {"since", "1.34", "fn f() {}"}, "fn f() {}\n"},
    {"1.33", {"since", "1.34", "fn f() {}"}, ""},
    {"nightly-2025-01-01",
     {"toolgate::nightly", "2025-01-01", "fn f() {}"},
     "#[allow(clippy::incompatible_msrv)] fn f() {}\n"},
    {"1.40", {"stable", "", "struct S;"}, "struct S;\n"},
    // attr with attributes, where the selector holds and where it does not.
    {"1.32",
     {"attr", "before(1.33), repr(packed)", "struct Six(i16, i32);"},
     "#[cfg_attr(all(), repr(packed))] struct Six(i16, i32);\n"},
    {"1.33",
     {"attr", "before(1.33), repr(packed)", "struct Six(i16, i32);"},
     "struct Six(i16, i32);\n"},
    {"1.40",
     {"attr", "stable, inline, cold", "fn f() {}"},
     "#[cfg_attr(all(), inline, cold)] fn f() {}\n"},
    // attr with const.
    {"1.32",
     {"attr", "since(1.32), const", "pub unsafe fn answer() -> u32 { 42 }"},
     "pub const unsafe fn answer() -> u32 { 42 }\n"},
    {"1.31",
     {"attr", "since(1.32), const", "pub fn answer() -> u32 { 42 }"},
     "pub fn answer() -> u32 { 42 }\n"},
    // cfg, with no item.
    {"1.41.0-beta.1", {"cfg", "any(stable, beta)"}, "true\n"},
    {"nightly-2025-01-01", {"cfg!", "any(stable, beta)"}, "false\n"},
    {"1.40", {"cfg", "all()"}, "true\n"},
};

// A dropped item and a `false` from cfg are results like any other, so the status is 0 for the
// whole table.
TEST(Expand, PrintsTheExpansionAsRustText) {
  for (const ExpandCase& c : kExpand) {
    Args args{"expand", "--rustc", c.compiler};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = run(args);
    // The failure message reads args[0] and args[1], so a row needs at least a macro and its
    // arguments; an empty string does, as in the row for `stable`.
    EXPECT_EQ(o.out, c.printed) << c.compiler << " " << c.args[0] << " " << c.args[1] << "\n"
                                << o.err;
    EXPECT_EQ(o.code, 0) << c.args[0];
  }
}

// A `-` in the item's place makes the tool read the item from standard input. The four input lines
// come back as one: the expansion is printed from tokens, with single spaces where the source had
// newlines and indentation.
TEST(Expand, ItemFromStandardInput) {
  How how;
  how.input = "#[inline]\npub fn f() -> u8 {\n    1\n}\n";
  const Outcome o = run({"expand", "--rustc", "1.40", "not", "nightly", "-"}, how);
  EXPECT_EQ(o.out, "#[inline] pub fn f() -> u8 { 1 }\n");
  EXPECT_EQ(o.code, 0);
}

TEST(Expand, TheCratesMsrvFromCargosVariable) {
  // As cargo runs it for a crate with `rust-version = "1.63"`: a gate above
  // that tells clippy its floor.
  How how;
  // run erases this variable, which is why the table above expects items without a clippy
  // attribute; setting it here is what gives the crate an MSRV.
  how.env = {{"CARGO_PKG_RUST_VERSION", "1.63"}};
  const Outcome o = run({"expand", "--rustc", "1.95", "since", "1.80", "fn f() {}"}, how);
  EXPECT_EQ(o.out, "#[clippy::msrv = \"1.80\"] fn f() {}\n");
  EXPECT_EQ(o.code, 0);
  // 1.60 lies below the crate's 1.63, so the gate raises no floor and the item comes back as it
  // was, where 1.80 above it brought the attribute.
  const Outcome below = run({"expand", "--rustc", "1.95", "since", "1.60", "fn f() {}"}, how);
  EXPECT_EQ(below.out, "fn f() {}\n");
}

// An empty standard output alone could be taken for a failure. The note explains it on the other
// stream, so that the expansion can still be piped on, and the status stays 0.
TEST(Expand, DroppedItemSaysSo) {
  const Outcome o = run({"expand", "--rustc", "1.40", "nightly", "", "fn f() {}"});
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err,
            "note: expands to nothing: the selector does not hold, and the item is removed\n");
  EXPECT_EQ(o.code, 0);
}

// There is no compiler field because each row runs as 1.40. An error shows up twice: with carets
// for a reader on standard error, and as the compile_error! that the macro would leave in the code
// on standard output.
struct ExpandError {
  Args args;
  const char* diagnostic;
  const char* printed;
};

// The error as the compiler shows it, over the attribute as written; the
// expansion is then the compile_error! alone.
const ExpandError kExpandErrors[] = {
    {{"attr", "since(1.32), const", "struct S;"},
     "error: only allowed on a fn item\n"
     " --> <attribute>:1:31\n"
     "  |\n"
     "1 | #[toolgate::attr(since(1.32), const)]\n"
     "  |                               ^^^^^\n\n",
     "compile_error! { \"only allowed on a fn item\" }\n"},
    {{"any", "", "fn f() {}"},
     "error: expected `(` after `any`\n"
     " --> <attribute>:1:1\n"
     "  |\n"
     "1 | #[toolgate::any]\n"
     "  | ^^^^^^^^^^^^^^^^\n\n",
     "compile_error! { \"expected `(` after `any`\" }\n"},
    {{"attr", "stable,", "fn f() {}"},
     "error: expected one or more attrs\n"
     " --> <attribute>:1:1\n"
     "  |\n"
     "1 | #[toolgate::attr(stable,)]\n"
     "  | ^^^^^^^^^^^^^^^^^^^^^^^^^^\n\n",
     "compile_error! { \"expected one or more attrs\" }\n"},
    {{"since", "1.34, x", "fn f() {}"},
     "error: unexpected token\n"
     " --> <attribute>:1:25\n"
     "  |\n"
     "1 | #[toolgate::since(1.34, x)]\n"
     "  |                         ^\n\n",
     "compile_error! { \"unexpected token\" }\n"},
    {{"cfg", "stable beta"},
     "error: unexpected token\n"
     " --> <invocation>:1:23\n"
     "  |\n"
     "1 | toolgate::cfg!(stable beta)\n"
     "  |                       ^^^^\n\n",
     "compile_error! { \"unexpected token\" }\n"},
};

// Columns count in the attribute rebuilt around ARGS, not in ARGS itself. In `since(1.32), const`
// the word `const` starts at column 14; the 17 characters of `#[toolgate::attr(` before it make
// that 31. Empty ARGS give an attribute without parentheses, `#[toolgate::any]`, and the carets
// then cover all of it.
TEST(Expand, ErrorsPointIntoTheAttributeAsWritten) {
  for (const ExpandError& c : kExpandErrors) {
    Args args{"expand", "--rustc", "1.40"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = run(args);
    EXPECT_EQ(o.err, c.diagnostic) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(o.out, c.printed) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(o.code, 1) << c.args[0];
  }
}

TEST(Expand, ArgumentsThatAreNotRustTokens) {
  // A comment or a stray delimiter in ARGS cannot change where the
  // attribute ends: ARGS are lexed on their own first.
  const Outcome comment = run({"expand", "--rustc", "1.40", "since", "1.34 // why", "fn f() {}"});
  // Pasted into the attribute as it is, `// why` would comment out the closing `)]` as well. Here
  // the comment has to vanish and the gate has to hold on 1.40 as if it had not been written.
  EXPECT_EQ(comment.out, "fn f() {}\n");
  // Between the attribute's own parentheses this text would balance, as `(1.34), x()`, and the
  // mistake would go unnoticed. Lexed alone, its first `)` closes nothing, and that is column 5,
  // right after `1.34`.
  const Outcome stray = run({"expand", "--rustc", "1.40", "since", "1.34), x(", "fn f() {}"});
  EXPECT_EQ(stray.code, 1);
  // Unlike the rows of kExpandErrors, this failure leaves no compile_error! on standard output:
  // the arguments never became an attribute that a macro could be given.
  EXPECT_EQ(stray.out, "");
  // rfind with position 0 can match only at the very start, so this tests a prefix. The tests
  // below use the same form wherever the rest of a text may vary.
  EXPECT_EQ(stray.err.rfind("error: unexpected closing delimiter: `)`\n --> <args>:1:5\n", 0), 0u)
      << stray.err;
}

TEST(Expand, GatedAppliesTheGatesInsideTheItem) {
  // The inner gates as the compiler would apply them: a field removed with its
  // comma, an arm kept and marked for the crate's MSRV, the prefix that
  // `gated` is given.
  const Outcome fields =
      run({"expand", "--rustc", "1.70", "gated", "",
           "struct S { a: u8, #[toolgate::since(1.80)] b: u8, #[toolgate::before(1.80)] c: u16 }"});
  EXPECT_EQ(fields.code, 0) << fields.err;
  // On 1.70 since(1.80) fails and takes `b` and its comma away, while before(1.80) holds and
  // leaves `c` without its attribute. No MSRV is given, so nothing is marked for clippy.
  EXPECT_EQ(fields.out, "struct S { a: u8, c: u16 }\n");
  const Outcome arm =
      run({"expand", "--rustc", "1.70", "--msrv", "1.63", "gated", "tg",
           "fn f(x: u8) -> u8 { match x { #[tg::since(1.65)] 0 => 1, _ => 2 } }"});
  // The arm stays because 1.70 is past 1.65, and it is marked because 1.65 is above the MSRV of
  // 1.63. `tg::since` is read as a gate since `tg` was handed to `gated` as its argument.
  EXPECT_EQ(arm.out, "fn f(x: u8) -> u8 { match x { #[clippy::msrv = \"1.65\"] 0 => 1, _ => 2 } }\n")
      << arm.err;
  const Outcome misplaced =
      run({"expand", "--rustc", "1.70", "gated", "", "fn f() { let a = #[toolgate::stable] 1 + 2; }"});
  // A gate inside an expression has no node that could be removed, so it is refused. The place
  // counts in the item: `fn f() { let a = ` fills 17 columns and the attribute starts at 18.
  EXPECT_EQ(misplaced.code, 1);
  EXPECT_NE(misplaced.err.find(" --> <item>:1:18\n"), std::string::npos) << misplaced.err;
}

// In turn: arguments missing, a macro that does not exist, an item given to `cfg`, which takes
// none, and one argument too many. These must end with 2, apart from the 1 of a macro that ran and
// failed.
TEST(Expand, UsageErrors) {
  for (const Args& args : {Args{"expand", "--rustc", "1.40", "since"},
                           Args{"expand", "--rustc", "1.40", "sinse", "1.34", "fn f() {}"},
                           Args{"expand", "--rustc", "1.40", "cfg", "stable", "fn f() {}"},
                           Args{"expand", "--rustc", "1.40", "since", "1.34", "fn f() {}", "x"}}) {
    const Outcome o = run(args);
    // args[3] is the macro's name, as each row begins with `expand --rustc 1.40`.
    EXPECT_EQ(o.code, 2) << args[3];
    EXPECT_EQ(o.err.rfind("error: ", 0), 0u) << o.err;
  }
}

// ---- gates ------------------------------------------------------------------

const char kFixtureText[] =
    "supported: 1.63 to 1.90 (rust-version in fixture/Cargo.toml is 1.56, below toolgate's own "
    "1.63)\n"
    "fixture/src/io/mod.rs:2:5: since(1.56.x): malformed: expected rustc release number, like "
    "1.31\n"
    "fixture/src/io/mod.rs:5:5: nightly(2025-01-01): nightly 2025-01-01 only\n"
    "fixture/src/lib.rs:8:9: before(1.40): no compiler (dead)\n"
    "fixture/src/lib.rs:13:1: since(1.80): 1.80 and later\n"
    "fixture/src/lib.rs:16:1: since(1.50): every compiler (stale)\n"
    "fixture/src/lib.rs:19:1: nightly: nightly and dev\n"
    "fixture/src/lib.rs:23:8: any(stable, beta): stable and beta\n"
    "fixture/src/lib.rs:30:30: since(1.83): 1.83 and later\n"
    "2 files, 8 gates: 5 live, 1 stale, 1 dead, 1 malformed\n";

// The report lists this gate at column 5, where the attribute starts, while the message points at
// the bad token: `#[toolgate::since(` is 18 characters long, and 5 + 18 gives 23.
const char kFixtureMalformed[] =
    "error: expected rustc release number, like 1.31\n"
    " --> fixture/src/io/mod.rs:2:23\n"
    "  |\n"
    "2 |     #[toolgate::since(1.56.x)]\n"
    "  |                       ^^^^^^\n\n";

// --until fixes the end of the range, so that the report does not move with the release calendar.
// The crate asks for 1.56, but the range starts at 1.63. That makes since(1.50) hold on all of it,
// hence stale, and before(1.40) on none of it, hence dead. One malformed gate does not stop the
// audit: the other seven are still judged.
TEST(Gates, FixtureCrateAsText) {
  const Outcome o = run({"gates", "--until", "1.90", fixture()});
  EXPECT_EQ(o.out, kFixtureText);
  EXPECT_EQ(o.err, kFixtureMalformed);
  EXPECT_EQ(o.code, 1);  // the malformed gate
}

// One object a line, with neither the range nor the summary of the text report, so that each line
// can be parsed alone. A malformed gate has `holds` set to null and carries an `error`, a key that
// the others lack. Standard error and the status are the same as for text.
TEST(Gates, FixtureCrateAsJson) {
  const Outcome o = run({"gates", "--until", "1.90", "--format", "json", fixture()});
  EXPECT_EQ(
      o.out,
      "{\"file\":\"fixture/src/io/mod.rs\",\"line\":2,\"column\":5,\"selector\":\"since(1.56.x)\","
      "\"holds\":null,\"status\":\"malformed\",\"error\":\"expected rustc release number, like "
      "1.31\"}\n"
      "{\"file\":\"fixture/src/io/"
      "mod.rs\",\"line\":5,\"column\":5,\"selector\":\"nightly(2025-01-01)\","
      "\"holds\":\"nightly 2025-01-01 only\",\"status\":\"live\"}\n"
      "{\"file\":\"fixture/src/lib.rs\",\"line\":8,\"column\":9,\"selector\":\"before(1.40)\","
      "\"holds\":\"no compiler\",\"status\":\"dead\"}\n"
      "{\"file\":\"fixture/src/lib.rs\",\"line\":13,\"column\":1,\"selector\":\"since(1.80)\","
      "\"holds\":\"1.80 and later\",\"status\":\"live\"}\n"
      "{\"file\":\"fixture/src/lib.rs\",\"line\":16,\"column\":1,\"selector\":\"since(1.50)\","
      "\"holds\":\"every compiler\",\"status\":\"stale\"}\n"
      "{\"file\":\"fixture/src/lib.rs\",\"line\":19,\"column\":1,\"selector\":\"nightly\","
      "\"holds\":\"nightly and dev\",\"status\":\"live\"}\n"
      "{\"file\":\"fixture/src/lib.rs\",\"line\":23,\"column\":8,\"selector\":\"any(stable, "
      "beta)\","
      "\"holds\":\"stable and beta\",\"status\":\"live\"}\n"
      "{\"file\":\"fixture/src/lib.rs\",\"line\":30,\"column\":30,\"selector\":\"since(1.83)\","
      "\"holds\":\"1.83 and later\",\"status\":\"live\"}\n");
  EXPECT_EQ(o.err, kFixtureMalformed);
  EXPECT_EQ(o.code, 1);
}

// Stale and dead gates are worth reporting but do not fail a run by themselves; the option turns
// them into a finding.
TEST(Gates, DenyStaleFailsOnStaleAndDeadGatesOnly) {
  // lib.rs alone has no malformed gate: it passes, unless stale and dead
  // gates are denied.
  const Outcome plain = run({"gates", "--until", "1.90", fixture("src/lib.rs")});
  EXPECT_EQ(plain.code, 0) << plain.err;
  const Outcome denied = run({"gates", "--until", "1.90", "--deny-stale", fixture("src/lib.rs")});
  // The option must not change the report, only add the error and the status.
  EXPECT_EQ(denied.out, plain.out);
  // The two are since(1.50), stale, and before(1.40), dead: the message adds both kinds up.
  EXPECT_EQ(
      denied.err,
      "error: 2 gates are stale or dead: each holds on every supported compiler or on none\n\n");
  EXPECT_EQ(denied.code, 1);
  // Where every gate is live, --deny-stale passes.
  const Outcome live = run({"gates", "--until", "1.90", "--deny-stale", fixture("src/io")});
  EXPECT_EQ(live.code, 1);  // only the malformed gate
  // The status is 1 for a denied gate and for a malformed one alike, so it cannot tell which was
  // found. Comparing the whole text shows that no line about stale or dead gates was added.
  EXPECT_EQ(live.err, kFixtureMalformed);
}

// The same file is read against different ranges. Its selectors do not change, but whether a gate
// counts as live, stale or dead depends on where the range starts and ends.
TEST(Gates, RangeFromOptionsAndCalendar) {
  // --msrv replaces rust-version: a gate it makes stale is told so.
  const Outcome newer = run({"gates", "--msrv", "1.80", "--until", "1.90", fixture("src/lib.rs")});
  // With the start moved to 1.80, since(1.80) is true on the whole range and turns stale, whereas
  // against the manifest's version it was live. since(1.83) still divides the range and stays
  // live.
  EXPECT_EQ(newer.out,
            "supported: 1.80 to 1.90 (--msrv)\n"
            "fixture/src/lib.rs:8:9: before(1.40): no compiler (dead)\n"
            "fixture/src/lib.rs:13:1: since(1.80): every compiler (stale)\n"
            "fixture/src/lib.rs:16:1: since(1.50): every compiler (stale)\n"
            "fixture/src/lib.rs:19:1: nightly: nightly and dev\n"
            "fixture/src/lib.rs:23:8: any(stable, beta): stable and beta\n"
            "fixture/src/lib.rs:30:30: since(1.83): 1.83 and later\n"
            "1 file, 6 gates: 3 live, 2 stale, 1 dead, 0 malformed\n");
  // No range starts before 1.63: toolgate builds on no older compiler, so a
  // gate that only older ones pass is dead, whatever --msrv says.
  const Outcome older = run({"gates", "--msrv", "1.30", "--until", "1.90", fixture("src/lib.rs")});
  // The start is raised from 1.30 to 1.63 and the first line says so. Had 1.30 been taken as
  // given, before(1.40) would hold on 1.30 to 1.39 and be listed as live.
  EXPECT_EQ(older.out,
            "supported: 1.63 to 1.90 (--msrv is 1.30, below toolgate's own 1.63)\n"
            "fixture/src/lib.rs:8:9: before(1.40): no compiler (dead)\n"
            "fixture/src/lib.rs:13:1: since(1.80): 1.80 and later\n"
            "fixture/src/lib.rs:16:1: since(1.50): every compiler (stale)\n"
            "fixture/src/lib.rs:19:1: nightly: nightly and dev\n"
            "fixture/src/lib.rs:23:8: any(stable, beta): stable and beta\n"
            "fixture/src/lib.rs:30:30: since(1.83): 1.83 and later\n"
            "1 file, 6 gates: 4 live, 1 stale, 1 dead, 0 malformed\n");
  // Without --until the range ends at the current stable release of the
  // calendar: 1.92 on 2026-01-01 (it came out on 2025-12-11), 1.80 on its day.
  const Outcome today = run({"gates", fixture("src/lib.rs")});
  // Only the beginning is compared: the open parenthesis starts the remark on where the lower
  // bound came from, which FixtureCrateAsText already checks.
  EXPECT_EQ(today.out.rfind("supported: 1.63 to 1.92 (", 0), 0u) << today.out;
  // Lower and upper bound may be the same release: a range of one compiler is valid.
  const Outcome that_day = run({"gates", "--msrv", "1.80", fixture("src/lib.rs")},
                               with_env("SOURCE_DATE_EPOCH", "1721865600"));  // 2024-07-25
  EXPECT_EQ(that_day.out.rfind("supported: 1.80 to 1.80 (--msrv)\n", 0), 0u) << that_day.out;
  // One second earlier it is still 2024-07-24, when 1.79 was the stable release. The range would
  // run from 1.80 down to 1.79, which is empty, so the run ends as a usage error before a gate is
  // judged.
  const Outcome day_before = run({"gates", "--msrv", "1.80", fixture("src/lib.rs")},
                                 with_env("SOURCE_DATE_EPOCH", "1721865599"));
  EXPECT_EQ(day_before.code, 2);
  EXPECT_EQ(day_before.err.rfind("error: --msrv 1.80 is later than --until 1.79\n", 0), 0u)
      << day_before.err;
}

// A gate is recognised by what its path resolves to, not by its spelling, so the sources mix
// aliases, full paths and names that merely look alike.
TEST(Gates, FindsEveryFormOfUse) {
  TempDir dir;
  dir.write("Cargo.toml", "[package]\nname = \"x\"\nrust-version = \"1.60\"\n");
  dir.write("src/lib.rs",
            "use ::toolgate as tg;\n"
            "use toolgate::{self as gate_crate, cfg as compiler_is};\n"
            "#[tg::since(1.70)] fn a() {}\n"
            "#[gate_crate::before(1.70)] fn b() {}\n"
            "fn c() -> bool { compiler_is!(stable) || ::toolgate::cfg![beta] }\n"
            "#[cfg_attr(test, inline, toolgate::stable(1.65))] fn d() {}\n"
            "#[other::since(1.70)] fn e() {}\n"
            "fn f() -> bool { cfg!(unix) && other::toolgate::cfg!(x) }\n"
            "#[toolgate::attr(not(since(1.75)), must_use)] fn g() -> u8 { 0 }\n"
            "#[toolgate::not(since(1.10))] fn h() {}\n");
  dir.write("src/glob.rs",
            "use toolgate::*;\n"
            "#[since(1.66)] fn a() {}\n"
            "fn b() -> bool { cfg!(unix) }\n");
  const Outcome o = run({"gates", "--until", "1.80", "."}, in_dir(dir.path()));
  // For `attr` only the selector is shown, without the attributes after it. not(since(1.10)) is
  // dead because since(1.10) holds on the whole range from 1.63, which leaves nothing for its
  // negation.
  EXPECT_EQ(
      o.out,
      "supported: 1.63 to 1.80 (rust-version in Cargo.toml is 1.60, below toolgate's own 1.63)\n"
      "./src/glob.rs:2:1: since(1.66): 1.66 and later\n"
      "./src/lib.rs:3:1: since(1.70): 1.70 and later\n"
      "./src/lib.rs:4:1: before(1.70): before 1.70\n"
      "./src/lib.rs:5:18: stable: stable\n"
      "./src/lib.rs:5:42: beta: beta\n"
      "./src/lib.rs:6:26: stable(1.65): stable 1.65 only\n"
      "./src/lib.rs:9:1: not(since(1.75)): before 1.75\n"
      "./src/lib.rs:10:1: not(since(1.10)): no compiler (dead)\n"
      "2 files, 8 gates: 7 live, 0 stale, 1 dead, 0 malformed\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.code, 0);
}

// Inside `#[toolgate::gated]`, a gate is listed with the node it is on, in
// every format; and what is a gate there is what the macro reads as one.
struct InnerCase {
  // Names the case in a failure message; the tool never sees it.
  const char* what;
  std::string source;
  std::string listed;  // the lines of the text report after the range
  std::string notes;   // what goes to standard error
  // A note alone leaves this at 0: an attribute that `gated` does not read is pointed out, not
  // counted as a malformed gate.
  int code;
};

// The sources are audited from 1.63 to 1.80. That makes before(1.50) dead and keeps since(1.70)
// and before(1.70) live, since 1.70 lies inside the range. Lines and columns count in the source
// text: in `    let b = g(#[` the gate follows 14 characters and is listed at 15. Adding a line to
// a source moves the places after it in `listed` and `notes`.
const InnerCase kInner[] = {
    {"each node named",
     "#[toolgate::gated]\n"
     "pub enum E<#[toolgate::since(1.70)] T> {\n"
     "    A(#[toolgate::before(1.50)] T),\n"
     "    #[toolgate::stable]\n"
     "    B { #[toolgate::beta] x: u8 },\n"
     "}\n"
     "#[toolgate::gated]\n"
     "fn f(#[toolgate::nightly] a: u8) -> u8 {\n"
     "    #[toolgate::since(1.70)]\n"
     "    let b = g(#[toolgate::since(1.70)] a, [#[toolgate::stable] 1]);\n"
     "    let _ = S { #[toolgate::stable] x: (1, #[toolgate::beta] 2) };\n"
     "    match b {\n"
     "        #[toolgate::stable]\n"
     "        0 => {}\n"
     "        _ => {}\n"
     "    }\n"
     "    #[toolgate::before(1.70)]\n"
     "    b\n"
     "}\n",
     "lib.rs:2:12: since(1.70) on a generic parameter: 1.70 and later\n"
     "lib.rs:3:7: before(1.50) on a field: no compiler (dead)\n"
     "lib.rs:4:5: stable on a variant: stable\n"
     "lib.rs:5:9: beta on a field: beta\n"
     "lib.rs:8:6: nightly on a parameter: nightly and dev\n"
     "lib.rs:9:5: since(1.70) on a statement: 1.70 and later\n"
     "lib.rs:10:15: since(1.70) on an element: 1.70 and later\n"
     "lib.rs:10:44: stable on an element: stable\n"
     "lib.rs:11:17: stable on a struct expression's field: stable\n"
     "lib.rs:11:44: beta on an element: beta\n"
     "lib.rs:13:9: stable on a match arm: stable\n"
     "lib.rs:17:5: before(1.70) on a block's tail: before 1.70\n"
     "1 file, 12 gates: 11 live, 0 stale, 1 dead, 0 malformed\n",
     "", 0},
    {"the prefix given to gated and names imported inside the item",
     "use toolgate as tg;\n"
     "#[tg::gated(tg)]\n"
     "fn f() {\n"
     "    use toolgate::{before as older, since};\n"
     "    use toolgate as gate;\n"
     "    #[tg::since(1.70)]\n"
     "    g();\n"
     "    #[older(1.70)]\n"
     "    g();\n"
     "    #[gate::stable]\n"
     "    g();\n"
     "    #[since(1.70)]\n"
     "    g();\n"
     "}\n",
     "lib.rs:6:5: since(1.70) on a statement: 1.70 and later\n"
     "lib.rs:8:5: before(1.70) on a statement: before 1.70\n"
     "lib.rs:10:5: stable on a statement: stable\n"
     "lib.rs:12:5: since(1.70) on a statement: 1.70 and later\n"
     "1 file, 4 gates: 4 live, 0 stale, 0 dead, 0 malformed\n",
     "", 0},
    // rustc does not tell `gated` the path it was called by.
    {"without the prefix given, gated knows only toolgate::",
     "use toolgate as tg;\n"
     "#[tg::gated]\n"
     "enum E {\n"
     "    #[tg::stable]\n"
     "    A,\n"
     "    #[toolgate::stable]\n"
     "    B,\n"
     "}\n",
     "lib.rs:6:5: stable on a variant: stable\n"
     "1 file, 1 gate: 1 live, 0 stale, 0 dead, 0 malformed\n",
     "note: lib.rs:4:5: `#[tg::stable]` on a variant is no gate for `#[toolgate::gated]`, which "
     "reads `toolgate::NAME`, `::toolgate::NAME`, the prefix given to it (`gated(tg)`) and names "
     "imported by a `use` inside the item; rustc rejects it there\n",
     0},
    // Only the module imports `since`: rustc would resolve it after `gated`
    // ran, and refuse an attribute macro on a field.
    {"a name imported outside the item is no gate inside it",
     "use toolgate::since;\n"
     "#[toolgate::gated]\n"
     "struct S {\n"
     "    #[since(1.70)]\n"
     "    a: u8,\n"
     "}\n"
     "#[since(1.70)]\n"
     "fn f() {}\n",
     "lib.rs:7:1: since(1.70): 1.70 and later\n"
     "1 file, 1 gate: 1 live, 0 stale, 0 dead, 0 malformed\n",
     "note: lib.rs:4:5: `#[since(1.70)]` on a field is no gate for `#[toolgate::gated]`, which "
     "reads `toolgate::NAME`, `::toolgate::NAME`, the prefix given to it (`gated(tg)`) and names "
     "imported by a `use` inside the item; rustc rejects it there\n",
     0},
    {"a nested gated item is read with the outer one",
     "#[toolgate::gated]\n"
     "mod m {\n"
     "    #[toolgate::gated]\n"
     "    fn f() {\n"
     "        #[toolgate::stable]\n"
     "        g();\n"
     "    }\n"
     "}\n",
     "lib.rs:5:9: stable on a statement: stable\n"
     "1 file, 1 gate: 1 live, 0 stale, 0 dead, 0 malformed\n",
     "", 0},
};

// Each case gets a folder of its own, so no other file is counted. --msrv takes the place of a
// manifest, which these folders do not have.
TEST(Gates, InsideGatedItemsWithTheirNodes) {
  for (const InnerCase& c : kInner) {
    TempDir dir;
    dir.write("lib.rs", c.source);
    const Outcome o =
        run({"gates", "--msrv", "1.63", "--until", "1.80", "lib.rs"}, in_dir(dir.path()));
    // The range line is the same for each case, so the table leaves it out and it is put in front
    // here.
    EXPECT_EQ(o.out, "supported: 1.63 to 1.80 (--msrv)\n" + c.listed) << c.what;
    // Compared even where it is empty: a stray note on a proper gate would fail the case.
    EXPECT_EQ(o.err, c.notes) << c.what;
    EXPECT_EQ(o.code, c.code) << c.what;
  }
}

// One dead gate on a field goes through the remaining outputs. The arguments they share are copied
// for each run and completed at the end, so every run looks at the same file and range.
TEST(Gates, InnerGatesInJsonAndGithubAndDenyStale) {
  TempDir dir;
  dir.write("lib.rs",
            "#[toolgate::gated]\n"
            "pub struct S {\n"
            "    #[toolgate::before(1.50)]\n"
            "    pub c: u8,\n"
            "}\n");
  const Args common{"gates", "--msrv", "1.63", "--until", "1.80"};
  Args json = common;
  json.insert(json.end(), {"--format", "json", "lib.rs"});
  const Outcome j = run(json, in_dir(dir.path()));
  // The `node` key is there because the gate is inside an item; the gates on whole items in
  // FixtureCrateAsJson have none.
  EXPECT_EQ(j.out,
            "{\"file\":\"lib.rs\",\"line\":3,\"column\":5,\"selector\":\"before(1.50)\","
            "\"node\":\"field\",\"holds\":\"no compiler\",\"status\":\"dead\"}\n");
  Args github = common;
  github.insert(github.end(), {"--format", "github", "lib.rs"});
  const Outcome g = run(github, in_dir(dir.path()));
  // The search starts at the `::` that closes the properties of a GitHub workflow command, so what
  // is checked is the message and not the file and line before it.
  EXPECT_NE(g.out.find("::before(1.50) on a field: holds on no supported compiler"),
            std::string::npos)
      << g.out;
  Args deny = common;
  deny.insert(deny.end(), {"--deny-stale", "lib.rs"});
  const Outcome d = run(deny, in_dir(dir.path()));
  EXPECT_EQ(d.code, 1) << d.out << d.err;
  // With one gate the message is in the singular; DenyStaleFailsOnStaleAndDeadGatesOnly has the
  // plural for two.
  EXPECT_NE(d.err.find("1 gate is stale or dead"), std::string::npos) << d.err;
}

// What no macro applies, and what `gated` stops at, is malformed where the
// gate is, in the macro's words.
TEST(Gates, InnerGatesTheMacroRefuses) {
  TempDir dir;
  // `Q` and `e` are not under `gated`, so the gates on their field and statement would be applied
  // by nothing. `f` is, but three of its gates stand where the macro cannot act. The argument `a +
  // 1` is refused although arguments are allowed, because the gate is on a binary expression. For
  // cfg_attr the place is that of the gate inside it, column 22, not that of the attribute.
  dir.write("lib.rs",
            "struct Q {\n"
            "    #[toolgate::since(1.50)]\n"
            "    a: u8,\n"
            "}\n"
            "fn e() {\n"
            "    #[toolgate::since(1.50)]\n"
            "    let a = 1;\n"
            "}\n"
            "#[toolgate::gated]\n"
            "fn f() {\n"
            "    let a = #[toolgate::stable] 1;\n"
            "    g(#[toolgate::stable] a + 1);\n"
            "    #[cfg_attr(test, toolgate::stable)]\n"
            "    g(a);\n"
            // Another macro's input: whatever that macro makes of it.
            "    h!(#[toolgate::stable] a);\n"
            "}\n");
  const Outcome o =
      run({"gates", "--msrv", "1.63", "--until", "1.80", "lib.rs"}, in_dir(dir.path()));
  // since(1.50) would be stale in a range from 1.63, yet it counts only as malformed: the summary
  // has 5 malformed and 0 stale. A gate has one status, and being misplaced comes before what its
  // selector says.
  EXPECT_EQ(o.out,
            "supported: 1.63 to 1.80 (--msrv)\n"
            "lib.rs:2:5: malformed: it is on a field: inside an item, a gate is applied by "
            "`#[toolgate::gated]` on the item around it (with the crate's feature `gated`): add "
            "it there\n"
            "lib.rs:6:5: malformed: it is on a statement: inside an item, a gate is applied by "
            "`#[toolgate::gated]` on the item around it (with the crate's feature `gated`): add "
            "it there\n"
            "lib.rs:11:13: stable: malformed: not inside an expression: a gate goes on an item, a "
            "field, a variant, a match arm, a statement, a block's tail expression, a field of a "
            "struct expression, a call argument, an array or tuple element, a parameter or a "
            "generic parameter\n"
            "lib.rs:12:7: stable on an element: malformed: not on a binary or range expression: a "
            "gate goes on an item, a field, a variant, a match arm, a statement, a block's tail "
            "expression, a field of a struct expression, a call argument, an array or tuple "
            "element, a parameter or a generic parameter\n"
            "lib.rs:13:22: stable: malformed: a gate inside `cfg_attr` cannot be applied: rustc "
            "decides the predicate after toolgate has run; write the gate as an attribute of its "
            "own, outside the `cfg_attr`\n"
            "lib.rs:15:8: stable: stable\n"
            "1 file, 6 gates: 1 live, 0 stale, 0 dead, 5 malformed\n");
  EXPECT_EQ(o.code, 1);
}

// These paths do lead into the crate, so passing over them in silence would hide a typing mistake.
// They are reported as malformed gates instead.
TEST(Gates, UsesThatAreNoGateAreErrors) {
  TempDir dir;
  dir.write("lib.rs",
            "#[toolgate::sincee(1.34)] fn a() {}\n"
            "#[toolgate::cfg(stable)] fn b() {}\n"
            "#[toolgate::since = \"1.34\"] fn c() {}\n"
            "#[toolgate::attr(stable)] fn d() {}\n");
  const Outcome o =
      run({"gates", "--msrv", "1.60", "--until", "1.80", "lib.rs"}, in_dir(dir.path()));
  // `attr(stable)` has a selector that can be read, so it is listed before the word malformed. The
  // first three have none to show and go straight to the reason.
  EXPECT_EQ(o.out,
            "supported: 1.63 to 1.80 (--msrv is 1.60, below toolgate's own 1.63)\n"
            "lib.rs:1:1: malformed: cannot find attribute `sincee` in `toolgate`\n"
            "lib.rs:2:1: malformed: expected attribute, found macro `toolgate::cfg`: write "
            "`toolgate::cfg!(…)`\n"
            "lib.rs:3:1: malformed: expected `(…)` or the end of the attribute after "
            "`toolgate::since`\n"
            "lib.rs:4:1: stable: malformed: expected `,`\n"
            "1 file, 4 gates: 0 live, 0 stale, 0 dead, 4 malformed\n");
  // The carets cover what is wrong: the path for an unknown or misused name, and `= "1.34"` from
  // column 19 for the wrong form. A comma that is missing at the end has no token of its own, so
  // there the whole attribute is marked.
  EXPECT_EQ(o.err,
            "error: cannot find attribute `sincee` in `toolgate`\n"
            " --> lib.rs:1:3\n"
            "  |\n"
            "1 | #[toolgate::sincee(1.34)] fn a() {}\n"
            "  |   ^^^^^^^^^^^^^^^^\n\n"
            "error: expected attribute, found macro `toolgate::cfg`: write `toolgate::cfg!(…)`\n"
            " --> lib.rs:2:3\n"
            "  |\n"
            "2 | #[toolgate::cfg(stable)] fn b() {}\n"
            "  |   ^^^^^^^^^^^^^\n\n"
            "error: expected `(…)` or the end of the attribute after `toolgate::since`\n"
            " --> lib.rs:3:19\n"
            "  |\n"
            "3 | #[toolgate::since = \"1.34\"] fn c() {}\n"
            "  |                   ^^^^^^^^\n\n"
            "error: expected `,`\n"
            " --> lib.rs:4:1\n"
            "  |\n"
            "4 | #[toolgate::attr(stable)] fn d() {}\n"
            "  | ^^^^^^^^^^^^^^^^^^^^^^^^^\n\n");
  EXPECT_EQ(o.code, 1);
}

// Two crates are audited in one run, one that inherits its rust-version from the workspace and one
// whose manifest cargo rejects.
TEST(Gates, RustVersionFromTheWorkspace) {
  TempDir dir;
  dir.write(
      "Cargo.toml",
      "[workspace]\nmembers = [\"member\"]\n\n[workspace.package]\nrust-version = \"1.70\"\n");
  // The member states no number itself: 1.70 can only come from the root manifest, though the
  // report names the member's file.
  dir.write("member/Cargo.toml", "[package]\nname = \"m\"\nrust-version.workspace = true\n");
  dir.write("member/src/lib.rs", "#[toolgate::since(1.75)] fn f() {}\n");
  dir.write("bad/Cargo.toml", "[package]\nname = \"b\"\nrust-version = \"latest\"\n");
  dir.write("bad/src/lib.rs", "#[toolgate::since(1.75)] fn f() {}\n");
  const Outcome o = run({"gates", "--until", "1.80", "member", "bad"}, in_dir(dir.path()));
  // The gate in `bad` is neither listed nor counted, because without a rust-version there is no
  // range to judge it against. The crate before it is reported in full.
  EXPECT_EQ(o.out,
            "supported: 1.70 to 1.80 (rust-version in member/Cargo.toml)\n"
            "member/src/lib.rs:1:1: since(1.75): 1.75 and later\n"
            "1 file, 1 gate: 1 live, 0 stale, 0 dead, 0 malformed\n");
  // Cargo's word on it, under ours (in the words of cargo 1.63 and of today's).
  EXPECT_EQ(o.err.rfind("error: cargo cannot read `bad/Cargo.toml`:\n  error: ", 0), 0u) << o.err;
  // Cargo's own words differ between versions, so only the start of the message and one fragment
  // of it are compared.
  EXPECT_NE(o.err.find("like \"1.32\""), std::string::npos) << o.err;
  EXPECT_EQ(o.code, 2);  // the crate `bad` could not be audited
}

// Without PATH: the package of the current folder, walked as `.` is, or
// each member of its workspace (and its root package) against its own
// rust-version, in one summary; what the workspace excludes is left out.
const char kWorkspaceText[] =
    "supported: 1.63 to 1.90 (rust-version in Cargo.toml is 1.60, below toolgate's own 1.63)\n"
    "./src/lib.rs:3:1: before(1.55): no compiler (dead)\n"
    "supported: 1.75 to 1.90 (rust-version in crates/new/Cargo.toml)\n"
    "./crates/new/src/lib.rs:3:1: since(1.70): every compiler (stale)\n"
    "supported: 1.65 to 1.90 (rust-version in crates/old/Cargo.toml)\n"
    "./crates/old/src/lib.rs:3:1: since(1.70): 1.70 and later\n"
    "3 files, 3 gates: 1 live, 1 stale, 1 dead, 0 malformed\n";

// Leaving PATH out is checked in two ways: for a single package against a run with `.`, and for a
// workspace against a fixed report.
TEST(Gates, WithoutPathThePackageOrWorkspaceOfTheCurrentFolder) {
  // run changes to this folder from wherever the tests were started, so it is built from here()
  // and not with fixture(), which is relative to tests/cli.
  const How in_fixture = in_dir(here() + "/fixture");
  const Outcome package = run({"gates", "--until", "1.90"}, in_fixture);
  const Outcome dot = run({"gates", "--until", "1.90", "."}, in_fixture);
  EXPECT_EQ(package.out, dot.out);
  EXPECT_EQ(package.err, dot.err);
  EXPECT_EQ(package.code, dot.code);
  // Two runs that failed in the same way would pass the comparisons above; the summary proves that
  // the gates were found.
  EXPECT_NE(package.out.find("\n2 files, 8 gates: "), std::string::npos) << package.out;

  const How in_workspace = in_dir(here() + "/workspace_fixture");
  const Outcome workspace = run({"gates", "--until", "1.90"}, in_workspace);
  // since(1.70) appears in two members with different results: stale in the one that starts at
  // 1.75, live in the one that starts at 1.65. A single range for the whole workspace would lose
  // that difference.
  EXPECT_EQ(workspace.out, kWorkspaceText);
  EXPECT_EQ(workspace.err, "");
  // One gate is stale and one dead, but nobody denied them, so the run passes; the same report
  // ends with 1 below.
  EXPECT_EQ(workspace.code, 0);
  const Outcome denied = run({"gates", "--until", "1.90", "--deny-stale"}, in_workspace);
  EXPECT_EQ(denied.out, kWorkspaceText);
  EXPECT_EQ(denied.code, 1);
}

// The workspace names `b`, which has a source file with a good gate but no manifest. The member
// `a` must still be audited, and the gate in `b` must not slip into the counts.
TEST(Gates, WithoutPathAMemberThatCannotBeAuditedAndTheOthers) {
  TempDir dir;
  dir.write("Cargo.toml", "[workspace]\nmembers = [\"a\", \"b\"]\n");
  dir.write("a/Cargo.toml", "[package]\nname = \"a\"\nrust-version = \"1.70\"\n");
  dir.write("a/src/lib.rs", "#[toolgate::since(1.75)] fn f() {}\n");
  dir.write("b/src/lib.rs", "#[toolgate::since(1.75)] fn f() {}\n");
  const Outcome o = run({"gates", "--until", "1.80"}, in_dir(dir.path()));
  EXPECT_EQ(o.out,
            "supported: 1.70 to 1.80 (rust-version in a/Cargo.toml)\n"
            "./a/src/lib.rs:1:1: since(1.75): 1.75 and later\n"
            "1 file, 1 gate: 1 live, 0 stale, 0 dead, 0 malformed\n");
  EXPECT_EQ(o.err, "error: `./b`, a member of the workspace, has no Cargo.toml\n\n");
  // 2 rather than 1: no gate was found wrong, but part of the workspace went unread.
  EXPECT_EQ(o.code, 2);
}

TEST(Gates, WithoutPathOutsideACrate) {
  TempDir dir;
  // A manifest further down does not help: the tool looks for a crate in the current folder and
  // does not pick one from its subfolders.
  dir.write("sub/Cargo.toml", "[package]\nname = \"x\"\n");
  const Outcome o = run({"gates"}, in_dir(dir.path()));
  EXPECT_EQ(o.err,
            "error: no PATH given, and no Cargo.toml in the current folder\n\n"
            "Run `toolgate gates --help` for usage.\n");
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.code, 2);
}

// Each kind of damage gets its own file, named by letter so that the order of the walk, and with
// it that of the messages, is known. The two good gates, in `d_good.rs` and `e_deep.rs`, come
// after broken files and so show that the walk went on.
TEST(Gates, BrokenFilesAreReportedAndTheOthersAudited) {
  TempDir dir;
  // Run as another user, the tool may find another cargo: a version and a
  // target for cargo 1.63's sake.
  dir.write("Cargo.toml",
            "[package]\nname = \"x\"\nversion = \"0.1.0\"\nrust-version = \"1.60\"\n"
            "[lib]\npath = \"src/d_good.rs\"\n");
  // The gate on the first line is fine, but a file that cannot be lexed to its end yields no
  // gates, so it is not in the report.
  dir.write("src/a_not_rust.rs", "#[toolgate::beta]\nfn f() {\n    let s = \"never closed;\n}\n");
  dir.write("src/b_binary.rs", std::string("#[toolgate::beta] fn f() {}\n\xff\xfe\x00\x01", 32));
  const std::string locked = dir.write("src/c_locked.rs", "#[toolgate::stable] fn f() {}\n");
  // TempDir::write sets the permissions of what it writes, so the lock has to come after it.
  chmod(locked.c_str(), 0);
  dir.write("src/d_good.rs", "#[toolgate::since(1.70)] fn f() {}\n");
  // The braces are valid Rust tokens, only very deep. The gate must be found behind them, at
  // column 100001, without the tool running out of stack.
  dir.write("src/e_deep.rs", std::string(100000, '{') + "#[toolgate::beta] fn f() {}" +
                                 std::string(100000, '}') + "\n");
  dir.write("src/f_locked/g.rs", "#[toolgate::stable] fn f() {}\n");
  // Locked only after the file inside was written; with the folder closed, a test that is not root
  // could no longer create it.
  chmod((dir.path() + "/src/f_locked").c_str(), 0);
  // A file that does not name the crate holds no gate: it is counted, and
  // not lexed.
  dir.write("src/g_no_gate.rs", "fn f() {\n    let s = \"never closed;\n}\n");
  // Never audited: build output and hidden folders.
  dir.write("target/debug/build/out.rs", "#[toolgate::since(nope)] fn f() {}\n");
  dir.write(".git/hook.rs", "#[toolgate::since(nope)] fn f() {}\n");
  // Run as a user that the locks keep out (root reads through them), from a
  // copy that user can run wherever the build lies.
  How how = in_dir(dir.path(), true);
  how.binary = dir.path() + "/toolgate";
  std::filesystem::copy_file(TOOLGATE_BIN, how.binary);
  // The execute bit for others is what lets the user nobody start the copy.
  chmod(how.binary.c_str(), 0755);
  // The missing path is given last, so its message also comes last, after those of the walk
  // through `src`.
  const Outcome o = run({"gates", "--until", "1.80", "src", "missing/path"}, how);
  chmod((dir.path() + "/src/f_locked").c_str(), 0755);  // so that it can be removed
  EXPECT_EQ(
      o.out,
      "supported: 1.63 to 1.80 (rust-version in Cargo.toml is 1.60, below toolgate's own 1.63)\n"
      "src/d_good.rs:1:1: since(1.70): 1.70 and later\n"
      "src/e_deep.rs:1:100001: beta: beta\n"
      "5 files, 2 gates: 2 live, 0 stale, 0 dead, 0 malformed\n");
  // In the order of the walk, which goes on after each.
  EXPECT_EQ(o.err,
            "error: unterminated double quote string\n"
            " --> src/a_not_rust.rs:3:13\n"
            "  |\n"
            "3 |     let s = \"never closed;\n"
            "  |             ^\n\n"
            "error: `src/b_binary.rs` is not valid UTF-8 (line 2, column 1)\n\n"
            "error: cannot read `src/c_locked.rs`: Permission denied\n\n"
            "error: cannot read the folder `src/f_locked`: Permission denied\n\n"
            "error: cannot read `missing/path`: no such file or directory\n\n");
  EXPECT_EQ(o.code, 2);  // the audit is incomplete
}

// The first row depends on the folder: run starts it in tests/cli, where a Cargo.toml would turn
// it into an audit. The others are an unknown format, versions that cannot be read, a value for a
// plain flag, an option without its value, and a range that ends below its start.
TEST(Gates, UsageErrors) {
  for (const Args& args :
       {Args{"gates"}, Args{"gates", "--format", "yaml", "."}, Args{"gates", "--msrv", "2.0", "."},
        Args{"gates", "--until", "latest", "."}, Args{"gates", "--deny-stale=yes", "."},
        Args{"gates", "--until"}, Args{"gates", "--msrv", "1.60", "--until", "1.59", "."}}) {
    const Outcome o = run(args);
    EXPECT_EQ(o.code, 2) << args.back();
    // The arguments are checked before any work, so not even the range line may have been printed.
    EXPECT_EQ(o.out, "") << args.back();
    EXPECT_EQ(o.err.rfind("error: ", 0), 0u) << o.err;
  }
}

// ---- the tool as a whole ------------------------------------------------------

TEST(Tool, HelpForTheToolAndEachCommand) {
  // Help asked for is a success: it goes to standard output with status 0, whether as an option or
  // through the `help` command. Only the beginning is compared, so the text below can grow without
  // changes here.
  const struct {
    Args args;
    const char* begins;
  } cases[] = {
      {{"--help"}, "toolgate: compiler-version gates"},
      {{"help"}, "toolgate: compiler-version gates"},
      {{"eval", "--help"}, "Usage: toolgate eval [--rustc COMPILER] SELECTOR\n"},
      {{"help", "expand"},
       "Usage: toolgate expand [--rustc COMPILER] [--msrv 1.N] MACRO ARGS [ITEM]\n"},
      {{"gates", "-h"}, "Usage: toolgate gates [--msrv 1.N] [--until 1.N] [--deny-stale]\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = run(c.args);
    EXPECT_EQ(o.out.rfind(c.begins, 0), 0u) << c.args[0] << "\n" << o.out;
    EXPECT_EQ(o.code, 0);
  }
}

// Where the tool says how to get help it names itself as it was run: by
// the last part of argv[0].
TEST(Tool, NamedAsItWasRun) {
  TempDir dir;
  How how;
  how.binary = dir.path() + "/tg";
  // run passes this path both as the program to start and as argv[0], so the tool sees the link's
  // name while the code is that of the built binary.
  std::filesystem::create_symlink(TOOLGATE_BIN, how.binary);
  const struct {
    Args args;
    const char* says;
  } cases[] = {
      {{"gates", "--format", "yaml", "."}, "Run `tg gates --help` for usage.\n"},
      {{"evaluate"}, "Run `tg --help` for usage.\n"},
      {{"gates", "--help"}, "Usage: tg gates [--msrv 1.N]"},
      {{"eval", "--help"}, "Usage: tg eval [--rustc COMPILER] SELECTOR\n"},
      {{"expand", "--help"}, "\nExample: tg expand --rustc 1.32 attr"},
      {{"--help"}, "\nRun `tg COMMAND --help` for the options of one command,\n`tg --version`"},
  };
  for (const auto& c : cases) {
    const Outcome o = run(c.args, how);
    // Usage errors go to standard error and help to standard output; joined, one check serves both
    // kinds of row.
    EXPECT_NE((o.out + o.err).find(c.says), std::string::npos) << c.args[0] << "\n"
                                                               << o.out << o.err;
    // Finding the new name is not enough: a message could give it once and still fall back to the
    // fixed name elsewhere. This and the next check rule that out for commands quoted to the user.
    EXPECT_EQ((o.out + o.err).find("toolgate --help"), std::string::npos) << o.out << o.err;
    EXPECT_EQ((o.out + o.err).find("`toolgate "), std::string::npos) << o.out << o.err;
  }
}

// `--rust` is a beginning of `--rustc` and must be refused: options are not completed from a
// prefix.
TEST(Tool, UsageErrorsExitTwo) {
  for (const Args& args : {Args{}, Args{"evaluate", "stable"}, Args{"eval"}, Args{"eval", "a", "b"},
                           Args{"eval", "--rust", "1.40", "stable"}, Args{"help", "nope"}}) {
    const Outcome o = run(args);
    // The first row has no arguments at all, so args[0] may be read only after the check.
    EXPECT_EQ(o.code, 2) << (args.empty() ? "" : args[0]);
    EXPECT_EQ(o.out, "");
  }
}

TEST(Tool, ColourOnlyOnATerminalWithoutNoColor) {
  const Args args{"eval", "--rustc", "1.40", "any(stable beta)"};
  How terminal;
  // Only standard error becomes a terminal; standard output stays a pipe. Colour thus has to
  // follow the stream that the message is written to.
  terminal.terminal = true;
  const Outcome coloured = run(args, terminal);
  // `1;31` switches to bold red and `0` back, so the colour ends right after the word. Only pieces
  // are searched for: a pseudo-terminal by default turns each newline into a carriage return and a
  // newline, and the full text of kCarets would not match.
  EXPECT_NE(coloured.err.find("\x1b[1;31merror\x1b[0m"), std::string::npos) << coloured.err;
  EXPECT_NE(coloured.err.find("\x1b[1;31m^^^^\x1b[0m"), std::string::npos) << coloured.err;

  // run removes NO_COLOR from the inherited environment, so it must be set here. The terminal
  // stays, which leaves the variable as the only difference from the coloured run.
  terminal.env = {{"NO_COLOR", "1"}};
  EXPECT_EQ(run(args, terminal).err.find('\x1b'), std::string::npos);
  EXPECT_EQ(run(args).err.find('\x1b'), std::string::npos);  // a pipe
}

}  // namespace
}  // namespace toolgate::cli::test
