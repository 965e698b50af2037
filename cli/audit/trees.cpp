/*
 * Recognises paths such as `::a::b` in a token stream by index, without changing the stream.
 */
#include "trees.hpp"

namespace toolgate::cli {

std::optional<Path> Trees::read_path(const Handles& v, std::size_t i) const {
  Path p;
  if (colons(v, i)) {
    p.global = true;
    i += 2;
  }
  if (i >= v.size() || !ident(v[i])) return std::nullopt;
  p.segments.push_back(at(v[i]).text);
  ++i;
  // A `::` with no identifier after it is not consumed: for `a::<T>`, `end` is 1.
  while (colons(v, i) && i + 2 < v.size() && ident(v[i + 2])) {
    p.segments.push_back(at(v[i + 2]).text);
    i += 3;
  }
  p.end = i;
  return p;
}

bool Trees::path_start(const Handles& v, std::size_t i) const {
  if (colons(v, i)) return i == 0 || !(ident(v[i - 1]) || punct(v[i - 1], '>'));
  if (!ident(v[i])) return false;
  return !(i >= 2 && colons(v, i - 2));
}

}  // namespace toolgate::cli
