// A test's allocator for the library. Our host takes the library's memory
// from the aligned, non-throwing form of operator new and from nothing else
// (hosts/local/system.cpp); a test binary that links failing_allocator.cpp
// replaces that one form, as C++ lets a program replace it, so that every
// allocation the library asks for is counted here and any one of them can be
// made to fail. The tool's and the C++ library's own allocations use other
// forms and are left alone. The production allocator knows none of this.
#pragma once

#include <cstddef>

namespace toolgate::test {

// Makes allocation number `n` (counted from 1 at this call) of the library
// fail, on this thread; 0 fails none. Counting goes on either way.
void fail_allocation(std::size_t n);
// The library's allocations on this thread since the last fail_allocation.
std::size_t allocations();
// Of them, those that were made to fail.
std::size_t failed_allocations();

}  // namespace toolgate::test
