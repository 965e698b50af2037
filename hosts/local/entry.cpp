#include "entry.hpp"

#include <utility>

#include "error.hpp"
#include "system.hpp"

namespace toolgate::local {
namespace {

// What the compiler's host says for the same failure, made without asking
// the core for memory.
TokenStream internal_out_of_memory() {
  TokenStream message;
  message.push(Literal::string("toolgate: internal error: out of memory"));
  TokenStream out;
  out.push(Ident("compile_error", Span::call_site()));
  out.push(Punct('!', Spacing::Alone));
  out.push(Group(Delimiter::Brace, std::move(message)));
  return out;
}

}  // namespace

TokenStream expand(lib::Entry entry, TokenStream&& args, TokenStream&& item, Version version) {
  clear_out_of_memory();
  Result<TokenStream> out = lib::expand(entry, std::move(args), std::move(item), version);
  // Whatever the library made of a failed allocation, the call failed with it.
  if (out_of_memory() || (!out.ok() && out.error().out_of_memory()))
    return internal_out_of_memory();
  TokenStream made = out.ok() ? out.take() : into_compile_error(out.take_error());
  if (out_of_memory()) return internal_out_of_memory();
  return made;
}

}  // namespace toolgate::local
