// What a parse or an expansion came to, as one line a test can compare:
//   an Error                "MESSAGE @ SOURCE"
//   a compile_error! output the same, read back from its three trees
// where SOURCE is the source text with the blamed range, from the start of
// the first span to the end of the last, in [[ ]]: "unexpected token @ not(nightly, [[beta]])";
// or <call site>.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "error.hpp"
#include "session.hpp"
#include "support.hpp"

// The message for a selector that starts with no keyword, for tables of expected errors.
#define KEYWORD_LIST \
  "expected one of `stable`, `beta`, `nightly`, `since`, `before`, `not`, `any`, `all`"

namespace toolgate::test {

inline std::string marked(Span begin, Span end) {
  const local::Session& s = local::Session::current();
  if (s.is_synthetic_call_site(begin) || s.is_synthetic_call_site(end)) {
    return s.is_synthetic_call_site(begin) && s.is_synthetic_call_site(end)
               ? "<call site>"
               : "<call site and source mixed>";
  }
  const local::SpanRange b = s.range(begin), e = s.range(end);
  if (b.source != e.source || e.hi < b.lo) return "<spans out of order>";
  const std::string text(s.source_text(b.source));
  return text.substr(0, b.lo) + "[[" + text.substr(b.lo, e.hi - b.lo) + "]]" + text.substr(e.hi);
}

inline std::string error_text(const Error& e) {
  return std::string(e.msg) + " @ " + marked(e.begin, e.end);
}

// "MESSAGE @ ..." when `out` is exactly `compile_error! { "MESSAGE" }` with
// `compile_error` and `!` at the first span and the group and literal at the
// last; otherwise "not an error: " and the printed stream.
inline std::string compile_error_text(TokenStream&& out) {
  const std::string printed = print(out);
  std::vector<TokenTree> t = trees(std::move(out));
  const bool shape = t.size() == 3 && t[0].is_ident() && t[0].text() == "compile_error" &&
                     t[1].is_punct('!') && t[1].spacing() == Spacing::Alone &&
                     t[1].span().id == t[0].span().id && t[2].is_group(Delimiter::Brace);
  if (!shape) return "not an error: " + printed;
  const Span end = t[2].span();
  std::vector<TokenTree> inside = trees(std::move(t[2]).into_group().stream());
  if (inside.size() != 1 || !inside[0].is_literal() || inside[0].span().id != end.id) {
    return "not an error: " + printed;
  }
  const std::optional<std::string> msg = value(std::move(inside[0]).into_literal());
  if (!msg) return "not an error: " + printed;
  return error_text(Error::spanning(t[0].span(), end, *msg));
}

}  // namespace toolgate::test
