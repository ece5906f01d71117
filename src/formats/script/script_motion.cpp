/*
 * Steps and places map objects for the field scene. step_object_move relies on being called with
 * the same mover until it returns true, since the step worked out on arming stays in the mover
 * between calls; center_map_object keeps nothing from one call to the next.
 */
#include "formats/script/script_motion.hpp"

#include <algorithm>

namespace kq::scene_view {

namespace {

std::int16_t sat16(std::int64_t v) { return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767)); }

}  // namespace

bool step_object_move(scene::MovingObject& mover, std::array<std::int16_t, 2>& position) {
    const std::array<std::int16_t, 2> target{mover.x, mover.z};
    if (!mover.armed) {
        mover.armed = true;
        for (std::size_t k = 0; k < 2; ++k) {
            // From 10 to 20 in 3 frames the step is 10 / 3 = 3, so the calls give 13, 16 and 19,
            // and a fourth one, where 22 passes the target, gives 20. Testing for 0 frames first
            // keeps the division defined.
            mover.step[k] = mover.frames == 0
                                ? std::int16_t{0}
                                : static_cast<std::int16_t>(static_cast<std::int16_t>(target[k] - position[k]) /
                                                            std::int16_t{mover.frames});
        }
    }
    for (std::size_t k = 0; k < 2; ++k) {
        const std::int32_t step = mover.step[k];
        const std::int32_t moved = std::int32_t{position[k]} + step;
        // The sign of the step tells from which side the target is reached, so an overshoot is
        // caught in both directions.
        const bool there = step == 0 || (step > 0 ? moved >= target[k] : moved <= target[k]);
        position[k] = there ? target[k] : static_cast<std::int16_t>(moved);
    }
    const bool arrived = position == target;
    if (arrived) mover.armed = false;
    return arrived;
}

void center_map_object(map::MapObjects& objects, std::size_t object, std::int32_t x, std::int32_t y) {
    if (object >= objects.placements.size()) return;
    map::ObjectPlacement& placement = objects.placements[object];
    for (const std::int16_t frame : placement.frames) {
        const auto index = static_cast<std::uint16_t>(frame);
        if (index == 0xFFFE) continue;
        if ((index & 0x8000) != 0 || index >= objects.images.size()) return;
        const map::ObjectImage& image = objects.images[index];
        placement.x = sat16(std::int64_t{x} - image.width / 2);
        placement.y = sat16(std::int64_t{y} - image.height / 2);
        return;
    }
}

}  // namespace kq::scene_view
