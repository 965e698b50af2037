// The item an outer attribute stands on, as an attribute macro would be
// given it, read from the trees around the attribute: where it begins and
// ends, and where the `attr(…, const)` macro would put `const`.
#pragma once

#include <optional>
#include <string>

#include "trees.hpp"

namespace toolgate::cli {

// The first of the outer attributes (doc comments among them) that end
// just before v[hash]: the item begins there.
std::size_t first_attribute(const Trees& t, const Handles& v, std::size_t hash);

// The index of the last tree of the item whose attributes start at v[i]; or
// none, with why (it is no item, or its end is not found).
std::optional<std::size_t> item_end(const Trees& t, const Handles& v, std::size_t i,
                                    std::string* why);

// The byte before which `const` goes in the item v[b..last]; or none, with
// why (no fn, or `const` already).
std::optional<std::size_t> const_place(const Trees& t, const Handles& v, std::size_t b,
                                       std::size_t last, std::string* why);

}  // namespace toolgate::cli
