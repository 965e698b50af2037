// The eleven macros, as the hosts reach them: one entry that expands any of
// them for a given compiler, and the answer a host hands on. Each host calls
// `answer` with the version it stands for (the compiler's host with
// COMPILER_VERSION); the tool also calls `expand`, to show an Error where it
// points.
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
// Cfg, whose input is `args`. Out of memory is the Error whose
// out_of_memory() holds: never an expansion, nor another message.
// Into `out`, or false with the error in `error` (error.hpp's fail).
bool expand(Entry entry, TokenStream&& args, TokenStream&& item, Version version,
            TokenStream& out, Error& error);
// As a Result, a template as error.hpp says.
template <class E = Error>
inline Result<TokenStream, E> expand(Entry entry, TokenStream&& args, TokenStream&& item,
                                  Version version) {
  TokenStream out = TokenStream::adopt(0);
  E error(Span{}, "");
  if (!expand(entry, TOOLGATE_MOVE(args), TOOLGATE_MOVE(item), version, out, error)) {
    return TOOLGATE_MOVE(error);
  }
  return out;
}

// What a host hands the compiler for that call: the expansion, the
// compile_error! of a mistake in the input, or, when memory ran out at any
// point of the call, `compile_error! { "toolgate: internal error: out of
// memory" }`. Both hosts call this, so out of memory is that one answer
// everywhere; making it needs none of the library's memory.
TokenStream answer(Entry entry, TokenStream&& args, TokenStream&& item, Version version);

// The message of that answer.
constexpr const char* kOutOfMemory = "toolgate: internal error: out of memory";

// The macro's name as users write it ("stable" … "gated").
const char* name(Entry entry);

}  // namespace toolgate::lib
