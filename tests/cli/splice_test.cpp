// The one splicer of --fix: edits made in their order, and the one rule
// for edits that overlap (one that starts within an edit made is held by
// it, but a cut reaching past it cuts on).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source_text.hpp"

namespace toolgate::cli {
namespace {

constexpr std::size_t kNone = std::string::npos;

Edit put(std::size_t lo, std::size_t hi, std::string text, std::size_t request = 0) {
  return Edit{lo, hi, std::move(text), request, false, false};
}

TEST(Splice, EditsMadeInOrderUnderOneOverlapRule) {
  const std::string text = "0123456789";
  const struct {
    const char* what;
    std::vector<Edit> edits;  // in any order: in_order sorts them
    std::string after;
    // For each edit, once sorted: where its text starts in `after`, or kNone.
    std::vector<std::size_t> placed;
  } cases[] = {
      {"no edits", {}, "0123456789", {}},
      {"disjoint, given out of order", {put(6, 8, "b"), put(1, 3, "a")}, "0a345b89", {1, 5}},
      {"an insertion before what replaces from the same place",
       {put(2, 5, "R"), put(2, 2, "I")},
       "01IR56789",
       {2, 3}},
      {"insertions at one place keep the order given",
       {put(4, 4, "x", 1), put(4, 4, "y", 2)},
       "0123xy456789",
       {4, 5}},
      {"an edit within a replacement is held by it",
       {put(3, 5, "Y"), put(2, 8, "X")},
       "01X89",
       {2, kNone}},
      {"of two from one place the longer holds the shorter",
       {put(2, 5, "A"), put(2, 8, "B")},
       "01B89",
       {2, kNone}},
      {"an insertion inside a replacement is held", {put(1, 6, "R"), put(3, 3, "I")}, "0R6789",
       {1, kNone}},
      {"two cuts that overlap remove both", {put(2, 6, ""), put(4, 8, "")}, "0189", {2, kNone}},
      {"two cuts that meet remove both", {put(1, 3, ""), put(3, 5, "")}, "056789", {1, 1}},
      {"a cut reaching past a replacement cuts on", {put(2, 5, "R"), put(4, 8, "")}, "01R89",
       {2, kNone}},
      {"a replacement reaching past a cut is held", {put(2, 5, ""), put(4, 8, "Z")}, "0156789",
       {2, kNone}},
      {"an insertion at the end", {put(10, 10, "!")}, "0123456789!", {10}},
  };
  for (const auto& c : cases) {
    std::vector<Edit> edits = c.edits;
    in_order(edits);
    std::vector<std::size_t> placed;
    EXPECT_EQ(splice(text, edits, &placed), c.after) << c.what;
    EXPECT_EQ(placed, c.placed) << c.what;
  }
}

// A stretch of the text with only the edits that lie within it made.
TEST(Splice, AStretchTakesOnlyTheEditsWithinIt) {
  const std::string text = "0123456789";
  const struct {
    const char* what;
    std::size_t from, to;
    std::vector<Edit> edits;
    std::string after;
  } cases[] = {
      {"none within", 3, 6, {put(0, 2, "a"), put(7, 9, "b")}, "345"},
      {"one across each end is not made", 3, 6, {put(2, 4, "a"), put(5, 7, "b")}, "345"},
      {"within, and at either end", 3, 6, {put(3, 3, "<"), put(4, 5, "x"), put(6, 6, ">")},
       "<3x5>"},
      {"the whole text", 0, 10, {put(0, 10, "all")}, "all"},
  };
  for (const auto& c : cases) {
    std::vector<Edit> edits = c.edits;
    in_order(edits);
    EXPECT_EQ(splice(text, c.from, c.to, edits.begin(), edits.end()), c.after) << c.what;
  }
}

}  // namespace
}  // namespace toolgate::cli
