#pragma once
// The rules by which the field scene moves what scripts ask it to move:
// the ten map-object movers of MOVE_OBJECT_TO, stepped toward their targets
// in equal steps, and a map object centred on a screen point (a bone of an
// actor that carries it).

#include <array>
#include <cstdint>

#include "formats/script/map.hpp"
#include "formats/script/scene.hpp"

namespace kq::scene_view {

// One frame of a map-object mover over the object's screen position. The
// first frame arms it with the step ((target - position) / frames per axis,
// 16-bit and truncating; 0 frames give a step of 0); every frame adds the
// step, and a coordinate that reaches or passes its target, or whose step
// is 0, is put on it. True when both are there; the mover is then disarmed.
bool step_object_move(scene::MovingObject& mover, std::array<std::int16_t, 2>& position);

// Centres object `object` of the map's placements on the screen point
// (x, y): the object takes the size of its first frame that is not 0xFFFE,
// and its position becomes (x - width / 2, y - height / 2), halves
// truncated, saturated to 16 bits. Nothing changes for an object past the
// list or a first frame with bit 15 set or past the image list.
void center_map_object(map::MapObjects& objects, std::size_t object, std::int32_t x, std::int32_t y);

}  // namespace kq::scene_view
