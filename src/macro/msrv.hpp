// What clippy needs to know of a kept item: the oldest compiler it must build
// on. Clippy's incompatible_msrv lint checks every API an item uses against
// the crate's minimum Rust version; an item that a gate keeps only on newer
// compilers carries `#[clippy::msrv = "1.N"]` with the oldest release the gate
// admits, so that the lint still reports what those compilers lack and stays
// quiet about what the gate shuts out.
#pragma once

#include "base.hpp"
#include "expr.hpp"
#include "host.hpp"

namespace toolgate::msrv {

// A minor number of Rust 1.x: 63 for 1.63. Clippy's attribute and the lint
// work by minor release: an API is stable from a `.0` release on.
using Minor = u16;

// The lowest stable or beta release on which `selector` holds. Nightly and
// development compilers count as today's, newer than every release, so they
// never lower it: `any(nightly, since(1.80))` gives 80. None when no stable or
// beta compiler satisfies the selector (`nightly`, `since(2025-01-01)`).
// Needs no memory, so it is always the answer.
Option<Minor> floor(const Expr& selector);

// `1.N` or `1.N.P`, as `rust-version` and clippy's attribute write it; none
// for anything else, the empty text among them.
Option<Minor> parse_rust_version(Str text);

// CARGO_PKG_RUST_VERSION: what cargo says of the crate being compiled. Unset
// (cargo 1.63, or rustc run without cargo) is none; a manifest without
// `rust-version` gives the empty text. The one place the library reads it.
Option<Str> rust_version_variable();

// The crate's minimum Rust version from that variable; none when it is unset,
// empty or unreadable, for then clippy has none either and checks nothing.
Option<Minor> crate_msrv();

// The crate's MSRV as a kept item's marking needs it: given (by the tests), or
// read with crate_msrv the first time it is asked for. Most macro calls never
// ask (an item removed, a floor of 1.0, an item with its own attribute), and
// a reading of the environment costs the compiler's host an allocation.
class CrateMsrv {
 public:
  CrateMsrv() noexcept = default;
  CrateMsrv(Option<Minor> given) noexcept : value_(given), known_(true) {}  // NOLINT: implicit
  CrateMsrv(Minor given) noexcept : CrateMsrv(Option<Minor>(given)) {}      // NOLINT
  Option<Minor> get() {
    if (!known_) {
      value_ = crate_msrv();
      known_ = true;
    }
    return value_;
  }

 private:
  Option<Minor> value_;
  bool known_ = false;
};

// `#[clippy::msrv = "1.N"]`, every tree at the call site.
TokenStream attribute(Minor minor);

// `item`, kept on compilers no older than 1.`floor`: when that is above what
// clippy would check it against (the item's own `#[clippy::msrv]`, else the
// crate's MSRV), the item carries exactly one `#[clippy::msrv]`, of `floor`.
// Otherwise it comes back as it is. Only the item's leading attributes are
// read, and the item is rebuilt only to take out an older `#[clippy::msrv]`.
// Into `out`; false only when memory runs out, with Error::no_memory in
// `error` (error.hpp's fail).
bool raise(TokenStream&& item, Minor floor, CrateMsrv crate_msrv, TokenStream& out,
           Error& error);

}  // namespace toolgate::msrv
