/*
 * Converts an evolution sequence's view into engine camera settings, and reads a bone's position
 * as whole numbers. The two functions are independent and keep no state.
 */
#include "game/scene_view/evolution.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/scene_view/map_build.hpp"

namespace kq::scene_view {
namespace {

// The limits are checked before the cast because converting an out-of-range double to an integer
// is undefined. Halves round away from zero, 2.5 to 3 and -2.5 to -3, and NaN gives 0.
std::int32_t round_saturated(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::round(v);
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

map::Vec3d to_vec3d(const evo_sequence::Point& p) {
    return {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])};
}

}  // namespace

EngineCameraSettings engine_camera_from_view(const evo_sequence::View& view) {
    // Half the frame's width is the distance from the centre to the farther screen edge, so the
    // frame covers the whole screen: cx 100 gives 220, a frame 440 wide with the window at 120.
    // The 1 keeps the divisor below positive.
    const std::int64_t dx = std::max<std::int64_t>({320 - std::int64_t{view.cx}, view.cx, 1});
    const std::int64_t dy = std::max<std::int64_t>({240 - std::int64_t{view.cy}, view.cy, 1});
    // A focal length below 2, zero and negatives included, counts as 1, so the division below is
    // defined.
    const double focal = view.focal < 2 ? 1.0 : static_cast<double>(view.focal);
    EngineCameraSettings out;
    out.perspective.fov_y = static_cast<float>(2.0 * std::atan(static_cast<double>(dy) / focal));
    out.perspective.aspect = static_cast<float>(dx) / static_cast<float>(dy);
    out.perspective.far = 1000.0f;
    // The projection's centre is the middle of a (2 dx, 2 dy) frame; the
    // screen is its 320 x 240 window with the screen centre on that middle.
    out.sub_view = engine::SubCameraView{
        glm::vec2(static_cast<float>(2 * dx), static_cast<float>(2 * dy)),
        glm::vec2(static_cast<float>(dx - view.cx), static_cast<float>(dy - view.cy)),
        glm::vec2(320.0f, 240.0f),
    };
    const glm::vec3 eye = to_engine(to_vec3d(view.eye));
    const glm::vec3 target = to_engine(to_vec3d(view.target));
    out.transform =
        engine::Transform::from_translation(eye).with_rotation(look_rotation(target - eye, glm::vec3(0, 1, 0)));
    return out;
}

Result<std::array<std::int32_t, 3>> bone_point_i32(const zendrak::CreatureModel& model, std::size_t bone) {
    if (bone >= model.skeleton.size()) return invalid_data("no such bone");
    KQ_TRY(const model::Vec3d at, zendrak::bone_position(model, bone));
    return std::array<std::int32_t, 3>{round_saturated(at[0]), round_saturated(at[1]), round_saturated(at[2])};
}

}  // namespace kq::scene_view
