// Token streams of the current Session written out as text: as Rust source
// (print) and as a structural dump for tests and tools (dump). Both walk any
// depth of nesting without recursion.
#pragma once

#include <string>

#include "host.hpp"

namespace toolgate::local {

// Rust source text, compact and deterministic:
//   #[allow(clippy::incompatible_msrv)] fn f() {}
//   compile_error! { "message" }
// Invisible groups are written « ». A Joint mark is written without a space
// after it and two marks that are Alone with a space between them, so the
// text lexes back to the same trees (kinds, texts, delimiters, spacing).
std::string print(const TokenStream& stream);
std::string print(const TokenTree& tree);

// Every tree with its kind, its text, character and spacing, or delimiter,
// and the source text its span covers:
//   Punct('#' Alone) Group(Bracket @[allow(x)] [Ident(allow) Group(Parenthesis @(x) [Ident(x)])])
// The `@...` part is left out of an identifier, literal or mark whose span
// covers exactly its own text, and reads `@<call site>` for the session's
// synthetic call site; a group always shows it. With Spans::Hidden no
// `@...` is written at all, for comparing the shapes of two streams.
enum class Spans { Shown, Hidden };
std::string dump(const TokenStream& stream, Spans spans = Spans::Shown);
std::string dump(const TokenTree& tree, Spans spans = Spans::Shown);
std::string dump(const Group& group, Spans spans = Spans::Shown);

}  // namespace toolgate::local
