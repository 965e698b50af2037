// What the core is allowed to need from the compiler, and nothing more.
//
// The core (src/value, src/macro and the compiler's bridge) is built into
// every crate that depends on toolgate, by whatever C++17 compiler that
// user's machine has: g++, clang++, Apple clang, cl.exe, clang-cl. So it is
// freestanding: it includes no header at all, not even <stddef.h> (cl.exe
// finds that only with a developer prompt's INCLUDE), throws nothing, asks
// for no type information, has no global object that needs constructing or
// destroying and no function-local static that needs a guard, and calls no
// function of a C or C++ runtime. What it needs from outside (memory, the
// clock, one environment variable) it asks the host for (system.hpp).
//
// The build flags that keep it so:
//   GCC-style:  -std=c++17 -fno-exceptions -fno-rtti -pedantic-errors
//               (-nostdinc in our own CMake build, so a stray include fails)
//   MSVC-style: /std:c++17 /EHs-c- /GR- /Zl (no default CRT named in the
//               objects, so they link with the CRT that Rust chooses)
//
// The undefined symbols an object of the core may have, by object format;
// anything else is a dependency on a runtime we do not link:
//   ELF:    memcpy memmove memset memcmp (the compiler may emit calls to
//           them for copies and loops), __tls_get_addr (___tls_get_addr on
//           i386: the bridge's thread-local host pointer), __stack_chk_fail
//           (where the toolchain enables the stack protector by default),
//           _GLOBAL_OFFSET_TABLE_, and on 32-bit targets the 64-bit division
//           helpers of the compiler's own runtime library (__divdi3 __udivdi3
//           __moddi3 __umoddi3), which every C program links.
//   Mach-O: _memcpy _memmove _memset _memcmp __tlv_bootstrap
//           ___stack_chk_fail ___stack_chk_guard
//   COFF:   memcpy memmove memset memcmp _tls_index (thread-local storage),
//           __security_check_cookie __security_cookie (/GS), __chkstk
//           (frames over a page), _fltused (never: no floating point)
//
// The compiler builtins used, all of them here: __is_trivially_copyable,
// the predefined __UINT64_TYPE__ and its kind (g++ and clang),
// __builtin_trap and __builtin_memcpy (MSVC: __debugbreak and a plain loop). Each is available in
// g++ >= 5, clang >= 3.4 and cl.exe >= 19.14.
#pragma once

