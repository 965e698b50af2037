// All that the core needs from outside itself: memory, the clock and the
// environment. Each host defines these functions: the compiler's bridge
// through the table that the Rust crate root hands over for each call (Rust's
// allocator, clock and environment), our own host with the C library. The
// core calls nothing else outside itself.
#pragma once

#include "port.hpp"

namespace toolgate::system {

// `size` bytes (never 0) aligned to `align` (a power of two), or null when
// there is no memory. The host marks nothing: the step that asked says so in
// its result, and lib::answer makes the call's out of memory its internal
// error.
void* allocate(usize size, usize align) noexcept;
// Gives back what allocate(size, align) returned; null is ignored.
void deallocate(void* block, usize size, usize align) noexcept;

// Whole seconds since 1970-01-01 00:00 UTC; negative before it.
i64 unix_seconds() noexcept;

// The value of the environment variable `name` (NUL-terminated), valid until
// the running call ends;
// `found` is false when it is unset or not valid UTF-8.
struct EnvValue {
  bool found;
  const char* data;
  usize size;
};
EnvValue env(const char* name) noexcept;

}  // namespace toolgate::system
