#include "failing_allocator.hpp"

#include <new>

namespace toolgate::test {
namespace {

struct Counts {
  std::size_t count = 0;
  std::size_t fail_at = 0;
  std::size_t failed = 0;
};
thread_local Counts counts;

}  // namespace

void fail_allocation(std::size_t n) {
  counts.count = 0;
  counts.failed = 0;
  counts.fail_at = n;
}
std::size_t allocations() { return counts.count; }
std::size_t failed_allocations() { return counts.failed; }

}  // namespace toolgate::test

// The replacement: the allocation counted, then failed or made by the
// throwing form, whose memory the default aligned delete gives back.
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  using toolgate::test::counts;
  if (++counts.count == counts.fail_at) {
    ++counts.failed;
    return nullptr;
  }
  try {
    return ::operator new(size, align);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
