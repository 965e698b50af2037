#include "items.hpp"

#include "constfn.hpp"

namespace toolgate::cli {
namespace {

// What an item can start with (after its visibility): a keyword of items
// or statements, or a macro call `path!…`.
bool item_start(const Trees& t, const Handles& v, std::size_t i) {
  static const char* const kItems[] = {"fn",     "const",  "static", "struct",     "enum",
                                       "union",  "trait",  "impl",   "mod",        "type",
                                       "extern", "unsafe", "async",  "default",    "auto",
                                       "safe",   "use",    "let",    "macro_rules"};
  if (!t.ident(v[i])) return false;
  for (const char* k : kItems) {
    if (t.at(v[i]).text == k) return true;
  }
  const std::optional<Path> p = t.read_path(v, i);
  return p && p->end < v.size() && t.punct(v[p->end], '!');
}

}  // namespace

const char kNotAnItem[] = "what it is on is not an item";

std::size_t first_attribute(const Trees& t, const Handles& v, std::size_t hash) {
  // `#!` `[…]` before it is an inner attribute, of what lies around.
  while (hash >= 2 && t.group(v[hash - 1], Delimiter::Bracket) && t.punct(v[hash - 2], '#')) {
    hash -= 2;
  }
  return hash;
}

// Its `;`, or the brace group of its body. A body in braces ends the item
// unless an `=` came before it at the top level (`const X: T = S { … };`),
// outside `<…>` where `=` names an associated type or a default; a `use`
// or `let` ends only at `;`. Where clauses may hold top-level commas.
Result<std::size_t, std::string> item_end(const Trees& t, const Handles& v, std::size_t i) {
  while (i + 1 < v.size() && t.punct(v[i], '#') && t.group(v[i + 1], Delimiter::Bracket)) i += 2;
  if (i < v.size() && t.ident(v[i], "pub")) {
    ++i;
    if (i < v.size() && t.group(v[i], Delimiter::Parenthesis)) ++i;
  }
  if (i >= v.size() || !item_start(t, v, i)) {
    return std::string(kNotAnItem);
  }
  const bool to_semicolon = t.ident(v[i], "use") || t.ident(v[i], "let");
  int angle = 0;
  bool assigned = false;
  for (; i < v.size(); ++i) {
    if (t.punct(v[i], ';')) return i;
    if (t.punct(v[i], '<')) {
      ++angle;
    } else if (t.punct(v[i], '>')) {
      const bool arrow = i > 0 && (t.joint(v[i - 1], '-') || t.joint(v[i - 1], '='));
      if (!arrow && angle > 0) --angle;
    } else if (t.punct(v[i], '=') && angle == 0 && !t.joint(v[i], '=')) {
      assigned = true;
    } else if (t.group(v[i], Delimiter::Brace) && angle == 0 && !assigned && !to_semicolon) {
      return i;
    }
  }
  return std::string("cannot tell where the item ends");
}

Result<std::size_t, std::string> const_place(const Trees& t, const Handles& v, std::size_t b,
                                             std::size_t last) {
  ConstPlace place;
  for (std::size_t i = b; i <= last; ++i) {
    const ConstPlace::Kind kind = t.ident(v[i])     ? ConstPlace::Ident
                                  : t.literal(v[i]) ? ConstPlace::Literal
                                                    : ConstPlace::Other;
    if (!place.next(kind, kind == ConstPlace::Ident ? std::string_view(t.at(v[i]).text) : "")) {
      continue;
    }
    const std::size_t at = b + place.before();
    if (at > b && t.ident(v[at - 1], "const")) return std::string("it is `const` already");
    return std::size_t{t.range(v[at]).lo};
  }
  return std::string("it is on no fn item");
}

}  // namespace toolgate::cli
