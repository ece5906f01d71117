#pragma once
// The partner's side of the field: for now, the partner following the tamer
// while no care action, menu or field message holds it, and standing still
// while a script holds the scene.

#include "base/error.hpp"
#include "engine/world.hpp"

namespace kq::scene_view {

// One frame of the partner (nothing without the scene, the map, the data
// set, the tamer or the partner, nor while the pause holds the scene). An
// error of its animation ends the frame.
Status care_system(engine::World& world);

}  // namespace kq::scene_view
