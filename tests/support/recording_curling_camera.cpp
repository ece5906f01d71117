/*
 * Records camera requests as text and uses a pan's text as its identity, so that progress counts
 * only while the same pan is repeated.
 */
#include "support/recording_curling_camera.hpp"

#include <fmt/format.h>

namespace kq::test {

std::vector<std::string> RecordingCurlingCamera::calls_starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : calls) {
        if (c.starts_with(prefix)) out.push_back(c);
    }
    return out;
}

bool RecordingCurlingCamera::pan_to_point(std::int32_t x, std::int32_t z, std::uint8_t steps) {
    const std::string call = fmt::format("pan {} {} {}", x, z, steps);
    calls.push_back(call);
    // With `pan_frames` 3, two equal calls return false and the third true; another target or step
    // count starts again. Clearing `pan_` at the end makes a repeat count afresh.
    if (call != pan_) {
        pan_ = call;
        pan_count_ = 0;
    }
    if (++pan_count_ < pan_frames) return false;
    pan_.clear();
    return true;
}

void RecordingCurlingCamera::follow_point(const curling::Vec3& from, const curling::Vec3& to) {
    calls.push_back(fmt::format("follow {},{},{} {},{},{}", from[0], from[1], from[2], to[0], to[1], to[2]));
}

void RecordingCurlingCamera::scroll_by(std::int32_t dx, std::int32_t dy) {
    calls.push_back(fmt::format("scroll {} {}", dx, dy));
}

}  // namespace kq::test
