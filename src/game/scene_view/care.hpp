#pragma once
// The partner's side of the field's care: using the toilet, pooping on the
// ground, the night (with the save screen after it), eating or refusing what
// is held out, being praised or scolded, walking up to the tamer to evolve,
// and, when nothing else holds it, following the tamer; it stands while a
// script, a menu or the field's message holds the scene.

#include "base/error.hpp"
#include "engine/world.hpp"

namespace kq::scene_view {

// One frame of the partner (nothing without the scene, the map, the data
// set, the tamer or the partner, nor while the pause holds the scene). An
// error of its animation ends the frame.
Status care_system(engine::World& world);

}  // namespace kq::scene_view
