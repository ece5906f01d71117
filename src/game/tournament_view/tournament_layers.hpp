#pragma once
// The tournament's 2D screens over the arena's 3D view, each one 320 x 240
// picture drawn in software on the scene's overlay (scene_picture.hpp): the
// bracket, cup title and Battle Mode tally (`BracketLayer`), the
// fight-intro panel of an entrance (`FightIntroLayer`), the time-up window
// (`TimeoutLayer`), the match clock (`MatchHud`) and the black bands of the
// result wipe (`ResultWipe`). Each system spawns its layer when its source
// appears, draws it again only when that source changed, and despawns it
// when the source is gone; duplicates of a layer are replaced by one. A
// picture that cannot be drawn is the system's error for that frame and
// the old picture stays.

#include <cstdint>
#include <optional>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "engine/world.hpp"
#include "formats/psx/vram.hpp"
#include "formats/text/box_animation.hpp"
#include "formats/tournament/layers.hpp"

namespace kq::scene_view {
struct Overworld;
}

namespace kq::tournament_view {

struct TournamentRun;

inline constexpr float kBracketDepth = -1.85f;
inline constexpr float kFightIntroDepth = -1.85f;
inline constexpr float kMatchHudDepth = -1.90f;
inline constexpr float kTimeoutDepth = -1.95f;
inline constexpr float kResultWipeDepth = -1.80f;

struct BracketLayer {};
struct FightIntroLayer {};
struct ResultWipe {
    std::int32_t countdown = 0;  // the countdown drawn
};
// The clock as last drawn.
struct MatchHud {
    arena::ClockFace face;
};
// The time-up window, its outline opening from the screen's centre to the
// window over four steps.
struct TimeoutLayer {
    scene_view::WindowBox box;
    std::array<std::int32_t, 2> values{};
};

// Where the time-up window lies.
inline constexpr dialogue::PixelRect kTimeUpWindow{28, 92, 264, 56};

// The run's arena picture: Battle Mode's VRAM in Battle Mode, the cup's
// title copy in a cup; none without one.
const vram::Vram* arena_picture(const TournamentRun& run);

// Whether the scene's battle is in its idle state (no fight on).
bool battle_idle(const scene_view::Overworld& scene);

// The clock this frame: seconds the match record's time counter, the mark
// at 10 or less, hidden while no match record is on, during the battle's
// start countdown and once a winner is set; the opening second in the
// fight's first 60 loop frames.
arena::ClockFace clock_face(const scene_view::Overworld& scene);

Status bracket_layer_system(engine::World& world);
Status fight_intro_layer_system(engine::World& world);
Status timeout_layer_system(engine::World& world);
Status match_hud_system(engine::World& world);
Status result_wipe_system(engine::World& world);

struct TournamentLayersPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::tournament_view
