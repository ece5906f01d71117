#pragma once
// The combat rules: the weights of the enemy move choice, the damage of a
// landed hit and the partner's learned-move set.

#include <array>
#include <cstdint>
#include <span>

#include "base/error.hpp"
#include "formats/battle/battle.hpp"

namespace kq::combat {

inline constexpr std::uint32_t kWeightsAddress = 0x8013b718;

// The three little-endian u32 weights at 0x8013b718 (kept in `Battle::combat_weights`).
Result<std::array<std::uint32_t, 3>> load_table(std::span<const std::uint8_t> exe_bytes);

// The damage of move `move_id` used by fighter `attacker` on fighter
// `defender`, 1..9999: the specialty factor of the move against the
// defender's three attributes, the move's power weighed by Offense against
// Defense (finishing moves add the Offense instead, an enemy's varies
// between 100 and 200 percent, the partner's grows with `finisher_power`),
// then a spread of 90..110 percent. Steps `rng` once, or twice for an
// enemy's finishing move. An index past the fighter list is a fault.
Result<std::int32_t> damage(const battle::Battle& battle, std::uint8_t attacker, std::uint8_t defender,
                            std::uint8_t move_id, battle::RngCell& rng);

// The partner's learned moves: bit id % 32 of word id / 32.
using LearnedSet = std::array<std::uint32_t, 2>;

// Sets move `id` in the learned set; 44 and 48 always go together, and so
// do 55 and 57. An id of 64 or more is refused with a message and changes
// nothing.
Status learn_move(LearnedSet& learned, std::uint8_t id);

// Whether move `id` is in the set (false for 64 and above).
bool knows_move(const LearnedSet& learned, std::uint8_t id);

}  // namespace kq::combat
