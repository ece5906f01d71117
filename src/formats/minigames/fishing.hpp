#pragma once
// Fishing: where a point of the map's background lies on the water. The
// fishing spots and the map entry's partner placement both turn a picture
// point into a world point this way.

#include <optional>

#include "formats/script/map_camera.hpp"

namespace kq::fishing {

// The world point where the camera's ray through the background-image pixel
// `pixel` meets the plane y = 0; none when the ray runs parallel to it or
// meets it behind the eye.
std::optional<map::Vec3d> project_point(const map::MapCamera& camera, const map::Vec2d& pixel);

}  // namespace kq::fishing
