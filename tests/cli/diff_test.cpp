// The unified diff of --dry-run, in-process: what `diff -u` prints for the
// same two texts.
#include "diff.hpp"

#include <gtest/gtest.h>

#include <string>

namespace toolgate::cli {
namespace {

// Both ends are included: lines(1, 3) is l1, l2 and l3, each with its newline.
std::string lines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "l" + std::to_string(i) + "\n";
  return s;
}

TEST(Diff, AsDiffDashUPrintsIt) {
  const struct {
    const char* what;
    std::string before, after, diff;
  } cases[] = {
      {"the same", "a\nb\n", "a\nb\n", ""},
      {"a line changed", "a\nb\nc\n", "a\nB\nc\n",
       "--- f\n+++ f\n@@ -1,3 +1,3 @@\n a\n-b\n+B\n c\n"},
      {"a line added at the start", "a\n", "z\na\n", "--- f\n+++ f\n@@ -1 +1,2 @@\n+z\n a\n"},
      {"into an empty file", "", "a\n", "--- f\n+++ f\n@@ -0,0 +1 @@\n+a\n"},
      {"all lines gone", "a\nb\n", "", "--- f\n+++ f\n@@ -1,2 +0,0 @@\n-a\n-b\n"},
      {"no newline at the end", "a\nb", "a\nc",
       "--- f\n+++ f\n@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n\\ No newline at "
       "end of file\n"},
      {"two changes far apart: two hunks", lines(1, 20), "l1\nx\n" + lines(3, 19) + "y\n",
       "--- f\n+++ f\n@@ -1,5 +1,5 @@\n l1\n-l2\n+x\n l3\n l4\n l5\n@@ -17,4 +17,4 @@\n l17\n "
       "l18\n l19\n-l20\n+y\n"},
      {"two changes six lines apart: one hunk", lines(1, 9),
       "x\n" + lines(2, 7) + "y\n" + lines(9, 9),
       "--- f\n+++ f\n@@ -1,9 +1,9 @@\n-l1\n+x\n l2\n l3\n l4\n l5\n l6\n l7\n-l8\n+y\n l9\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(unified_diff("f", c.before, c.after), c.diff) << c.what;
}

}  // namespace
}  // namespace toolgate::cli
