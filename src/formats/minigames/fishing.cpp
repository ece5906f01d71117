#include "formats/minigames/fishing.hpp"

#include <cmath>

namespace kq::fishing {

std::optional<map::Vec3d> project_point(const map::MapCamera& camera, const map::Vec2d& pixel) {
    if (!(camera.focal > 0)) return std::nullopt;
    // The point at depth 1 in front of the eye that shows at the pixel.
    const map::Vec3d ahead = camera.screen_to_world(pixel, 1.0);
    const map::Vec3d ray = {ahead[0] - camera.eye[0], ahead[1] - camera.eye[1], ahead[2] - camera.eye[2]};
    if (!(std::abs(ray[1]) > 1e-12)) return std::nullopt;
    const double t = -camera.eye[1] / ray[1];
    if (!(t > 0) || !std::isfinite(t)) return std::nullopt;
    return map::Vec3d{camera.eye[0] + t * ray[0], 0.0, camera.eye[2] + t * ray[2]};
}

}  // namespace kq::fishing
