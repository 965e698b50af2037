// The few types the core is built from: a view of text, a value or none, an
// array that grows, and owned text. They stand in for the standard library,
// which the core does without (port.hpp says why).
//
// Memory comes from the host (system::allocate). A failed allocation is an
// answer, not an exception: the operations that allocate say whether they
// could and leave the container as it was when they could not, so that each
// step above can say so in its own result. The containers stay correct when
// what is put in comes from the container itself (an element of a Vec pushed
// onto it, a view of a String appended to it), when moved onto themselves,
// and for types aligned more strictly than the allocator's default.
#pragma once

#include "port.hpp"
#include "system.hpp"

namespace toolgate {

// ---- Str ----------------------------------------------------------------------

// A view of text that someone else owns: a pointer and a length.
class Str {
 public:
  static constexpr usize npos = kUsizeMax;

  TOOLGATE_INLINE constexpr Str() noexcept = default;
  TOOLGATE_INLINE constexpr Str(const char* data, usize size) noexcept : data_(data), size_(size) {}
  TOOLGATE_INLINE constexpr Str(const char* text) noexcept
      : data_(text), size_(length(text)) {}  // NOLINT
  // From any text with data() and size(): std::string_view and std::string in
  // the layers above the core.
  template <class S, class = decltype(static_cast<const char*>(port::declval<const S&>().data())),
            class = decltype(static_cast<usize>(port::declval<const S&>().size()))>
  TOOLGATE_INLINE constexpr Str(const S& text) noexcept
      : data_(text.data()), size_(text.size()) {}  // NOLINT
  // To the standard library's text types (std::string_view, std::string) in
  // the layers above the core, which have them: any type with a traits_type
  // that is made from a pointer and a length.
  template <class S, class = typename S::traits_type,
            class = decltype(S(static_cast<const char*>(nullptr), usize{}))>
  TOOLGATE_INLINE operator S() const {  // NOLINT: implicit by design
    return S(data_, size_);
  }

  TOOLGATE_INLINE constexpr const char* data() const noexcept { return data_; }
  TOOLGATE_INLINE constexpr usize size() const noexcept { return size_; }
  TOOLGATE_INLINE constexpr bool empty() const noexcept { return size_ == 0; }
  TOOLGATE_INLINE constexpr const char* begin() const noexcept { return data_; }
  TOOLGATE_INLINE constexpr const char* end() const noexcept { return data_ + size_; }
  TOOLGATE_INLINE constexpr char operator[](usize i) const noexcept {
    TOOLGATE_ASSERT(i < size_);
    return data_[i];
  }
  TOOLGATE_INLINE constexpr char front() const noexcept {
    TOOLGATE_ASSERT(size_ > 0);
    return data_[0];
  }
  TOOLGATE_INLINE constexpr char back() const noexcept {
    TOOLGATE_ASSERT(size_ > 0);
    return data_[size_ - 1];
  }

  // At most `n` bytes from `pos`; `pos` past the end gives the empty end.
  TOOLGATE_INLINE constexpr Str substr(usize pos, usize n = npos) const noexcept {
    if (pos > size_) pos = size_;
    if (n > size_ - pos) n = size_ - pos;
    return Str(data_ + pos, n);
  }
  TOOLGATE_INLINE constexpr void remove_prefix(usize n) noexcept {
    TOOLGATE_ASSERT(n <= size_);
    data_ += n;
    size_ -= n;
  }
  TOOLGATE_INLINE constexpr void remove_suffix(usize n) noexcept {
    TOOLGATE_ASSERT(n <= size_);
    size_ -= n;
  }
  TOOLGATE_INLINE constexpr bool starts_with(Str prefix) const noexcept {
    return prefix.size_ <= size_ && substr(0, prefix.size_) == prefix;
  }
  TOOLGATE_INLINE constexpr usize find(char c, usize from = 0) const noexcept {
    for (usize i = from; i < size_; ++i) {
      if (data_[i] == c) return i;
    }
    return npos;
  }
  // The first match at `from` or after; none when `from` is past the end
  // (npos included: `from + needle.size()` must not wrap around).
  constexpr usize find(Str needle, usize from = 0) const noexcept {
    if (from > size_ || needle.size_ > size_ - from) return npos;
    for (usize i = from; i <= size_ - needle.size_; ++i) {
      if (substr(i, needle.size_) == needle) return i;
    }
    return npos;
  }
  TOOLGATE_INLINE constexpr usize rfind(char c) const noexcept {
    for (usize i = size_; i > 0; --i) {
      if (data_[i - 1] == c) return i - 1;
    }
    return npos;
  }

