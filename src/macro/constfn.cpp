#include "constfn.hpp"

#include <utility>

#include "iter.hpp"

namespace toolgate {

Qualifiers Qualifiers::from_ident(std::string_view text) {
  if (text == "async") return Qualifiers{Async};
  if (text == "unsafe") return Qualifiers{Unsafe};
  if (text == "extern") return Qualifiers{Extern};
  return Qualifiers{Empty};
}

Result<TokenStream> insert_const(TokenStream&& item, Span const_span) {
  IterImpl cursor(std::move(item));
  TokenStream out;
  // The run of qualifiers in rising order since the last other token; they
  // go after the `const` if the run ends at `fn`.
  Vec<TokenTree> held;
  Qualifiers current;

  while (Option<TokenTree> tree = cursor.next()) {
    if (tree->is_ident()) {
      const std::string_view text = tree->text();
      if (text == "fn") {
        out.push(Ident("const", const_span));
        for (TokenTree& h : held) out.push(std::move(h));
        out.push(std::move(*tree));
        cursor.extend_with_rest(out);
        return out;
      }
      const Qualifiers level = Qualifiers::from_ident(text);
      if (level > current) {
        current = level;
        held.push_back(std::move(*tree));
        continue;
      }
    } else if (tree->is_literal() && current == Qualifiers{Qualifiers::Extern}) {
      current = Qualifiers{Qualifiers::ExternAbi};
      held.push_back(std::move(*tree));
      continue;
    }
    current = Qualifiers{};
    for (TokenTree& h : held) out.push(std::move(h));
    held.clear();
    out.push(std::move(*tree));
  }
  return Error(const_span, "only allowed on a fn item");
}

}  // namespace toolgate
