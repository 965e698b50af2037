// `#[toolgate::gated]`: the gates written inside an item, applied where a
// `#[cfg]` would reach. rustc resolves the attributes inside an item only
// after the item's own attribute macros have run, so the outer macro sees
// every inner `#[toolgate::since(..)]` as plain tokens and can act on it:
// fields of structs, unions and variants; variants; match arms; statements
// and a block's tail; fields of struct expressions; call arguments, array
// and tuple elements; fn and closure parameters; generic parameters.
//
// A gate is an outer attribute whose path is `toolgate::NAME`,
// `::toolgate::NAME`, `P::NAME` for a prefix P that the item imports the
// crate as (`use toolgate as P;` inside it) or that `gated` names in its
// arguments (`#[tg::gated(tg)]`: an attribute macro is not told the path it
// was called by), or a bare `NAME` imported by a `use` inside the item.
// Anything else is rustc's.
#pragma once

#include "error.hpp"
#include "host.hpp"
#include "msrv.hpp"
#include "version.hpp"

namespace toolgate::gated {

// The item with every inner gate applied for compiler `version`. An item in
// which no attribute can be a gate comes back as the stream it came in,
// unrebuilt. `args` is empty or the path the crate is imported as. Nesting
// is followed with a stack of its own, so no depth of input exhausts the
// thread's stack.
Result<TokenStream> expand(TokenStream&& args, TokenStream&& item, Version version,
                           msrv::CrateMsrv crate_msrv = {});

}  // namespace toolgate::gated
