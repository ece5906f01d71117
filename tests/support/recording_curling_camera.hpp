#pragma once
// A curling camera for tests: it writes every request as one line into
// `calls` and finishes each pan after `pan_frames` calls of the same pan.

#include <string>
#include <vector>

#include "formats/minigames/curling_match.hpp"

namespace kq::test {

class RecordingCurlingCamera : public curling_match::Camera {
public:
    int pan_frames = 1;

    // "pan X Z STEPS", "follow X,Y,Z X,Y,Z", "scroll DX DY".
    std::vector<std::string> calls;
    // The calls that start with `prefix`.
    std::vector<std::string> calls_starting(const std::string& prefix) const;

    bool pan_to_point(std::int32_t x, std::int32_t z, std::uint8_t steps) override;
    void follow_point(const curling::Vec3& from, const curling::Vec3& to) override;
    void scroll_by(std::int32_t dx, std::int32_t dy) override;

private:
    std::string pan_;
    int pan_count_ = 0;
};

}  // namespace kq::test