  friend constexpr bool operator==(Str a, Str b) noexcept {
    if (a.size_ != b.size_) return false;
    for (usize i = 0; i < a.size_; ++i) {
      if (a.data_[i] != b.data_[i]) return false;
    }
    return true;
  }
  friend TOOLGATE_INLINE constexpr bool operator!=(Str a, Str b) noexcept { return !(a == b); }
  // Byte order, as unsigned bytes.
  friend TOOLGATE_INLINE constexpr bool operator<(Str a, Str b) noexcept {
    const usize n = a.size_ < b.size_ ? a.size_ : b.size_;
    for (usize i = 0; i < n; ++i) {
      const auto x = static_cast<u8>(a.data_[i]);
      const auto y = static_cast<u8>(b.data_[i]);
      if (x != y) return x < y;
    }
    return a.size_ < b.size_;
  }

 private:
  // Not forced inline: one loop for every text that is made from a pointer.
  static constexpr usize length(const char* text) noexcept {
    usize n = 0;
    while (text[n] != '\0') ++n;
    return n;
  }
  const char* data_ = "";
  usize size_ = 0;
};

// Writes `text` to a standard stream (what the tests print); the stream type
// is a template so that the core needs no header for it.
// Only for a Str itself, so that nothing else converts to one on the way.
template <class Stream, class T, class = typename Stream::traits_type,
          class = typename port::OnlyFor<T, Str>::type>
Stream& operator<<(Stream& out, const T& text) {
  out.write(text.data(), static_cast<decltype(out.width())>(text.size()));
  return out;
}

// ---- Option -------------------------------------------------------------------

// What an Option is made from when it is empty.
struct None {};
constexpr None kNone{};

namespace port {
// The storage of an Option: for a type that copies as bytes it is itself
// trivially copyable, so that it works in constant expressions (the reading
// of the compiler's version is one); for the rest it runs constructors and
// destructors by hand.
template <class T, bool = kTriviallyCopyable<T>>
class OptionStorage {
 public:
  TOOLGATE_INLINE constexpr OptionStorage() noexcept : none_(), full_(false) {}
  TOOLGATE_INLINE constexpr OptionStorage(T value) noexcept
      : value_(TOOLGATE_MOVE(value)), full_(true) {}

 protected:
  TOOLGATE_INLINE void destroy() noexcept { full_ = false; }
  template <class... A>
  TOOLGATE_INLINE void construct(A&&... args) {
    new (&value_, kPlace) T(static_cast<A&&>(args)...);
    full_ = true;
  }
  union {
    char none_;
    T value_;
  };
  bool full_;
};

template <class T>
class OptionStorage<T, false> {
 public:
  TOOLGATE_INLINE OptionStorage() noexcept : none_(), full_(false) {}
  TOOLGATE_INLINE OptionStorage(T&& value) noexcept : full_(true) {
    new (&value_, kPlace) T(TOOLGATE_MOVE(value));
  }
  TOOLGATE_INLINE OptionStorage(OptionStorage&& other) noexcept : full_(other.full_) {
    if (full_) new (&value_, kPlace) T(TOOLGATE_MOVE(other.value_));
  }
  OptionStorage& operator=(OptionStorage&& other) noexcept {
    if (this != &other) {
      destroy();
      if (other.full_) construct(TOOLGATE_MOVE(other.value_));
    }
    return *this;
  }
  OptionStorage(const OptionStorage&) = delete;
  OptionStorage& operator=(const OptionStorage&) = delete;
  TOOLGATE_INLINE ~OptionStorage() { destroy(); }

