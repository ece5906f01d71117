#pragma once
// A fighter's fall and the closing steps once a battle is decided.

#include <cstdint>
#include <optional>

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

// The end of a battle, frame by frame, as the battle driver runs it in place
// of the tick: until the closing poses are over the fight goes on and the
// caller ticks the battle; in the frame they are over the fighters are reset
// (its code 4 ends the battle lost, 260 fled) and the closing machine takes
// its first step; then one step a frame until it reports its end. While the
// machine waits at its results step (2) the caller may hold it by not
// calling, as the driver does while the results window is open.
struct Closing {
    bool begun = false;
    std::uint64_t packed = 0;  // the closing machine's value once begun
};

enum class EndTurn : std::uint8_t {
    Fight,    // the closing poses are not over: this frame ticks
    Closing,  // the closing machine runs: no tick
    Over,     // the machine has ended: `outcome_of` gives the outcome
};

Result<EndTurn> end_frame(Battle& battle, Closing& closing, Ports& ports);

// The closing machine's value that a reset code starts it with: the code's
// low byte is the step, and the high byte of a code that ends the battle its
// outcome, which goes into the result byte.
constexpr std::uint64_t closing_value(std::uint16_t reset_code) {
    return std::uint64_t{static_cast<std::uint8_t>(reset_code)} |
           std::uint64_t{static_cast<std::uint8_t>(reset_code >> 8)} << 24;
}

// The step at which the machine is over.
inline constexpr std::uint8_t kOverStep = 4;

// The outcome of a closing machine that is over (Lost 0, Fled 1, Won 2 in
// its result byte); none while it runs.
std::optional<battle::BattleOutcome> outcome_of(std::uint64_t packed);

}  // namespace kq::battle_end
