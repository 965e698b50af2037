/*
 * Keeps the tokens of a session in flat tables and answers the library's host operations from
 * them. A handle joins a kind tag to a table index, and lookups check both; a bad one is recorded
 * as the session's fault and answered with an empty tree or stream, or a null iterator. Source
 * texts and arena blocks share one 32-bit offset space, cut into chunks in rising order, through
 * which texts and spans lead back to bytes. The host functions work on the session installed on
 * the calling thread, so one must be alive before a token is made or read.
 */
#include "session.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace toolgate::local {
namespace {
// The innermost living session of this thread. Each session remembers the one before it, so nested
// sessions must end in reverse order and on the thread that made them.
thread_local Session* installed = nullptr;

constexpr std::size_t kArenaBlock = std::size_t{64} << 10;
const Tree kNoTree{};
}  // namespace

void Session::out_of_handles() {
  std::fputs("toolgate: a session ran out of handles\n", stderr);
  std::abort();
}

std::uint32_t Session::tag_of(Object o) {
  switch (o) {
    case Object::Tree: return kTreeTag;
    case Object::Stream: return kStreamTag;
    case Object::Iterator: return kIterTag;
  }
  return 0;
}

const char* Session::name_of(std::uint32_t tag) {
  switch (tag) {
    case kTreeTag: return "tree";
    case kStreamTag: return "stream";
    case kIterTag: return "iterator";
    default: return "nothing";
  }
}

// Resolved through the installed session, so a Text must not be read while another session is
// installed: its offset would point into different bytes.
Text::operator std::string_view() const { return Session::current().text(*this); }
bool operator==(Text a, std::string_view b) { return std::string_view(a) == b; }
bool operator!=(Text a, std::string_view b) { return !(a == b); }

Session::Session() : previous_(installed) {
  spans_.push_back(Place{0, 0});  // id 0: the synthetic call site
  installed = this;
}

Session::~Session() { installed = previous_; }

void Session::clear() {
  // The arena's blocks came in the order of their chunks; those of the
  // usual size serve again, a block made for one long text goes.
  std::size_t block = 0;
  // Needs `chunks_` and `arena_` still filled and in step: the n-th arena chunk describes the n-th
  // block. `block` counts arena chunks only, as source chunks lie between them.
  for (const Chunk& c : chunks_) {
    if (c.source != kArena) continue;
    if (c.size == kArenaBlock) spare_arena_.push_back(std::move(arena_[block]));
    ++block;
  }
  arena_.clear();
  sources_.clear();
  chunks_.clear();
  arena_used_ = 0;
  arena_size_ = 0;
  arena_base_ = 0;
  next_offset_ = 0;
  spans_.clear();
  // Puts back the entry the constructor made, so that id 0 stays reserved and the next span gets
  // id 1.
  spans_.push_back(Place{0, 0});
  trees_.clear();
  streams_.clear();
  iters_.clear();
  call_site_ = Span{};
  fault_.clear();
  // chunk_at reads this index unchecked, so it must not outlive the chunks it pointed to.
  last_chunk_ = 0;
}

Session& Session::current() {
  if (installed == nullptr) {
    std::fputs("toolgate: a token operation ran with no local::Session installed\n", stderr);
    std::abort();
  }
  return *installed;
}

// One byte more than asked, so that the offset just past a text's end
// still belongs to it, not to the text after it.
std::uint32_t Session::reserve_space(std::size_t size) {
  // Written as a subtraction because adding `size` to the offset first could wrap around.
  if (size >= 0xFFFFFFFFU - next_offset_) {
    std::fputs("toolgate: a session's texts are limited to 4 GiB\n", stderr);
    std::abort();
  }
  const std::uint32_t base = next_offset_;
  // A text of 3 bytes at base 0 owns offsets 0 to 3, and the next one starts at 4.
  next_offset_ += static_cast<std::uint32_t>(size) + 1;
  return base;
}

std::uint32_t Session::add_source(std::string name, std::string text) {
  // Makes room first, so that the last push_back cannot fail and leave a source without its chunk.
  chunks_.reserve(chunks_.size() + 1);
  const std::uint32_t base = reserve_space(text.size());
  const auto index = static_cast<std::uint32_t>(sources_.size());
  sources_.push_back(Source{std::move(name), std::move(text), base});
  // The pointer is taken from the stored string, not from the argument: a short string keeps its
  // bytes inside the object, and moving it changes their address.
  const std::string& stored = sources_.back().text;
  chunks_.push_back(Chunk{base, static_cast<std::uint32_t>(stored.size()), stored.data(), index});
  return index;
}