 protected:
  TOOLGATE_INLINE void destroy() noexcept {
    if (full_) value_.~T();
    full_ = false;
  }
  template <class... A>
  TOOLGATE_INLINE void construct(A&&... args) {
    new (&value_, kPlace) T(static_cast<A&&>(args)...);
    full_ = true;
  }
  union {
    char none_;
    T value_;
  };
  bool full_;
};
}  // namespace port

// A value or none. Copies where T is plain bytes, moves otherwise.
template <class T>
class Option : public port::OptionStorage<T> {
  using Base = port::OptionStorage<T>;

 public:
  TOOLGATE_INLINE constexpr Option() noexcept = default;
  // Spelled out only so that an unoptimised build inlines them.
  TOOLGATE_INLINE constexpr Option(const Option&) = default;
  TOOLGATE_INLINE constexpr Option(Option&&) noexcept = default;
  TOOLGATE_INLINE Option& operator=(const Option&) = default;
  TOOLGATE_INLINE Option& operator=(Option&&) noexcept = default;
  TOOLGATE_INLINE ~Option() = default;
  TOOLGATE_INLINE constexpr Option(None) noexcept {}  // NOLINT: implicit by design
  TOOLGATE_INLINE constexpr Option(T value) noexcept : Base(TOOLGATE_MOVE(value)) {}  // NOLINT

  TOOLGATE_INLINE constexpr bool has_value() const noexcept { return this->full_; }
  TOOLGATE_INLINE constexpr explicit operator bool() const noexcept { return this->full_; }
  TOOLGATE_INLINE constexpr T& operator*() noexcept {
    TOOLGATE_ASSERT(this->full_);
    return this->value_;
  }
  TOOLGATE_INLINE constexpr const T& operator*() const noexcept {
    TOOLGATE_ASSERT(this->full_);
    return this->value_;
  }
  // Each accessor says all it does itself: at -O0 every layer of inlined
  // call is code of its own.
  TOOLGATE_INLINE constexpr T* operator->() noexcept {
    TOOLGATE_ASSERT(this->full_);
    return &this->value_;
  }
  TOOLGATE_INLINE constexpr const T* operator->() const noexcept {
    TOOLGATE_ASSERT(this->full_);
    return &this->value_;
  }
  TOOLGATE_INLINE constexpr T value_or(T fallback) const noexcept {
    return this->full_ ? this->value_ : fallback;
  }

  // The arguments may be (or refer into) the value held: the new value is
  // made before the old one goes.
  template <class... A>
  TOOLGATE_INLINE T& emplace(A&&... args) {
    T fresh(static_cast<A&&>(args)...);
    this->destroy();
    this->construct(TOOLGATE_MOVE(fresh));
    return this->value_;
  }
  // The value, moved out; none left behind.
  TOOLGATE_INLINE T take() noexcept {
    TOOLGATE_ASSERT(this->full_);
    T out(TOOLGATE_MOVE(this->value_));
    this->destroy();
    return out;
  }

  friend constexpr bool operator==(const Option& o, None) noexcept { return !o.full_; }
  friend constexpr bool operator!=(const Option& o, None) noexcept { return o.full_; }
};

// ---- Vec ----------------------------------------------------------------------

namespace port {
// The body that every Vec shares, whatever its element type, compiled once:
// the elements move between buffers as bytes. So a Vec's element type must be
// one that a byte copy moves, which every type the core keeps in one is (none
// points into itself); its constructors and destructor are still run where
// an element is made or destroyed.
class VecBody {
 protected:
  TOOLGATE_INLINE VecBody() noexcept = default;
  TOOLGATE_INLINE VecBody(VecBody&& other) noexcept
      : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }
  VecBody(const VecBody&) = delete;
  VecBody& operator=(const VecBody&) = delete;
  ~VecBody() = default;

  void swap_body(VecBody& other) noexcept;

