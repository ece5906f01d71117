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

void draw_selection_bar(dialogue::Canvas& canvas, dialogue::PixelRect r) {
    dialogue::fill_rect(canvas, {r.x + 1, r.y + 1, r.width - 1, r.height - 1}, 0x808080, true);
    constexpr std::uint32_t kDark = 0x121212;
    constexpr std::uint32_t kLight = 0xb0b0b0;
    const std::int32_t right = r.x + r.width;
    const std::int32_t bottom = r.y + r.height;
    dialogue::draw_line(canvas, {right, r.y}, {right, bottom}, kDark);
    dialogue::draw_line(canvas, {right, bottom}, {r.x, bottom}, kDark);
    dialogue::draw_line(canvas, {r.x, bottom - 1}, {r.x, r.y}, kLight);
    dialogue::draw_line(canvas, {r.x, r.y}, {right - 1, r.y}, kLight);
}

}  // namespace kq::fishing
