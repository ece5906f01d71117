#pragma once
// The battle entry: the scene system that steps the battle driver once a
// frame while a battle is on, and does the sound and screen work around its
// phases: the partner's HUD anchor (once a battle), the battle's fade, four
// cues as the phases change, the battle's sound banks at its start and the
// map's own bank back at its end, and the sound requests of the battle code
// handed over to the audio side.
//
// Cues: (0, 0x10) the battle starts, (0, 0x11) the intro's second stage,
// (0, 0x15) the fight is decided, (0, 0x18) the closing steps begin.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/world.hpp"
#include "game/scene_view/battle_host.hpp"
#include "game/scene_view/fade.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

inline constexpr std::uint8_t kCueStart = 0x10;
inline constexpr std::uint8_t kCueIntro = 0x11;
inline constexpr std::uint8_t kCueDecided = 0x15;
inline constexpr std::uint8_t kCueClosing = 0x18;
inline constexpr std::uint8_t kFirstEnemyBankSlot = 5;

// The partner's HUD anchor: the point 100 units above its kind's height over
// the partner's actor on the screen, from the screen's centre, less (23,
// 20), each clamped to -100..100; (-23, -20) when it does not project.
std::array<std::int32_t, 2> hud_anchor(ActorQuery& actors, const MapScene& map, const main::GameData& data);

// The battle's phase before the driver's step: the intro's stage (255 no
// battle, 2 no intro), the end's step (255 none) and whether the countdown
// ran.
struct BattlePhase {
    std::uint8_t intro = 255;
    std::uint8_t end = 255;
    bool counting = false;

    bool operator==(const BattlePhase&) const = default;
};
BattlePhase battle_phase(const Overworld& scene);

// What changed over the driver's step: the phase cues in their order, and
// whether the battle started (its banks load) or was decided (the map's bank
// comes back).
struct PhaseChange {
    std::vector<vm::SoundRequest> cues;
    bool started = false;
    bool decided = false;

    bool operator==(const PhaseChange&) const = default;
};
PhaseChange phase_change(const BattlePhase& before, const SceneBattle& now);

// One frame: nothing while the game is paused. Gives the level for the
// scene's fade while the battle's fade runs (`fade_level` is its level now).
std::optional<std::uint8_t> battle_entry(Overworld& scene, main::GameData& data, MapScene& map, ActorQuery& actors,
                                         std::uint8_t fade_level);

// The system: `battle_entry` on the world's scene, data set, map, actors and fade.
void battle_entry_system(engine::World& world);

}  // namespace kq::scene_view
