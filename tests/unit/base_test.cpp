// The core's own containers: what goes in may come from the container
// itself, a container may be moved onto itself, elements keep their
// alignment, and a failed allocation leaves everything as it was.
#include "base.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "failing_allocator.hpp"
#include "host.hpp"
#include "support.hpp"
#include "text.hpp"

namespace toolgate {
namespace {

std::string text_of(const String& s) { return std::string(s.view()); }

String make(std::string_view s) { return String(Str(s)); }

// ---- aliasing ----------------------------------------------------------------

TEST(String, AppendingAViewOfItselfReadsOnlyLiveText) {
  struct Case {
    const char* start;
    usize from;  // the view appended: start[from, from + n)
    usize n;
    const char* expected;
  };
  const Case cases[] = {
      // 16 bytes fit the first buffer; appending all of them grows it.
      {"0123456789abcdef", 0, 16, "0123456789abcdef0123456789abcdef"},
      {"0123456789abcdef", 10, 6, "0123456789abcdefabcdef"},
      // No growth: the view is copied within the buffer.
      {"abc", 0, 3, "abcabc"},
      {"abc", 1, 1, "abcb"},
      {"", 0, 0, ""},
  };
  for (const Case& c : cases) {
    String s = make(c.start);
    s.append(s.view().substr(c.from, c.n));
    EXPECT_EQ(text_of(s), c.expected) << c.start;
    EXPECT_FALSE(s.lost());
  }
  // Doubling itself many times over: every growth reads the old buffer.
  String s = make("ab");
  for (int i = 0; i < 12; ++i) s.append(s.view());
  EXPECT_EQ(s.size(), 2u << 12);
  EXPECT_EQ(text_of(s).find_first_not_of("ab"), std::string::npos);
}

TEST(Vec, AnElementPushedOntoItsOwnVecSurvivesTheGrowth) {
  // Four elements fill the first buffer: the fifth push reallocates.
  Vec<String> strings;
  for (const char* s : {"zero", "one", "two", "three"}) ASSERT_TRUE(strings.push_back(make(s)));
  ASSERT_TRUE(strings.push_back(toolgate::move(strings[0])));
  ASSERT_EQ(strings.size(), 5u);
  EXPECT_EQ(text_of(strings[4]), "zero");
  EXPECT_EQ(text_of(strings[0]), "");  // moved from
  EXPECT_EQ(text_of(strings[3]), "three");

  Vec<usize> numbers;
  for (usize i = 0; i < 4; ++i) ASSERT_TRUE(numbers.push_back(i * 10));
  ASSERT_TRUE(numbers.push_back(numbers.back()));        // a copy, while growing
  ASSERT_NE(numbers.emplace_back(numbers[1]), nullptr);  // and without growing
  const usize expected[] = {0, 10, 20, 30, 30, 10};
  ASSERT_EQ(numbers.size(), std::size(expected));
  for (usize i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], expected[i]) << i;
}

TEST(Option, EmplaceMadeFromItsOwnValueReadsItBeforeItGoes) {
  enum class From { View, Move };
  struct Case {
    const char* start;
    From from;
    usize pos;  // the view given: start[pos, pos + n)
    usize n;
    const char* expected;
  };
  const Case cases[] = {
      // Past the first buffer's 16 bytes: the text lives on the heap.
      {"0123456789abcdefghij", From::View, 0, 20, "0123456789abcdefghij"},
      {"0123456789abcdefghij", From::View, 10, 4, "abcd"},
      {"kept", From::View, 1, 2, "ep"},
      {"", From::View, 0, 0, ""},
      // Moved out of itself: the new value takes the old one's text.
      {"0123456789abcdefghij", From::Move, 0, 0, "0123456789abcdefghij"},
      {"kept", From::Move, 0, 0, "kept"},
  };
  for (const Case& c : cases) {
    Option<String> o(make(c.start));
    if (c.from == From::View) {
      o.emplace(o->view().substr(c.pos, c.n));
    } else {
      o.emplace(toolgate::move(*o));
    }
    ASSERT_TRUE(o) << c.start;
    EXPECT_EQ(text_of(*o), c.expected) << c.start;
    EXPECT_FALSE(o->lost()) << c.start;
  }
}

// ---- moving onto itself --------------------------------------------------------

TEST(Containers, MovingOntoItselfKeepsTheContents) {
  Vec<String> v;
  ASSERT_TRUE(v.push_back(make("kept")));
  Vec<String>& same_v = v;
  v = toolgate::move(same_v);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(text_of(v[0]), "kept");

  String s = make("kept");
  String& same_s = s;
  s = toolgate::move(same_s);
  EXPECT_EQ(text_of(s), "kept");

  Option<String> o(make("kept"));
  Option<String>& same_o = o;
  o = toolgate::move(same_o);
  ASSERT_TRUE(o);
  EXPECT_EQ(text_of(*o), "kept");
}

TEST(Handles, MovingOntoItselfKeepsTheHandleAndGivingAwayEmptiesTheSource) {
  local::Session session;
  TokenStream stream = test::rust("a b");
  const Handle h = stream.handle();
  TokenStream& same = stream;
  stream = toolgate::move(same);
  EXPECT_EQ(stream.handle(), h);

  TokenTree tree = Ident("x", Span::call_site());
  TokenTree& same_tree = tree;
  tree = toolgate::move(same_tree);
  EXPECT_NE(tree.handle(), 0u);

  // Each operation that takes a handle over leaves its source naming nothing.
  TokenStream out;
  out.push(toolgate::move(tree));
  EXPECT_EQ(tree.handle(), 0u);
  out.extend(toolgate::move(stream));
  EXPECT_EQ(stream.handle(), 0u);
  EXPECT_EQ(test::print(out), "x a b");

  TokenTree group = Group(Delimiter::Parenthesis, test::rust("y"));
  Group taken = toolgate::move(group).into_group();
  EXPECT_EQ(group.handle(), 0u);
  EXPECT_NE(taken.handle(), 0u);
  EXPECT_EQ(session.fault(), "");
}

// ---- alignment -----------------------------------------------------------------

struct alignas(64) Wide {
  std::uint8_t byte = 0;
};

TEST(Vec, ElementsKeepTheirAlignmentThroughEveryGrowth) {
  Vec<Wide> v;
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(v.push_back(Wide{static_cast<std::uint8_t>(i)}));
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(v.begin()) % 64, 0u) << "after " << i + 1;
  }
  for (int i = 0; i < 100; ++i) EXPECT_EQ(v[static_cast<usize>(i)].byte, i);
}

