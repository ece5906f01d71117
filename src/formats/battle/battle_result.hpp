#pragma once
// What follows a won battle: which of the partner's stats grow, which items
// the beaten opponents drop, whether the partner learns a move it saw, and
// the milestone checks on its Brains.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/battle/combat.hpp"
#include "formats/battle/moves.hpp"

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

// The six stats in the order Hp, Mp, Offense, Defense, Speed, Brains.
using Stats = std::array<std::int16_t, 6>;
inline constexpr std::size_t kHp = 0, kMp = 1, kOffense = 2, kDefense = 3, kSpeed = 4, kBrains = 5;

// What the battle driver hands to the gains.
struct GainInput {
    std::vector<Stats> stats;  // the partner's first, then each beaten opponent's
    std::int16_t span_start = 0;
    std::int16_t span_end = 0;
    std::int16_t span_max = 0;  // below 2 counts as 1
    std::int16_t tally_a = 0;
    std::int16_t tally_b = 0;
    std::int16_t tally_c = 0;
    std::uint16_t partner_type = 0;
    bool bonus_roll = false;
    std::vector<std::uint8_t> seen_moves;       // read up to 12 entries or the first 255
    std::vector<std::uint16_t> opponent_types;  // in order
    std::int16_t opponent_sum = 0;              // kept for the display
};

// The partner's values the gains read and change.
struct GainPartner {
    combat::LearnedSet learned{};
    std::uint32_t flags = 0;      // bit 0x20 is set by the flag roll
    std::int16_t flag_value = 0;  // the value beside the flag word
    std::uint8_t drop_block = 0;  // 0x8f: no drops
};

struct Drop {
    bool dropped = false;
    std::uint8_t item = 0;

    bool operator==(const Drop&) const = default;
};

struct GainResult {
    std::array<Drop, 3> drops{};
    bool hundred_crossed = false;
    std::int16_t hundred_mark = 0;
    Stats gains{};
    bool top_crossed = false;
    std::uint8_t top_bonus = 0;
    bool learned = false;
    std::uint8_t learned_move = 0;
    std::int16_t opponent_sum = 0;
    std::int16_t flag_roll = 0;

    bool operator==(const GainResult&) const = default;
};

// Rolls the gains of a won battle with the game state's random state `rng`;
// sets the learnt move in `partner.learned` and the flag bit in
// `partner.flags`. An empty stats list is a fault of the driver's data.
Result<GainResult> stat_gains(const GainInput& input, const moves::MoveTable& moves, const ResultTables& tables,
                              GainPartner& partner, std::uint32_t& rng);

}  // namespace kq::battle_result
