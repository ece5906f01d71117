#pragma once
// The bubble shown when the partner flees: its layout bytes.

#include <array>
#include <cstdint>
#include <span>

#include "base/error.hpp"

namespace kq::flee_bubble {

inline constexpr std::uint32_t kLayoutAddress = 0x8013592c;

// The 10 layout bytes at 0x8013592c.
Result<std::array<std::uint8_t, 10>> load(std::span<const std::uint8_t> exe_bytes);

}  // namespace kq::flee_bubble
