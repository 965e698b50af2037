#include "support.hpp"

#include <utility>

#include "lexer.hpp"
#include "literal.hpp"

namespace toolgate::test {

TokenStream rust(std::string_view text) {
  local::LexResult lexed = local::lex("test.rs", text);
  if (!lexed.ok()) {
    ADD_FAILURE() << local::describe(lexed.error()) << "\n  lexing: " << text;
    return TokenStream();
  }
  return lexed.take();
}

std::string lex_error(std::string_view text) {
  local::LexResult lexed = local::lex("test.rs", text);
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
  const local::Session::LineCol lc = local::Session::current().line_col(span);
  return std::to_string(lc.line) + ":" + std::to_string(lc.column);
}

std::optional<std::string> value(std::string_view literal_text) {
  return local::literal::string_value(literal_text);
}

std::optional<std::string> value(const Literal& literal) { return value(literal.text()); }

std::vector<TokenTree> trees(TokenStream&& stream) {
  std::vector<TokenTree> out;
  StreamIter it(std::move(stream));
  while (Option<TokenTree> t = it.next()) out.push_back(std::move(*t));
  return out;
}

}  // namespace toolgate::test
