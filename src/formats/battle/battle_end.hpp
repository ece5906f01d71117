#pragma once
// A fighter's fall and the closing steps once a battle is decided.

#include <cstdint>

#include "base/error.hpp"
#include "formats/battle/battle_hits.hpp"

namespace kq::battle_end {

using battle::Battle;
using battle_hits::Ports;

// Fighter `fighter` has no HP left: fall pose, statuses and marks gone, idle.
Status fighter_falls(Battle& battle, std::uint8_t fighter, Ports& ports);

// The packed value of the closing machine: the step in the low byte, the
// partner-posed and tamer-posed bytes, the result byte (2 when done) and a
// frame counter in the high 32 bits.
constexpr std::uint8_t step_of(std::uint64_t packed) { return static_cast<std::uint8_t>(packed); }
constexpr std::uint8_t result_of(std::uint64_t packed) { return static_cast<std::uint8_t>(packed >> 24); }
constexpr std::uint32_t counter_of(std::uint64_t packed) { return static_cast<std::uint32_t>(packed >> 32); }

// One step of the closing machine; fed back its own result from 0 until step 4.
Result<std::uint64_t> step(Battle& battle, std::uint64_t packed, Ports& ports);

// Whether the closing poses are over.
Result<bool> poses_done(Battle& battle, Ports& ports);

// Every fighter's effect stopped, statuses, marks and flags cleared. Returns
// 4 when the partner has no HP, 260 when the command is 1, else 0.
Result<std::uint16_t> reset_fighters(Battle& battle, Ports& ports);

}  // namespace kq::battle_end
