#pragma once
// The mood bubble over the partner's head: its sprites, frame lists and
// animation tables, read once from the boot executable.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"

namespace kq::bubble {

inline constexpr std::uint32_t kSpritesAddress = 0x80137da4;     // 12 records of 36 bytes
inline constexpr std::uint32_t kFrameListsAddress = 0x8013805c;  // 8 pointers
inline constexpr std::uint32_t kGroupsAddress = 0x8013a504;      // 177 groups of four i16
inline constexpr std::uint32_t kValuesAddress = 0x8013aa8c;      // 180 i16
inline constexpr std::uint32_t kCycleAAddress = 0x80137fac;
inline constexpr std::uint32_t kCycleBAddress = 0x80137fc0;
inline constexpr std::uint32_t kCycleCAddress = 0x80137fd0;
inline constexpr std::uint32_t kCycleDAddress = 0x80137fe4;
inline constexpr std::uint32_t kWobbleUAddress = 0x80137ff8;
inline constexpr std::uint32_t kWobbleYAddress = 0x80138014;
inline constexpr std::uint32_t kSineAddress = 0x80128728;  // 129 i16
inline constexpr std::uint32_t kExtraSpriteAddress = 0x801344e4;

inline constexpr std::size_t kSpriteRecordSize = 36;
inline constexpr std::size_t kSpriteCount = 12;
inline constexpr std::size_t kKindCount = 8;
inline constexpr std::size_t kMaxFrameEntries = 16;

// A sprite as the drawing code uses it, converted from the executable's
// 36-byte sprite record.
struct SpriteRecord {
    std::uint8_t semi_transparent = 0;
    std::uint8_t blend_rate = 0;
    std::int16_t texture_page = 0;
    std::uint16_t clut = 0;  // (CLUT y << 6) | (CLUT x >> 4)
    std::int16_t anchor_x = 0;
    std::int16_t anchor_y = 0;
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    std::uint8_t u = 0;
    std::uint8_t v = 0;

    bool operator==(const SpriteRecord&) const = default;
};

// One step of a bubble kind's frame list.
struct FrameEntry {
    std::int16_t duration = 0;
    std::int16_t step = 0;
    std::int16_t symbol = 0;

    bool operator==(const FrameEntry&) const = default;
};

struct BubbleAssets {
    std::array<SpriteRecord, kSpriteCount> sprites{};
    std::array<std::vector<FrameEntry>, kKindCount> frame_lists;  // by bubble kind
    std::vector<std::array<std::int16_t, 4>> groups;              // 177, kept for the scene
    std::vector<std::int16_t> values;                             // 180, kept for the scene
    std::array<std::uint8_t, 19> cycle_a{};
    std::array<std::uint8_t, 13> cycle_b{};
    std::array<std::uint8_t, 20> cycle_c{};
    std::array<std::uint8_t, 19> cycle_d{};
    std::array<std::int16_t, 14> wobble_u{};
    std::array<std::int16_t, 14> wobble_y{};
    std::array<std::int16_t, 129> sine{};  // a quarter of a sine wave
    SpriteRecord extra_sprite;

    bool operator==(const BubbleAssets&) const = default;
};

// Converts one 36-byte sprite record (the caller passes at least 36 bytes).
SpriteRecord parse_sprite(std::span<const std::uint8_t> record);

// Checks the executable's header, then reads the tables in the order above;
// a frame list ends after its first entry whose step is 0 or less, or after 16
// entries. The first failing read ends the load with the reader's message.
Result<BubbleAssets> load(std::span<const std::uint8_t> exe_bytes);

}  // namespace kq::bubble
