#pragma once
// One frame of a battle: timers, the fighters' own actions, gauge refills,
// the player's command for the partner, the enemies' choice of move and
// target; then the movement, hit and end steps, reached through `TickSteps`.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "base/error.hpp"
#include "formats/battle/battle.hpp"

namespace kq::battle_loop {

using battle::Battle;
using battle::Fighter;
using battle::RngCell;
using battle::SceneBattleHost;

// The steps of a frame that lie outside the tick's own rules: the movement,
// move starts and hits of every fighter, and the fall of a fighter with no
// HP left. The defaults do nothing, so the tick can run alone.
class TickSteps {
public:
    virtual ~TickSteps() = default;
    // The tick's third step, after the commands and choices of the frame.
    virtual Status resolve(Battle& battle, SceneBattleHost& host, RngCell& rng);
    // Fighter `fighter` has no HP left.
    virtual void fighter_falls(Battle& battle, std::uint8_t fighter, SceneBattleHost& host);
};

// One battle frame with the default steps, or with `steps`. A fighter index
// past the fighter list is a fault: the tick prints its trace line, changes
// nothing and returns the error, and the driver ends the battle.
Status tick(Battle& battle, SceneBattleHost& host, RngCell& rng);
Status tick(Battle& battle, SceneBattleHost& host, RngCell& rng, TickSteps& steps);

// Offers a player command; taken only while a fighter other than the
// partner is alive. The command becomes current on the next frame.
bool set_command(Battle& battle, std::uint8_t code);

// Frames between two own-action rolls of a fighter: (max(brains, 0) >> 1) + 20.
std::uint32_t own_action_interval(std::int16_t brains);

// The MP a fighter pays for a move of `mp_cost` units: 3 x `mp_cost`, less
// the Brains reduction for the partner (and every fighter of a two-player
// battle), and half again with `costly_moves`.
std::int32_t move_mp_cost(const Battle& battle, std::uint8_t fighter, std::uint8_t mp_cost);

// Whether move slot `slot` (0..3) of the fighter can be used now.
Result<bool> slot_usable(const Battle& battle, std::uint8_t fighter, std::size_t slot);

// Sets the fighter's wait-for-the-gauge bit when its gauge does not allow
// move `move_id` at its approach mode; true when it must wait.
Result<bool> gauge_gate(Battle& battle, std::uint8_t fighter, std::uint8_t move_id);

// Starts move slot `slot` of the fighter: its code, phase and the gauge gate.
Status start_slot(Battle& battle, std::uint8_t fighter, std::size_t slot);

// The target score of candidate `candidate` for chooser `chooser`; the lowest wins.
Result<std::int16_t> target_score(const Battle& battle, std::uint8_t chooser, std::uint8_t candidate);

// Chooses the fighter's target: the partner's by its Brains, an enemy's is
// always the partner.
Status choose_target(Battle& battle, std::uint8_t fighter, SceneBattleHost& host);

// The partner's own choice among its three ordinary slots, outside the
// commands that name a move: one of the usable slots (which it can afford),
// picked with the generator; none when no slot is usable.
Result<std::optional<std::uint8_t>> choose_move(const Battle& battle, std::uint8_t fighter, RngCell& rng);

// The slot of commands 2 (the largest power) and 4 (the smallest MP cost).
Result<std::optional<std::uint8_t>> move_by_range(const Battle& battle, std::uint8_t fighter, std::uint8_t command,
                                                  RngCell& rng);

// An enemy's weighted choice of its next move, and its target.
Status enemy_move_choice(Battle& battle, std::uint8_t fighter, SceneBattleHost& host);

// A confused fighter's choice: a random living fighter or none as target,
// then a random usable slot.
Status confused_move_choice(Battle& battle, std::uint8_t fighter, RngCell& rng);

// Plays the idle pose (34 when poisoned or at a fifth of its HP or less,
// else 33) unless the actor already plays one.
Status idle_pose(Battle& battle, std::uint8_t fighter, SceneBattleHost& host);

// The 8 bytes of the battle loop table at 0x8013b704.
Result<std::array<std::uint8_t, 8>> load_table(std::span<const std::uint8_t> exe_bytes);

}  // namespace kq::battle_loop
