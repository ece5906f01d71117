#pragma once
// Fighter movement and move starts: walking into a move's range, keeping or
// breaking distance, backing off around obstacles, starting a move's pose
// and effect, finishing moves, and the end of a move.

#include <cstdint>

#include "base/error.hpp"
#include "formats/battle/battle_hits.hpp"

namespace kq::battle_motion {

using battle::Battle;
using battle_hits::Ports;

// The walk pose: 35 when poisoned or at a fifth of its HP or less, else 36.
std::uint16_t walk_pose(const battle::Fighter& f);

// The squared ground distance between two fighters' actors.
std::int64_t distance(Ports& ports, std::uint8_t a, std::uint8_t b);

// One frame of the fighter's movement, chosen by its flags and phase.
Status move_fighter(Battle& battle, std::uint8_t fighter, Ports& ports);

// Keeps fighter `a` at range from `b`: backs off, stands facing it, or walks toward it.
Status keep_range(Battle& battle, std::uint8_t a, std::uint8_t b, Ports& ports);
// Backs `a` off from `b`, trying other headings when the ground blocks it;
// returns the number of headings tried.
Result<int> back_off(Battle& battle, std::uint8_t a, std::uint8_t b, Ports& ports);
// Walks `a` into the range of its move against `b`, or starts the move.
Status in_range_step(Battle& battle, std::uint8_t a, std::uint8_t b, std::uint32_t reach, Ports& ports);
// Starts `a`'s current move against `b` (a itself for a move on itself).
Status move_start(Battle& battle, std::uint8_t a, std::uint8_t b, Ports& ports);
// The finisher's lead-in begins for fighter `a`.
Status finisher_start(Battle& battle, std::uint8_t a, Ports& ports);
// The side whose cooldown a fighter's moves use: its index in versus mode, else 0.
std::size_t cooldown_side(const Battle& battle, std::uint8_t fighter);

}  // namespace kq::battle_motion
