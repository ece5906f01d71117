#pragma once
// The fighters' entrances before a match on the arena: both take their
// start points facing each other, then the partner and after it the
// opponent walks in toward the centre while the camera swings round it, its
// name grows letter by letter and its six stat bars count up on the
// fight-intro panel. Cross ends an entrance at once. When both are over the
// run's `fight_pending` is raised and the run hands the fight over.
//
// Trace lines (standard output):
//   "Tournament: the partner's intro over", "Tournament: the opponent's intro
//   over", each followed by " (skipped)" when Cross ended it

#include <cstdint>

#include "formats/tournament/match_intro.hpp"
#include "game/scene_view/battle_host.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::tournament_view {

struct TournamentRun;

// The eye's focal length during the entrances.
inline constexpr double kIntroFocal = 350.0;

// The entrance of one side (0 the partner, 1 the opponent) from where its
// mover stands; `phase` 2 when the mover is not on the scene or the arena
// has no start points.
arena::MatchIntro start_intro(const scene_view::Overworld& scene, const scene_view::MapScene& map,
                              const main::GameData& data, scene_view::ActorQuery& actors, std::uint8_t side,
                              std::uint8_t arena);

// One frame of the entrances: writes the run's `match_state` and
// `fight_pending`, moves the camera and queues the bars' sound.
void step_match_scene(TournamentRun& run, scene_view::Overworld& scene, scene_view::MapScene& map, main::GameData& data,
                      scene_view::ActorQuery& actors);

}  // namespace kq::tournament_view