namespace toolgate {

// ---- sizes ---------------------------------------------------------------

// The same types as <stdint.h> names, so that the layers above, which include
// it, can mix the two: g++ and clang say which they are, and MSVC's are fixed.
using usize = decltype(sizeof(0));
using isize = decltype(static_cast<char*>(nullptr) - static_cast<char*>(nullptr));
#if defined(__UINT64_TYPE__) && defined(__INT64_TYPE__) && defined(__UINT32_TYPE__)
using u8 = __UINT8_TYPE__;
using i8 = __INT8_TYPE__;
using u16 = __UINT16_TYPE__;
using i16 = __INT16_TYPE__;
using u32 = __UINT32_TYPE__;
using i32 = __INT32_TYPE__;
using u64 = __UINT64_TYPE__;
using i64 = __INT64_TYPE__;
#else
using u8 = unsigned char;
using i8 = signed char;
using u16 = unsigned short;
using i16 = short;
using u32 = unsigned int;
using i32 = int;
using u64 = unsigned long long;
using i64 = long long;
#endif

static_assert(sizeof(u8) == 1 && sizeof(u16) == 2 && sizeof(u32) == 4 && sizeof(u64) == 8,
              "the fixed-width types");
static_assert(sizeof(usize) == sizeof(void*) && sizeof(isize) == sizeof(void*), "sizes");
static_assert(static_cast<u8>(-1) == 255 && static_cast<char>(-1) != 0, "bytes");

constexpr u16 kU16Max = static_cast<u16>(-1);
constexpr u32 kU32Max = static_cast<u32>(-1);
constexpr u64 kU64Max = static_cast<u64>(-1);
constexpr usize kUsizeMax = static_cast<usize>(-1);

// ---- inlining -----------------------------------------------------------------

// For the one-line helpers that an unoptimised build would otherwise emit and
// call as functions of their own: hundreds of them, each costing g++ more
// than its code. clang at -O0 is the other way round: it emits only the
// helpers a unit calls, cheaply, while its always-inliner costs more than
// the calls it removes (the whole library 0.78x the CPU with plain inline,
// measured side by side), so for clang they are plain inline functions.
#if defined(_MSC_VER) && !defined(__clang__)
#define TOOLGATE_INLINE __forceinline
#elif defined(__clang__)
#define TOOLGATE_INLINE inline
#else
#define TOOLGATE_INLINE __attribute__((always_inline)) inline
#endif

// ---- moving and forwarding -----------------------------------------------

namespace port {
template <class T>
struct RemoveRef {
  using type = T;
};
template <class T>
struct RemoveRef<T&> {
  using type = T;
};
template <class T>
struct RemoveRef<T&&> {
  using type = T;
};
template <class T>
T&& declval() noexcept;
// `type` only when T is U.
template <class T, class U>
struct OnlyFor {};
template <class T>
struct OnlyFor<T, T> {
  using type = T;
};
template <class T>
constexpr bool kTriviallyCopyable = __is_trivially_copyable(T);
}  // namespace port

template <class T>
TOOLGATE_INLINE constexpr typename port::RemoveRef<T>::type&& move(T&& value) noexcept {
  return static_cast<typename port::RemoveRef<T>::type&&>(value);
}
template <class T>
TOOLGATE_INLINE constexpr T&& forward(typename port::RemoveRef<T>::type& value) noexcept {
  return static_cast<T&&>(value);
}
template <class T>
TOOLGATE_INLINE constexpr T&& forward(typename port::RemoveRef<T>::type&& value) noexcept {
  return static_cast<T&&>(value);
}
// toolgate::move as a cast written in place: at -O0 each inlined call of the
// function is a block, a copy of its argument and one of its result, at every
// one of the library's hundreds of moves.
#define TOOLGATE_MOVE(...) \
  static_cast<typename ::toolgate::port::RemoveRef<decltype(__VA_ARGS__)>::type&&>(__VA_ARGS__)
template <class T>
constexpr void swap(T& a, T& b) noexcept {
  T moved(toolgate::move(a));
  a = toolgate::move(b);
  b = toolgate::move(moved);
}

// ---- bytes ----------------------------------------------------------------

namespace port {
// `n` bytes from `from` to `to`, which do not overlap; nothing when n is 0,
// whatever the pointers.
inline void copy_bytes(void* to, const void* from, usize n) noexcept {
  if (n == 0) return;
#if defined(__GNUC__) || defined(__clang__)
  __builtin_memcpy(to, from, n);
#else
  auto* t = static_cast<unsigned char*>(to);
  const auto* f = static_cast<const unsigned char*>(from);
  for (usize i = 0; i < n; ++i) t[i] = f[i];
#endif
}
}  // namespace port

// ---- placement ------------------------------------------------------------

// A tag of our own for placement new: the standard form is declared by <new>,
// which the core cannot include, and declaring it again would clash with
// <new> wherever the upper layers include both.
struct Place {};
constexpr Place kPlace{};

// ---- assertions ---------------------------------------------------------------

#if defined(_MSC_VER) && !defined(__clang__)
extern "C" void __debugbreak();
#pragma intrinsic(__debugbreak)
#define TOOLGATE_TRAP() __debugbreak()
#else
#define TOOLGATE_TRAP() __builtin_trap()
#endif

// A precondition of the core's own code, checked in debug builds: a breach is
// a bug of ours, never something a user's tokens can cause.
#ifdef NDEBUG
#define TOOLGATE_ASSERT(condition) static_cast<void>(0)
#else
#define TOOLGATE_ASSERT(condition) ((condition) ? static_cast<void>(0) : TOOLGATE_TRAP())
#endif

}  // namespace toolgate

// Not noexcept: a non-throwing allocation function may return null, so every
// placement through one would be a call, a test for null and a block for
// each outcome; this one is a pointer passed through.
TOOLGATE_INLINE void* operator new(toolgate::usize, void* where, toolgate::Place) { return where; }
// Never called (the placement cannot fail), but a placement new needs its
// matching delete to be declared.
inline void operator delete(void*, void*, toolgate::Place) noexcept {}
