/*
 * Drops the requests that scripts have left on a map and formats its camera as text.
 */
#include "game/scene_view/map_scene.hpp"

#include <fmt/format.h>

namespace kq::scene_view {

void MapScene::clear_script_requests() {
    motions.clear();
    movers = {};
    camera_move = {};
    camera_to_actor = {};
    camera_run = {};
}

// The eye and the focal length are rounded to whole numbers; the reference point is printed as
// stored.
std::string camera_text(const map::MapCamera& camera) {
    const auto& e = camera.eye;
    const auto& r = camera.reference;
    return fmt::format("eye ({}, {}, {}) ref ({}, {}, {}) f {}", map::round_to_i32(e[0]), map::round_to_i32(e[1]),
                       map::round_to_i32(e[2]), r[0], r[1], r[2], map::round_to_i32(camera.focal));
}

}  // namespace kq::scene_view
