#pragma once
// The champion scene after a won final, on the arena: the partner raised on
// the banner's stage while the nine banner tiles turn in with their
// textures running through the arena picture, then the camera swings round
// the partner and climbs.
//
// Trace lines (standard output):
//   "Tournament: the champion scene"
//   "Tournament: the champion scene is over"

#include <cstdint>
#include <optional>

#include "formats/psx/vram.hpp"
#include "formats/tournament/champion.hpp"
#include "formats/tournament/match_intro.hpp"
#include "game/scene_view/battle_host.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::tournament_view {

// The run's champion scene: asked for (no scene yet) or running.
struct ChampionRun {
    std::uint8_t wait = 0;
    std::optional<arena::ChampionScene> scene;
    // Whether the animation the scene last asked of the partner started: a
    // partner without it (still standing, a looping animation) is not
    // waited for.
    bool asked_playing = false;
};

// One frame. Asked for, the scene waits 10 frames and is built on the
// 11th: the partner (key 1) stands at the stage's height and starts
// standing (animation 33), the tiles' first textures are moved in `picture`
// (none: no moves), its line printed. Running, the scene's camera is placed
// for 18 frames, then the scene steps: its texture moves, the animations it
// asks of the partner, the partner's height. True once the scene is over,
// with its line.
bool champion_scene(ChampionRun& champion, scene_view::Overworld& scene, scene_view::MapScene& map,
                    const main::GameData& data, scene_view::ActorQuery& actors, vram::Vram* picture);

}  // namespace kq::tournament_view
