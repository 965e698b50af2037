/*
 * Reads a release number from a token cursor: try_parse does the work and drops the reason for a
 * failure, and parse turns any failure into one error over the whole group. Neither rewinds the
 * cursor, so a failed attempt has used up the trees it read.
 */
#include "release.hpp"

#include <utility>

#include "date.hpp"
#include "token.hpp"

namespace toolgate::release {
namespace {

std::optional<std::uint16_t> parse_u16(std::string_view digits) {
  const std::optional<std::uint64_t> value = date::parse_decimal(digits);
  // Checked before the narrowing cast, which would turn 65536 into 0.
  if (!value || *value > UINT16_MAX) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

}  // namespace

std::optional<Release> try_parse(IterImpl& cursor) {
  Result<Literal> first = token::parse_literal(cursor);
  if (!first.ok()) return std::nullopt;
  const std::string_view text = first.value().text();
  // `1.34.2` arrives as the literal `1.34`, a dot and the literal `2`; the minor number, 34, is
  // what follows `1.`.
  if (text.substr(0, 2) != "1.") return std::nullopt;
  const std::optional<std::uint16_t> minor = parse_u16(text.substr(2));
  if (!minor) return std::nullopt;

  Release release{*minor, std::nullopt};
  // Once the dot is taken a patch must follow: `1.34.` fails instead of passing as 1.34.
  if (token::parse_optional_punct(cursor, '.')) {
    Result<Literal> patch = token::parse_literal(cursor);
    if (!patch.ok()) return std::nullopt;
    release.patch = parse_u16(patch.value().text());
    if (!release.patch) return std::nullopt;
  }
  return release;
}

Result<Release> parse(Group&& paren, IterImpl& cursor) {
  if (std::optional<Release> r = try_parse(cursor)) return std::move(*r);
  return Error::group(std::move(paren), "expected rustc release number, like 1.31");
}

}  // namespace toolgate::release
