/*
 * Forwards a macro call to lib::answer, moving both token streams into it.
 */
#include "entry.hpp"

#include <utility>

namespace toolgate::local {

TokenStream expand(lib::Entry entry, TokenStream&& args, TokenStream&& item, Version version) {
  return lib::answer(entry, std::move(args), std::move(item), version);
}

}  // namespace toolgate::local
