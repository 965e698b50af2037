// The eleven macros, as the hosts reach them: one entry that expands any of
// them for a given compiler. Each host calls it with the version it stands
// for (the compiler's host with COMPILER_VERSION) and turns an Error into
// compile_error! itself.
#pragma once

#include "error.hpp"
#include "host.hpp"
#include "version.hpp"

namespace toolgate::lib {

// In the order the host is told about them; the first eight are the
// selector attributes, in the order of their keywords. Gated came last, so
// that the numbers of the others stayed.
enum class Entry : u8 { Stable, Beta, Nightly, Since, Before, Not, Any, All, Attr, Cfg, Gated };
constexpr u32 kEntries = 11;

// What macro `entry` expands to on compiler `version`; `item` is unused for
// Cfg, whose input is `args`.
Result<TokenStream> expand(Entry entry, TokenStream&& args, TokenStream&& item, Version version);

// The macro's name as users write it ("stable" … "gated").
const char* name(Entry entry);

}  // namespace toolgate::lib
