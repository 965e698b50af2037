// The local host's session: the handles it gives out, and what it does with
// one that names nothing of the kind an operation wants.
#include "session.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support.hpp"

namespace toolgate {
namespace {

using test::rust;

TEST(Session, HandsOutNoHandleZero) {
  local::Session s;
  const Handle first_stream = host::stream_new();
  const Handle first_tree = host::punct_new('#', Spacing::Alone, Span::call_site());
  const Handle first_iter = host::stream_iter(first_stream);
  for (const Handle h : {first_stream, first_tree, first_iter}) EXPECT_NE(h, 0u);
  EXPECT_NE(first_stream, first_tree);
  EXPECT_NE(first_tree, first_iter);
  EXPECT_EQ(s.fault(), "");
}

TEST(Session, AHandleOfTheWrongKindIsAFaultAndNamesNothing) {
  // Each operation runs in a session of its own that holds one tree (an
  // identifier `x`), one stream (holding it) and one iterator (over it).
  struct Held {
    Handle tree;
    Handle stream;
    Handle iter;
  };
  const struct {
    const char* what;
    std::function<void(const Held&)> misuse;
    const char* fault;
  } cases[] = {
      {"handle 0 as a stream", [](const Held&) { EXPECT_TRUE(host::stream_is_empty(0)); },
       "handle 0x00000000 names nothing, not a stream"},
      {"a tree as a stream", [](const Held& h) { host::stream_push(h.tree, h.tree); },
       "handle 0x40000000 names a tree, not a stream"},
      {"a stream pushed as a tree",
       [](const Held& h) {
         host::stream_push(h.stream, h.stream);
         EXPECT_EQ(local::Session::current().stream(h.stream).size(), 1u);
       },
       "handle 0x80000000 names a stream, not a tree"},
      {"a stream's text", [](const Held& h) { EXPECT_EQ(host::text(h.stream), ""); },
       "handle 0x80000000 names a stream, not a tree"},
      {"an iterator made from a tree",
       [](const Held& h) {
         host::TreeInfo info{};
         EXPECT_FALSE(host::iter_next(host::stream_iter(h.tree), &info));
       },
       "handle 0x40000000 names a tree, not a stream"},
      {"a stream stepped as an iterator",
       [](const Held& h) {
         host::TreeInfo info{};
         EXPECT_FALSE(host::iter_next(h.stream, &info));
       },
       "handle 0x80000000 names a stream, not an iterator"},
      {"a group made of an iterator",
       [](const Held& h) {
         const Handle g = host::group_new(Delimiter::Brace, h.iter, Span::call_site());
         EXPECT_TRUE(host::stream_is_empty(host::group_stream(g)));
       },
       "handle 0xC0000000 names an iterator, not a stream"},
      {"an identifier's stream",
       [](const Held& h) { EXPECT_TRUE(host::stream_is_empty(host::group_stream(h.tree))); },
       "a tree that is no group asked for its stream"},
      {"a tree this session never made",
       [](const Held& h) { EXPECT_EQ(host::text(h.tree + 1000), ""); },
       "handle 0x400003E8 names no tree of this session"},
      {"a stream extended by a tree",
       [](const Held& h) {
         host::stream_extend(h.stream, h.tree);
         EXPECT_EQ(local::Session::current().stream(h.stream).size(), 1u);
       },
       "handle 0x40000000 names a tree, not a stream"},
  };
  for (const auto& c : cases) {
    local::Session s;
    Held held{};
    held.tree = host::ident_new("x", Span::call_site());
    held.stream = host::stream_new();
    host::stream_push(held.stream, held.tree);
    held.iter = host::stream_iter(host::stream_new());
    ASSERT_EQ(s.fault(), "") << c.what;
    c.misuse(held);
    EXPECT_EQ(s.fault(), c.fault) << c.what;
  }
}

TEST(Session, KeepsTheFirstFault) {
  local::Session s;
  EXPECT_EQ(host::text(0), "");
  host::stream_push(0, 0);
  EXPECT_EQ(s.fault(), "handle 0x00000000 names nothing, not a tree");
}

TEST(Session, TextsOfSourcesAndOfTheArenaReadBack) {
  local::Session s;
  const std::uint32_t a = s.add_source("a.rs", "alpha");
  const std::uint32_t empty = s.add_source("empty.rs", "");
  const std::uint32_t b = s.add_source("b.rs", "beta");
  const local::Text kept = s.keep("kept");
  const std::string big(100000, 'k');  // more than one block of the arena
  const local::Text kept_big = s.keep(big);
  EXPECT_EQ(s.text(s.source_range(a, 1, 4)), "lph");
  EXPECT_EQ(s.text(s.source_range(b, 0, 4)), "beta");
  EXPECT_EQ(s.text(kept), "kept");
  EXPECT_EQ(s.text(kept_big), big);
  // A span at the very end of a source, empty or not, stays in it.
  const struct {
    std::uint32_t source, lo, hi;
  } spans[] = {{a, 5, 5}, {empty, 0, 0}, {b, 0, 4}, {a, 0, 5}};
  for (const auto& r : spans) {
    const local::SpanRange back = s.range(s.make_span(local::SpanRange{r.source, r.lo, r.hi}));
    EXPECT_EQ(back.source, r.source);
    EXPECT_EQ(back.lo, r.lo);
    EXPECT_EQ(back.hi, r.hi);
  }
}

TEST(Session, LexedTextsStayValidAsTheSessionGrows) {
  local::Session s;
  TokenStream first = rust("short");
  std::vector<TokenTree> trees = test::trees(std::move(first));
  const std::string_view text = trees[0].text();
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(rust("more source " + std::to_string(i)).is_empty());
  EXPECT_EQ(text, "short");
  EXPECT_EQ(trees[0].text(), "short");
}

// A session cleared between files serves the next as a new one would: the
// old handles name nothing, and texts made after it (in reused arena
// blocks) read as made, not as what the blocks held before.
TEST(Session, ClearedItReadsTheNextFileAsNew) {
  local::Session s;
  const std::uint32_t first = s.add_source("a.rs", "fn first() {}");
  const Span first_span = s.make_span(local::SpanRange{first, 3, 8});
  std::vector<Handle> old;
  for (int i = 0; i < 3; ++i) {
    // Past one arena block, so that a block comes back for reuse.
    old.push_back(host::ident_new(std::string(40000, static_cast<char>('a' + i)), first_span));
  }
  const Handle old_stream = host::stream_new();
  s.set_call_site(first_span);
  s.report("a fault of the first file");

  s.clear();
  EXPECT_EQ(s.fault(), "");
  EXPECT_EQ(s.tree_count(), 0U);
  EXPECT_TRUE(s.is_synthetic_call_site(s.call_site()));
  for (const Handle h : old) EXPECT_FALSE(s.is_tree(h));
  EXPECT_FALSE(s.is_stream(old_stream));
  EXPECT_EQ(s.fault(), "");

  const std::uint32_t second = s.add_source("b.rs", "struct Second;");
  EXPECT_EQ(second, 0U);
  EXPECT_EQ(s.source_name(second), "b.rs");
  const Span span = s.make_span(local::SpanRange{second, 7, 13});
  EXPECT_EQ(s.snippet(span), "Second");
  const Handle made = host::ident_new("made_after", span);
  const Handle big = host::ident_new(std::string(50000, 'z'), span);
  EXPECT_EQ(std::string(host::text(made)), "made_after");
  EXPECT_EQ(std::string(host::text(big)), std::string(50000, 'z'));
  EXPECT_EQ(s.snippet(s.tree(made).span), "Second");
}

// Cleared, a block vector fills the blocks it has before it makes any.
TEST(Session, AClearedBlockVectorReusesItsBlocks) {
  local::BlockVector<int> v;
  for (int i = 0; i < 5000; ++i) v.push_back(i);  // two blocks
  const int* first = &v[0];
  const int* second = &v[4096];
  for (int round = 0; round < 3; ++round) {
    v.clear();
    EXPECT_EQ(v.size(), 0U);
    for (int i = 0; i < 5000; ++i) v.push_back(-i);
    EXPECT_EQ(&v[0], first);
    EXPECT_EQ(&v[4096], second);
    EXPECT_EQ(v[4999], -4999);
  }
  // Past what it had: a third block, the others still where they were.
  for (int i = 0; i < 4000; ++i) v.push_back(i);
  EXPECT_EQ(v[8999], 3999);
  EXPECT_EQ(&v[0], first);
}

}  // namespace
}  // namespace toolgate
