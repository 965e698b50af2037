#include "expand.hpp"

#include "constfn.hpp"
#include "expr.hpp"

namespace toolgate::expand {
namespace {

// `#[NAME(ARGS)]`, every new token at the call site.
TokenStream outer_attribute(Str name, TokenStream&& args) {
  TokenStream inside;
  inside.push(Ident(name, Span::call_site()));
  inside.push(Group(Delimiter::Parenthesis, toolgate::move(args)));
  TokenStream out;
  out.push(Punct('#', Spacing::Alone));
  out.push(Group(Delimiter::Bracket, toolgate::move(inside)));
  return out;
}

}  // namespace

Result<TokenStream> try_cfg(expr::Keyword keyword, TokenStream&& args, TokenStream&& item,
                            Version version, msrv::CrateMsrv crate_msrv) {
  Option<Group> paren;
  if (!args.is_empty()) paren.emplace(Delimiter::Parenthesis, toolgate::move(args));
  TOOLGATE_TRY(const Expr selector,
               expr::parse_keyword(keyword, Span::call_site(), toolgate::move(paren)));
  if (selector.eval(version)) return kept(toolgate::move(item), selector, crate_msrv);
  return TokenStream();
}

Result<TokenStream> kept(TokenStream&& item, const Expr& selector, msrv::CrateMsrv crate_msrv) {
  const Option<msrv::Minor> floor = msrv::floor(selector);
  if (!floor) return allow_incompatible_msrv(toolgate::move(item));
  return msrv::raise(toolgate::move(item), *floor, crate_msrv);
}

TokenStream allow_incompatible_msrv(TokenStream&& stream) {
  TokenStream path;
  path.push(Ident("clippy", Span::call_site()));
  path.push(Punct(':', Spacing::Joint));
  path.push(Punct(':', Spacing::Alone));
  path.push(Ident("incompatible_msrv", Span::call_site()));
  TokenStream out = outer_attribute("allow", toolgate::move(path));
  out.extend(toolgate::move(stream));
  return out;
}

Result<TokenStream> try_attr(Args&& args, TokenStream&& item, Version version,
                             msrv::CrateMsrv crate_msrv) {
  if (!args.selector.eval(version)) return toolgate::move(item);
  if (args.const_span) {
    TOOLGATE_TRY(TokenStream with_const, insert_const(toolgate::move(item), *args.const_span));
    return kept(toolgate::move(with_const), args.selector, crate_msrv);
  }
  TokenStream predicate;
  predicate.push(Ident("all", Span::call_site()));
  predicate.push(Group(Delimiter::Parenthesis, TokenStream()));
  predicate.push(Punct(',', Spacing::Alone));
  predicate.extend(toolgate::move(args.attrs));
  TokenStream out = outer_attribute("cfg_attr", toolgate::move(predicate));
  out.extend(toolgate::move(item));
  return out;
}

}  // namespace toolgate::expand
