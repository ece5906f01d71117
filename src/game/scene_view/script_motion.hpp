#pragma once
// The scripted motion of the field: what field scripts asked of the actors
// and map objects (recorded in `MapScene` by the script host) carried out
// frame by frame. Animation requests and bone attachments are served every
// frame; the map-object movers and the actors' motions (walks, turns, moves
// in equal steps, moves along an axis, headings) only while the script
// thread runs, which waits for them through its entity wait.

#include "base/error.hpp"
#include "engine/world.hpp"

namespace kq::scene_view {

// One frame (nothing without the map, nor while the pause holds the scene). Failing animation starts and bone
// transforms end the frame with their error; requests taken before are lost.
Status script_motion_system(engine::World& world);

}  // namespace kq::scene_view
