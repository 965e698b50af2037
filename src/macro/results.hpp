// The steps that write their error into a slot of the caller's (error.hpp's
// fail), as Results, for the callers that want one: the feature `gated` and
// the tests. Apart from the steps' own headers, so that the units that only
// run the steps neither parse these nor instantiate their Results.
#pragma once

#include "argument.hpp"
#include "constfn.hpp"
#include "error.hpp"
#include "expand.hpp"

namespace toolgate {

namespace release {
// As try_parse, failing over `paren` with "expected rustc release number, like 1.31".
inline Result<Release> parse(Group&& paren, IterImpl& cursor) {
  Bound read;
  Error error(Span{}, "");
  if (!argument::read(argument::Kind::Release, TOOLGATE_MOVE(paren), cursor, read, error)) {
    return TOOLGATE_MOVE(error);
  }
  return read.release;
}
}  // namespace release

namespace date {
// As try_parse, failing over `paren` with "expected nightly date, like TODAY".
inline Result<Date> parse(Group&& paren, IterImpl& cursor) {
  Bound read;
  Error error(Span{}, "");
  if (!argument::read(argument::Kind::Date, TOOLGATE_MOVE(paren), cursor, read, error)) {
    return TOOLGATE_MOVE(error);
  }
  return read.date;
}
}  // namespace date

namespace bound {
// A release number when the first token is a literal starting with a digit
// and holding a `.`, a date when it starts with a digit and holds none;
// otherwise "expected rustc release number like 1.85, or nightly date like TODAY"
// over `paren`.
inline Result<Bound> parse(Group&& paren, IterImpl& cursor) {
  Bound read;
  Error error(Span{}, "");
  if (!argument::read(argument::Kind::Bound, TOOLGATE_MOVE(paren), cursor, read, error)) {
    return TOOLGATE_MOVE(error);
  }
  return read;
}
}  // namespace bound

inline Result<TokenStream> insert_const(TokenStream&& item, Span const_span) {
  TokenStream out = TokenStream::adopt(0);
  Error error(Span{}, "");
  if (!insert_const(TOOLGATE_MOVE(item), const_span, out, error)) return TOOLGATE_MOVE(error);
  return out;
}

namespace expand {
inline Result<TokenStream> try_cfg(expr::Keyword keyword, TokenStream&& args,
                                   TokenStream&& item, Version version,
                                   msrv::CrateMsrv crate_msrv = {}) {
  TokenStream out = TokenStream::adopt(0);
  Error error(Span{}, "");
  if (!try_cfg(keyword, TOOLGATE_MOVE(args), TOOLGATE_MOVE(item), version, crate_msrv, out,
               error)) {
    return TOOLGATE_MOVE(error);
  }
  return out;
}
inline Result<TokenStream> kept(TokenStream&& item, const Expr& selector,
                                msrv::CrateMsrv crate_msrv) {
  TokenStream out = TokenStream::adopt(0);
  Error error(Span{}, "");
  if (!kept(TOOLGATE_MOVE(item), selector, crate_msrv, out, error)) return TOOLGATE_MOVE(error);
  return out;
}
inline Result<TokenStream> try_attr(Args&& args, TokenStream&& item, Version version,
                                    msrv::CrateMsrv crate_msrv = {}) {
  TokenStream out = TokenStream::adopt(0);
  Error error(Span{}, "");
  if (!try_attr(TOOLGATE_MOVE(args), TOOLGATE_MOVE(item), version, crate_msrv, out, error)) {
    return TOOLGATE_MOVE(error);
  }
  return out;
}
}  // namespace expand

}  // namespace toolgate
