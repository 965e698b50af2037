/*
 * Lexes test snippets and turns spans, literals and streams back into plain values that a test can
 * compare. Both lexing helpers share one set of options, so any text passes in exactly one of
 * them. The span helpers look spans up in the current session, which must be the one that made
 * them.
 */
#include "support.hpp"

#include <utility>

#include "lexer.hpp"
#include "string_value.hpp"

namespace toolgate::test {

namespace {
// Tests write invisible groups as « ».
local::LexResult lexed_for_test(std::string_view text) {
  local::LexOptions options;
  options.guillemet_groups = true;
  return local::lex("test.rs", text, options);
}
}  // namespace

TokenStream rust(std::string_view text) {
  local::LexResult lexed = lexed_for_test(text);
  if (!lexed.ok()) {
    ADD_FAILURE() << local::describe(lexed.error()) << "\n  lexing: " << text;
    // ADD_FAILURE does not end the test, so the caller still needs a stream to go on with.
    return TokenStream();
  }
  return lexed.take();
}

std::string lex_error(std::string_view text) {
  local::LexResult lexed = lexed_for_test(text);
  if (lexed.ok()) {
    ADD_FAILURE() << "lexed without error: " << text;
    return "";
  }
  const local::LexError& e = lexed.error();
  return std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.message;
}

std::string at(Span span) {
  const local::Session& s = local::Session::current();
  if (s.is_synthetic_call_site(span)) return "<call site>";
  return std::string(s.snippet(span));
}

std::string line_col(Span span) {
  const local::Session& s = local::Session::current();
  std::size_t line = 1;
  std::size_t column = 1;
  // The synthetic call site skips the count and gives "1:1".
  if (!s.is_synthetic_call_site(span)) {
    const local::SpanRange r = s.range(span);
    // Only the text before the span is counted: for `b` in "é\nab", lo is 4, the prefix is "é\na"
    // and the result "2:2".
    const std::string_view text = s.source_text(r.source).substr(0, r.lo);
    for (const char c : text) {
      if (c == '\n') {
        ++line;
        column = 1;
      } else if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) {  // characters, not bytes
        ++column;
      }
    }
  }
  return std::to_string(line) + ":" + std::to_string(column);
}

std::optional<std::string> value(std::string_view literal_text) {
  return test::string_value(literal_text);
}

std::optional<std::string> value(const Literal& literal) { return value(literal.text()); }

std::vector<TokenTree> trees(TokenStream&& stream) {
  std::vector<TokenTree> out;
  StreamIter it(std::move(stream));
  while (Option<TokenTree> t = it.next()) out.push_back(std::move(*t));
  return out;
}

}  // namespace toolgate::test
