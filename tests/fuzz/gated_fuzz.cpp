// Arbitrary bytes as a call of `gated`: the bytes before the first 0 byte are
// its arguments (ARGS), the bytes after it the item (ITEM), both read as Rust
// source by the local lexer (« » make invisible groups); an input that does
// not lex is skipped. The call runs on a stable, a beta, a nightly and a
// development compiler, and besides running clean under ASan and UBSan with
// no handle misused, every input must satisfy:
//   1. Shape. The output is a compile_error! of three trees, or tokens.
//   2. An item without a `#` at any depth (so without an attribute) comes
//      back untouched, tree for tree and span for span, when ARGS is empty.
//   3. Once is enough. The output given to `gated` again, on the same
//      compiler, comes back the same (spans aside): the gates are gone, and
//      what is left is rustc's. The one exception is a gate that `attr` put
//      inside the `cfg_attr` it made, which the second call reports.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "lexer.hpp"
#include "lib.hpp"
#include "printer.hpp"
#include "session.hpp"
#include "shown.hpp"

namespace {

using toolgate::Channel;
using toolgate::Date;
using toolgate::TokenStream;
using toolgate::Version;
using toolgate::lib::Entry;
namespace local = toolgate::local;

struct NamedVersion {
  const char* name;
  Version version;
};
const std::array<NamedVersion, 4> kVersions = {{
    {"stable 1.80.0", Version{80, 0, Channel::stable()}},
    {"beta 1.41.0", Version{41, 0, Channel::beta()}},
    {"nightly 1.86.0 (2025-01-01)", Version{86, 0, Channel::nightly(Date{2025, 1, 1})}},
    {"dev 1.97.0", Version{97, 0, Channel::dev()}},
}};

[[noreturn]] void fail(std::string_view args, std::string_view item, const char* version,
                       const std::string& what) {
  std::fprintf(stderr, "property violated on %s: %s\n  ARGS: %s\n  ITEM: %s\n", version,
               what.c_str(), toolgate::fuzz::shown(args).c_str(),
               toolgate::fuzz::shown(item).c_str());
  std::abort();
}

bool is_error(const std::string& printed) { return printed.rfind("compile_error !", 0) == 0 ||
                                                   printed.rfind("compile_error!", 0) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = bytes.find('\0');
  const std::string_view args = bytes.substr(0, nul);
  const std::string_view item =
      nul == std::string_view::npos ? std::string_view() : bytes.substr(nul + 1);
  for (const NamedVersion& v : kVersions) {
    local::Session session;
    local::LexResult lexed_args = local::lex(args);
    local::LexResult lexed_item = local::lex(item);
    if (!lexed_args.ok() || !lexed_item.ok()) return 0;
    TokenStream a = lexed_args.take();
    TokenStream i = lexed_item.take();
    const std::string before = local::dump(i);
    const std::string printed_before = local::print(i);
    TokenStream out = toolgate::lib::answer(Entry::Gated, std::move(a), std::move(i), v.version);
    if (!session.fault().empty()) fail(args, item, v.name, "handle misuse: " + session.fault());
    const std::string printed = local::print(out);
    if (is_error(printed)) continue;
    if (args.find_first_not_of(" \t\n") == std::string_view::npos &&
        printed_before.find('#') == std::string::npos && local::dump(out) != before) {
      fail(args, item, v.name, "an item without attributes changed: " + printed);
    }
    const std::string once = local::dump(out, local::Spans::Hidden);
    local::LexResult again_args = local::lex(args);
    if (!again_args.ok()) return 0;
    TokenStream twice = toolgate::lib::answer(Entry::Gated, again_args.take(), std::move(out), v.version);
    const std::string printed_twice = local::print(twice);
    if (!session.fault().empty()) fail(args, item, v.name, "handle misuse: " + session.fault());
    if (is_error(printed_twice)) {
      if (printed_twice.find("inside `cfg_attr`") == std::string::npos) {
        fail(args, item, v.name, "the output fails a second call: " + printed_twice);
      }
      continue;
    }
    if (local::dump(twice, local::Spans::Hidden) != once) {
      fail(args, item, v.name, "a second call changed\n  " + printed + "\n  to " + printed_twice);
    }
  }
  return 0;
}
