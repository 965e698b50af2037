#include "base.hpp"

#include <cstring>

namespace toolgate {

void base::copy_bytes(char* to, const char* from, std::size_t n) noexcept {
  if (n > 0) std::memcpy(to, from, n);
}

String& String::append(std::string_view text) {
  if (text.size() > capacity_ - size_) {
    if (text.size() > SIZE_MAX / 2 - size_) throw std::bad_alloc();
    std::size_t capacity = capacity_ < 16 ? 16 : capacity_;
    while (capacity < size_ + text.size()) capacity *= 2;
    char* fresh = static_cast<char*>(::operator new(capacity));
    base::copy_bytes(fresh, data_, size_);
    ::operator delete(data_);
    data_ = fresh;
    capacity_ = capacity;
  }
  base::copy_bytes(data_ + size_, text.data(), text.size());
  size_ += text.size();
  return *this;
}

}  // namespace toolgate
