// The macros on our own host, as rustc would see them.
#pragma once

#include "host.hpp"
#include "lib.hpp"
#include "version.hpp"

namespace toolgate::local {

// What macro `entry` expands to on compiler `version`: lib::answer, the
// one answer both hosts give (the expansion, the compile_error! of a mistake
// in the arguments, or `compile_error! { "toolgate: internal error: out of
// memory" }` when memory runs out).
TokenStream expand(lib::Entry entry, TokenStream&& args, TokenStream&& item, Version version);

}  // namespace toolgate::local
