#include "text.hpp"

namespace toolgate::text {

Option<usize> invalid_utf8(Str text) {
  for (usize i = 0; i < text.size();) {
    if (static_cast<u8>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const usize n = decode(text, i).size;
    if (n == 0) return i;
    i += n;
  }
  return kNone;
}

LineCol line_col(Str text, usize offset) {
  LineCol lc;
  for (usize i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++lc.line;
      lc.column = 1;
    } else if (!is_continuation(text[i])) {
      ++lc.column;
    }
  }
  return lc;
}

Result<LineIndex, NoMemory> LineIndex::of(Str text) {
  LineIndex index(text);
  if (!index.starts_.push_back(0)) return NoMemory{};
  for (usize i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && !index.starts_.push_back(i + 1)) return NoMemory{};
  }
  return index;
}

LineCol LineIndex::at(usize offset) const {
  if (offset > text_.size()) offset = text_.size();
  if (starts_.empty()) return LineCol{};
  // The last line start at or before `offset`.
  usize lo = 0;
  usize hi = starts_.size();
  while (hi - lo > 1) {
    const usize mid = lo + (hi - lo) / 2;
    if (starts_[mid] <= offset) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  LineCol lc{static_cast<u32>(lo + 1), 1};
  for (usize i = starts_[lo]; i < offset; ++i) {
    if (!is_continuation(text_[i])) ++lc.column;
  }
  return lc;
}

usize LineIndex::offset(LineCol place) const {
  if (place.line == 0 || starts_.empty()) return 0;
  if (place.line > starts_.size()) return text_.size();
  usize i = starts_[place.line - 1];
  const usize end = place.line < starts_.size() ? starts_[place.line] - 1 : text_.size();
  for (u32 col = 1; col < place.column && i < end; ++col) {
    ++i;
    while (i < end && is_continuation(text_[i])) ++i;
  }
  return i;
}

}  // namespace toolgate::text