const Session::Chunk& Session::chunk_at(std::uint32_t offset) const {
  const Chunk& last = chunks_[last_chunk_];
  // An offset below `last.base` wraps to a huge unsigned value and fails the test as well. `<=`
  // lets in the offset just past the end.
  if (offset - last.base <= last.size) return last;  // texts come in runs from one chunk
  // Finds the first chunk that starts beyond the offset; the one before it holds the offset. This
  // relies on `chunks_` being sorted by base, which holds because reserve_space only hands out
  // rising offsets.
  const auto after = std::upper_bound(chunks_.begin(), chunks_.end(), offset,
                                      [](std::uint32_t o, const Chunk& c) { return o < c.base; });
  last_chunk_ = static_cast<std::size_t>(std::prev(after) - chunks_.begin());
  return *std::prev(after);
}

Text Session::keep(std::string_view text) {
  // A text never spans two blocks. With 65530 of 65536 bytes used, a text of 10 bytes starts a new
  // block and the last 6 stay unused.
  if (text.size() > arena_size_ - arena_used_) {
    // Everything that can fail first, so that running out of memory here
    // leaves the arena as it was.
    const std::size_t size = std::max(kArenaBlock, text.size());
    std::unique_ptr<char[]> block;
    if (size == kArenaBlock && !spare_arena_.empty()) {
      block = std::move(spare_arena_.back());
      spare_arena_.pop_back();
    } else {
      block = std::make_unique<char[]>(size);
    }
    arena_.reserve(arena_.size() + 1);
    chunks_.reserve(chunks_.size() + 1);
    arena_base_ = reserve_space(size);
    // The chunk takes the raw pointer before the block is moved into `arena_`; moving a unique_ptr
    // does not move the bytes.
    chunks_.push_back(Chunk{arena_base_, static_cast<std::uint32_t>(size), block.get(), kArena});
    arena_.push_back(std::move(block));
    arena_size_ = size;
    arena_used_ = 0;
  }
  char* at = arena_.back().get() + arena_used_;
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  const Text kept{arena_base_ + static_cast<std::uint32_t>(arena_used_),
                  static_cast<std::uint32_t>(text.size())};
  arena_used_ += text.size();
  return kept;
}

std::string_view Session::text(Text t) const {
  // Answered before the chunk lookup, which needs at least one chunk to exist.
  if (t.size == 0) return {};
  const Chunk& c = chunk_at(t.offset);
  return std::string_view(c.data + (t.offset - c.base), t.size);
}

SpanRange Session::range(Span span) const {
  Place p{0, 0};
  // Ids from kTreeSpan up stand for a tree, whose text gives the range; lower ones index the span
  // table.
  if (span.id >= kTreeSpan) {
    if (span.id - kTreeSpan >= trees_.size()) return SpanRange{};
    const Text t = trees_[span.id - kTreeSpan].text;
    p = Place{t.offset, t.offset + t.size};
  } else {
    if (span.id == 0 || span.id >= spans_.size()) return SpanRange{};
    p = spans_[span.id];
  }
  // The start alone picks the chunk. For an empty span at the end of a text, the spare byte from
  // reserve_space keeps it in that text.
  const Chunk& c = chunk_at(p.lo);
  return SpanRange{c.source, p.lo - c.base, p.hi - c.base};
}

std::string_view Session::snippet(Span span) const {
  if (is_synthetic_call_site(span)) return {};
  const SpanRange r = range(span);
  return std::string_view(sources_[r.source].text).substr(r.lo, r.hi - r.lo);
}

void Session::misuse(Handle h, Object wanted) const {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(h));
  const std::uint32_t want = tag_of(wanted);
  const std::uint32_t is = h & kTagMask;
  const auto a = [](std::uint32_t tag) {
    return std::string(tag == kIterTag ? "an " : tag == 0 ? "" : "a ") + name_of(tag);
  };
  // A right tag means the index is out of range: `names no tree of this session`. Otherwise the
  // kinds differ, and handle 0 reads `names nothing, not a tree`.
  report(std::string("handle ") + hex +
         (is == want ? std::string(" names no ") + name_of(want) + " of this session"
                     : " names " + a(is) + ", not " + a(want)));
}

void Session::report(std::string what) const {
  if (fault_.empty()) fault_ = std::move(what);
}

const Tree& Session::no_tree(Handle h) const {
  misuse(h, Object::Tree);
  return kNoTree;
}

std::vector<Handle>& Session::no_stream(Handle h) const {
  misuse(h, Object::Stream);
  // Emptied at each call, because a caller may have pushed into it after an earlier bad handle.
  no_stream_.clear();
  return no_stream_;
}

Handle Session::add_stream(std::vector<Handle> trees) {
  // The current size is the index the new stream will take, so the handle is made before the push.
  const Handle h = tagged(kStreamTag, streams_.size());
  streams_.push_back(std::move(trees));
  return h;
}

Handle Session::add_iter(Handle stream) {
  const Handle h = tagged(kIterTag, iters_.size());
  iters_.push_back(Iter{stream, 0});
  return h;
}

