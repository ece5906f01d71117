#pragma once
// The drifting clouds (puffs of dust or smoke) of the field map: the sprite
// and the per-frame tables of their 14-frame animation.

#include <array>
#include <cstdint>
#include <span>

#include "base/error.hpp"
#include "formats/script/bubble.hpp"

namespace kq::cloud {

inline constexpr std::uint32_t kSpriteAddress = 0x8012a8a0;
inline constexpr std::uint32_t kUOffsetsAddress = 0x8012a8c4;
inline constexpr std::uint32_t kHeightsAddress = 0x8012a8d4;
inline constexpr std::uint32_t kScalesAddress = 0x8012a8f8;
inline constexpr std::uint32_t kShadesAddress = 0x8012a914;
inline constexpr std::size_t kFrameCount = 14;  // frames 0..13

struct CloudAssets {
    bubble::SpriteRecord sprite;
    std::array<std::uint8_t, kFrameCount> u_offsets{};
    std::array<std::int16_t, kFrameCount> heights{};  // world units
    std::array<std::int16_t, kFrameCount> scales{};   // 4096 = 1.0
    std::array<std::uint8_t, kFrameCount> shades{};   // 128 = 1.0

    bool operator==(const CloudAssets&) const = default;
};

// Checks the executable's header, then reads the sprite record and the four
// frame tables in the order above; fails with the reader's message.
Result<CloudAssets> load(std::span<const std::uint8_t> exe_bytes);

}  // namespace kq::cloud
