#include "lib.hpp"

#include "attr.hpp"
#include "expand.hpp"
#include "expr.hpp"
#include "iter.hpp"
#include "token.hpp"

namespace toolgate::lib {
namespace {

// The body of `cfg`: the whole input is one selector.
Result<TokenStream> cfg(TokenStream&& input, Version version) {
  IterImpl cursor(toolgate::move(input));
  TOOLGATE_TRY(const Expr selector, expr::parse(cursor));
  TOOLGATE_CHECK(token::parse_end(cursor));
  TokenStream out;
  out.push(Ident(selector.eval(version) ? "true" : "false", Span::call_site()));
  return out;
}

Result<TokenStream> attr(TokenStream&& args, TokenStream&& item, Version version) {
  TOOLGATE_TRY(Args parsed, attr::parse(toolgate::move(args)));
  return expand::try_attr(toolgate::move(parsed), toolgate::move(item), version);
}

}  // namespace

const char* name(Entry entry) {
  switch (entry) {
    case Entry::Stable: return "stable";
    case Entry::Beta: return "beta";
    case Entry::Nightly: return "nightly";
    case Entry::Since: return "since";
    case Entry::Before: return "before";
    case Entry::Not: return "not";
    case Entry::Any: return "any";
    case Entry::All: return "all";
    case Entry::Attr: return "attr";
    case Entry::Cfg: return "cfg";
  }
  return "";
}

Result<TokenStream> expand(Entry entry, TokenStream&& args, TokenStream&& item, Version version) {
  switch (entry) {
    case Entry::Attr: return attr(toolgate::move(args), toolgate::move(item), version);
    case Entry::Cfg: return cfg(toolgate::move(args), version);
    default: break;
  }
  // The selector attributes are numbered as their keywords.
  return expand::try_cfg(static_cast<expr::Keyword>(entry), toolgate::move(args),
                         toolgate::move(item), version);
}

}  // namespace toolgate::lib
