#pragma once
// The command shout of a battle: the names of the battle overlay, the
// executable's shout table and the overlay's two shout records.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"

namespace kq::command_shout {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kNamesTable = 0x8007b438;  // battle overlay, 7 pointers
inline constexpr std::uint32_t kShoutTable = 0x8013b730;  // boot executable
inline constexpr std::size_t kShoutTableSize = 20;        // up to the next table, at 0x8013b744
inline constexpr std::size_t kRecordSize = 20;
inline constexpr std::size_t kRecordOffsets[2] = {166292, 166312};
inline constexpr std::size_t kOverlayMinimum = 166332;

// Kept as they stand; the shout's drawing gives them their meaning.
struct ShoutTables {
    std::vector<Bytes> names;
    std::array<std::uint8_t, kShoutTableSize> table{};
    std::array<std::array<std::uint8_t, kRecordSize>, 2> records{};

    bool operator==(const ShoutTables&) const = default;
};

// Checks the executable's header, reads the names through the pointer table
// at 0x8007b438 of the battle overlay (as the command menu reads its names),
// the shout table of the executable, and the two records. A failed read is
// returned unchanged; an overlay shorter than 166332 bytes fails with "the
// shout offsets are past BTL_REL.BIN".
Result<ShoutTables> load(std::span<const std::uint8_t> overlay, std::span<const std::uint8_t> exe_bytes);

}  // namespace kq::command_shout
