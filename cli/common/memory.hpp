// Out of memory is one thing in the tool, whoever ran out: the library says
// so in its results (an Error that is out of memory, a NoMemory), the C++
// library throws std::bad_alloc. These turn the first into the second, so
// that no half answer of the library is shown and the one handler of
// toolgate_cli_main (or the audit's, for one file) tells it, with status 2.
#pragma once

#include <new>

#include "error.hpp"
#include "result.hpp"

namespace toolgate::cli {

// Throws std::bad_alloc when `e` is the library's out-of-memory error.
inline void throw_if_out_of_memory(const Error& e) {
  if (e.out_of_memory()) throw std::bad_alloc();
}

// The value, or std::bad_alloc thrown.
template <class T>
T take_or_throw(Result<T, NoMemory>&& r) {
  if (!r.ok()) throw std::bad_alloc();
  return r.take();
}

}  // namespace toolgate::cli
