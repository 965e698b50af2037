#include "constfn.hpp"

#include "iter.hpp"

namespace toolgate {

Qualifiers Qualifiers::from_ident(Str text) {
  if (text == "async") return Qualifiers{Async};
  if (text == "unsafe") return Qualifiers{Unsafe};
  if (text == "extern") return Qualifiers{Extern};
  return Qualifiers{Empty};
}

Result<TokenStream> insert_const(TokenStream&& item, Span const_span) {
  IterImpl cursor(toolgate::move(item));
  TokenStream out;
  // The run of qualifiers in rising order since the last other token; they
  // go after the `const` if the run ends at `fn`.
  Vec<TokenTree> held;
  Qualifiers current;

  while (Option<TokenTree> tree = cursor.next()) {
    if (tree->is_ident()) {
      const Str text = tree->text();
      if (text == "fn") {
        out.push(Ident("const", const_span));
        for (TokenTree& h : held) out.push(toolgate::move(h));
        out.push(toolgate::move(*tree));
        cursor.extend_with_rest(out);
        return out;
      }
      const Qualifiers level = Qualifiers::from_ident(text);
      if (level > current) {
        current = level;
        if (!held.push_back(toolgate::move(*tree))) return Error::no_memory();
        continue;
      }
    } else if (tree->is_literal() && current == Qualifiers{Qualifiers::Extern}) {
      current = Qualifiers{Qualifiers::ExternAbi};
      if (!held.push_back(toolgate::move(*tree))) return Error::no_memory();
      continue;
    }
    current = Qualifiers{};
    for (TokenTree& h : held) out.push(toolgate::move(h));
    held.clear();
    out.push(toolgate::move(*tree));
  }
  return Error(const_span, "only allowed on a fn item");
}

}  // namespace toolgate
