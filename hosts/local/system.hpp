// Our own host's side of what the core needs from outside (system.hpp of the
// core): memory from the C++ allocator, the clock and the environment from
// the C library. The tests can make allocations fail, one at a time.
#pragma once

#include <cstddef>

namespace toolgate::local {

// An allocation has failed on this thread since the last clear.
bool out_of_memory();
void clear_out_of_memory();

// Makes allocation number `n` (counted from 1 at this call) fail, on this
// thread; 0 fails none. Counting goes on either way.
void fail_allocation(std::size_t n);
// The allocations made on this thread since the last fail_allocation.
std::size_t allocations();
// The allocations that were made to fail since the last fail_allocation.
std::size_t failed_allocations();

}  // namespace toolgate::local
