#pragma once
// Items used during a battle: the table of item values.

#include <array>
#include <cstdint>
#include <span>

#include "base/error.hpp"

namespace kq::battle_items {

inline constexpr std::uint32_t kValuesAddress = 0x8013a4d4;

// The 24 little-endian i16 values at 0x8013a4d4.
Result<std::array<std::int16_t, 24>> load_table(std::span<const std::uint8_t> exe_bytes);

}  // namespace kq::battle_items
