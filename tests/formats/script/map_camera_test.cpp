/*
 * Checks the camera maths of a map: building a camera from its set-up, projecting points to the
 * view and the image, going back to the world, and finding and limiting the scroll. Most camera
 * tests use straight, whose axes match those of the world, so the expected numbers can be worked
 * out by hand; an oblique camera covers the round trip. The last tests cover where the two figures
 * stand at a map exit and the rounding to 32-bit integers.
 */
#include "formats/script/map_camera.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace kq::map {
namespace {

// The camera 1000 units before the origin looking along +z, focal 500, over
// a background of grid w x h cells.
ViewCamera straight(std::uint32_t w, std::uint32_t h) {
    MapSetup setup;
    // The view point is stored at half scale: -500 here becomes an eye at z -1000.
    setup.stored_view_point = {0, 0, -500};
    setup.stored_reference_point = {0, 0, 0};
    setup.projection_distance = 500;
    setup.grid_width = w;
    setup.grid_height = h;
    auto camera = camera_from_tables(setup);
    EXPECT_TRUE(camera) << camera.error().message;
    return *camera;
}

TEST(MapCamera, BuiltFromTheSetUp) {
    const ViewCamera c = straight(3, 2);
    EXPECT_EQ(c.eye, (Vec3d{0, 0, -1000}));
    EXPECT_EQ(c.forward, (Vec3d{0, 0, 1}));
    EXPECT_EQ(c.up, (Vec3d{0, 1, 0}));
    EXPECT_EQ(c.right, (Vec3d{1, 0, 0}));
    EXPECT_EQ(c.focal, 500);
    EXPECT_EQ(c.width, 384);
    EXPECT_EQ(c.height, 256);

    // Each case repairs the fault before it, so the next error can show. A view along y leaves no
    // direction to build the right axis from, and look_at refuses it as well.
    MapSetup bad;
    bad.projection_distance = 0;
    bad.stored_view_point = {0, 0, -500};
    EXPECT_EQ(camera_from_tables(bad).error().message, "invalid projection distance 0");
    bad.projection_distance = 1;
    bad.stored_view_point = {0, 0, 0};
    EXPECT_EQ(camera_from_tables(bad).error().message, "view point equals reference");
    bad.stored_view_point = {0, -300, 0};  // straight down the y axis
    EXPECT_EQ(camera_from_tables(bad).error().message, "vertical views are not supported");
    EXPECT_EQ(ViewCamera::look_at({0, 500, 0}, {0, 0, 0}, 100).error().message, "vertical views are not supported");
}

TEST(MapCamera, ProjectsInFrontOfTheEyeOnly) {
    const ViewCamera c = straight(3, 2);
    // The depth is 1000 and the focal length 500, so 100 becomes 50 and 50 becomes 25. The image
    // point adds half of 384 x 256, giving 242 and 153.
    EXPECT_EQ(project_to_view(c, {100, 50, 0}), (Vec2d{50, 25}));
    EXPECT_EQ(project_to_image(c, {100, 50, 0}), (Vec2d{242, 153}));
    EXPECT_FALSE(project_to_view(c, {300, 20, -1000}));  // in the eye plane
    EXPECT_FALSE(project_to_image(c, {0, 0, -1000}));
    EXPECT_FALSE(project_to_image(c, {0, 0, -2000}));  // behind

    ViewCamera odd = c;
    odd.width = 385;  // halves round toward zero
    odd.height = 257;
    EXPECT_EQ(project_to_image(odd, {0, 0, 0}), (Vec2d{192, 128}));
}

TEST(MapCamera, ScreenPointsGoBackToTheWorld) {
    // An oblique camera: a projected point comes back at its own depth.
    auto c = ViewCamera::look_at({300, -800, -1200}, {40, 10, 90}, 320);
    ASSERT_TRUE(c);
    c->width = 640;
    c->height = 384;
    for (const Vec3d p : {Vec3d{0, 0, 0}, Vec3d{250, -40, 600}, Vec3d{-700, 120, 30}}) {
        const auto s = project_to_image(*c, p);
        ASSERT_TRUE(s);
        // A screen point alone fixes only a ray, so the point's own view depth is passed in to
        // find it again.
        const Vec3d back = c->screen_to_world(*s, c->to_view_space(p)[2]);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], p[k], 1e-6);
    }
    // The axes pick and order the world components.
    const Vec3d v{1, 2, 3};
    const Vec3d straight_out = scene::project_axes({c->right, c->up, c->forward}, c->eye, v, {0, 1, 2});
    const Vec3d swapped = scene::project_axes({c->right, c->up, c->forward}, c->eye, v, {2, 0, 1});
    EXPECT_EQ(swapped, (Vec3d{straight_out[2], straight_out[0], straight_out[1]}));
}

