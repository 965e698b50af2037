/*
 * Turns a macro call and its tokens into the tokens that replace it. `call` picks the named entry,
 * which supplies COMPILER_VERSION and goes on to `call_with`; that splits the work into `attr`,
 * `cfg` and the eight selector attributes, which share one path. The `cfg` entry has no item and
 * goes straight to `cfg_on`. On the `attr` and `cfg` paths a failed step ends the work and comes
 * back as `compile_error` tokens, so the host gets a token stream either way.
 */
#include "lib.hpp"

#include <utility>

#include "attr.hpp"
#include "error.hpp"
#include "expand.hpp"
#include "expr.hpp"
#include "iter.hpp"
#include "token.hpp"

namespace toolgate::lib {
namespace {

// The body of `cfg`: the whole input is one selector.
TokenStream cfg_on(TokenStream&& input, Version version) {
  IterImpl cursor(std::move(input));
  Result<Expr> selector = expr::parse(cursor);
  if (!selector.ok()) return into_compile_error(selector.take_error());
  // `expr::parse` stops after one selector, so leftovers have to be refused here: in `stable beta`
  // the parse succeeds on `stable` and this check fails on `beta`.
  Result<void> end = token::parse_end(cursor);
  if (!end.ok()) return into_compile_error(end.take_error());
  TokenStream out;
  // The answer is a single identifier, as in `not(nightly)` on a stable compiler, which gives
  // `true`.
  out.push(Ident(selector.value().eval(version) ? "true" : "false", Span::call_site()));
  return out;
}

// Arguments are parsed before the version is looked at, so a malformed `attr` is reported on every
// compiler, even one its selector would exclude. On failure the error tokens stand alone: the item
// is not part of the output.
TokenStream attr_on(TokenStream&& args, TokenStream&& item, Version version) {
  Result<Args> parsed = attr::parse(std::move(args));
  if (!parsed.ok()) return into_compile_error(parsed.take_error());
  Result<TokenStream> out = expand::try_attr(parsed.take(), std::move(item), version);
  if (!out.ok()) return into_compile_error(out.take_error());
  return out.take();
}

}  // namespace

const char* name(Entry entry) {
  switch (entry) {
    case Entry::Stable: return "stable";
    case Entry::Beta: return "beta";
    case Entry::Nightly: return "nightly";
    case Entry::Since: return "since";
    case Entry::Before: return "before";
    case Entry::Not: return "not";
    case Entry::Any: return "any";
    case Entry::All: return "all";
    case Entry::Attr: return "attr";
    case Entry::Cfg: return "cfg";
  }
  // Reached only by a value outside the enum, since each enumerator returns above.
  return "";
}

TokenStream call_with(Entry entry, TokenStream&& args, TokenStream&& item, Version version) {
  switch (entry) {
    case Entry::Attr: return attr_on(std::move(args), std::move(item), version);
    case Entry::Cfg: return cfg_on(std::move(args), version);
    // The keyword travels as text from `name`, so that text must be one the selector parser knows.
    // A new entry that is not a selector needs its own case above, or it lands here.
    default: return expand::cfg(name(entry), std::move(args), std::move(item), version);
  }
}

// This and the wrappers down to `attr` differ only in the Entry they pass.
TokenStream stable(TokenStream&& a, TokenStream&& i) {
  return call_with(Entry::Stable, std::move(a), std::move(i), COMPILER_VERSION);
}
TokenStream beta(TokenStream&& a, TokenStream&& i) {
  return call_with(Entry::Beta, std::move(a), std::move(i), COMPILER_VERSION);
}
TokenStream nightly(TokenStream&& a, TokenStream&& i) {
  return call_with(Entry::Nightly, std::move(a), std::move(i), COMPILER_VERSION);
}
TokenStream since(TokenStream&& a, TokenStream&& i) {
  return call_with(Entry::Since, std::move(a), std::move(i), COMPILER_VERSION);
}
TokenStream before(TokenStream&& a, TokenStream&& i) {
  return call_with(Entry::Before, std::move(a), std::move(i), COMPILER_VERSION);
}
TokenStream not_(TokenStream&& a, TokenStream&& i) {
  return call_with(Entry::Not, std::move(a), std::move(i), COMPILER_VERSION);
}
TokenStream any(TokenStream&& a, TokenStream&& i) {
  return call_with(Entry::Any, std::move(a), std::move(i), COMPILER_VERSION);
}
TokenStream all(TokenStream&& a, TokenStream&& i) {
  return call_with(Entry::All, std::move(a), std::move(i), COMPILER_VERSION);
}
TokenStream attr(TokenStream&& a, TokenStream&& i) {
  return call_with(Entry::Attr, std::move(a), std::move(i), COMPILER_VERSION);
}
// Without an item there is nothing for `call_with` to forward, so this calls `cfg_on` directly.
TokenStream cfg(TokenStream&& input) { return cfg_on(std::move(input), COMPILER_VERSION); }

TokenStream call(Entry entry, TokenStream&& args, TokenStream&& item) {
  switch (entry) {
    case Entry::Stable: return stable(std::move(args), std::move(item));
    case Entry::Beta: return beta(std::move(args), std::move(item));
    case Entry::Nightly: return nightly(std::move(args), std::move(item));
    case Entry::Since: return since(std::move(args), std::move(item));
    case Entry::Before: return before(std::move(args), std::move(item));
    case Entry::Not: return not_(std::move(args), std::move(item));
    case Entry::Any: return any(std::move(args), std::move(item));
    case Entry::All: return all(std::move(args), std::move(item));
    case Entry::Attr: return attr(std::move(args), std::move(item));
    // `item` is dropped here.
    case Entry::Cfg: return cfg(std::move(args));
  }
  return TokenStream();
}

}  // namespace toolgate::lib
