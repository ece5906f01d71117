#pragma once
// The drifting mist over a few field maps: which maps have it.

#include <cstdint>
#include <span>

namespace kq::mist {

// Whether `value` is one of `table`.
bool table_contains(std::uint16_t value, std::span<const std::uint16_t> table);

// True for maps 115 to 119 and 121, and for the two maps of the second table,
// 163 and 220.
bool mist_for_map(std::int32_t map);

}  // namespace kq::mist
