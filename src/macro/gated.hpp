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

// What a node that `expand` reads the gates of is, for a tool that rewrites
// them as `expand` applies them.
enum class Place : u8 {
  Item,
  Field,
  Variant,
  Arm,
  Statement,
  Tail,
  Element,
  Parameter,
  GenericParameter,
  StructField,
};

// One outer attribute of a node inside the item: a gate (`gate` true,
// `name` its number among the library's entries, 0xff when its arguments
// do not read), or, on a node that is no item, an attribute that looks like
// one and is left for rustc.
struct Found {
  Span hash;  // the attribute's `#`
  Place place = Place::Item;
  bool gate = false;
  u8 name = 0;
  Span first;  // the node's first tree (its first attribute) and last
  Span last;
  bool comma = false;  // a `,` follows the node, and goes with it
  Span comma_span;
  // An element of a tuple that holds a comma and does not end with one:
  // how many elements the tuple has (0 for any other node) and the last
  // tree of its last element. Where removals leave that last element
  // alone, `expand` puts a `,` after it, which keeps the tuple a tuple.
  u32 tuple_elements = 0;
  Span tuple_last;
};

// What `expand` reads in an item, whatever the compiler: every node it
// would keep or remove with its attributes, and every error it would stop
// at (the reading goes on past each, for all of them). Gates on items are
// among them; what lies in a node no compiler keeps is read too.
struct Reading {
  Vec<Found> found;
  Vec<Error> errors;
};

Result<void> read(TokenStream&& args, TokenStream&& item, Reading& out);

}  // namespace toolgate::gated
