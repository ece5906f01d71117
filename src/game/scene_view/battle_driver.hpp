#pragma once
// The battle scene driver: runs a field battle from its setup until the
// battle frame has closed it. It counts the 45 frames down while the
// opponents turn to the partner and the start bubbles age, starts the
// battle (its effect engine, the fighters' summaries and the opening
// poses), plays the intro until the fighters and the `Battle` are built,
// steps the command window's counters, the title pulse, the gauge switch
// and the opponents' gauge counters, and hands each fight frame to the
// battle frame; between those it ages the shout and restarts the tamer's
// idle pose.
//
// The intro is battle_intro's; the item box, the commands and fleeing are
// battle_commands'.

#include <array>
#include <cstdint>
#include <vector>

#include "base/error.hpp"
#include "game/scene_view/battle_host.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

inline constexpr std::uint8_t kMenuSteps = 7;       // each window counter runs 0..7
inline constexpr std::int16_t kIdleRestart = 170;   // frames in pose 1 before it starts again
inline constexpr std::uint64_t kShoutFrames = 20;   // a shout's life
inline constexpr std::uint8_t kBubbleFrames = 200;  // a start bubble's life
inline constexpr std::array<std::uint8_t, 12> kTitlePulse = {32, 64, 96, 128, 160, 192, 224, 255, 224, 192, 160, 128};

// One fighter as the start sees it: its actor key, its four moves (255
// none, and 255 for a move without an effect), its kind and its HP.
struct FighterSummary {
    std::uint64_t key = 0;
    std::array<std::uint8_t, 4> moves{255, 255, 255, 255};
    std::uint16_t kind = 0;
    std::int16_t hp = 0;

    bool operator==(const FighterSummary&) const = default;
};

// The summaries in `fighter_list` order: the partner's from the game state,
// an opponent's from its NPC record (keys past the NPC table are left out).
std::vector<FighterSummary> fighter_summaries(const SceneBattle& b, const game_state::GameState& game,
                                              const MapScene& map, const main::GameData& data);

// A looping pose start: when pose `pose` starts, the actor keeps looping it
// and takes it as its follow-up pose; otherwise nothing changes.
void start_looping_pose(puppet::Puppet& puppet, BattleHostState& host, std::uint64_t key, std::uint16_t pose);
// The plain pose start: the loop flag is set for pose 1 when it started
// (cleared otherwise) and the follow-up pose is 1.
void start_actor_pose(puppet::Puppet& puppet, BattleHostState& host, std::uint64_t key, std::uint16_t pose);
// Turns the actor toward the map point (x, z).
void face_point(puppet::Puppet& puppet, const battle::Position& point);

// The start's random effect shapes from `rng` (advanced): the 20 sparks
// of a burst, an empty second list and the 16 mirrored pairs, kept in
// `b.shape_tables`; then the engine's ten random vector pairs.
inline constexpr std::size_t kShapeBursts = 20;
void make_shapes(SceneBattle& b, efe_engine::EfeEngine& engine, std::uint32_t& rng);

// One countdown frame: the opponents turn to the partner (not for a
// scripted fight), the bubbles age (gone at 200), the countdown drops.
void countdown_step(SceneBattle& b, const save::State& state, ActorQuery& actors);

// The start of the fight, once the countdown is over.
void start_battle(Overworld& scene, SceneBattle& b, const main::GameData& data, MapScene& map, ActorQuery& actors);

// The fight's record from the fighters of the battle: the partner, then
// each opponent whose NPC slot exists, with their setup records.
battle::Battle build_battle(const SceneBattle& b, const game_state::GameState& game, const MapScene& map,
                            const main::GameData& data);

// The command window's counters, the title pulse, Select's gauge switch and
// the opponents' gauge counters, once a frame after the countdown.
// With an active arena match record, player 2's window counters too
// (`versus_window_step`).
void step_window(SceneBattle& b, std::uint16_t pad_pressed);

// Player 2's window counters, once a frame after the countdown: the tick;
// with the window open e2 up to 7, then d2, and the blink every 8th tick
// while the intro is gone and the outcome is not over; closed, d2 down and
// then e2; a2 and b2 up to 7 either way, c2 once a2 was at least 2.
void versus_window_step(SceneBattle& b, Versus& v);

// One frame of the driver; does nothing while no battle is on. A failure of
// the battle frame is given back after the frame's other steps ran.
Status battle_driver(Overworld& scene, const main::GameData& data, MapScene& map, ActorQuery& actors);

}  // namespace kq::scene_view
