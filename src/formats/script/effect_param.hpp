#pragma once
// The scene's per-kind effect anchors: a table of groups of four 16-bit
// words, looked up through an optional remap table (one row number an
// index), as the mood bubbles over the partner and the NPCs use it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace kq::scene_view {

struct EffectParam {
    float value = 0;
    std::int16_t a = 0;
    std::int16_t b = 0;  // never below 0

    bool operator==(const EffectParam&) const = default;
};

// Row `index` of the table, or row remap[index] with a remap table; words 0,
// 1 and 2 of the row give value, a and b. An index past the remap table, or
// a row past the table or negative, gives the zero entry.
EffectParam effect_param(std::span<const std::array<std::int16_t, 4>> table, std::uint8_t index,
                         std::optional<std::span<const std::int16_t>> remap = std::nullopt);

}  // namespace kq::scene_view
