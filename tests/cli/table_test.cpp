// The table of commands and options: the parser and every help text read
// it. In-process on a small fixture command for the layout and the parse,
// and over the tool's own table through the built tool.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "args.hpp"
#include "commands.hpp"
#include "console.hpp"
#include "run.hpp"

namespace toolgate::cli {
namespace {

using Args = std::vector<std::string>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// ---- a fixture command ------------------------------------------------------

// What the fixture's run was last handed, and how often it ran.
struct Seen {
  int runs = 0;
  Parsed parsed;
};
// One record shared by the fixture's run function and the test that reads it. It outlives a test
// case, so a caller assigns a fresh Seen before each run it wants to count.
Seen& seen() {
  static Seen s;
  return s;
}

int record(const Parsed& p) {
  ++seen().runs;
  seen().parsed = p;
  // This is neither kOk nor kTrouble, so a 7 coming out of run_command shows that the command's
  // own result was passed on.
  return 7;
}

// The line break inside the help text is deliberate: the second line has to be indented to the
// help column.
const Positional kFixturePositionals[] = {
    {"FILE", "the file to read,\nor - for standard input"},
};

// An empty third field makes an option a flag, and '\0' means that it has no short name. The help
// column starts after 20 characters: two of indent, 16 for the option and two of gap. `--tab-width
// COLS` is exactly 16 wide, while `--a-long-name VALUE` is 19 and pushes its help to the next
// line.
const OptionDef kFixtureOptions[] = {
    {"--level", 'l', "N", "how hard to try"},
    {"--quiet", 'q', "", "say nothing"},
    {"--tab-width", '\0', "COLS", "as wide as its column allows"},  // 16 wide: fits
    {"--a-long-name", '\0', "VALUE", "too wide for its column,\nso below it"},
};

// The usage holds only what follows the command's name; command_help puts the program and `try` in
// front. `{program}` stands in both the description and the closing text, so the help test sees it
// replaced in each.
const Command kFixture{
    "try",
    "Tries things",
    "[-l N] [-q] [--tab-width COLS] [--a-long-name VALUE] FILE",
    "Tries FILE at a level.\n\nSee `{program} --help`.",
    kFixturePositionals,
    kFixtureOptions,
    "Example: {program} try -l 3 x",
    record,
};

// With the usage, both lists and the closing text empty, this shows that no stray space follows
// the name and no blank line ends the help.
const Command kBare{"bare", "Nothing to it", "", "Takes nothing.", {}, {}, "", record};

// The name the tool is known by, for one test; back to the default after.
class Named {
 public:
  // set_program changes state that the whole process shares, and other tests here expect the
  // default name `toolgate`. Keep the object in a local variable: a temporary would put the
  // default back at the end of its own statement.
  explicit Named(std::string_view argv0) { set_program(argv0); }
  ~Named() { set_program(""); }
  Named(const Named&) = delete;
  Named& operator=(const Named&) = delete;
};

TEST(Table, HelpIsWrittenFromTheEntries) {
  const Named named("/usr/local/bin/tg");
  // Only the last part of the path is used, so /usr/local/bin/tg reads `tg`. The `-h, --help` line
  // is not among the fixture's options: command_help adds it after them.
  EXPECT_EQ(command_help(kFixture),
            "Usage: tg try [-l N] [-q] [--tab-width COLS] [--a-long-name VALUE] FILE\n"
            "\n"
            "Tries FILE at a level.\n"
            "\n"
            "See `tg --help`.\n"
            "\n"
            "  FILE              the file to read,\n"
            "                    or - for standard input\n"
            "  -l, --level N     how hard to try\n"
            "  -q, --quiet       say nothing\n"
            "  --tab-width COLS  as wide as its column allows\n"
            "  --a-long-name VALUE\n"
            "                    too wide for its column,\n"
            "                    so below it\n"
            "  -h, --help        this text\n"
            "\n"
            "Example: tg try -l 3 x\n");
  // Nothing after the list: the help ends with it.
  EXPECT_EQ(command_help(kBare),
            "Usage: tg bare\n"
            "\n"
            "Takes nothing.\n"
            "\n"
            "  -h, --help        this text\n");
}

TEST(Table, ProgramNameIsPutInOnce) {
  // A name that itself reads `{program}` is not put in again.
  const Named named("x{program}");
  EXPECT_EQ(with_program("{program} and {program}{program}"),
            "x{program} and x{program}x{program}");
  // A brace that never closes is ordinary text and is left as it stands.
  EXPECT_EQ(with_program("{program"), "{program");
  EXPECT_EQ(with_program(""), "");
}

// ---- the parse ------------------------------------------------------------------

struct ParseCase {
  Args args;
  Args positional;
  // Pairs are in the order given and carry the long name even where the short one was typed: `-l3`
  // becomes --level with 3. A flag has an empty value, and one given twice appears twice.
  Pairs options;
  bool help;
  // Empty on success. After an error the other fields keep what was read before it: `a --level`
  // still has the positional `a`, and `-h --nope` still has help set.
  std::string error;
};

// The value starts after the first `=`, so `--level=a=b` gives `a=b`, and `--level=` gives an
// empty value instead of a missing one. A flag refuses `=` even with nothing behind it. After `--`
// the rest is positional, and a lone `-` or an empty argument is positional anywhere.
const ParseCase kParse[] = {
    {{"--level", "3", "a"}, {"a"}, {{"--level", "3"}}, false, ""},
    {{"--level=3"}, {}, {{"--level", "3"}}, false, ""},
    {{"--level="}, {}, {{"--level", ""}}, false, ""},
    {{"--level=a=b"}, {}, {{"--level", "a=b"}}, false, ""},
    {{"-l", "3"}, {}, {{"--level", "3"}}, false, ""},
    {{"-l3"}, {}, {{"--level", "3"}}, false, ""},
    {{"--level", "-q"}, {}, {{"--level", "-q"}}, false, ""},  // a value may start with `-`
    {{"-q", "--quiet"}, {}, {{"--quiet", ""}, {"--quiet", ""}}, false, ""},
    {{"--level", "1", "x", "-l", "2"}, {"x"}, {{"--level", "1"}, {"--level", "2"}}, false, ""},
    {{"--", "--level", "-q"}, {"--level", "-q"}, {}, false, ""},
    {{"-", "", "a-b"}, {"-", "", "a-b"}, {}, false, ""},
    {{"x", "-h"}, {"x"}, {}, true, ""},
    {{"--help", "-q"}, {}, {{"--quiet", ""}}, true, ""},
    {{"-h", "--nope"}, {}, {}, true, "unknown option `--nope`"},
    // Each error ends the parse: what comes after it is not read.
    {{"--nope", "-h"}, {}, {}, false, "unknown option `--nope`"},
    {{"--nope=1"}, {}, {}, false, "unknown option `--nope=1`"},
    {{"--lev", "3"}, {}, {}, false, "unknown option `--lev`"},  // no abbreviations
    {{"-x"}, {}, {}, false, "unknown option `-x`"},
    {{"-qh"}, {}, {}, false, "unknown option `-qh`"},  // no bundles of flags
    {{"---level", "3"}, {}, {}, false, "unknown option `---level`"},
    {{"--quiet=yes"}, {}, {}, false, "`--quiet` takes no value"},
    {{"--quiet="}, {}, {}, false, "`--quiet` takes no value"},
    {{"--help=1"}, {}, {}, false, "`--help` takes no value"},
    {{"a", "--level"}, {"a"}, {}, false, "`--level` needs a value"},
    {{"-l"}, {}, {}, false, "`-l` needs a value"},
};

TEST(Table, ParsesWhatTheTableSays) {
  for (const ParseCase& c : kParse) {
    // Printed with each failure, because the loop would otherwise not say which row of the table
    // failed.
    const std::string shown = ::testing::PrintToString(c.args);
    const Parsed p = parse_args(c.args, kFixtureOptions);
    EXPECT_EQ(p.error, c.error) << shown;
    EXPECT_EQ(p.help, c.help) << shown;
    EXPECT_EQ(p.positional, c.positional) << shown;
    EXPECT_EQ(p.options, c.options) << shown;
  }
}

TEST(Table, AnOptionIsReadByItsLongNameOnly) {
  const Parsed p = parse_args({"-l", "1", "--level=2", "-q"}, kFixtureOptions);
  ASSERT_EQ(p.error, "");
  // A null pointer means that the option was not given, so this has to hold before the value is
  // read on the next line.
  ASSERT_NE(option(p, "--level"), nullptr);
  EXPECT_EQ(*option(p, "--level"), "2");  // the last one given
  EXPECT_TRUE(flag(p, "--quiet"));
  EXPECT_EQ(option(p, "--tab-width"), nullptr);
  // A name the table does not have is the tool's own mistake, not an
  // option left out.
  for (const char* name : {"--levle", "-l", "level", "--help", ""}) {
    // `-l` and `--help` throw too, although the parser accepts both: the first is recorded under
    // its long name, and the second is reported in Parsed::help.
    EXPECT_THROW(option(p, name), std::logic_error) << name;
  }
  // Nothing was given here, and it still throws: the name is checked against the table that was
  // parsed with, not against the arguments.
  EXPECT_THROW(flag(parse_args({}, kFixtureOptions), "--loud"), std::logic_error);
}

TEST(Table, RunCommandRunsOnlyOnAGoodParse) {
  const struct {
    Args args;
    int code;
    bool runs;
    const char* printed;  // the start of standard output, or of standard error
  } cases[] = {
      {{"-q", "f"}, 7, true, ""},
      {{"f", "--help"}, kOk, false, "Usage: toolgate try "},
      {{"--nope", "f"},
       kTrouble,
       false,
       "error: unknown option `--nope`\n\nRun `toolgate try --help` for usage.\n"},
  };
  for (const auto& c : cases) {
    // Clears the count left by the previous case, so that `runs` is 0 or 1 for this one.
    seen() = Seen{};
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int code = run_command(kFixture, c.args);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.code) << c.args[0];
    EXPECT_EQ(seen().runs, c.runs ? 1 : 0) << c.args[0];
    // rfind with position 0 asks whether the text starts with c.printed. Trouble is told on
    // standard error and the rest on standard output. An empty `printed` matches anything, so the
    // first case checks only the code and what the command was handed.
    EXPECT_EQ((c.code == kTrouble ? told : printed).rfind(c.printed, 0), 0u) << printed << told;
    if (c.runs) {
      EXPECT_EQ(seen().parsed.positional, Args{"f"});
      EXPECT_TRUE(flag(seen().parsed, "--quiet"));
    }
  }
}

// ---- the tool's own table -------------------------------------------------------

bool in_usage(const Command& c, std::string_view word) {
  // As a word of its own: `--fix` is not found in `--fixed`.
  const std::string_view usage = c.usage;
  // The dash counts as part of a word, so that an option's name does not end in the middle of a
  // longer one. The cast is needed because isalnum is undefined for a negative char.
  const auto is_word = [](char ch) {
    return ch == '-' || ch == '_' || std::isalnum(static_cast<unsigned char>(ch)) != 0;
  };
  // A rejected match does not end the search. In `[--fixed] [--fix]` the word `--fix` is first
  // found at 1, where an `e` follows, and then at 11, where `]` follows and it counts.
  for (std::size_t at = usage.find(word); at != std::string_view::npos;
       at = usage.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if ((at == 0 || !is_word(usage[at - 1])) && (end == usage.size() || !is_word(usage[end]))) {
      return true;
    }
  }
  return false;
}

TEST(Table, EveryEntryOfTheToolsTableIsWellFormed) {
  std::set<std::string_view> commands;
  for (const Command* c : kCommands) {
    const std::string name(c->name);
    EXPECT_TRUE(commands.insert(c->name).second) << name << " twice";
    // A leading dash would make the name look like an option, and `help` is already taken by the
    // tool's own `help NAME`.
    EXPECT_FALSE(c->name.empty() || c->name[0] == '-' || c->name == "help") << name;
    EXPECT_FALSE(c->summary.empty()) << name;
    // The tool's help gives a command one line, and another test compares the rest of that line
    // with the whole summary.
    EXPECT_EQ(c->summary.find('\n'), std::string_view::npos) << name;
    EXPECT_NE(c->run, nullptr) << name;
    // Both sets start with the help option's names, so a command that defines `--help` or `-h`
    // itself fails as a duplicate. They are made anew for each command, because different commands
    // may share a name.
    std::set<std::string_view> long_names{kHelpOption.name};
    std::set<char> short_names{kHelpOption.short_name};
    for (const OptionDef& o : c->options) {
      const std::string shown = name + " " + std::string(o.name);
      EXPECT_EQ(o.name.rfind("--", 0), 0u) << shown;
      EXPECT_GT(o.name.size(), 2u) << shown;
      // The parser cuts an argument at its first `=`, so a name that contained one could not be
      // matched.
      EXPECT_EQ(o.name.find('='), std::string_view::npos) << shown;
      EXPECT_TRUE(long_names.insert(o.name).second) << shown << " twice, or as --help";
      if (o.short_name != '\0') {
        EXPECT_TRUE(short_names.insert(o.short_name).second) << shown << ": -" << o.short_name;
      }
      EXPECT_FALSE(o.help.empty()) << shown;
      EXPECT_TRUE(in_usage(*c, o.name)) << shown << " is not in the usage: " << c->usage;
    }
    for (const Positional& a : c->positionals) {
      EXPECT_FALSE(a.help.empty()) << name << " " << a.name;
      EXPECT_TRUE(in_usage(*c, a.name)) << name << " " << a.name << ": " << c->usage;
    }
  }
}

TEST(Table, HelpOfEachCommandFitsATerminal) {
  for (const Command* c : kCommands) {
    const std::string help = command_help(*c);
    std::size_t begin = 0;
    // Each pass measures one line without its line break. Text after the last break is not
    // measured, which is why the help must also end with one.
    for (std::size_t end = help.find('\n'); end != std::string::npos;
         begin = end + 1, end = help.find('\n', begin)) {
      EXPECT_LE(end - begin, 80u) << c->name << ": " << help.substr(begin, end - begin);
    }
    EXPECT_EQ(help.back(), '\n') << c->name;
  }
}

// Through the built tool, run by the name `toolgate`, as the table has it
// in-process by default.
TEST(Table, EveryWayToAskForHelpPrintsTheTablesHelp) {
  const test::Outcome tool = test::run({"--help"});
  EXPECT_EQ(tool.out, tool_help());
  EXPECT_EQ(test::run({"-h"}).out, tool_help());
  EXPECT_EQ(test::run({"help"}).out, tool_help());
  // The position of the previous command's entry. Each match has to lie further on, which proves
  // the order of the table.
  std::size_t last = 0;
  std::size_t column = 0;
  for (const Command* c : kCommands) {
    const std::string name(c->name);
    // The tool's list names it with its summary, in the order of the
    // table, every summary starting in the same column.
    const std::string start = "\n  " + name + " ";
    const std::size_t at = tool.out.find(start);
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_GT(at, last) << name;
    last = at;
    const std::size_t eol = tool.out.find('\n', at + 1);
    const std::string entry = tool.out.substr(at + 1, eol - at - 1);
    // The entry leaves out the line break that `start` begins with, hence the minus one. For
    // `eval`, start has 8 characters and the search begins at 7, just behind `  eval `; what
    // follows the padding is the summary.
    const std::size_t summary = entry.find_first_not_of(' ', start.size() - 1);
    EXPECT_EQ(entry.substr(summary), c->summary) << entry;
    // Zero means not set yet. No summary can start there, since the entry begins with its indent.
    if (column == 0) column = summary;
    EXPECT_EQ(summary, column) << entry;
    for (const Args& args : {Args{"help", name}, Args{name, "--help"}, Args{name, "-h"}}) {
      const test::Outcome o = test::run(args);
      EXPECT_EQ(o.code, kOk) << args[0] << " " << args[1];
      EXPECT_EQ(o.err, "") << args[0] << " " << args[1];
      EXPECT_EQ(o.out, command_help(*c)) << args[0] << " " << args[1];
    }
  }
}

TEST(Table, UnknownCommandsAndOptionsAreUsageErrors) {
  // The names are spelt out here and in the messages below, so adding a command to the table means
  // updating these strings.
  EXPECT_EQ(command_names(), "eval, expand or gates");
  const struct {
    Args args;
    std::string err;
  } cases[] = {
      {{"nope"},
       "error: no command `nope`: expected eval, expand or gates\n\n"
       "Run `toolgate --help` for usage.\n"},
      {{"help", "nope"}, "error: no command `nope`\n\nRun `toolgate --help` for usage.\n"},
      {{"--rustc", "1.40", "eval"},
       "error: no command `--rustc`: expected eval, expand or gates\n\n"
       "Run `toolgate --help` for usage.\n"},
  };
  // `help nope` gets the short message, without the list of names. An option in front of the
  // command is itself taken for the command.
  for (const auto& c : cases) {
    const test::Outcome o = test::run(c.args);
    EXPECT_EQ(o.code, kTrouble) << c.args[0];
    EXPECT_EQ(o.out, "") << c.args[0];
    EXPECT_EQ(o.err, c.err) << c.args[0];
  }
  // Every option of every command: unknown when misspelt, and told when it
  // lacks its value or has one it does not take.
  for (const Command* c : kCommands) {
    const std::string name(c->name);
    const std::string tail = "\n\nRun `toolgate " + name + " --help` for usage.\n";
    // These hold for whatever the table contains, as long as no command defines `--no-such-option`
    // or `-Z`.
    std::vector<std::pair<Args, std::string>> wrong = {
        {{name, "--no-such-option"}, "error: unknown option `--no-such-option`"},
        {{name, "-Z"}, "error: unknown option `-Z`"},
    };
    for (const OptionDef& o : c->options) {
      const std::string n(o.name);
      // Relies on no command having an option that is another one's name plus `x`.
      wrong.push_back({{name, n + "x"}, "error: unknown option `" + n + "x`"});
      if (o.takes_value()) {
        // The option is the last argument, so there is nothing left that could be taken as its
        // value.
        wrong.push_back({{name, n}, "error: `" + n + "` needs a value"});
      } else {
        wrong.push_back({{name, n + "=1"}, "error: `" + n + "` takes no value"});
      }
    }
    for (const auto& [args, message] : wrong) {
      const test::Outcome o = test::run(args);
      EXPECT_EQ(o.code, kTrouble) << args[1];
      EXPECT_EQ(o.out, "") << args[1];
      EXPECT_EQ(o.err, message + tail) << args[1];
    }
  }
}

}  // namespace
}  // namespace toolgate::cli
