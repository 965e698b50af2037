#include "entry.hpp"

#include <new>
#include <utility>

#include "error.hpp"

namespace toolgate::local {

TokenStream expand(lib::Entry entry, TokenStream&& args, TokenStream&& item, Version version) {
  try {
    Result<TokenStream> out = lib::expand(entry, std::move(args), std::move(item), version);
    if (out.ok()) return out.take();
    return into_compile_error(out.take_error());
  } catch (const std::bad_alloc&) {
    // What the compiler's host says for the same failure.
    return into_compile_error(Error(Span::call_site(), "toolgate: internal error: out of memory"));
  }
}

}  // namespace toolgate::local
