#pragma once
// What follows a won battle: the tables of the stat gains and move learning.

#include <array>
#include <cstdint>
#include <span>

#include "base/error.hpp"

namespace kq::battle_result {

inline constexpr std::uint32_t kOpponentFactorsAddress = 0x8013b6e4;
inline constexpr std::uint32_t kLearnChancesAddress = 0x8012fa20;
inline constexpr std::size_t kLearnableMoves = 58;

struct ResultTables {
    std::array<std::uint8_t, 4> opponent_factors{};  // stat-gain factor by number of opponents
    // Per move id 0..57: percent chance to learn it when the move's specialty
    // equals the type's first, second, third specialty.
    std::array<std::array<std::uint8_t, 3>, kLearnableMoves> learn_chances{};

    bool operator==(const ResultTables&) const = default;
};

Result<ResultTables> load_tables(std::span<const std::uint8_t> exe_bytes);

}  // namespace kq::battle_result
