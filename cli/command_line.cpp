/*
 * Turns command-line input into a compiler version or a lexed source, and a failure into a shown
 * message plus an exit code. The message is shown where the failure is found, so the caller only
 * has the int to return. lex_text puts the text into the session, and whole and failed then work
 * from what the session holds.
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

Result<Version, int> compiler_for(const std::optional<std::string>& rustc,
                                  std::string_view command) {
  if (rustc) {
    Result<Version, std::string> v = parse_compiler(*rustc, today());
    if (v.ok()) return v.value();
    return usage("--rustc: " + v.error(), std::string(command) + " ");
  }
  Result<Version, std::string> v = detect_compiler();
  if (v.ok()) return v.value();
  err(render(v.error(), std::nullopt, color_err()));
  return int{kFinding};
}

// UTF-8 is checked before the text enters the session, so a rejected text adds no source, and name
// can still be quoted in the message before it is moved away.
Result<Lexed, int> lex_text(local::Session& s, std::string name, std::string text) {
  if (text::invalid_utf8(text)) {
    err(render("`" + name + "` is not valid UTF-8", std::nullopt, color_err()));
    return int{kFinding};
  }
  const std::uint32_t source = s.add_source(std::move(name), std::move(text));
  local::LexResult r = local::lex_source(source);
  if (!r.ok()) {
    err(render(r.error().message, place_of(s, r.error().at), color_err()));
    return int{kFinding};
  }
  return Lexed{source, r.take()};
}

Span whole(local::Session& s, std::uint32_t source) {
  return s.make_span(
      local::SpanRange{source, 0, static_cast<std::uint32_t>(s.source_text(source).size())});
}

int failed(local::Session& s, Error&& e) {
  throw_if_out_of_memory(e);
  err(render(std::string(e.msg), place_of(s, e), color_err()));
  return kFinding;
}

}  // namespace toolgate::cli
