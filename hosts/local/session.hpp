// Our own host: tokens as plain C++ values, owned by a Session that stands
// for one macro call. While a Session is alive on a thread it is the host
// that the library's token types talk to on that thread.
//
// A token costs a few words: its tree record (24 bytes) and its place in a
// stream (4 bytes); one read from a source needs no span of its own, and a
// span made apart takes 8 bytes. Texts are not copied: an identifier or
// literal read from a source is a range of that source's text, and only the
// texts the session makes itself (a normalised identifier, a doc comment's
// string, what the library creates) live in a side arena.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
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

// A text of the current session: bytes [offset, offset + size) of the one
// address space that its sources and its arena share. Eight bytes where a
// string_view would take sixteen; it reads as a string_view through the
// session installed on the thread, which is the one that made it.
struct Text {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;

  operator std::string_view() const;  // NOLINT: reads like the text it names
};
bool operator==(Text a, std::string_view b);
bool operator!=(Text a, std::string_view b);

struct Tree {
  Text text;  // identifiers and literals
  Span span;
  Handle stream = 0;  // groups: the trees between the delimiters
  char32_t ch = 0;    // punctuation
  TreeKind kind = TreeKind::Punct;
  Delimiter delimiter = Delimiter::None;
  Spacing spacing = Spacing::Alone;
};