// ---- failed allocations ---------------------------------------------------------

TEST(Containers, AFailedAllocationLeavesThemAsTheyWere) {
  Vec<String> v;
  for (const char* s : {"a", "b", "c", "d"}) ASSERT_TRUE(v.push_back(make(s)));
  String fifth = make("e");
  test::fail_allocation(1);
  EXPECT_FALSE(v.push_back(toolgate::move(fifth)));
  EXPECT_EQ(test::failed_allocations(), 1u);
  test::fail_allocation(0);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(text_of(v[3]), "d");
  EXPECT_EQ(text_of(fifth), "e");  // not taken

  String s = make("0123456789abcdef");
  test::fail_allocation(1);
  s.append(Str("more"));
  EXPECT_EQ(test::failed_allocations(), 1u);
  test::fail_allocation(0);
  EXPECT_EQ(text_of(s), "0123456789abcdef");
  EXPECT_TRUE(s.lost());
  // A message made from a lost text stays lost.
  EXPECT_TRUE((toolgate::move(s) + Str("!")).lost());
  EXPECT_TRUE((Str("x") + String::lost_text()).lost());
}

// ---- the view -------------------------------------------------------------------------

TEST(Str, SubstringsFindsAndOrder) {
  const Str s = "release: 1.95.0";
  EXPECT_EQ(s.substr(9), "1.95.0");
  EXPECT_EQ(s.substr(9, 100), "1.95.0");  // clamped at the end
  EXPECT_EQ(s.substr(100), "");           // past the end: the empty end
  EXPECT_EQ(s.find('.'), 10u);
  EXPECT_EQ(s.rfind('.'), 13u);
  EXPECT_EQ(s.find(Str("95")), 11u);
  EXPECT_EQ(s.find('x'), Str::npos);
  EXPECT_EQ(s.find(Str("1.95.0!")), Str::npos);
  EXPECT_TRUE(s.starts_with("release:"));
  EXPECT_FALSE(Str("rel").starts_with("release"));
  // Byte order, bytes unsigned: é (0xC3 0xA9) after z.
  EXPECT_TRUE(Str("a") < Str("b"));
  EXPECT_TRUE(Str("ab") < Str("abc"));
  EXPECT_TRUE(Str("z") < Str("\xC3\xA9"));
  EXPECT_FALSE(Str("abc") < Str("abc"));
  static_assert(Str("1.95").find('.') == 1, "usable in constant expressions");
}

