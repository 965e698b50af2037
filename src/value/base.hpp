// The two containers the library needs, an array that grows and owned text,
// written against <new> alone: every crate that depends on toolgate compiles
// this library, and the standard containers cost that build more than all of
// the library's own code.
//
// Memory comes from ::operator new, so a failed allocation throws
// std::bad_alloc like the standard containers do. Nothing here allocates in a
// destructor, a move or a swap, so no cleanup can throw on the way out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

namespace toolgate {

namespace base {
void copy_bytes(char* to, const char* from, std::size_t n) noexcept;
}  // namespace base

// A growable array of move-only or plain values.
template <class T>
class Vec {
 public:
  Vec() noexcept = default;
  Vec(Vec&& other) noexcept : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }
  Vec& operator=(Vec&& other) noexcept {
    Vec moved(std::move(other));
    swap(moved);
    return *this;
  }
  Vec(const Vec&) = delete;
  Vec& operator=(const Vec&) = delete;
  ~Vec() { release(); }

  void swap(Vec& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  T* begin() noexcept { return data_; }
  T* end() noexcept { return data_ + size_; }
  const T* begin() const noexcept { return data_; }
  const T* end() const noexcept { return data_ + size_; }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  const T& operator[](std::size_t i) const noexcept { return data_[i]; }
  T& front() noexcept { return data_[0]; }
  const T& front() const noexcept { return data_[0]; }
  T& back() noexcept { return data_[size_ - 1]; }
  const T& back() const noexcept { return data_[size_ - 1]; }

  void push_back(T&& value) { emplace_back(std::move(value)); }
  template <class... A>
  T& emplace_back(A&&... args) {
    if (size_ == capacity_) grow();
    T* slot = new (data_ + size_) T(static_cast<A&&>(args)...);
    ++size_;
    return *slot;
  }
  void pop_back() noexcept { data_[--size_].~T(); }
  void clear() noexcept {
    while (size_ > 0) pop_back();
  }
  void reserve(std::size_t n) {
    if (n > capacity_) reallocate(n);
  }

 private:
  void grow() { reallocate(capacity_ == 0 ? 4 : capacity_ * 2); }
  void reallocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    T* fresh = static_cast<T*>(::operator new(n * sizeof(T)));
    for (std::size_t i = 0; i < size_; ++i) {
      new (fresh + i) T(std::move(data_[i]));
      data_[i].~T();
    }
    ::operator delete(data_);
    data_ = fresh;
    capacity_ = n;
  }
  void release() noexcept {
    clear();
    ::operator delete(data_);
    data_ = nullptr;
    capacity_ = 0;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// A value or none, for the macro layer: std::optional's interface where the
// library uses it, with a fraction of the functions per type, which is what
// an unoptimised build spends its time on.
template <class T>
class Option {
 public:
  Option() noexcept {}
  Option(std::nullopt_t) noexcept {}  // NOLINT: implicit by design
  Option(T&& value) : full_(true) { new (&value_) T(std::move(value)); }  // NOLINT
  Option(const T& value) : full_(true) { new (&value_) T(value); }        // NOLINT
  Option(Option&& other) noexcept : full_(other.full_) {
    if (full_) new (&value_) T(std::move(other.value_));
  }
  Option& operator=(Option&& other) noexcept {
    if (this != &other) {
      reset();
      if (other.full_) emplace(std::move(other.value_));
    }
    return *this;
  }
  // Only for types that copy.
  Option(const Option& other) : full_(other.full_) {
    if (full_) new (&value_) T(other.value_);
  }
  Option& operator=(const Option& other) {
    if (this != &other) {
      reset();
      if (other.full_) emplace(other.value_);
    }
    return *this;
  }
  ~Option() { reset(); }

  bool has_value() const noexcept { return full_; }
  explicit operator bool() const noexcept { return full_; }
  T& operator*() noexcept { return value_; }
  const T& operator*() const noexcept { return value_; }
  T* operator->() noexcept { return &value_; }
  const T* operator->() const noexcept { return &value_; }
  T value_or(T fallback) const { return full_ ? value_ : fallback; }

  template <class... A>
  T& emplace(A&&... args) {
    reset();
    new (&value_) T(std::forward<A>(args)...);
    full_ = true;
    return value_;
  }
  void reset() noexcept {
    if (full_) value_.~T();
    full_ = false;
  }
  // The value, moved out; none left behind.
  T take() {
    T out(std::move(value_));
    reset();
    return out;
  }

  friend bool operator==(const Option& o, std::nullopt_t) noexcept { return !o.full_; }
  friend bool operator!=(const Option& o, std::nullopt_t) noexcept { return o.full_; }

 private:
  union {
    T value_;
  };
  bool full_ = false;
};

// Owned UTF-8 text, for messages and the few texts the library makes.
class String {
 public:
  String() noexcept = default;
  String(std::string_view text) { append(text); }               // NOLINT: implicit by design
  String(const char* text) : String(std::string_view(text)) {}  // NOLINT
  // From any text that reads as a string_view, std::string among them.
  template <class S, class = decltype(std::string_view(std::declval<const S&>()))>
  String(const S& text) : String(std::string_view(text)) {}  // NOLINT
  String(String&& other) noexcept
      : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }
  String& operator=(String&& other) noexcept {
    String moved(std::move(other));
    std::swap(data_, moved.data_);
    std::swap(size_, moved.size_);
    std::swap(capacity_, moved.capacity_);
    return *this;
  }
  String(const String&) = delete;
  String& operator=(const String&) = delete;
  ~String() { ::operator delete(data_); }

  std::string_view view() const noexcept { return std::string_view(data_, size_); }
  operator std::string_view() const noexcept { return view(); }  // NOLINT
  const char* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

  String& append(std::string_view text);
  String& operator+=(std::string_view text) { return append(text); }
  String& operator+=(char c) { return append(std::string_view(&c, 1)); }

  friend bool operator==(const String& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator!=(const String& a, std::string_view b) noexcept { return a.view() != b; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

inline String operator+(String&& a, std::string_view b) {
  a.append(b);
  return std::move(a);
}
inline String operator+(std::string_view a, std::string_view b) {
  String s(a);
  s.append(b);
  return s;
}
inline String operator+(const char* a, const String& b) { return std::string_view(a) + b.view(); }
inline String operator+(const char* a, std::string_view b) { return std::string_view(a) + b; }

}  // namespace toolgate