  // Where the next element is to be made: after the last one, or in a fresh
  // buffer of twice the room that commit() then moves the others into. `at`
  // is null when there was no memory, and nothing has changed.
  struct Slot {
    void* at;
    void* fresh;
    usize capacity;
  };
  Slot next_slot(usize size, usize align) noexcept;
  // Counts the element made at `slot.at`, the old buffer given up for the
  // fresh one, if any.
  void commit(const Slot& slot, usize size, usize align) noexcept;
  bool reserve_bytes(usize n, usize size, usize align) noexcept;
  // The buffer given back; the elements must have been destroyed.
  void free_buffer(usize size, usize align) noexcept;

  void* data_ = nullptr;
  usize size_ = 0;
  usize capacity_ = 0;

 private:
  void adopt(void* fresh, usize capacity, usize size, usize align) noexcept;
};
}  // namespace port

// A growable array of movable values (see port::VecBody for what they must be).
template <class T>
class Vec : private port::VecBody {
 public:
  TOOLGATE_INLINE Vec() noexcept = default;
  TOOLGATE_INLINE Vec(Vec&& other) noexcept : VecBody(TOOLGATE_MOVE(other)) {}
  // Moving onto itself keeps the elements: the move takes them out and the
  // swap puts them back.
  Vec& operator=(Vec&& other) noexcept {
    Vec moved(TOOLGATE_MOVE(other));
    swap_body(moved);
    return *this;
  }
  Vec(const Vec&) = delete;
  Vec& operator=(const Vec&) = delete;
  ~Vec() {
    clear();
    free_buffer(sizeof(T), alignof(T));
  }

  TOOLGATE_INLINE void swap(Vec& other) noexcept { swap_body(other); }

  TOOLGATE_INLINE usize size() const noexcept { return size_; }
  TOOLGATE_INLINE bool empty() const noexcept { return size_ == 0; }
  TOOLGATE_INLINE T* begin() noexcept { return static_cast<T*>(data_); }
  TOOLGATE_INLINE T* end() noexcept { return static_cast<T*>(data_) + size_; }
  TOOLGATE_INLINE const T* begin() const noexcept { return static_cast<const T*>(data_); }
  TOOLGATE_INLINE const T* end() const noexcept { return static_cast<const T*>(data_) + size_; }
  TOOLGATE_INLINE T& operator[](usize i) noexcept {
    TOOLGATE_ASSERT(i < size_);
    return static_cast<T*>(data_)[i];
  }
  TOOLGATE_INLINE const T& operator[](usize i) const noexcept {
    TOOLGATE_ASSERT(i < size_);
    return static_cast<const T*>(data_)[i];
  }
  TOOLGATE_INLINE T& front() noexcept {
    TOOLGATE_ASSERT(size_ > 0);
    return static_cast<T*>(data_)[0];
  }
  TOOLGATE_INLINE const T& front() const noexcept {
    TOOLGATE_ASSERT(size_ > 0);
    return static_cast<const T*>(data_)[0];
  }
  TOOLGATE_INLINE T& back() noexcept {
    TOOLGATE_ASSERT(size_ > 0);
    return static_cast<T*>(data_)[size_ - 1];
  }
  TOOLGATE_INLINE const T& back() const noexcept {
    TOOLGATE_ASSERT(size_ > 0);
    return static_cast<const T*>(data_)[size_ - 1];
  }

  // False when there was no memory; `value` is then left as it was.
  [[nodiscard]] TOOLGATE_INLINE bool push_back(T&& value) {
    return emplace_back(TOOLGATE_MOVE(value)) != nullptr;
  }
  [[nodiscard]] TOOLGATE_INLINE bool push_back(const T& value) {
    return emplace_back(value) != nullptr;
  }
  // The new element, or null when there was no memory. The arguments may be
  // (or refer to) elements of this Vec: the new element is made from them
  // before any old one moves.
  template <class... A>
  [[nodiscard]] T* emplace_back(A&&... args) {
    const Slot slot = next_slot(sizeof(T), alignof(T));
    if (slot.at == nullptr) return nullptr;
    T* made = new (slot.at, kPlace) T(static_cast<A&&>(args)...);
    commit(slot, sizeof(T), alignof(T));
    return made;
  }
  TOOLGATE_INLINE void pop_back() noexcept {
    TOOLGATE_ASSERT(size_ > 0);
    --size_;
    static_cast<T*>(data_)[size_].~T();
  }
  void clear() noexcept {
    if constexpr (!port::kTriviallyCopyable<T>) {
      while (size_ > 0) pop_back();
    }
    size_ = 0;
  }
  // Room for `n` elements in all; false when there was no memory.
  [[nodiscard]] TOOLGATE_INLINE bool reserve(usize n) {
    return reserve_bytes(n, sizeof(T), alignof(T));
  }
};

