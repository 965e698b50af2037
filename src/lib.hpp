// The ten macro entries, in the order the host is told about them.
#pragma once

#include <cstdint>

#include "host.hpp"
#include "version.hpp"

namespace toolgate::lib {

enum class Entry : std::uint8_t { Stable, Beta, Nightly, Since, Before, Not, Any, All, Attr, Cfg };

// The entries proper: each decides against COMPILER_VERSION.
TokenStream stable(TokenStream&& args, TokenStream&& item);
TokenStream beta(TokenStream&& args, TokenStream&& item);
TokenStream nightly(TokenStream&& args, TokenStream&& item);
TokenStream since(TokenStream&& args, TokenStream&& item);
TokenStream before(TokenStream&& args, TokenStream&& item);
TokenStream not_(TokenStream&& args, TokenStream&& item);
TokenStream any(TokenStream&& args, TokenStream&& item);
TokenStream all(TokenStream&& args, TokenStream&& item);
TokenStream attr(TokenStream&& args, TokenStream&& item);
TokenStream cfg(TokenStream&& input);

// Dispatch by entry, as the hosts call it; `item` is unused for Cfg.
TokenStream call(Entry entry, TokenStream&& args, TokenStream&& item);

// What an entry expands to on the given compiler: the same work as `call`,
// for tests and tools that ask about compilers other than the one built in.
TokenStream call_with(Entry entry, TokenStream&& args, TokenStream&& item, Version version);

// The macro's name as users write it ("stable" … "cfg").
const char* name(Entry entry);

}  // namespace toolgate::lib