TEST(Str, FindStartsWhereItIsToldAndNeverWrapsAround) {
  struct Case {
    Str text;
    Str needle;
    usize from;
    usize expected;
  };
  const Case cases[] = {
      {"abcabc", "bc", 0, 1},
      {"abcabc", "bc", 2, 4},
      {"abcabc", "bc", 4, 4},
      {"abcabc", "bc", 5, Str::npos},  // the rest is shorter than the needle
      {"abcabc", "bc", 6, Str::npos},
      {"abcabc", "bc", 7, Str::npos},  // past the end
      // `from + needle.size()` would wrap around to the start.
      {"abcabc", "bc", Str::npos, Str::npos},
      {"abcabc", "bc", Str::npos - 1, Str::npos},
      {"abcabc", "abc", Str::npos - 2, Str::npos},
      // The empty needle is found where the search starts, the end included.
      {"abcabc", "", 3, 3},
      {"abcabc", "", 6, 6},
      {"abcabc", "", 7, Str::npos},
      {"abcabc", "", Str::npos, Str::npos},
      {"", "", 0, 0},
      {"ab", "abc", 0, Str::npos},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text.find(c.needle, c.from), c.expected)
        << c.text << " / " << c.needle << " from " << c.from;
  }
  static_assert(Str("abab").find(Str("ab"), Str::npos) == Str::npos, "in constant expressions");
}

// ---- UTF-8 ---------------------------------------------------------------------

TEST(Utf8, EachSequenceReadOrRefused) {
  struct Case {
    std::string_view bytes;
    char32_t ch;
    usize size;  // 0: refused
  };
  const Case cases[] = {
      {"a", U'a', 1},
      {"\xC3\xA9", U'\u00E9', 2},
      {"\xE2\x82\xAC", U'\u20AC', 3},
      {"\xF0\x9F\xA6\x80", U'\U0001F980', 4},
      {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4},
      {"\xC0\xAF", 0, 0},          // overlong
      {"\xE0\x80\xAF", 0, 0},      // overlong
      {"\xF0\x80\x80\xAF", 0, 0},  // overlong
      {"\xED\xA0\x80", 0, 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // past U+10FFFF
      {"\xE2\x82", 0, 0},          // cut short
      {"\xE2\x28\xA1", 0, 0},      // not a continuation
      {"\x80", 0, 0},              // a continuation alone
      {"\xFF", 0, 0},
      {"", 0, 0},  // the end
  };
  for (const Case& c : cases) {
    const text::Decoded d = text::decode(Str(c.bytes), 0);
    EXPECT_EQ(d.size, c.size) << testing::PrintToString(std::string(c.bytes));
    if (c.size == 0) continue;
    EXPECT_EQ(static_cast<std::uint32_t>(d.ch), static_cast<std::uint32_t>(c.ch));
    // And back: what was read is written as it was.
    char out[4] = {};
    EXPECT_EQ(std::string_view(out, text::encode(d.ch, out)), c.bytes);
    EXPECT_EQ(text::invalid_utf8(Str(c.bytes)), kNone);
  }
  EXPECT_EQ(*text::invalid_utf8("ok \xC3\xA9 \xC0\xAF"), 6u);
}

// ---- preconditions -----------------------------------------------------------

#ifndef NDEBUG
TEST(ContainersDeathTest, PreconditionsAreCheckedInDebugBuilds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Vec<int> empty;
  Option<int> none;
  EXPECT_DEATH(static_cast<void>(empty[0]), "");
  EXPECT_DEATH(empty.pop_back(), "");
  EXPECT_DEATH(static_cast<void>(*none), "");
  EXPECT_DEATH(static_cast<void>(Str("ab")[2]), "");
  EXPECT_DEATH(Str("ab").remove_prefix(3), "");
}
#endif

}  // namespace
}  // namespace toolgate
