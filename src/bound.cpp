/*
 * Reads a bound as a release or a date and orders versions against it. `ge` and `lt` both rest on
 * `partial_cmp`, so for a given pair exactly one of them is true.
 */
#include "bound.hpp"

#include <utility>

#include "time.hpp"

namespace toolgate::bound {
namespace {

// Needs only `<`, so it serves dates and plain numbers alike.
template <class T>
Ordering compare(const T& a, const T& b) {
  if (a < b) return Ordering::Less;
  if (b < a) return Ordering::Greater;
  return Ordering::Equal;
}

}  // namespace

Result<Bound> parse(Group&& paren, IterImpl& cursor) {
  // Peeking leaves the literal in the cursor for the release or date parser to read again.
  const TokenTree* first = cursor.peek();
  if (first != nullptr && first->is_literal()) {
    const std::string_view text = first->text();
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
      // `1.85` is a single literal holding a dot, while `2025-02-25` starts with the literal
      // `2025`.
      if (text.find('.') != std::string_view::npos) {
        Result<Release> r = release::parse(std::move(paren), cursor);
        if (!r.ok()) return r.take_error();
        return Bound::stable(r.take());
      }
      Result<Date> d = date::parse(std::move(paren), cursor);
      if (!d.ok()) return d.take_error();
      return Bound::nightly(d.take());
    }
  }
  return Error::group(
      std::move(paren),
      "expected rustc release number like 1.85, or nightly date like " + time::today().to_string());
}

Ordering partial_cmp(const Version& version, const Bound& bound) {
  if (bound.kind == Bound::Kind::Nightly) {
    switch (version.channel.kind) {
      case Channel::Kind::Stable:
      case Channel::Kind::Beta: return Ordering::Less;
      case Channel::Kind::Nightly: return compare(version.channel.date, bound.date);
      case Channel::Kind::Dev: return Ordering::Greater;
    }
  }
  // The channel plays no part here: nightly 1.85.0 equals the bound 1.85. A bound without a patch
  // counts as patch 0, so 1.85.1 is greater than 1.85.
  if (version.minor != bound.release.minor) return compare(version.minor, bound.release.minor);
  return compare(version.patch, bound.release.patch.value_or(0));
}

bool ge(const Version& version, const Bound& bound) {
  return partial_cmp(version, bound) != Ordering::Less;
}

bool lt(const Version& version, const Bound& bound) {
  return partial_cmp(version, bound) == Ordering::Less;
}

}  // namespace toolgate::bound
