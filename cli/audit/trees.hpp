// A file's token trees in the local session, read by their shapes: marks,
// identifiers, groups and paths, as the search for gates meets them.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "session.hpp"

namespace toolgate::cli {

using Handles = std::vector<Handle>;

struct Path {
  std::vector<std::string_view> segments;
  bool global = false;  // a leading `::`
  std::size_t end = 0;  // index after the last segment
};

class Trees {
 public:
  explicit Trees(const local::Session& s) : s_(s) {}

  const local::Tree& at(Handle h) const { return s_.tree(h); }
  bool punct(Handle h, char32_t c) const {
    const local::Tree& t = at(h);
    return t.kind == TreeKind::Punct && t.ch == c;
  }
  // A mark that joins the next one, as `-` in `->`.
  bool joint(Handle h, char32_t c) const { return punct(h, c) && at(h).spacing == Spacing::Joint; }
  bool ident(Handle h) const { return at(h).kind == TreeKind::Ident; }
  bool ident(Handle h, std::string_view text) const { return ident(h) && at(h).text == text; }
  bool literal(Handle h) const { return at(h).kind == TreeKind::Literal; }
  bool group(Handle h) const { return at(h).kind == TreeKind::Group; }
  bool group(Handle h, Delimiter d) const { return group(h) && at(h).delimiter == d; }
  const Handles& contents(Handle g) const { return s_.stream(at(g).stream); }
  local::SpanRange range(Handle h) const { return s_.range(at(h).span); }

  // `::` as a path separator: a Joint `:` then a `:`.
  bool colons(const Handles& v, std::size_t i) const {
    return i + 1 < v.size() && joint(v[i], ':') && punct(v[i + 1], ':');
  }
  std::optional<Path> read_path(const Handles& v, std::size_t i) const;
  // Where a path can begin: not in the middle of one (`a::toolgate`).
  bool path_start(const Handles& v, std::size_t i) const;

  // Every stream of the file, once: the top level and every group's
  // contents, found with a stack.
  template <class Visit>
  void each_stream(const Handles& top, Visit visit) const {
    std::vector<const Handles*> todo{&top};
    while (!todo.empty()) {
      const Handles* v = todo.back();
      todo.pop_back();
      visit(*v);
      for (const Handle h : *v) {
        if (group(h)) todo.push_back(&contents(h));
      }
    }
  }

 private:
  const local::Session& s_;
};

}  // namespace toolgate::cli
