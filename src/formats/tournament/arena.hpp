#pragma once
// The four fixed values that the tournament and Battle Mode arena scenes read.

#include <array>
#include <cstdint>
#include <span>

#include "base/error.hpp"

namespace kq::arena {

inline constexpr std::uint32_t kTablesAddress = 0x8013b8d4;

// Four signed 16-bit values of the executable, each sign-extended.
struct ArenaTables {
    std::array<std::int32_t, 4> values{};

    bool operator==(const ArenaTables&) const = default;
};

// Checks the executable's header, then reads the 8 bytes at 0x8013b8d4; fails
// with the header check's or the address reader's message.
Result<ArenaTables> load_tables(std::span<const std::uint8_t> exe_bytes);

}  // namespace kq::arena
