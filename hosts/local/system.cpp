// Our own host's side of what the core needs from outside (system.hpp of the
// core): memory from the C++ allocator, the clock and the environment from
// the C library. A failed allocation is the null answer that the core
// reports in its results; nothing is counted or marked here.
#include <cstdlib>
#include <ctime>
#include <map>
#include <new>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "base.hpp"

namespace toolgate {

// The one form of operator new that the library's memory comes through:
// a test that replaces it sees every allocation the library asks for.
void* system::allocate(usize size, usize align) noexcept {
  return ::operator new(size, std::align_val_t(align), std::nothrow);
}

void system::deallocate(void* block, usize, usize align) noexcept {
  if (block != nullptr) ::operator delete(block, std::align_val_t(align));
}

i64 system::unix_seconds() noexcept { return static_cast<i64>(std::time(nullptr)); }

#ifdef _WIN32
// The process's own environment: the C runtime's copy cannot hold a variable
// set to nothing, which cargo sets (CARGO_PKG_RUST_VERSION without a
// rust-version). Each value stays where it is until its name is read again.
system::EnvValue system::env(const char* name) noexcept {
  thread_local std::map<std::string, std::string> values;
  SetLastError(ERROR_SUCCESS);
  const DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return EnvValue{false, "", 0};
    return EnvValue{true, "", 0};
  }
  // `size` counts the terminating NUL: an empty value needs 1.
  std::string& value = values[name];
  value.assign(size, '\0');
  SetLastError(ERROR_SUCCESS);
  const DWORD written = GetEnvironmentVariableA(name, value.data(), size);
  if (written >= size || (written == 0 && GetLastError() != ERROR_SUCCESS)) {
    return EnvValue{false, "", 0};
  }
  value.resize(written);
  return EnvValue{true, value.data(), value.size()};
}
#else
system::EnvValue system::env(const char* name) noexcept {
  const char* value = std::getenv(name);
  if (value == nullptr) return EnvValue{false, "", 0};
  return EnvValue{true, value, Str(value).size()};
}
#endif

}  // namespace toolgate
