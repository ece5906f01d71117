#pragma once
// The battle's pictures over the 3D view, each one 320 x 240 sprite on the
// overlay layer: the HUD (the partner's panel, the opponents' callouts),
// the numbers floating over the fighters, the shouted command, the battle's
// title text and the flee bubbles over the fighters. Each system draws its
// picture with the battle module's renderer from the scene's battle and the
// data set's VRAM and font, and only when what it shows has changed; the
// picture goes with the battle.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "engine/world.hpp"
#include "formats/battle/battle_hud.hpp"
#include "formats/battle/flee_bubble.hpp"
#include "game/scene_view/battle_host.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

// Depths on the overlay (the larger in front).
inline constexpr float kHudDepth = -0.95f;
inline constexpr float kNumbersDepth = -0.97f;
inline constexpr float kShoutDepth = -0.85f;
inline constexpr float kStartTextDepth = -0.85f;
inline constexpr float kFleeBubbleDepth = -0.9f;

// An opponent's gauge: its bone 1 on the screen (from the screen's centre)
// and its HP.
struct OpponentGauge {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t hp = 0;
    std::int32_t max_hp = 0;

    bool operator==(const OpponentGauge&) const = default;
};

// What the HUD was drawn from: it is drawn again only when this changes.
struct HudSnapshot {
    std::vector<OpponentGauge> gauges;
    bool shown = false;                    // the fight is on
    std::array<std::int32_t, 2> anchor{};  // the partner's HUD anchor
    CommandWindow window;                  // the window counters, the title pulse and the finisher's blink
    std::int16_t max_hp = 0;
    std::int16_t max_mp = 0;
    std::int16_t hp = 0;
    std::int16_t mp = 0;
    std::uint32_t finisher_glow = 0;

    bool operator==(const HudSnapshot&) const = default;
};

// The opponents' gauges: every opponent whose show flag is 1 and whose
// bone 1 projects, in list order, with the HP of its fighter (of its NPC
// record before the fight is built). An opponent without a loaded NPC
// record gets none; a bone the model cannot pose is the error.
Result<std::vector<OpponentGauge>> opponent_gauges(const SceneBattle& battle, const MapScene& map, ActorQuery& actors);

HudSnapshot hud_snapshot(const Overworld& scene, std::vector<OpponentGauge> gauges);

// The HUD a snapshot draws.
battle_hud::HudState hud_state(const HudSnapshot& snapshot);

// The layer components.
struct BattleHudLayer {
    HudSnapshot snapshot;
};
struct NumbersLayer {};
struct ShoutLayer {};
struct StartTextLayer {};
struct FleeBubbleLayer {
    std::vector<flee_bubble::BubbleItem> bubbles;
};

// Whether any number floats.
bool has_numbers(const battle_hud::NumberRows& rows);

// One frame of the floating numbers: each ages, and at 31 frames it goes;
// a row whose numbers have all gone takes numbers again.
void age_numbers(SceneBattle& battle);

// Puts a number over a fighter (row = its fighter index); a row that takes
// no more numbers drops it with the line "Battle: frame {}: number {} over
// fighter {} dropped, its row is full".
void push_fighter_number(SceneBattle& battle, std::size_t row, dialogue::Point point, std::uint8_t colour,
                         std::int32_t value, std::uint8_t sign);

// The systems, each frame (nothing without the scene's resources). A
// drawing error is the frame's error and the old picture stays.
Status battle_hud_layer_system(engine::World& world);
Status numbers_layer_system(engine::World& world);
Status shout_layer_system(engine::World& world);
Status start_text_layer_system(engine::World& world);
Status flee_bubble_layer_system(engine::World& world);

}  // namespace kq::scene_view
