#pragma once
// The creature type table as the start-up loads it: the 180 rows of the
// known executable layout, and the lookup of a type by number or by name.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/zendrak.hpp"

namespace kq::map_table {

inline constexpr std::uint32_t kCreatureTypeCount = 180;

// Every row in type order; the executable must have a known table layout.
Result<std::vector<zendrak::CreatureType>> load_named(std::span<const std::uint8_t> exe_bytes);

// A text of decimal digits (an optional leading "+") names a type number;
// any other text a row's name, compared without ASCII case, first match.
Result<zendrak::CreatureType> lookup_name(std::span<const zendrak::CreatureType> rows, std::string_view text);

}  // namespace kq::map_table
