// What the macros expand to.
#pragma once

#include "attr.hpp"
#include "error.hpp"
#include "expr.hpp"
#include "host.hpp"
#include "msrv.hpp"
#include "version.hpp"

namespace toolgate::expand {

// Each step writes what it expands to into `out`, or answers false with the
// error in `error` (error.hpp's fail); results.hpp has them as Results.

// A selector attribute: the selector `KEYWORD(ARGS)`, or the keyword alone
// when there are no arguments. A kept item comes back as `kept` marks it for
// clippy, against the crate's minimum Rust version `crate_msrv` (by default
// the crate being compiled's, read only if needed); the others are dropped
// unread.
bool try_cfg(expr::Keyword keyword, TokenStream&& args, TokenStream&& item, Version version,
             msrv::CrateMsrv crate_msrv, TokenStream& out, Error& error);

// An item that `selector` keeps, as clippy should check it: behind the allow
// attribute where no stable or beta compiler satisfies the selector, which
// leaves only nightlies, newer than any MSRV; marked with the selector's floor
// by msrv::raise otherwise. Fails only when memory runs out.
bool kept(TokenStream&& item, const Expr& selector, msrv::CrateMsrv crate_msrv, TokenStream& out,
          Error& error);

// `#[allow(clippy::incompatible_msrv)]` followed by `stream`, passed on whole.
TokenStream allow_incompatible_msrv(TokenStream&& stream);

// `attr`: the item with the attributes (through an always-true cfg_attr) or
// `const` where the selector holds; the item unchanged where it does not. The
// item is there on every compiler, so clippy checks it against the crate's
// MSRV; only a `const` fn is marked as `kept`, since its const context, the
// one part that the selector makes conditional, needs the selector's floor.
bool try_attr(Args&& args, TokenStream&& item, Version version, msrv::CrateMsrv crate_msrv,
              TokenStream& out, Error& error);

}  // namespace toolgate::expand
