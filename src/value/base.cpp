/*
 * Builds and grows owned text in a buffer from the host's allocator; both constructors go through
 * append, so a failed allocation there yields an empty text marked lost.
 */
#include "base.hpp"

namespace toolgate {

String::String(Str text) noexcept { append(text); }
String::String(const char* text) noexcept { append(Str(text)); }
String::~String() { system::deallocate(data_, capacity_, 1); }

String& String::append(Str text) noexcept {
  if (text.size() > capacity_ - size_) {
    // Keeps the new size within half of kUsizeMax, so the doubling below cannot overflow.
    if (text.size() > kUsizeMax / 2 - size_) {
      lost_ = true;
      return *this;
    }
    // With capacity 16, size 10 and 30 bytes to add, it goes 16, 32, 64.
    usize capacity = capacity_ < 16 ? 16 : capacity_;
    while (capacity < size_ + text.size()) capacity *= 2;
    auto* fresh = static_cast<char*>(system::allocate(capacity, 1));
    if (fresh == nullptr) {
      lost_ = true;
      return *this;
    }
    port::copy_bytes(fresh, data_, size_);
    // `text` may lie in the old buffer: copied before that is freed.
    port::copy_bytes(fresh + size_, text.data(), text.size());
    system::deallocate(data_, capacity_, 1);
    data_ = fresh;
    capacity_ = capacity;
  } else {
    port::copy_bytes(data_ + size_, text.data(), text.size());
  }
  size_ += text.size();
  return *this;
}

}  // namespace toolgate
