#pragma once
// The evolution tables of the boot executable: what each kind needs to evolve,
// the stats each kind aims for, the evolution paths, and the kinds that the
// evolution items turn the partner into. The scene's evolution check and
// `partner::evolve_to` read them; this module only loads them.

#include <array>
#include <cstdint>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/exe.hpp"

namespace kq::evolution {

inline constexpr std::uint32_t kRequirementAddress = 0x80134a30;
inline constexpr std::uint32_t kRequirementBytes = 1764;  // 63 records of 28 bytes
inline constexpr std::uint32_t kKindStatsAddress = 0x80135114;
inline constexpr std::uint32_t kKindStatsBytes = 924;  // 66 records of 14 bytes
inline constexpr std::uint32_t kPathAddress = 0x801354b0;
inline constexpr std::uint32_t kPathBytes = 682;  // 62 records of 11 bytes
inline constexpr std::uint32_t kItemTargetAddress = 0x801310d8;
inline constexpr std::uint32_t kItemTargetBytes = 44;

// The needs of one evolution: thirteen words and a byte (bytes 0..26 of the
// 28-byte record; byte 27 is padding).
struct EvolutionRequirement {
    std::array<std::int16_t, 13> words{};
    std::uint8_t byte = 0;

    bool operator==(const EvolutionRequirement&) const = default;
};

// The stats a kind aims for when the partner evolves into it. For the special
// targets `brains` is a factor in tenths instead (its low byte, signed).
struct KindStats {
    std::int16_t max_hp = 0;
    std::int16_t max_mp = 0;
    std::int16_t offense = 0;
    std::int16_t defense = 0;
    std::int16_t speed = 0;
    std::int16_t brains = 0;
    // The kind the partner actually becomes; its low byte counts, and a value
    // of 256 or more means "none".
    std::int16_t effective_kind = 0;

    bool operator==(const KindStats&) const = default;
};

// One evolution path, kept as bytes 5..8, 9..10 and 0..4 of the 11-byte
// record in that order.
using EvolutionPath = std::array<std::uint8_t, 11>;

struct EvolutionTables {
    std::vector<EvolutionRequirement> requirements;  // 63
    std::vector<KindStats> kind_stats;               // 66, by kind
    std::vector<EvolutionPath> paths;                // 62
    std::vector<std::uint8_t> item_targets;          // 44: entry i for item 71 + i

    bool operator==(const EvolutionTables&) const = default;
};

// Reads the four tables in the order above; fails with the executable's
// address messages.
Result<EvolutionTables> load_tables(const exe::PsxExe& exe);

}  // namespace kq::evolution
