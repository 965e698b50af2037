// A command's options put into the typed fields of its options struct, as
// its table binds them; and the tool's own tables bound that way.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "args.hpp"
#include "commands.hpp"

namespace toolgate::cli {
namespace {

using Args = std::vector<std::string>;

struct TryOptions {
  std::optional<std::string> level;
  bool quiet = false;
  std::optional<std::string> name;
};

struct OtherOptions {
  bool quiet = false;
};

constexpr OptionDef kTryOptions[] = {
    {"--level", 'l', "N", "how hard to try", into<&TryOptions::level>},
    {"--quiet", 'q', "", "say nothing", into<&TryOptions::quiet>},
    {"--name", '\0', "NAME", "what to call it", into<&TryOptions::name>},
};

// What a table has to be for run_with to take it, held when it compiles.
constexpr OptionDef kUnbound[] = {{"--quiet", 'q', "", "say nothing"}};
constexpr OptionDef kFlagIntoString[] = {{"--quiet", 'q', "", "x", into<&TryOptions::name>}};
constexpr OptionDef kValueIntoBool[] = {{"--level", 'l', "N", "x", into<&TryOptions::quiet>}};
constexpr OptionDef kMixed[] = {
    {"--level", 'l', "N", "x", into<&TryOptions::level>},
    {"--quiet", 'q', "", "x", into<&OtherOptions::quiet>},
};
static_assert(bound_to<TryOptions>(kTryOptions));
static_assert(!bound_to<OtherOptions>(kTryOptions));
static_assert(!bound_to<TryOptions>(kUnbound));
static_assert(!bound_to<TryOptions>(kFlagIntoString));
static_assert(!bound_to<TryOptions>(kValueIntoBool));
static_assert(!bound_to<TryOptions>(kMixed));
static_assert(!bound_to<OtherOptions>(kMixed));

TEST(Options, GoIntoTheFieldsTheirTableNames) {
  const struct {
    Args args;
    std::optional<std::string> level;
    bool quiet;
    std::optional<std::string> name;
  } cases[] = {
      {{}, std::nullopt, false, std::nullopt},
      {{"-q"}, std::nullopt, true, std::nullopt},
      {{"--level", "3"}, "3", false, std::nullopt},
      {{"-l1", "--level=2", "x"}, "2", false, std::nullopt},  // the last one given
      {{"--level="}, "", false, std::nullopt},                // given, though empty
      {{"--name", "n", "--quiet", "-l", "0"}, "0", true, "n"},
      {{"--", "--quiet"}, std::nullopt, false, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string shown = ::testing::PrintToString(c.args);
    const Parsed p = parse_args(c.args, kTryOptions);
    ASSERT_EQ(p.error, "") << shown;
    const TryOptions o = options_of<TryOptions>(p);
    EXPECT_EQ(o.level, c.level) << shown;
    EXPECT_EQ(o.quiet, c.quiet) << shown;
    EXPECT_EQ(o.name, c.name) << shown;
  }
}

TEST(Options, AFieldOfAnotherStructIsTheToolsOwnFault) {
  // Where run_with's check is not made, filling the wrong struct throws
  // rather than writing into it.
  EXPECT_THROW(options_of<OtherOptions>(parse_args({"-q"}, kTryOptions)), std::logic_error);
  EXPECT_THROW(options_of<TryOptions>(parse_args({"-q"}, kMixed)), std::logic_error);
  EXPECT_THROW(options_of<TryOptions>(parse_args({"-q"}, kUnbound)), std::logic_error);
  // Options not given put nothing anywhere.
  EXPECT_FALSE(options_of<OtherOptions>(parse_args({"x"}, kTryOptions)).quiet);
}

TEST(Options, EveryOptionOfTheToolGoesIntoAFieldOfItsKind) {
  for (const Command* c : kCommands) {
    std::string_view type;
    for (const OptionDef& o : c->options) {
      const std::string shown = std::string(c->name) + " " + std::string(o.name);
      EXPECT_NE(o.field.put, nullptr) << shown;
      EXPECT_NE(o.field.type, "") << shown;
      EXPECT_EQ(o.field.flag, !o.takes_value()) << shown;
      // One struct per command: every option of it into the same one.
      if (type.empty()) type = o.field.type;
      EXPECT_EQ(o.field.type, type) << shown;
    }
  }
}

}  // namespace
}  // namespace toolgate::cli
