#pragma once
// The arena camera under the win or lose banner: while the banner of a
// fight shows in the arena, the camera flies round the two fighters on a
// path whose key points are drawn from the game's second random state, one
// new flight a banner.

#include <optional>

#include "formats/tournament/flight.hpp"
#include "game/scene_view/battle_host.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::tournament_view {

// One frame of the flight: with the partner (key 1) and the opponent (key
// 9) on the scene, a new flight from their places and their kinds' sizes
// when none is under way, then its step; the camera looks at the partner
// with focal length 350 on a 320 x 240 background. Without both fighters
// nothing changes.
void banner_camera(std::optional<arena::CameraFlight>& flight, scene_view::Overworld& scene, scene_view::MapScene& map,
                   const main::GameData& data, scene_view::ActorQuery& actors);

}  // namespace kq::tournament_view
