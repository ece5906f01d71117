#pragma once
// The combat rules' tables: the weights of the enemy move choice.

#include <array>
#include <cstdint>
#include <span>

#include "base/error.hpp"

namespace kq::combat {

inline constexpr std::uint32_t kWeightsAddress = 0x8013b718;

// The three little-endian u32 weights at 0x8013b718 (kept in `Battle::combat_weights`).
Result<std::array<std::uint32_t, 3>> load_table(std::span<const std::uint8_t> exe_bytes);

}  // namespace kq::combat
