// Our own host: tokens as plain C++ values, owned by a Session that stands
// for one macro call. While a Session is alive on a thread it is the host
// that the library's token types talk to on that thread.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "host.hpp"

namespace toolgate::local {

// Where a span points: bytes [lo, hi) of one of the session's sources.
struct SpanRange {
  std::uint32_t source = 0;
  std::uint32_t lo = 0;
  std::uint32_t hi = 0;
};

// How a delimiter is written; invisible groups as « ».
inline const char* open_text(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return "(";
    case Delimiter::Bracket: return "[";
    case Delimiter::Brace: return "{";
    case Delimiter::None: return "\u00AB";
  }
  return "";
}

inline const char* close_text(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis: return ")";
    case Delimiter::Bracket: return "]";
    case Delimiter::Brace: return "}";
    case Delimiter::None: return "\u00BB";
  }
  return "";
}

struct Tree {
  TreeKind kind = TreeKind::Punct;
  Delimiter delimiter = Delimiter::None;
  Spacing spacing = Spacing::Alone;
  char32_t ch = 0;
  std::string text;   // identifiers and literals
  Handle stream = 0;  // groups: the trees between the delimiters
  Span span;
};

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The session installed on this thread. Calling a host operation with none
  // installed is a programming error and aborts.
  static Session& current();

  // Adds a source text, for spans to point into; returns its index.
  std::uint32_t add_source(std::string name, std::string text);
  std::string_view source_name(std::uint32_t source) const { return sources_[source].name; }
  std::string_view source_text(std::uint32_t source) const { return sources_[source].text; }

  Span make_span(SpanRange range);
  SpanRange range(Span span) const { return spans_[span.id]; }
  // The span that Span::call_site() returns; until set, a span of its own
  // that points into no source.
  void set_call_site(Span span) { call_site_ = span; }
  Span call_site() const { return call_site_; }
  bool is_synthetic_call_site(Span span) const { return span.id == 0; }

  // The source text a span covers (empty for the synthetic call site).
  std::string_view snippet(Span span) const;
  // 1-based line and column (in characters) of a span's start.
  struct LineCol {
    std::uint32_t line;
    std::uint32_t column;
  };
  LineCol line_col(Span span) const;

  // Token storage, addressed by the handles the library holds.
  Handle add_tree(Tree tree);
  Tree& tree(Handle h) { return trees_.at(h); }
  const Tree& tree(Handle h) const { return trees_.at(h); }
  Handle add_stream(std::vector<Handle> trees = {});
  std::vector<Handle>& stream(Handle h) { return streams_.at(h); }
  const std::vector<Handle>& stream(Handle h) const { return streams_.at(h); }

  struct Iter {
    Handle stream;
    std::size_t pos;
  };
  Handle add_iter(Handle stream);
  Iter& iter(Handle h) { return iters_.at(h); }

 private:
  struct Source {
    std::string name;
    std::string text;
  };
  std::vector<Source> sources_;
  std::vector<SpanRange> spans_;
  // Deques: references (and the texts handed out) stay valid as they grow.
  std::deque<Tree> trees_;
  std::deque<std::vector<Handle>> streams_;
  std::vector<Iter> iters_;
  Span call_site_;
  Session* previous_;
};

}  // namespace toolgate::local
