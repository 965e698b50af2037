// What the tests that need cargo share: cargo itself, the fixture program
// built and run around a --fix, and the tool as the cargo subcommand.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "run.hpp"

namespace toolgate::cli::test {

using Args = std::vector<std::string>;

// cargo on PATH, if it is there.
std::optional<std::string> cargo_program();

// How the tests run cargo in `cwd`: the stable toolchain, the build's own
// target folder, no colour, and none of the tool's fixed environment.
How cargo_in(const std::string& cwd);

// A way to run the tool in a folder: the built program, or the subcommand.
using Tool = std::function<Outcome(const Args& args, const std::string& cwd)>;

// On a copy of tests/cli/fix_fixture, a program whose output depends on its
// gates: `fix` rewrites at least one file, `audit` then finds nothing stale
// or dead, and what the program prints, built and run on the stable
// compiler, is what it printed before. Needs cargo on PATH.
void expect_fix_keeps_output(const Tool& tool, const Args& fix, const Args& audit);

// `cargo toolgate ARGS` in `cwd`, with cargo-toolgate installed by
// `cargo install --path cli` into a folder of this test program's own, once
// for the program, and found by cargo there before any other. Fails the
// test when it cannot be installed.
Outcome cargo_toolgate(const Args& args, const std::string& cwd);

// A program that `cargo install --path cli` installed (`cargo-toolgate`, or
// the tool under its own name, `toolgate`), to run by hand; empty (and the
// test failed) when they cannot be installed.
std::string installed_program(const std::string& name);
std::string cargo_toolgate_program();

}  // namespace toolgate::cli::test
