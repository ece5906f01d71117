#pragma once
// Two battle operations on the game state: the items a lost battle takes
// out of the tamer's bag, and the partner's list of command codes.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/battle/battle.hpp"
#include "formats/state/game_state.hpp"
#include "formats/state/save.hpp"

namespace kq::battle {

// The pstat that receives the number of items taken.
inline constexpr std::size_t kItemsTakenPstat = 200;

// Takes n x 15 / 50 random item types out of the bag (n: the filled usable
// slots), crediting each drawn slot's amount to the first matching entry of
// `kinds` in `counts` (capped at 99). Steps `state.rng` once a draw and
// writes the count into pstat 200. Returns the count.
std::uint32_t take_random_items(game_state::GameState& state, std::span<std::uint8_t> counts,
                                std::span<const std::uint8_t> kinds,
                                std::array<std::uint8_t, save::kPstatCount>& pstats);

// The command codes the partner offers in a battle, ended by code 3: 11, 1,
// then the set of its command stat's hundreds (7, 6, 5 from 500 up), the
// slot commands 10, 9, 8 for filled slots 2, 1, 0 when the set allows them.
std::vector<std::uint8_t> command_list(const BattleTables& tables, std::int16_t stat,
                                       std::array<std::uint8_t, 3> slots);

}  // namespace kq::battle
