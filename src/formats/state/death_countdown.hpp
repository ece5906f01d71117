#pragma once
// The byte pairs that the death-and-rebirth sequence reads.

#include <array>
#include <cstdint>

#include "base/error.hpp"
#include "formats/psx/exe.hpp"

namespace kq::death_countdown {

inline constexpr std::uint32_t kTableAddress = 0x8013b744;

// Bytes b0..b7 as the pairs (b0, b4), (b1, b5), (b2, b6), (b3, b7).
struct DeathCountdownTable {
    std::array<std::array<std::uint8_t, 2>, 4> pairs{};

    bool operator==(const DeathCountdownTable&) const = default;
};

Result<DeathCountdownTable> load_table(const exe::PsxExe& exe);

}  // namespace kq::death_countdown