Session::Iter* Session::iter(Handle h) {
  if ((h & kTagMask) != kIterTag || (h & kIndexMask) >= iters_.size()) {
    misuse(h, Object::Iterator);
    return nullptr;
  }
  // Points into a vector, so it holds only until the next add_iter.
  return &iters_[h & kIndexMask];
}

std::size_t Session::token_bytes() const {
  std::size_t bytes = trees_.size() * sizeof(Tree) + spans_.size() * sizeof(Place) +
                      iters_.size() * sizeof(Iter) + arena_.size() * kArenaBlock;
  for (const std::vector<Handle>& s : streams_) {
    bytes += sizeof s + s.capacity() * sizeof(Handle);
  }
  return bytes;
}

}  // namespace toolgate::local

// The host operations of host.hpp, over the installed session. A handle
// that names nothing of the kind wanted is recorded as the session's fault
// and answered as the compiler's host answers it: no tree, an empty stream,
// no text.
namespace toolgate::host {
using local::Session;
using local::Tree;

Span call_site() { return Session::current().call_site(); }

Handle stream_new() { return Session::current().add_stream(); }

bool stream_is_empty(Handle stream) { return Session::current().stream(stream).empty(); }

void stream_push(Handle stream, Handle tree) {
  Session& s = Session::current();
  // Checked before the push, so a bad tree handle does not get into a stream this way.
  if (!s.is_tree(tree)) return s.misuse(tree, Session::Object::Tree);
  s.stream(stream).push_back(tree);
}

void stream_extend(Handle stream, Handle other) {
  Session& s = Session::current();
  if (stream == other) return;
  // Taken out before `into` is looked up, since two bad handles share one scratch vector. `other`
  // is left empty.
  std::vector<Handle> moved = std::move(s.stream(other));
  s.stream(other).clear();
  std::vector<Handle>& into = s.stream(stream);
  into.insert(into.end(), moved.begin(), moved.end());
}

Handle stream_iter(Handle stream) {
  Session& s = Session::current();
  if (!s.is_stream(stream))
    s.misuse(stream, Session::Object::Stream);  // and the iterator yields nothing
  return s.add_iter(stream);
}

bool iter_next(Handle iter, TreeInfo* out) {
  Session& s = Session::current();
  Session::Iter* it = s.iter(iter);
  if (it == nullptr || !s.is_stream(it->stream)) return false;
  const std::vector<Handle>& trees = s.stream(it->stream);
  // The position is an index into the live stream, so trees pushed during the iteration are still
  // reached.
  if (it->pos >= trees.size()) return false;
  const Handle h = trees[it->pos++];
  const Tree& t = s.tree(h);
  *out = TreeInfo{h, t.kind, t.delimiter, t.spacing, t.ch, t.span};
  return true;
}

Handle group_new(Delimiter delimiter, Handle stream, Span span) {
  Session& s = Session::current();
  Tree t;
  t.kind = TreeKind::Group;
  t.delimiter = delimiter;
  if (!s.is_stream(stream)) {
    s.misuse(stream, Session::Object::Stream);
    // The group gets a fresh empty stream, so its handle is valid for later lookups.
    stream = s.add_stream();
  }
  t.stream = stream;
  t.span = span;
  return s.add_tree(t);
}

Handle group_stream(Handle group) {
  Session& s = Session::current();
  const Tree& t = s.tree(group);
  if (t.kind != TreeKind::Group) {
    if (s.is_tree(group)) s.report("a tree that is no group asked for its stream");
    return s.add_stream();
  }
  // A copy, so that changes to the returned stream do not reach into the group.
  std::vector<Handle> copy = s.stream(t.stream);
  return s.add_stream(std::move(copy));
}

Handle ident_new(Str text, Span span) {
  Session& s = Session::current();
  Tree t;
  t.kind = TreeKind::Ident;
  // The text lives in the arena, apart from any source, so the span has to be given separately.
  t.text = s.keep(std::string_view(text));
  t.span = span;
  return s.add_tree(t);
}

Handle punct_new(char32_t ch, Spacing spacing, Span span) {
  Tree t;
  t.kind = TreeKind::Punct;
  t.ch = ch;
  t.spacing = spacing;
  t.span = span;
  return Session::current().add_tree(t);
}

// The text of an identifier or literal; a group or mark has none.
Str text(Handle tree) {
  const Session& s = Session::current();
  const Tree& t = s.tree(tree);
  // A bad handle ends here too, as the empty tree it is answered with is a mark.
  if (t.kind != TreeKind::Ident && t.kind != TreeKind::Literal) return {};
  return Str(s.text(t.text));
}

// literal_string is in literal.cpp, beside the escaping it shares with doc comments.

}  // namespace toolgate::host
