/*
 * Builds the text of errors, warnings and notes, with the source lines they concern. place_of
 * turns spans of a session into a Place, and render writes the message and leaves the snippet to
 * render_place. That function picks the lines the span touches, and shown maps their bytes to
 * display columns so that the carets line up. Nothing is printed here: the callers get strings and
 * pass in the colour choice, which use_color can make.
 */
#include "diagnostic.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform.hpp"

namespace toolgate::cli {
namespace {

const char kRed[] = "\x1b[1;31m";
const char kBlue[] = "\x1b[1;34m";
const char kBold[] = "\x1b[1m";
const char kYellow[] = "\x1b[1;33m";
const char kReset[] = "\x1b[0m";

// The line as shown: tabs as four spaces, other control characters as a
// space, so that the carets line up. `cols` gets the display column at which
// each byte of the line starts (one more entry for the end of the line).
std::string shown(std::string_view line, std::vector<std::size_t>& cols) {
  std::string out;
  std::size_t col = 0;
  cols.assign(line.size() + 1, 0);
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Recorded before the column moves on, so each entry is where its byte starts. A tab followed
    // by `x` gives 0, 4 and, for the end, 5. Continuation bytes of UTF-8 add no column, so a
    // two-byte letter counts as one.
    cols[i] = col;
    const char c = line[i];
    if (c == '\t') {
      out += "    ";
      col += 4;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      out += ' ';
      ++col;
    } else {
      out += c;
      if (!text::is_continuation(c)) ++col;
    }
  }
  cols[line.size()] = col;
  return out;
}

std::string paint(bool color, const char* code, std::string_view text) {
  if (!color) return std::string(text);
  return std::string(code) + std::string(text) + kReset;
}

}  // namespace

bool use_color(int fd) {
  const char* no_color = std::getenv("NO_COLOR");
  // An empty NO_COLOR counts as not set.
  if (no_color != nullptr && *no_color != '\0') return false;
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::string_view(term) == "dumb") return false;
  return platform::is_terminal(fd);
}

std::string render(std::string_view message, const std::optional<Place>& place, bool color) {
  std::string out = paint(color, kRed, "error");
  out += paint(color, kBold, ": " + std::string(message));
  out += '\n';
  // The second newline is the blank line that render_place would otherwise add.
  if (!place) return out + '\n';
  return out + render_place(*place, color);
}

std::string render_place(const Place& where, bool color) {
  const Place* place = &where;
  std::string out;
  const std::string_view text = place->text;
  // The order matters: lo is cut to the text first, then hi to the range from lo to the end. A
  // span beyond the text or reversed becomes a short or empty one and never indexes outside.
  const std::size_t lo = std::min(place->lo, text.size());
  const std::size_t hi = std::clamp(place->hi, lo, text.size());
  const text::LineCol at =
      place->lines != nullptr ? place->lines->at(lo) : text::line_col(text, lo);

  // The lines the span touches; at most the first two and the last two.
  struct Line {
    std::uint32_t number;
    std::size_t begin, end;  // bytes of the line, without its newline
  };
  std::vector<Line> lines;
  // The search starts one byte before lo, so a span that begins on a newline belongs to the line
  // which that newline ends. In `ab`, newline, `cd`, lo 2 gives the line at 0 and lo 3 the line at
  // 3. A lo of 0 is kept apart because lo - 1 would wrap.
  std::size_t begin = text.rfind('\n', lo == 0 ? std::string_view::npos : lo - 1);
  begin = (lo == 0 || begin == std::string_view::npos) ? 0 : begin + 1;
  for (std::uint32_t n = at.line;; ++n) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(Line{n, begin, end});
    // Stops at the line holding the last byte, hi - 1. A span that ends with a newline thus does
    // not draw the line after it. An empty span has no last byte and uses hi itself.
    if (end >= (hi > lo ? hi - 1 : hi) || end == text.size()) break;
    begin = end + 1;
  }
  // The last number is the widest, so the padding of the others never goes below zero.
  const std::uint32_t last = lines.back().number;
  const std::size_t width = std::to_string(last).size();
  const std::string pad(width, ' ');
  const std::string bar = paint(color, kBlue, pad + " |");

  out += pad + paint(color, kBlue, "--> ") + std::string(place->file) + ':' +
         std::to_string(at.line) + ':' + std::to_string(at.column) + '\n';
  out += bar + '\n';
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines.size() > 4 && k == 2) {
      out += paint(color, kBlue, "...") + '\n';
      k = lines.size() - 3;
      continue;
    }
    const Line& l = lines[k];
    std::vector<std::size_t> cols;
    const std::string_view raw = text.substr(l.begin, l.end - l.begin);
    const std::string line = shown(raw, cols);
    const std::string number = std::to_string(l.number);
    out += paint(color, kBlue, std::string(width - number.size(), ' ') + number + " |");
    out += line.empty() ? "" : " " + line;
    out += '\n';
    // Carets under the part of this line that the span covers.
    // On the lines after the first, from the line's first character that is
    // not white space.
    std::size_t from = std::max(lo, l.begin) - l.begin;
    if (k > 0) {
      while (from < raw.size() && (raw[from] == ' ' || raw[from] == '\t')) ++from;
    }
    const std::size_t to = std::min(hi, l.end) - l.begin;
    const std::size_t c0 = cols[std::min(from, raw.size())];
    std::size_t c1 = cols[std::min(std::max(to, from), raw.size())];
    // An empty span, or a later line of white space only, still gets one caret.
    if (c1 <= c0) c1 = c0 + 1;
    out += bar + ' ' + std::string(c0, ' ') + paint(color, kRed, std::string(c1 - c0, '^')) + '\n';
  }
  return out + '\n';
}

std::string render_note(std::string_view message, bool color) {
  return paint(color, kBold, "note") + ": " + std::string(message) + "\n";
}

std::string render_warning(std::string_view message, bool color) {
  return paint(color, kYellow, "warning") + paint(color, kBold, ": " + std::string(message)) + "\n";
}

// The Place has no line index, so render_place counts the line from the text. It holds only views,
// so the session must outlive it.
std::optional<Place> place_of(const local::Session& session, local::SpanRange range) {
  return Place{session.source_name(range.source), session.source_text(range.source), range.lo,
               range.hi};
}

std::optional<Place> place_of(const local::Session& session, const Error& error) {
  // Without a real begin there is nothing to point at, and the message is shown alone.
  if (session.is_synthetic_call_site(error.begin)) return std::nullopt;
  const local::SpanRange b = session.range(error.begin);
  local::SpanRange r = b;
  if (!session.is_synthetic_call_site(error.end)) {
    const local::SpanRange e = session.range(error.end);
    // One Place covers one source, so an end in another source is dropped and only the begin span
    // is marked. Otherwise 10 to 14 and 20 to 23 join to 10 to 23, and the maximum keeps an
    // earlier end from shortening the begin.
    if (e.source == b.source) r.hi = std::max(b.hi, e.hi);
  }
  return place_of(session, r);
}

}  // namespace toolgate::cli