// Elements in blocks of 4096 that never move: references stay valid as it
// grows, and growing copies nothing, so a file's worth of tokens needs no
// second copy while the storage doubles.
template <class T>
class BlockVector {
 public:
  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return blocks_[i >> kShift][i & kMask]; }
  const T& operator[](std::size_t i) const { return blocks_[i >> kShift][i & kMask]; }
  void push_back(const T& value) {
    // A block kept by clear() serves again.
    if ((size_ >> kShift) == blocks_.size()) blocks_.push_back(std::make_unique<T[]>(kMask + 1));
    (*this)[size_++] = value;
  }
  // Empties it and keeps its blocks, for the next elements.
  void clear() { size_ = 0; }

 private:
  static constexpr std::size_t kShift = 12;
  static constexpr std::size_t kMask = (std::size_t{1} << kShift) - 1;
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
};

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Forgets every source, tree, span, stream, iterator and text, as a new
  // session would start, but keeps the memory of its tables for the next
  // file: reading files one after another in one session does not take and
  // give back a file's worth of memory for each.
  void clear();

  // The session installed on this thread. Calling a host operation with none
  // installed is a programming error and aborts.
  static Session& current();

  // Adds a source text, for spans to point into; returns its index.
  std::uint32_t add_source(std::string name, std::string text);
  std::string_view source_name(std::uint32_t source) const { return sources_[source].name; }
  std::string_view source_text(std::uint32_t source) const { return sources_[source].text; }

  // A span is an entry of the span table, or, for a tree whose text is the
  // very bytes it covers in a source (most of what the lexer reads), that
  // tree itself: such a token needs no span of its own.
  Span make_span(SpanRange range) {
    if (spans_.size() >= kTreeSpan) out_of_handles();
    const std::uint32_t base = sources_[range.source].base;
    spans_.push_back(Place{base + range.lo, base + range.hi});
    return Span{static_cast<std::uint32_t>(spans_.size() - 1)};
  }
  SpanRange range(Span span) const;
  // The span that Span::call_site() returns; until set, a span of its own
  // that points into no source.
  void set_call_site(Span span) { call_site_ = span; }
  Span call_site() const { return call_site_; }
  bool is_synthetic_call_site(Span span) const { return span.id == 0; }

  // The source text a span covers (empty for the synthetic call site).
  std::string_view snippet(Span span) const;

  // Texts: a range of a source, or a copy kept in the session's arena.
  Text source_range(std::uint32_t source, std::uint32_t lo, std::uint32_t hi) const {
    return Text{sources_[source].base + lo, hi - lo};
  }
  Text keep(std::string_view text);
  std::string_view text(Text t) const;

  // Token storage, addressed by the handles the library holds. A handle
  // names a tree, a stream or an iterator, never 0. One that names nothing
  // of the kind asked for is a fault (see fault()): the answer is then an
  // empty tree or stream, never another object.
  Handle add_tree(const Tree& tree) {
    const Handle h = tagged(kTreeTag, trees_.size());
    trees_.push_back(tree);
    return h;
  }
  // A tree whose span is the bytes of its text, which a source holds (for a
  // group: from its open to its close delimiter, though it has no text).
  Handle add_tree_over_its_text(Tree tree) {
    tree.span = Span{kTreeSpan | static_cast<std::uint32_t>(trees_.size())};
    return add_tree(tree);
  }
  const Tree& tree(Handle h) const { return is_tree(h) ? trees_[h & kIndexMask] : no_tree(h); }
  Handle add_stream(std::vector<Handle> trees = {});
  std::vector<Handle>& stream(Handle h) {
    return is_stream(h) ? streams_[h & kIndexMask] : no_stream(h);
  }
  const std::vector<Handle>& stream(Handle h) const {
    return is_stream(h) ? streams_[h & kIndexMask] : no_stream(h);
  }
  bool is_tree(Handle h) const {
    return (h & kTagMask) == kTreeTag && (h & kIndexMask) < trees_.size();
  }
  bool is_stream(Handle h) const {
    return (h & kTagMask) == kStreamTag && (h & kIndexMask) < streams_.size();
  }

  struct Iter {
    Handle stream;
    std::size_t pos;
  };
  Handle add_iter(Handle stream);
  Iter* iter(Handle h);

  // The first misuse of a handle that the session met, as an internal
  // error to report ("handle 0x80000003 names a stream, not a tree"); empty
  // while there was none.
  const std::string& fault() const { return fault_; }
  enum class Object { Tree, Stream, Iterator };
  void misuse(Handle h, Object wanted) const;
  void report(std::string what) const;

  // Bytes the session holds for its trees, spans, streams and arena, for
  // measuring what a token costs (source texts not included).
  std::size_t token_bytes() const;
  std::size_t tree_count() const { return trees_.size(); }

 private:
  struct Source {
    std::string name;
    std::string text;
    std::uint32_t base;  // where it starts in the text space
  };
  // A span as two offsets of the text space; the source follows from them.
  struct Place {
    std::uint32_t lo;
    std::uint32_t hi;
  };
  // A stretch of the text space: a source's text, or a block of the arena.
  struct Chunk {
    std::uint32_t base;
    std::uint32_t size;
    const char* data;
    std::uint32_t source;  // kArena for the arena
  };
  static constexpr std::uint32_t kArena = 0xFFFFFFFF;

  // A handle's top two bits say what it names, the rest where: so handle 0,
  // and a handle of one kind given where another is wanted, name nothing.
  static constexpr std::uint32_t kTreeTag = 1U << 30;
  static constexpr std::uint32_t kStreamTag = 2U << 30;
  static constexpr std::uint32_t kIterTag = 3U << 30;
  static constexpr std::uint32_t kTagMask = 3U << 30;
  static constexpr std::uint32_t kIndexMask = ~kTagMask;
  // Span ids from here up name the bytes of tree (id - kTreeSpan).
  static constexpr std::uint32_t kTreeSpan = 1U << 31;
  static Handle tagged(std::uint32_t tag, std::size_t index) {
    if (index > kIndexMask) out_of_handles();
    return tag | static_cast<std::uint32_t>(index);
  }
  [[noreturn]] static void out_of_handles();
  static std::uint32_t tag_of(Object o);
  static const char* name_of(std::uint32_t tag);
  const Tree& no_tree(Handle h) const;
  std::vector<Handle>& no_stream(Handle h) const;

  std::uint32_t reserve_space(std::size_t size);
  const Chunk& chunk_at(std::uint32_t offset) const;

  // A deque: a source's text stays where it is as sources are added.
  std::deque<Source> sources_;
  std::vector<Chunk> chunks_;
  std::vector<std::unique_ptr<char[]>> arena_;
  std::vector<std::unique_ptr<char[]>> spare_arena_;  // blocks of kArenaBlock, since clear()
  std::size_t arena_used_ = 0;                        // in the last block
  std::size_t arena_size_ = 0;                        // of the last block
  std::uint32_t arena_base_ = 0;                      // of the last block
  std::uint32_t next_offset_ = 0;

  BlockVector<Place> spans_;
  BlockVector<Tree> trees_;
  std::deque<std::vector<Handle>> streams_;
  std::vector<Iter> iters_;
  Span call_site_;
  mutable std::string fault_;
  mutable std::vector<Handle> no_stream_;
  mutable std::size_t last_chunk_ = 0;  // where the last text was found
  Session* previous_;
};

}  // namespace toolgate::local
