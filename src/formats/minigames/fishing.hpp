#pragma once
// Fishing: where a point of the map's background lies on the water (the
// fishing spots and the map entry's partner placement both turn a picture
// point into a world point this way), and the selection bar of the bait menu
// that the curling rules question shares.

#include <optional>

#include "formats/script/map_camera.hpp"
#include "formats/text/dialogue.hpp"

namespace kq::fishing {

// The world point where the camera's ray through the background-image pixel
// `pixel` meets the plane y = 0; none when the ray runs parallel to it or
// meets it behind the eye.
std::optional<map::Vec3d> project_point(const map::MapCamera& camera, const map::Vec2d& pixel);

// A half-transparent bevelled bar over (x, y, w, h): the inside blended 50 %
// with grey 0x808080, dark right and bottom edges (0x121212) and light left
// and top edges (0xB0B0B0).
void draw_selection_bar(dialogue::Canvas& canvas, dialogue::PixelRect rect);

}  // namespace kq::fishing
