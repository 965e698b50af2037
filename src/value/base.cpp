/*
 * Holds the out-of-line memory work of Vec and String. Vec grows in two steps: `next_slot` finds
 * room, the caller constructs there, and `commit` moves the older elements over and counts the new
 * one. Both containers allocate the new buffer before touching the old, so a failure leaves the
 * contents intact.
 */
#include "base.hpp"

namespace toolgate {

void port::VecBody::swap_body(VecBody& other) noexcept {
  void* const data = data_;
  const usize size = size_;
  const usize capacity = capacity_;
  data_ = other.data_;
  size_ = other.size_;
  capacity_ = other.capacity_;
  other.data_ = data;
  other.size_ = size;
  other.capacity_ = capacity;
}

port::VecBody::Slot port::VecBody::next_slot(usize size, usize align) noexcept {
  if (size_ < capacity_) return Slot{static_cast<char*>(data_) + size_ * size, nullptr, capacity_};
  // Keeps the doubled capacity, counted in bytes, from wrapping around.
  if (capacity_ > kUsizeMax / 2 / size) return Slot{nullptr, nullptr, 0};
  // A full buffer of 4 grows to 8: the new element goes at index 4 of the fresh buffer, while 0 to
  // 3 stay in the old one until `commit`.
  const usize capacity = capacity_ == 0 ? 4 : capacity_ * 2;
  void* fresh = system::allocate(capacity * size, align);
  if (fresh == nullptr) return Slot{nullptr, nullptr, 0};
  return Slot{static_cast<char*>(fresh) + size_ * size, fresh, capacity};
}

void port::VecBody::commit(const Slot& slot, usize size, usize align) noexcept {
  // Must precede the increment: `adopt` copies `size_` elements, and counting the new one early
  // would overwrite it with bytes from past the old buffer's end.
  if (slot.fresh != nullptr) adopt(slot.fresh, slot.capacity, size, align);
  ++size_;
}

// Allocates exactly `n` elements, without doubling, and never shrinks.
bool port::VecBody::reserve_bytes(usize n, usize size, usize align) noexcept {
  if (n <= capacity_) return true;
  if (n > kUsizeMax / size) return false;
  void* fresh = system::allocate(n * size, align);
  if (fresh == nullptr) return false;
  adopt(fresh, n, size, align);
  return true;
}

void port::VecBody::free_buffer(usize size, usize align) noexcept {
  system::deallocate(data_, capacity_ * size, align);
  data_ = nullptr;
  capacity_ = 0;
}

void port::VecBody::adopt(void* fresh, usize capacity, usize size, usize align) noexcept {
  port::copy_bytes(fresh, data_, size_ * size);
  system::deallocate(data_, capacity_ * size, align);
  data_ = fresh;
  capacity_ = capacity;
}

String::String(Str text) noexcept { append(text); }
String::String(const char* text) noexcept { append(Str(text)); }
String::~String() { system::deallocate(data_, capacity_, 1); }

// Moving onto itself keeps the text: the move takes it out, and the old
// text, given to `moved`, is the same buffer.
String& String::operator=(String&& other) noexcept {
  String moved(TOOLGATE_MOVE(other));
  // After the swap `moved` holds the old buffer, and its destructor frees it.
  char* const data = data_;
  const usize size = size_;
  const usize capacity = capacity_;
  const bool lost = lost_;
  data_ = moved.data_;
  size_ = moved.size_;
  capacity_ = moved.capacity_;
  lost_ = moved.lost_;
  moved.data_ = data;
  moved.size_ = size;
  moved.capacity_ = capacity;
  moved.lost_ = lost;
  return *this;
}

String& String::append(Str text) noexcept {
  if (text.size() > capacity_ - size_) {
    // With the total at most half the range, the doubling below cannot wrap.
    if (text.size() > kUsizeMax / 2 - size_) {
      lost_ = true;
      return *this;
    }
    // Holding 10 bytes of 16, an append of 30 needs 40, so 16 goes to 32, then 64.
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
