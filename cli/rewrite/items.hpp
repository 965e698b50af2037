// The item an outer attribute stands on, as an attribute macro would be
// given it, read from the trees around the attribute: where it begins and
// ends, and where the `attr(…, const)` macro would put `const`.
#pragma once

#include <cstddef>
#include <string>

#include "result.hpp"
#include "trees.hpp"

namespace toolgate::cli {

// The first of the outer attributes (doc comments among them) that end
// just before v[hash]: the item begins there.
std::size_t first_attribute(const Trees& t, const Handles& v, std::size_t hash);

// Why item_end finds no item where one is not.
extern const char kNotAnItem[];

// The index of the last tree of the item whose attributes start at v[i];
// or why not (it is no item, or its end is not found).
Result<std::size_t, std::string> item_end(const Trees& t, const Handles& v, std::size_t i);

// The byte before which the macro puts `const` in the item v[b..last]; or
// why nowhere (no fn, or `const` already).
Result<std::size_t, std::string> const_place(const Trees& t, const Handles& v, std::size_t b,
                                             std::size_t last);

}  // namespace toolgate::cli
