// The window box's open and close animation.

#include "formats/text/box_animation.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace kq::scene_view {
namespace {

std::vector<std::optional<BoxRect>> frames(WindowBox& box, int n) {
    std::vector<std::optional<BoxRect>> out;
    for (int i = 0; i < n; ++i) out.push_back(step_box_animation(box));
    return out;
}

TEST(BoxAnimation, OpensInFourStepsAndClosesBack) {
    WindowBox box{kBoxAnimating, {0, 0, 16, 16}, {80, 40, 160, 96}, false, 0};
    // The fifth step draws the end shape once more, then the box has nothing to draw.
    const std::vector<std::optional<BoxRect>> opening = {
        BoxRect{20, 10, 52, 36},  BoxRect{40, 20, 88, 56},  BoxRect{60, 30, 124, 76},
        BoxRect{80, 40, 160, 96}, BoxRect{80, 40, 160, 96}, std::nullopt,
    };
    EXPECT_EQ(frames(box, 6), opening);
    EXPECT_EQ(box.step, 5);
    box.closing = true;
    const std::vector<std::optional<BoxRect>> closing = {
        BoxRect{80, 40, 160, 96}, BoxRect{60, 30, 124, 76}, BoxRect{40, 20, 88, 56},
        BoxRect{20, 10, 52, 36},  BoxRect{0, 0, 16, 16},    std::nullopt,
    };
    EXPECT_EQ(frames(box, 6), closing);
    EXPECT_EQ(box.step, 0);
}

TEST(BoxAnimation, StillOrAbsentBoxesDrawNothingAndShrinkingRoundsTowardZero) {
    for (const std::uint32_t state : {kBoxStill, kBoxNone}) {
        WindowBox box{state, {}, {10, 10, 10, 10}, false, 2};
        EXPECT_FALSE(step_box_animation(box));
        EXPECT_EQ(box.step, 2) << "a box that does not animate keeps its step";
    }
    // From (10, 10, 7, 7) to (0, 0, 0, 0): a quarter of -7 is -1.75, taken as -1.
    WindowBox shrinking{kBoxAnimating, {10, 10, 7, 7}, {0, 0, 0, 0}, false, 0};
    EXPECT_EQ(step_box_animation(shrinking), (BoxRect{8, 8, 6, 6}));
}

}  // namespace
}  // namespace kq::scene_view