// ---- String -------------------------------------------------------------------

// Owned UTF-8 text, for messages and the few texts the library makes. An
// append that finds no memory leaves the text as it was and marks it lost:
// a message made from a lost text says "out of memory", never half of itself.
class String {
 public:
  String() noexcept = default;
  String(Str text) noexcept;             // NOLINT: implicit by design
  String(const char* text) noexcept;// NOLINT
  TOOLGATE_INLINE String(const char* data, usize size) : String(Str(data, size)) {}
  // From the standard library's text types, in the layers above the core.
  template <class S, class = typename S::traits_type>
  String(const S& text) : String(Str(text.data(), text.size())) {}  // NOLINT
  TOOLGATE_INLINE String(String&& other) noexcept
      : data_(other.data_), size_(other.size_), capacity_(other.capacity_), lost_(other.lost_) {
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
    other.lost_ = false;
  }
  String& operator=(String&& other) noexcept;
  String(const String&) = delete;
  String& operator=(const String&) = delete;
  ~String();

  // (Str converts from a String by its data() and size().)
  TOOLGATE_INLINE Str view() const noexcept { return Str(data(), size_); }
  // To the standard library's text types, as Str converts.
  template <class S, class = typename S::traits_type,
            class = decltype(S(static_cast<const char*>(nullptr), usize{}))>
  TOOLGATE_INLINE operator S() const {  // NOLINT: implicit by design
    return S(data(), size_);
  }
  TOOLGATE_INLINE const char* data() const noexcept { return data_ == nullptr ? "" : data_; }
  TOOLGATE_INLINE usize size() const noexcept { return size_; }
  TOOLGATE_INLINE bool empty() const noexcept { return size_ == 0; }
  // Some text was lost to a failed allocation.
  TOOLGATE_INLINE bool lost() const noexcept { return lost_; }
  // An empty text marked lost, which needs no memory.
  TOOLGATE_INLINE static String lost_text() noexcept {
    String s;
    s.lost_ = true;
    return s;
  }

  // `text` may be a view of this String's own text.
  String& append(Str text) noexcept;
  TOOLGATE_INLINE String& append(const String& text) noexcept {
    if (text.lost_) lost_ = true;
    return append(text.view());
  }
  String& operator+=(Str text) noexcept { return append(text); }
  String& operator+=(char c) noexcept { return append(Str(&c, 1)); }

  friend bool operator==(const String& a, Str b) noexcept { return a.view() == b; }
  friend bool operator!=(const String& a, Str b) noexcept { return a.view() != b; }

 private:
  char* data_ = nullptr;
  usize size_ = 0;
  usize capacity_ = 0;
  bool lost_ = false;
};

inline String operator+(String&& a, Str b) {
  a.append(b);
  return TOOLGATE_MOVE(a);
}
inline String operator+(String&& a, const String& b) {
  a.append(b);
  return TOOLGATE_MOVE(a);
}
inline String operator+(String&& a, const char* b) { return TOOLGATE_MOVE(a) + Str(b); }
inline String operator+(Str a, Str b) {
  String s(a);
  s.append(b);
  return s;
}
inline String operator+(Str a, const String& b) {
  String s(a);
  s.append(b);
  return s;
}
inline String operator+(Str a, const char* b) { return a + Str(b); }
inline String operator+(const char* a, Str b) { return Str(a) + b; }
inline String operator+(const char* a, const String& b) { return Str(a) + b; }

}  // namespace toolgate
