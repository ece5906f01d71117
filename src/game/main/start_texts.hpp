#pragma once
// The three texts of the boot executable that start-up keeps for its screens.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"

namespace kq::main {

inline constexpr std::uint32_t kStartTextAddresses[3] = {0x8012a1d8, 0x8012a1e4, 0x8012a220};
inline constexpr std::size_t kStartTextLengths[3] = {11, 57, 33};

// Each text whole, all its bytes as stored (11, 57 and 33 bytes).
using StartTexts = std::array<std::vector<std::uint8_t>, 3>;

// Checks the executable's header, then reads the three texts in order; fails
// with the address reader's message.
Result<StartTexts> read_start_texts(std::span<const std::uint8_t> exe_bytes);

}  // namespace kq::main
