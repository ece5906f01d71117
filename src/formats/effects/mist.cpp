/*
 * Decides from the map number alone whether a map has mist.
 */
#include "formats/effects/mist.hpp"

#include <algorithm>
#include <array>

namespace kq::mist {
namespace {

constexpr std::array<std::uint16_t, 2> kSecondMaps{163, 220};

}  // namespace

bool table_contains(std::uint16_t value, std::span<const std::uint16_t> table) {
    return std::find(table.begin(), table.end(), value) != table.end();
}

bool mist_for_map(std::int32_t map) {
    if ((map >= 115 && map <= 119) || map == 121) return true;
    // The range test must precede the cast: 65699 would wrap to 163 and match.
    return map >= 0 && map <= 0xFFFF && table_contains(static_cast<std::uint16_t>(map), kSecondMaps);
}

}  // namespace kq::mist
