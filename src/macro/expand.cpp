/*
 * Turns a gate's selector into the tokens that replace the macro call. `try_cfg` and `try_attr`
 * evaluate the selector against the compiler's version, then drop the item, pass it on or hand it
 * to `kept`, which picks the clippy marking. Streams are moved from step to step, so a caller must
 * not reuse an item it passed in.
 */
#include "expand.hpp"

#include "constfn.hpp"
#include "expr.hpp"
#include "token.hpp"

namespace toolgate::expand {
namespace {

// `#[NAME(ARGS)]`, every new token at the call site.
TokenStream outer_attribute(Str name, TokenStream&& args, Span site) {
  TokenStream inside;
  token::push_ident(inside, name, site);
  token::push_group(inside, Delimiter::Parenthesis, TOOLGATE_MOVE(args), site);
  TokenStream out;
  token::push_outer_attribute(out, TOOLGATE_MOVE(inside), site);
  return out;
}

}  // namespace

bool try_cfg(expr::Keyword keyword, TokenStream&& args, TokenStream&& item, Version version,
             msrv::CrateMsrv crate_msrv, TokenStream& out, Error& error) {
  Option<Group> paren;
  // Empty arguments leave `paren` unset, so `stable()` reads as plain `stable`, while `since()`
  // fails for want of its `(`.
  if (!args.is_empty()) paren.emplace(Delimiter::Parenthesis, TOOLGATE_MOVE(args));
  Expr selector;
  if (!expr::read_keyword(keyword, Span::call_site(), paren, selector, error)) return false;
  if (selector.eval(version)) return kept(TOOLGATE_MOVE(item), selector, crate_msrv, out, error);
  // A dropped item is a success with an empty expansion; false is kept for errors.
  out = TokenStream();
  return true;
}

bool kept(TokenStream&& item, const Expr& selector, msrv::CrateMsrv crate_msrv, TokenStream& out,
          Error& error) {
  const Option<msrv::Minor> floor = msrv::floor(selector);
  if (floor) return msrv::raise(TOOLGATE_MOVE(item), *floor, crate_msrv, out, error);
  out = allow_incompatible_msrv(TOOLGATE_MOVE(item));
  return true;
}

TokenStream allow_incompatible_msrv(TokenStream&& stream) {
  const Span site = Span::call_site();
  TokenStream path;
  token::push_ident(path, "clippy", site);
  token::push_path_separator(path, site);
  token::push_ident(path, "incompatible_msrv", site);
  TokenStream out = outer_attribute("allow", TOOLGATE_MOVE(path), site);
  out.extend(TOOLGATE_MOVE(stream));
  return out;
}

bool try_attr(Args&& args, TokenStream&& item, Version version, msrv::CrateMsrv crate_msrv,
              TokenStream& out, Error& error) {
  if (!args.selector.eval(version)) {
    out = TOOLGATE_MOVE(item);
    return true;
  }
  if (args.const_span) {
    TokenStream with_const = TokenStream::adopt(0);
    // `&&` stops at a failed `insert_const`, so `kept` never sees a half-built item.
    return insert_const(TOOLGATE_MOVE(item), *args.const_span, with_const, error) &&
           kept(TOOLGATE_MOVE(with_const), args.selector, crate_msrv, out, error);
  }
  const Span site = Span::call_site();
  TokenStream predicate;
  // `all()` without operands is true, since `eval` has already decided: attributes `inline` give
  // `#[cfg_attr(all(), inline)]` before the item.
  token::push_ident(predicate, "all", site);
  token::push_group(predicate, Delimiter::Parenthesis, TokenStream(), site);
  token::push_punct(predicate, ',', Spacing::Alone, site);
  predicate.extend(TOOLGATE_MOVE(args.attrs));
  out = outer_attribute("cfg_attr", TOOLGATE_MOVE(predicate), site);
  out.extend(TOOLGATE_MOVE(item));
  return true;
}

}  // namespace toolgate::expand
