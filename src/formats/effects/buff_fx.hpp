#pragma once
// The buff effect drawn around a creature whose stats are raised: its table
// of the boot executable.

#include <array>
#include <cstdint>
#include <span>

#include "base/error.hpp"

namespace kq::buff_fx {

inline constexpr std::uint32_t kTableAddress = 0x8013b804;

// Four entries of three bytes, stored in the executable as three rows of four
// bytes: entry k is (byte k, byte 4 + k, byte 8 + k).
struct BuffTable {
    std::array<std::array<std::uint8_t, 3>, 4> entries{};

    bool operator==(const BuffTable&) const = default;
};

// Checks the executable's header, then reads the 12 bytes at 0x8013b804.
Result<BuffTable> load_table(std::span<const std::uint8_t> exe_bytes);

}  // namespace kq::buff_fx
