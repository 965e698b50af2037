// The macros on our own host: the one place where it turns the library's
// Error, or a failure to finish, into the compile_error! that the compiler's
// host would give.
#pragma once

#include "host.hpp"
#include "lib.hpp"
#include "version.hpp"

namespace toolgate::local {

// What macro `entry` expands to on compiler `version`, as rustc would see it:
// the expansion, the compile_error! of a mistake in the arguments, or
// `compile_error! { "toolgate: internal error: out of memory" }` when memory
// runs out.
TokenStream expand(lib::Entry entry, TokenStream&& args, TokenStream&& item, Version version);

}  // namespace toolgate::local
