// A file's text as --fix edits it: the way back from the lexer's offsets to
// the file's bytes, its lines, and the removal of a stretch with the white
// space that only served it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace toolgate::cli {

// From the lexer's offsets back to the file's: it drops a byte-order mark
// and reads CRLF as LF.
class SourceMap {
 public:
  explicit SourceMap(std::string_view original) {
    bom_ = original.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    std::size_t n = 0;
    for (std::size_t i = bom_; i < original.size(); ++i) {
      if (original[i] == '\r' && i + 1 < original.size() && original[i + 1] == '\n') {
        dropped_.push_back(n);  // where the LF lands in the lexer's text
      } else {
        ++n;
      }
    }
  }
  std::size_t operator()(std::size_t at) const {
    const auto before = std::lower_bound(dropped_.begin(), dropped_.end(), at);
    return bom_ + at + static_cast<std::size_t>(before - dropped_.begin());
  }

 private:
  std::size_t bom_ = 0;
  std::vector<std::size_t> dropped_;
};

struct Edit {
  std::size_t lo = 0;
  std::size_t hi = 0;
  std::string text;
  std::size_t request = 0;
  bool item = false;      // the removal of a dead item
  bool constant = false;  // `true` or `false` for a cfg!
};

// The order in which edits are made: by where they start; at one place an
// insertion before what spans from there, and of two spans the longer
// first, so that it holds the other.
inline bool made_before(const Edit& a, const Edit& b) {
  if (a.lo != b.lo) return a.lo < b.lo;
  const bool a_inserts = a.lo == a.hi;
  const bool b_inserts = b.lo == b.hi;
  if (a_inserts != b_inserts) return a_inserts;
  return a.hi > b.hi;
}

// Edits in the order they are made; insertions at one place keep the order
// they were given in.
inline void in_order(std::vector<Edit>& edits) {
  std::stable_sort(edits.begin(), edits.end(), made_before);
}

// The bytes [from, to) of `text` with the edits that lie within them made,
// [begin, end) in the order of made_before. Every rewrite of --fix is made
// here, under one rule for edits that overlap: one that starts within an
// edit made already is held by it, as it was made from text that is gone,
// except that a cut reaching past that edit cuts on to its own end (two
// removals that overlap remove both). `placed`, when given, gets for each
// edit where its text starts in the result, or npos for one not made.
template <class Edits>
std::string splice(std::string_view text, std::size_t from, std::size_t to, Edits begin,
                   Edits end, std::vector<std::size_t>* placed = nullptr) {
  if (placed != nullptr) {
    placed->assign(static_cast<std::size_t>(std::distance(begin, end)), std::string::npos);
  }
  std::string out;
  std::size_t at = from;
  std::size_t index = 0;
  for (Edits it = begin; it != end; ++it, ++index) {
    const Edit& e = *it;
    if (e.lo > to) break;
    if (e.lo < from || e.hi > to) continue;
    if (e.lo < at) {
      if (e.text.empty() && e.hi > at) at = e.hi;
      continue;
    }
    out.append(text.substr(at, e.lo - at));
    if (placed != nullptr) (*placed)[index] = out.size();
    out += e.text;
    at = e.hi;
  }
  out.append(text.substr(at, to - at));
  return out;
}

// The whole of `text` with `edits` made, given in order (in_order).
inline std::string splice(std::string_view text, const std::vector<Edit>& edits,
                          std::vector<std::size_t>* placed = nullptr) {
  return splice(text, 0, text.size(), edits.begin(), edits.end(), placed);
}

inline bool blank(char c) { return c == ' ' || c == '\t'; }

// The bytes of the file, and where its lines begin and end.
class Text {
 public:
  explicit Text(std::string_view t) : t_(t), begin_(t.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0) {}

  // Where the first line starts: after a byte-order mark.
  std::size_t begin() const { return begin_; }
  std::size_t line_start(std::size_t at) const {
    const std::size_t nl = at == 0 ? std::string_view::npos : t_.rfind('\n', at - 1);
    return nl == std::string_view::npos ? begin_ : nl + 1;
  }
  // The end of the line at `at`, before its newline.
  std::size_t line_end(std::size_t at) const {
    std::size_t e = std::min(t_.find('\n', at), t_.size());
    if (e > at && e < t_.size() && t_[e - 1] == '\r') --e;
    return e;
  }
  // Past the newline that ends the line at `at` (or the end of the text).
  std::size_t next_line(std::size_t at) const {
    const std::size_t nl = t_.find('\n', at);
    return nl == std::string_view::npos ? t_.size() : nl + 1;
  }
  std::size_t skip_blanks(std::size_t at) const {
    while (at < t_.size() && blank(t_[at])) ++at;
    return at;
  }
  bool only_blanks(std::size_t lo, std::size_t hi) const {
    for (std::size_t i = lo; i < hi; ++i) {
      if (!blank(t_[i])) return false;
    }
    return true;
  }
  bool blank_line(std::size_t start) const { return only_blanks(start, line_end(start)); }
  // Alone on its lines: only blanks before lo and after hi.
  bool own_lines(std::size_t lo, std::size_t hi) const {
    return only_blanks(line_start(lo), lo) && skip_blanks(hi) == line_end(hi);
  }
  char last_on_line(std::size_t start) const {
    std::size_t e = line_end(start);
    while (e > start && blank(t_[e - 1])) --e;
    return e > start ? t_[e - 1] : '\0';
  }
  char first_on_line(std::size_t start) const {
    const std::size_t b = skip_blanks(start);
    return b < line_end(start) ? t_[b] : '\0';
  }
  std::string newline_at(std::size_t at) const {
    const std::size_t e = line_end(at);
    return e < t_.size() && t_[e] == '\r' ? "\r\n" : "\n";
  }
  std::string_view slice(std::size_t lo, std::size_t hi) const { return t_.substr(lo, hi - lo); }
  char operator[](std::size_t at) const { return t_[at]; }
  std::size_t size() const { return t_.size(); }

 private:
  std::string_view t_;
  std::size_t begin_;
};

// Bytes [lo, hi) taken out with the white space that only served them:
// whole lines when they stand alone, and then one of two blank lines that
// would meet, or a blank line left at the start or end of a block;
// else the blanks after them (or before them, at the end of a line).
inline Edit removal(const Text& t, std::size_t lo, std::size_t hi) {
  if (!t.own_lines(lo, hi)) {
    const std::size_t after = t.skip_blanks(hi);
    if (after > hi) return Edit{lo, after, "", 0, false};
    std::size_t before = lo;
    const std::size_t start = t.line_start(lo);
    while (before > start && blank(t[before - 1])) --before;
    return Edit{before, hi, "", 0, false};
  }
  std::size_t from = t.line_start(lo);
  std::size_t to = t.next_line(hi);
  const bool at_start = from == t.begin();
  const std::size_t prev = at_start ? 0 : t.line_start(from - 1);
  const bool prev_blank = !at_start && t.blank_line(prev);
  const bool prev_opens = !at_start && t.last_on_line(prev) == '{';
  const bool next_exists = to < t.size();
  const bool next_blank = next_exists && t.blank_line(to);
  const bool next_closes = !next_exists || t.first_on_line(to) == '}';
  if ((at_start || prev_blank || prev_opens) && next_blank) {
    to = t.next_line(to);
  } else if (prev_blank && next_closes) {
    from = prev;
  }
  return Edit{from, to, "", 0, false};
}

}  // namespace toolgate::cli
