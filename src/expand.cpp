/*
 * Builds the tokens that the macros return. `cfg` turns the errors of `try_cfg` into
 * `compile_error!` tokens; `try_attr` works on arguments parsed beforehand. When a selector holds,
 * the item comes back behind an `allow` attribute for a clippy lint; when it does not, `try_cfg`
 * drops the item and `try_attr` returns it unchanged.
 */
#include "expand.hpp"

#include <utility>

#include "constfn.hpp"
#include "expr.hpp"
#include "iter.hpp"
#include "token.hpp"

namespace toolgate::expand {
namespace {

// `#[NAME(ARGS)]`, every new token at the call site.
TokenStream outer_attribute(std::string_view name, TokenStream&& args) {
  TokenStream inside;
  inside.push(Ident(name, Span::call_site()));
  inside.push(Group(Delimiter::Parenthesis, std::move(args)));
  TokenStream out;
  out.push(Punct('#', Spacing::Alone));
  out.push(Group(Delimiter::Bracket, std::move(inside)));
  return out;
}

}  // namespace

Result<TokenStream> try_cfg(std::string_view introducer, TokenStream&& args, TokenStream&& item,
                            Version version) {
  // Puts the macro's name back in front of its arguments, so `since` with `1.85` becomes
  // `since(1.85)` and goes through the ordinary selector parser.
  TokenStream selector;
  selector.push(Ident(introducer, Span::call_site()));
  // Empty arguments add no parentheses, because `stable` is a complete selector while `stable()`
  // would have to hold a release.
  if (!args.is_empty()) selector.push(Group(Delimiter::Parenthesis, std::move(args)));
  IterImpl cursor(std::move(selector));
  Result<Expr> expr = expr::parse(cursor);
  if (!expr.ok()) return expr.take_error();
  // `expr::parse` stops after one selector, so leftover tokens have to be refused here.
  Result<void> end = token::parse_end(cursor);
  if (!end.ok()) return end.take_error();
  if (expr.value().eval(version)) return allow_incompatible_msrv(std::move(item));
  return TokenStream();
}

TokenStream cfg(std::string_view introducer, TokenStream&& args, TokenStream&& item,
                Version version) {
  Result<TokenStream> out = try_cfg(introducer, std::move(args), std::move(item), version);
  if (!out.ok()) return into_compile_error(out.take_error());
  return out.take();
}

TokenStream allow_incompatible_msrv(TokenStream&& stream) {
  // Produces `#[allow(clippy::incompatible_msrv)]` in front of `stream`.
  TokenStream path;
  path.push(Ident("clippy", Span::call_site()));
  // `Joint` ties this colon to the next, so that the two read as `::`.
  path.push(Punct(':', Spacing::Joint));
  path.push(Punct(':', Spacing::Alone));
  path.push(Ident("incompatible_msrv", Span::call_site()));
  TokenStream out = outer_attribute("allow", std::move(path));
  out.extend(std::move(stream));
  return out;
}

Result<TokenStream> try_attr(Args&& args, TokenStream&& item, Version version) {
  if (!args.selector.eval(version)) return std::move(item);
  if (auto* insert = std::get_if<AttrAction::InsertConst>(&args.action.action)) {
    Result<TokenStream> with_const = insert_const(std::move(item), insert->const_span);
    if (!with_const.ok()) return with_const;
    return allow_incompatible_msrv(with_const.take());
  }
  // Builds `#[cfg_attr(all(), ATTRS)]`. An empty `all()` is true, so the attributes apply, and one
  // `cfg_attr` carries the whole comma-separated list as it was written.
  TokenStream predicate;
  predicate.push(Ident("all", Span::call_site()));
  predicate.push(Group(Delimiter::Parenthesis, TokenStream()));
  predicate.push(Punct(',', Spacing::Alone));
  predicate.extend(std::move(std::get<AttrAction::ApplyAttrs>(args.action.action).attrs));
  TokenStream out = outer_attribute("cfg_attr", std::move(predicate));
  out.extend(std::move(item));
  return allow_incompatible_msrv(std::move(out));
}

}  // namespace toolgate::expand
