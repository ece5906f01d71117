/*
 * Three independent rules that work only on their arguments: one fills the HUD's clock record, one
 * compares dialogue owners by the fields their kind uses, and one tests a world point against a
 * box on the screen.
 */
#include "formats/script/scene_rules.hpp"

#include <cmath>

namespace kq::scene_view {

HudClock hud_clock(std::int32_t value, std::int32_t second_value, std::int32_t hour, std::int32_t minute,
                   std::uint8_t state, std::uint32_t partner_value, std::uint32_t counter) {
    HudClock out;
    out.value = value;
    out.second_value = second_value;
    // The remainder keeps the sign of the hour, so a negative one needs 24 added: -1 becomes 23,
    // while -24 gives 0 and stays.
    const std::int64_t folded = std::int64_t{hour} % 24;
    out.hour = static_cast<std::int32_t>(folded < 0 ? folded + 24 : folded);
    out.minute = minute;
    out.mode = static_cast<std::uint8_t>((state >> 2) & 3);
    out.partner_value = partner_value;
    out.blink = counter % 10 < 5;
    return out;
}

bool same_speaker(const Speaker& a, const Speaker& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == 2) return a.byte == b.byte;
    if (a.kind >= 6 && a.kind <= 8) return a.values == b.values && a.byte == b.byte;
    return true;
}

bool is_off_screen(const map::ViewCamera& camera, const map::Vec3d& point, const std::array<std::int32_t, 2>& offset,
                   std::int32_t width, std::int32_t height) {
    // Depth is tested before projecting, and the negated form also sends a NaN depth off screen.
    if (!(camera.to_view_space(point)[2] > 0)) return true;
    const auto image = map::project_to_image(camera, point);
    if (!image) return true;
    const double x = (*image)[0] - offset[0] - 160.0;
    const double y = (*image)[1] - offset[1] - 120.0;
    // Halving as doubles keeps odd sizes exact: a width of 321 allows 160.5 to either side.
    return std::abs(x) > width / 2.0 || std::abs(y) > height / 2.0;
}

}  // namespace kq::scene_view
