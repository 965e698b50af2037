// What the macros expand to.
#pragma once

#include "attr.hpp"
#include "error.hpp"
#include "expr.hpp"
#include "host.hpp"
#include "version.hpp"

namespace toolgate::expand {

// A selector attribute: the selector `KEYWORD(ARGS)`, or the keyword alone
// when there are no arguments. Kept items come back behind the allow
// attribute, untouched; the others are dropped unread.
Result<TokenStream> try_cfg(expr::Keyword keyword, TokenStream&& args, TokenStream&& item,
                            Version version);

// `#[allow(clippy::incompatible_msrv)]` followed by `stream`, passed on whole.
TokenStream allow_incompatible_msrv(TokenStream&& stream);

// `attr`: the item with the attributes (through an always-true cfg_attr) or
// `const` where the selector holds; the item unchanged where it does not.
Result<TokenStream> try_attr(Args&& args, TokenStream&& item, Version version);

}  // namespace toolgate::expand
