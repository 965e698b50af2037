// Rewriting stale and dead gates into what the macros make of them on
// every supported compiler, touching no other byte: a stale gate goes and
// what it guards stays (as plain attributes, `const`, or `true`); a dead one
// goes with what it guards (`false` for cfg!). A gate that cannot be
// rewritten safely is left as it was, with the reason.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "coverage.hpp"
#include "fold.hpp"
#include "gates.hpp"

namespace toolgate::cli {

struct FixRequest {
  std::size_t gate = 0;           // index into the file's gates
  Status status = Status::Stale;  // Stale or Dead
};

struct FixOutcome {
  std::size_t gate = 0;
  bool done = false;
  std::string what;  // what was done, or why not
};

struct Fixed {
  std::string text;                  // the file's new bytes
  std::vector<FixOutcome> outcomes;  // one per request, in the requests' order
  // Where `true` and `false` were written for a cfg!, for fold_constants;
  // `request` indexes the requests.
  std::vector<Constant> constants;
};

// `original` is the file's bytes as read; the gates' places are those of
// the lexer's reading of it.
// `gated`: the file's items under `#[toolgate::gated]`, whose attribute
// goes when every gate in the item does.
Fixed fix_gates(std::string_view original, const std::vector<Gate>& gates,
                const std::vector<FixRequest>& requests,
                const std::vector<GatedItem>& gated = {});

// What --fix makes of one file.
struct FileFix {
  std::string text;                  // the file's new bytes; its old ones when nothing changed
  std::vector<FixOutcome> outcomes;  // one per request, in no set order
  bool unlexable = false;            // the rewrite would not lex: nothing is done
};

// The file `original`, whose gates and imports `finder` found reading it as
// `name` (with `edition` and the crate's `names`), with the gates of
// `requests` rewritten; a cfg! whose constant cannot be folded exactly into
// the expression around it stays a gate, and the file is rewritten without
// it; then the imports of toolgate that only the rewritten gates used go.
// The rewrite is read again by `finder`: one that would not lex is the
// tool's fault, and leaves every gate as it was.
FileFix fix_file(std::string_view original, const std::vector<Gate>& gates,
                 const std::vector<Import>& imports, std::vector<FixRequest> requests,
                 GateFinder& finder, const std::string& name, local::Edition edition,
                 const std::vector<std::string>& names,
                 const std::vector<GatedItem>& gated = {});

// `text` with the imports of toolgate that the rewrite left unused taken
// out: those of `after` (read from `text`) that nothing names any more,
// where `before` (read from the file as it was) named them. What a file
// imported without using it is not the rewrite's to take.
std::string drop_unused_imports(std::string_view text, const std::vector<Import>& before,
                                const std::vector<Import>& after, std::size_t* dropped);

}  // namespace toolgate::cli
