/*
 * Walks text character by character to find malformed UTF-8.
 */
#include "text.hpp"

namespace toolgate::text {

Option<usize> invalid_utf8(Str text) {
  for (usize i = 0; i < text.size();) {
    if (static_cast<u8>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const usize n = decode(text, i).size;
    // Here i is before the end, so size 0 means malformed bytes.
    if (n == 0) return i;
    i += n;
  }
  return kNone;
}

}  // namespace toolgate::text
