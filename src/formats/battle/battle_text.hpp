#pragma once
// The battle's big caption: the home points of its 155 tiles and its camera,
// read from the battle overlay BTL_REL.BIN.

#include <array>
#include <cstdint>
#include <span>

#include "base/error.hpp"

namespace kq::battle_text {

inline constexpr std::uint32_t kOverlayBase = 0x80052ae0;
inline constexpr std::uint32_t kCameraAddress = 0x8007b6fc;  // 32 bytes
inline constexpr std::uint32_t kHomesAddress = 0x8007b71c;   // 155 records of 4 bytes
inline constexpr std::size_t kPieceCount = 155;

struct HomePoint {
    std::int16_t x = 0;
    std::int16_t y = 0;

    bool operator==(const HomePoint&) const = default;
};

struct BattleText {
    std::array<HomePoint, kPieceCount> homes{};
    std::array<std::int32_t, 9> matrix{};       // 4.12 fixed point, row by row
    std::array<std::int32_t, 3> translation{};  // tx, ty, tz

    bool operator==(const BattleText&) const = default;
};

// Reads the camera, then the home table, of the whole battle overlay; an
// overlay too short for either fails with "0x{:08x} outside BTL_REL.BIN".
Result<BattleText> load(std::span<const std::uint8_t> overlay);

}  // namespace kq::battle_text
