#pragma once
// Status marks over the fighters and the ends of statuses.

#include <cstdint>
#include <string>
#include <utility>

#include "base/error.hpp"
#include "formats/battle/battle_hits.hpp"

namespace kq::battle_status {

using battle::Battle;
using battle_hits::Ports;

inline constexpr std::uint8_t kPoisonMark = 1;
inline constexpr std::uint8_t kConfusionMark = 2;
inline constexpr std::uint8_t kStunMark = 3;

// "Battle: fighter N shows poison (timer T)" (confusion, stun; nothing for kind 0).
std::string mark_line(std::uint8_t fighter, std::uint8_t kind, std::int16_t timer);

// Shows status mark `kind` over the fighter unless a stronger status hides
// it, replacing the mark it had; prints the mark's trace line.
Status show_mark(Battle& battle, std::uint8_t fighter, std::uint8_t kind, Ports& ports);
// Releases the fighter's mark in every pool it may lie in.
Status release_marks(Battle& battle, std::uint8_t fighter, Ports& ports);
// The stun is over: timers cleared, reaction stopped, the confusion or poison mark shown again.
Status end_stun(Battle& battle, std::uint8_t fighter, Ports& ports);

// The status timers of one frame for every fighter still standing.
Status tick_timers(Battle& battle, Ports& ports);

// Removes every status of the partner. Returns whether a status was
// reported (only with `report`) and its code: 3 held, 1 stunned, 2
// confused, 0 poisoned.
Result<std::pair<bool, std::uint8_t>> cure_all(Battle& battle, bool report, Ports& ports);

// The squash of a held fighter by its remaining frames (0 above 63).
std::int32_t wobble(std::int16_t remaining);

}  // namespace kq::battle_status
