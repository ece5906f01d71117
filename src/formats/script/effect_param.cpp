/*
 * Resolves an index to a row of effect words, with bad indices giving a zero entry.
 */
#include "formats/script/effect_param.hpp"

#include <algorithm>

namespace kq::scene_view {

EffectParam effect_param(std::span<const std::array<std::int16_t, 4>> table, std::uint8_t index,
                         std::optional<std::span<const std::int16_t>> remap) {
    // Signed and wide, so that a negative remap entry reaches the range test below unchanged.
    std::int32_t row = index;
    if (remap) {
        if (index >= remap->size()) return {};
        row = (*remap)[index];
    }
    if (row < 0 || static_cast<std::size_t>(row) >= table.size()) return {};
    const auto& words = table[static_cast<std::size_t>(row)];
    return EffectParam{static_cast<float>(words[0]), words[1], std::max<std::int16_t>(words[2], 0)};
}

}  // namespace kq::scene_view
