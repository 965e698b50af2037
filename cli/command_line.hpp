// What eval and expand share: the compiler a question is about, and texts of
// the command line read as Rust sources of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "args.hpp"
#include "error.hpp"
#include "session.hpp"
#include "version.hpp"

namespace toolgate::cli {

// The compiler of --rustc (`rustc`, when given), or the one a build would
// use; or, once the message is shown, the exit code for it.
Result<Version, int> compiler_for(const std::optional<std::string>& rustc,
                                  std::string_view command);

// A text of the command line, lexed as its own source of the session; or,
// when it is not Rust, the exit code once the message is shown.
struct Lexed {
  std::uint32_t source = 0;
  TokenStream stream;
};
Result<Lexed, int> lex_text(local::Session& s, std::string name, std::string text);

// A span over the whole of one source.
Span whole(local::Session& s, std::uint32_t source);

// Shows the library's error where it points; returns kFinding. Out of
// memory is thrown (memory.hpp).
int failed(local::Session& s, Error&& e);

}  // namespace toolgate::cli
