// Where a background pixel lies on the water plane, and the selection bar.

#include "formats/minigames/fishing.hpp"

#include <gtest/gtest.h>

namespace kq::fishing {
namespace {

// A camera 1000 above the plane looking down at 45 degrees toward +z, with a
// focal length of 100 and a 200 x 100 background.
map::MapCamera camera() {
    map::MapCamera c = map::ViewCamera::look_at({0, -1000, -1000}, {0, 0, 0}, 100).value();
    c.width = 200;
    c.height = 100;
    return c;
}

TEST(ProjectPoint, TheCentreSeesTheReferenceAndPixelsBelowItComeNearer) {
    const auto centre = project_point(camera(), {100, 50});
    ASSERT_TRUE(centre);
    EXPECT_NEAR((*centre)[0], 0, 1e-9);
    EXPECT_EQ((*centre)[1], 0);
    EXPECT_NEAR((*centre)[2], 0, 1e-9);
    // 100 pixels below the centre the ray points 45 degrees further down:
    // straight down from the eye.
    const auto below = project_point(camera(), {100, 150});
    ASSERT_TRUE(below);
    EXPECT_NEAR((*below)[2], -1000, 1e-6);
    // Right of the centre is -x for a camera looking along +z with y down.
    const auto right = project_point(camera(), {200, 50});
    ASSERT_TRUE(right);
    EXPECT_NEAR(std::abs((*right)[0]), std::sqrt(2.0) * 1000.0, 1e-6);
}

TEST(ProjectPoint, RaysLevelWithOrAboveTheHorizonMissThePlane) {
    // 100 pixels above the centre is exactly level; further up points away.
    EXPECT_FALSE(project_point(camera(), {100, -50}));
    EXPECT_FALSE(project_point(camera(), {100, -500}));
    EXPECT_TRUE(project_point(camera(), {100, -49}));
    map::MapCamera flat = camera();
    flat.focal = 0;
    EXPECT_FALSE(project_point(flat, {100, 50})) << "a camera without a focal length sees nothing";
}

TEST(SelectionBar, HalfGreyInsideDarkBelowAndRightLightAboveAndLeft) {
    dialogue::Canvas canvas(20, 20);
    draw_selection_bar(canvas, {2, 2, 10, 5});
    const auto rgba = dialogue::canvas_to_rgba8(canvas);
    const auto at = [&](std::size_t x, std::size_t y) {
        const std::uint8_t* p = &rgba[4 * (y * 20 + x)];
        return std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]};
    };
    const std::array<std::uint8_t, 4> dark = {0x12, 0x12, 0x12, 255};
    const std::array<std::uint8_t, 4> light = {0xb0, 0xb0, 0xb0, 255};
    EXPECT_EQ(at(12, 2), dark) << "the right edge from the top corner";
    EXPECT_EQ(at(12, 7), dark);
    EXPECT_EQ(at(2, 7), dark) << "the bottom edge to the left corner";
    EXPECT_EQ(at(11, 2), light);
    EXPECT_EQ(at(2, 2), light);
    EXPECT_EQ(at(2, 6), light);
    // Inside: grey at half strength over the transparent canvas.
    const auto inside = at(6, 4);
    EXPECT_NEAR(inside[0], 128, 1);
    EXPECT_NEAR(inside[3], 128, 1);
    EXPECT_EQ(at(13, 4)[3], 0);
    EXPECT_EQ(at(6, 8)[3], 0);
}

}  // namespace
}  // namespace kq::fishing
