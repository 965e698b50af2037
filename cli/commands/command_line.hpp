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
#include "tool_error.hpp"
#include "version.hpp"

namespace toolgate::cli {

// The compiler of --rustc (`rustc`, when given), or the one a build would
// use.
Result<Version, ToolError> compiler_for(const std::optional<std::string>& rustc,
                                        std::string_view command);

// A text of the command line, lexed as its own source of the session; a
// finding when it is not Rust.
struct Lexed {
  std::uint32_t source = 0;
  TokenStream stream;
};
Result<Lexed, ToolError> lex_text(local::Session& s, std::string name, std::string text);

// A span over the whole of one source.
Span whole(local::Session& s, std::uint32_t source);

}  // namespace toolgate::cli
