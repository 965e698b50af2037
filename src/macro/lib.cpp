#include "lib.hpp"

#include "attr.hpp"
#include "expand.hpp"
#include "expr.hpp"
#if TOOLGATE_GATED
#include "gated.hpp"
#endif
#include "iter.hpp"
#include "token.hpp"

namespace toolgate::lib {
namespace {

// The first eight entries are the selector attributes, numbered as the
// keywords they are named after, so that one converts to the other.
template <Entry E, expr::Keyword K>
constexpr bool kSame = static_cast<u8>(E) == static_cast<u8>(K);
static_assert(kSame<Entry::Stable, expr::Keyword::Stable> &&
                  kSame<Entry::Beta, expr::Keyword::Beta> &&
                  kSame<Entry::Nightly, expr::Keyword::Nightly> &&
                  kSame<Entry::Since, expr::Keyword::Since> &&
                  kSame<Entry::Before, expr::Keyword::Before> &&
                  kSame<Entry::Not, expr::Keyword::Not> && kSame<Entry::Any, expr::Keyword::Any> &&
                  kSame<Entry::All, expr::Keyword::All>,
              "the selector attributes and their keywords");
// `All` is 7 in both enums, so `Attr` must be 8; a keyword added after `All` without its entry
// stops the build here.
static_assert(static_cast<u8>(Entry::Attr) == static_cast<u8>(expr::Keyword::All) + 1,
              "every keyword has its selector attribute, and only those come first");

// The body of `cfg`: the whole input is one selector.
bool cfg(TokenStream&& input, Version version, TokenStream& out, Error& error) {
  IterImpl cursor(TOOLGATE_MOVE(input));
  Expr selector;
  if (!expr::read(cursor, selector, error) || !token::expect_end(cursor, error)) return false;
  out = TokenStream();
  token::push_ident(out, selector.eval(version) ? "true" : "false", Span::call_site());
  return true;
}

bool attr(TokenStream&& args, TokenStream&& item, Version version, TokenStream& out,
          Error& error) {
  Args parsed{Expr(), kNone, TokenStream::adopt(0)};
  return attr::read(TOOLGATE_MOVE(args), parsed, error) &&
         expand::try_attr(TOOLGATE_MOVE(parsed), TOOLGATE_MOVE(item), version, {}, out, error);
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
    case Entry::Gated: return "gated";
  }
  return "";
}

bool expand(Entry entry, TokenStream&& args, TokenStream&& item, Version version,
            TokenStream& out, Error& error) {
  switch (entry) {
    case Entry::Attr: return attr(TOOLGATE_MOVE(args), TOOLGATE_MOVE(item), version, out, error);
    case Entry::Cfg: return cfg(TOOLGATE_MOVE(args), version, out, error);
    case Entry::Gated: {
#if TOOLGATE_GATED
      Result<TokenStream> gated = gated::expand(TOOLGATE_MOVE(args), TOOLGATE_MOVE(item), version);
      if (!gated.ok()) {
        error = gated.take_error();
        return false;
      }
      out = gated.take();
      return true;
#else
      // The crate compiles gated.cpp only with its `gated` feature, and without it registers
      // no `gated` macro, so only a host that was built apart from the library reaches this.
      return fail(error, Span::call_site(),
                  "toolgate: `gated` needs the crate's feature `gated` "
                  "(toolgate = { version = \"0.1\", features = [\"gated\"] })");
#endif
    }
    default: break;
  }
  // The selector attributes are numbered as their keywords (checked above).
  return expand::try_cfg(static_cast<expr::Keyword>(entry), TOOLGATE_MOVE(args),
                         TOOLGATE_MOVE(item), version, {}, out, error);
}

TokenStream answer(Entry entry, TokenStream&& args, TokenStream&& item, Version version) {
  TokenStream out = TokenStream::adopt(0);
  Error error(Span{}, "");
  if (expand(entry, TOOLGATE_MOVE(args), TOOLGATE_MOVE(item), version, out, error)) return out;
  if (!error.out_of_memory()) return into_compile_error(TOOLGATE_MOVE(error));
  // Every token at the call site, the message a constant: the host makes
  // them, and nothing here allocates.
  const Span site = Span::call_site();
  TokenStream message;
  token::push_string(message, kOutOfMemory, site);
  TokenStream internal;
  token::push_ident(internal, "compile_error", site);
  token::push_punct(internal, '!', Spacing::Alone, site);
  token::push_group(internal, Delimiter::Brace, TOOLGATE_MOVE(message), site);
  return internal;
}

}  // namespace toolgate::lib
