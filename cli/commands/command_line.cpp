/*
 * Resolves the compiler and lexes command-line texts, returning failures as ToolError values for
 * the caller to pass on. A --rustc that cannot be read is a usage error, while a compiler that
 * cannot be detected or a text that does not lex is a finding.
 */
#include "command_line.hpp"

#include <utility>

#include "compiler.hpp"
#include "console.hpp"
#include "diagnostic.hpp"
#include "lexer.hpp"
#include "memory.hpp"
#include "values.hpp"

namespace toolgate::cli {

Result<Version, ToolError> compiler_for(const std::optional<std::string>& rustc,
                                        std::string_view command) {
  if (rustc) {
    Result<Version, std::string> v = parse_compiler(*rustc, today());
    if (v.ok()) return v.value();
    return ToolError::usage("--rustc: " + v.error(), std::string(command) + " ");
  }
  Result<Version, std::string> v = detect_compiler();
  if (v.ok()) return v.value();
  return ToolError::finding(v.take_error());
}

Result<Lexed, ToolError> lex_text(local::Session& s, std::string name, std::string text) {
  // Comes before add_source, so a rejected text leaves the session as it was.
  if (text::invalid_utf8(text)) return ToolError::finding("`" + name + "` is not valid UTF-8");
  const std::uint32_t source = s.add_source(std::move(name), std::move(text));
  local::LexResult r = local::lex_source(source);
  if (!r.ok()) {
    return ToolError::at(ToolError::Kind::Finding, r.error().message, place_of(s, r.error().at),
                         color_err());
  }
  return Lexed{source, r.take()};
}

// The range runs from 0 to the size of the text: `stable` gives 0 to 6, an empty source 0 to 0.
Span whole(local::Session& s, std::uint32_t source) {
  return s.make_span(
      local::SpanRange{source, 0, static_cast<std::uint32_t>(s.source_text(source).size())});
}

}  // namespace toolgate::cli