TEST(MapCamera, ScrollToCentre) {
    const ViewCamera c = straight(3, 2);
    struct Case {
        std::array<std::int32_t, 3> p;
        std::array<std::int32_t, 2> offset;
    };
    // The offset is the projected point plus half the image minus half of a 320 x 240 screen, so
    // the centre gives 32 and 8. Rounding comes before that sum: -12.5 becomes -13 and then 19,
    // while rounding 19.5 would give 20.
    const Case cases[] = {
        {{0, 0, 0}, {192 - 160, 128 - 120}},  // the reference point itself
        {{100, 50, 0}, {82, 33}},
        {{25, 0, 0}, {45, 8}},   // 12.5 rounds to 13
        {{-25, 0, 0}, {19, 8}},  // -12.5 to -13
    };
    for (const Case& k : cases) {
        const auto got = scroll_to_center(c, k.p);
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, k.offset) << k.p[0];
    }
    EXPECT_EQ(scroll_to_center(c, {0, 0, -1500}).error().message, "point is behind the view");

    // The reference point is taken as 16-bit values: 65536 is 0.
    ViewCamera wide = c;
    wide.reference = {65536, 0, 0};
    EXPECT_EQ(*scroll_to_center(wide, {0, 0, 0}), (std::array<std::int32_t, 2>{32, 8}));
}

TEST(MapCamera, ClampScroll) {
    struct Case {
        std::uint32_t w, h;
        std::array<std::uint32_t, 2> in, out;
    };
    // The limit is the image size less 320 x 240, so 384 x 256 allows 64 and 16. Where the image
    // is smaller than the screen the limit is 0, not a negative number.
    const Case cases[] = {
        {3, 2, {100, 100}, {64, 16}},
        {3, 2, {30, 10}, {30, 10}},
        {3, 2, {0xFFFFFFFFu, 0x80000000u}, {0, 0}},  // negative as signed values
        {3, 2, {0x7FFFFFFFu, 5}, {64, 5}},
        {2, 1, {100, 100}, {0, 0}},  // 256 x 128: no room at all
        {1, 1, {5, 5}, {0, 0}},
    };
    for (const Case& k : cases) EXPECT_EQ(clamp_scroll(straight(k.w, k.h), k.in), k.out) << k.w << "x" << k.h;
}

TEST(MapExits, PartnerStandsAlongTheHeadingsQuadrant) {
    struct Case {
        std::int16_t heading;
        std::array<std::int32_t, 3> partner;
        std::uint16_t partner_heading;
    };
    // A full turn is 4096. Heading 512 still places the partner 200 along +z, and 513 moves it to
    // +x, so the upper bound belongs to the quadrant below. The partner's heading is turned by
    // 2048 and wrapped: 2560 + 2048 = 4608 becomes 512.
    const Case cases[] = {
        {0, {10, 20, 230}, 2048},    {512, {10, 20, 230}, 2560},   {513, {210, 20, 30}, 2561},
        {1536, {210, 20, 30}, 3584}, {1537, {10, 20, -170}, 3585}, {2560, {10, 20, -170}, 512},
        {2561, {-190, 20, 30}, 513}, {3584, {-190, 20, 30}, 1536}, {3585, {10, 20, 230}, 1537},
        {4095, {10, 20, 230}, 2047}, {-1, {10, 20, 230}, 2047},  // 65535 as u16
    };
    for (const Case& k : cases) {
        const ExitPlacement p = exit_placement(MapExit{10, 20, 30, k.heading, 7, 8});
        EXPECT_EQ(p.tamer.position, (std::array<std::int32_t, 3>{10, 20, 30}));
        EXPECT_EQ(p.tamer.heading, static_cast<std::uint16_t>(k.heading));
        EXPECT_EQ(p.partner.position, k.partner) << k.heading;
        EXPECT_EQ(p.partner.heading, k.partner_heading) << k.heading;
    }
}

}  // namespace
}  // namespace kq::map

namespace kq::map {
namespace {

TEST(RoundToI32, HalvesAwayFromZeroSaturatedAndNaNAsZero) {
    // -0.5 goes to -1 and not 0, and values beyond the 32-bit range stop at its ends. The smallest
    // value is written as a subtraction because 2147483648 does not fit an int.
    const struct {
        double v;
        std::int32_t r;
    } cases[] = {
        {10.5, 11},        {0.4, 0},  {-3.5, -4}, {-0.5, -1}, {2.49, 2}, {1e12, 2147483647}, {-1e12, -2147483647 - 1},
        {std::nan(""), 0}, {-0.0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(round_to_i32(c.v), c.r) << c.v;
}

}  // namespace
}  // namespace kq::map
