#include "formats/text/box_animation.hpp"

#include <algorithm>

namespace kq::scene_view {

namespace {

std::int32_t between(std::int32_t from, std::int32_t to, std::int32_t step) {
    return static_cast<std::int32_t>(from + (std::int64_t{to} - from) * step / 4);
}

}  // namespace

std::optional<BoxRect> step_box_animation(WindowBox& box) {
    if (box.state != kBoxAnimating) return std::nullopt;
    if (box.closing) {
        if (box.step == 0) return std::nullopt;
        --box.step;
    } else if (box.step < 5) {
        ++box.step;
    } else {
        return std::nullopt;
    }
    // The fifth opening step draws the end shape again, not a quarter beyond it.
    const std::int32_t s = std::min<std::int32_t>(box.step, 4);
    return BoxRect{between(box.from.x, box.to.x, s), between(box.from.y, box.to.y, s), between(box.from.w, box.to.w, s),
                   between(box.from.h, box.to.h, s)};
}

}  // namespace kq::scene_view
