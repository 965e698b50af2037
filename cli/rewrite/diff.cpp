#include "diff.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace toolgate::cli {
namespace {

constexpr std::size_t kContext = 3;

std::vector<std::string_view> lines_of(std::string_view t) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < t.size()) {
    const std::size_t nl = t.find('\n', at);
    const std::size_t end = nl == std::string_view::npos ? t.size() : nl + 1;
    lines.push_back(t.substr(at, end - at));  // with its newline
    at = end;
  }
  return lines;
}

enum class Op : std::uint8_t { Same, Del, Add };

// The shortest edit script between a and b (Myers), as one op per line.
// The traces cost (edits)^2, which the few edits of a fix keep small.
std::vector<Op> script(const std::vector<std::string_view>& a,
                       const std::vector<std::string_view>& b) {
  const auto n = static_cast<std::ptrdiff_t>(a.size());
  const auto m = static_cast<std::ptrdiff_t>(b.size());
  const std::ptrdiff_t max = n + m;
  const std::ptrdiff_t off = max + 1;
  std::vector<std::ptrdiff_t> v(static_cast<std::size_t>(2 * max + 3), 0);
  std::vector<std::vector<std::ptrdiff_t>> trace;
  const auto at = [&](std::ptrdiff_t k) -> std::ptrdiff_t& {
    return v[static_cast<std::size_t>(k + off)];
  };
  const auto line = [](const std::vector<std::string_view>& s, std::ptrdiff_t i) {
    return s[static_cast<std::size_t>(i)];
  };
  std::ptrdiff_t found = -1;
  for (std::ptrdiff_t d = 0; d <= max && found < 0; ++d) {
    trace.emplace_back(v.begin() + (off - d), v.begin() + (off + d + 1));
    for (std::ptrdiff_t k = -d; k <= d; k += 2) {
      std::ptrdiff_t x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
      std::ptrdiff_t y = x - k;
      while (x < n && y < m && line(a, x) == line(b, y)) ++x, ++y;
      at(k) = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
  }
  // Back from the end through the traces: each d took one step off a
  // diagonal, then a run along it.
  std::vector<Op> ops;
  std::ptrdiff_t x = n;
  std::ptrdiff_t y = m;
  for (std::ptrdiff_t d = found; d > 0; --d) {
    const std::vector<std::ptrdiff_t>& t = trace[static_cast<std::size_t>(d)];
    const auto before = [&](std::ptrdiff_t k) { return t[static_cast<std::size_t>(k + d)]; };
    const std::ptrdiff_t k = x - y;
    const bool down = k == -d || (k != d && before(k - 1) < before(k + 1));
    const std::ptrdiff_t pk = down ? k + 1 : k - 1;
    const std::ptrdiff_t px = before(pk);
    const std::ptrdiff_t py = px - pk;
    while (x > px && y > py && x > (down ? px : px + 1)) {
      ops.push_back(Op::Same);
      --x, --y;
    }
    ops.push_back(down ? Op::Add : Op::Del);
    down ? --y : --x;
  }
  while (x > 0 && y > 0) {
    ops.push_back(Op::Same);
    --x, --y;
  }
  std::reverse(ops.begin(), ops.end());
  return ops;
}

std::string range(std::size_t start, std::size_t count) {
  // A hunk without lines on one side is placed after the line before it.
  const std::size_t first = count == 0 ? start : start + 1;
  return std::to_string(first) + (count == 1 ? "" : "," + std::to_string(count));
}

void put(std::string& out, char mark, std::string_view line) {
  out += mark;
  out += line;
  if (line.empty() || line.back() != '\n') out += "\n\\ No newline at end of file\n";
}

}  // namespace

std::string unified_diff(std::string_view name, std::string_view before, std::string_view after) {
  if (before == after) return "";
  const std::vector<std::string_view> a = lines_of(before);
  const std::vector<std::string_view> b = lines_of(after);
  const std::vector<Op> ops = script(a, b);

  std::string out = "--- " + std::string(name) + "\n+++ " + std::string(name) + "\n";
  // Where each op stands in a and b.
  std::vector<std::size_t> ia(ops.size() + 1), ib(ops.size() + 1);
  for (std::size_t i = 0; i < ops.size(); ++i) {
    ia[i + 1] = ia[i] + (ops[i] != Op::Add ? 1 : 0);
    ib[i + 1] = ib[i] + (ops[i] != Op::Del ? 1 : 0);
  }
  std::size_t i = 0;
  while (i < ops.size()) {
    if (ops[i] == Op::Same) {
      ++i;
      continue;
    }
    // A hunk: from kContext lines before this change to kContext lines
    // after the last change that lies within 2 * kContext of the one before.
    const std::size_t lo = i >= kContext ? i - kContext : 0;
    std::size_t hi = i;
    for (std::size_t j = i; j < ops.size(); ++j) {
      if (ops[j] != Op::Same) {
        hi = j + 1;
      } else if (j - hi >= 2 * kContext) {
        break;
      }
    }
    const std::size_t end = std::min(ops.size(), hi + kContext);
    out +=
        "@@ -" + range(ia[lo], ia[end] - ia[lo]) + " +" + range(ib[lo], ib[end] - ib[lo]) + " @@\n";
    for (std::size_t j = lo; j < end; ++j) {
      switch (ops[j]) {
        case Op::Same: put(out, ' ', a[ia[j]]); break;
        case Op::Del: put(out, '-', a[ia[j]]); break;
        case Op::Add: put(out, '+', b[ib[j]]); break;
      }
    }
    i = end;
  }
  return out;
}

}  // namespace toolgate::cli
