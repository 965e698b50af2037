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

// A step that writes its output into `out` and its error into a slot, as a
// Result: the one adapter behind the forms below.
template <class T, class Step>
inline Result<T> as_result(T out, Step&& step) {
  Error error(Span{}, "");
  if (!step(out, error)) return TOOLGATE_MOVE(error);
  return TOOLGATE_MOVE(out);
}

namespace argument {
// A release, a date or either, as `kind` says, failing over `paren` as read
// does.
inline Result<Bound> parse(Kind kind, Group&& paren, IterImpl& cursor) {
  return as_result(Bound{}, [&](Bound& out, Error& error) {
    return read(kind, TOOLGATE_MOVE(paren), cursor, out, error);
  });
}
}  // namespace argument

namespace release {
// As try_parse, failing over `paren` with "expected rustc release number, like 1.31".
inline Result<Release> parse(Group&& paren, IterImpl& cursor) {
  TOOLGATE_TRY(Bound read,
               argument::parse(argument::Kind::Release, TOOLGATE_MOVE(paren), cursor));
  return read.release;
}
}  // namespace release

namespace date {
// As try_parse, failing over `paren` with "expected nightly date, like TODAY".
inline Result<Date> parse(Group&& paren, IterImpl& cursor) {
  TOOLGATE_TRY(Bound read, argument::parse(argument::Kind::Date, TOOLGATE_MOVE(paren), cursor));
  return read.date;
}
}  // namespace date

namespace bound {
// A release number when the first token is a literal starting with a digit
// and holding a `.`, a date when it starts with a digit and holds none;
// otherwise "expected rustc release number like 1.85, or nightly date like TODAY"
// over `paren`.
inline Result<Bound> parse(Group&& paren, IterImpl& cursor) {
  return argument::parse(argument::Kind::Bound, TOOLGATE_MOVE(paren), cursor);
}
}  // namespace bound

inline Result<TokenStream> insert_const(TokenStream&& item, Span const_span) {
  return as_result(TokenStream::adopt(0), [&](TokenStream& out, Error& error) {
    return insert_const(TOOLGATE_MOVE(item), const_span, out, error);
  });
}

namespace expand {
inline Result<TokenStream> try_cfg(expr::Keyword keyword, TokenStream&& args,
                                   TokenStream&& item, Version version,
                                   msrv::CrateMsrv crate_msrv = {}) {
  return as_result(TokenStream::adopt(0), [&](TokenStream& out, Error& error) {
    return try_cfg(keyword, TOOLGATE_MOVE(args), TOOLGATE_MOVE(item), version, crate_msrv, out,
                   error);
  });
}
inline Result<TokenStream> kept(TokenStream&& item, const Expr& selector,
                                msrv::CrateMsrv crate_msrv) {
  return as_result(TokenStream::adopt(0), [&](TokenStream& out, Error& error) {
    return kept(TOOLGATE_MOVE(item), selector, crate_msrv, out, error);
  });
}
inline Result<TokenStream> try_attr(Args&& args, TokenStream&& item, Version version,
                                    msrv::CrateMsrv crate_msrv = {}) {
  return as_result(TokenStream::adopt(0), [&](TokenStream& out, Error& error) {
    return try_attr(TOOLGATE_MOVE(args), TOOLGATE_MOVE(item), version, crate_msrv, out, error);
  });
}
}  // namespace expand

}  // namespace toolgate
