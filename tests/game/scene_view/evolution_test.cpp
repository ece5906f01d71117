/*
 * Turns the evolution's game view into engine camera settings, and bone positions into whole game
 * units, and checks both against numbers worked out by hand. The camera cases feed a view with a
 * screen centre, focal length, eye and target through one conversion and read back the field of
 * view, the sub-view and the transform. The bone case poses a test creature first, because its
 * points depend on that pose.
 */
#include "game/scene_view/evolution.hpp"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>
#include <numbers>

#include "support/error_text.hpp"
#include "support/mmd_builder.hpp"

namespace kq::scene_view {
namespace {

constexpr zendrak::TexturePlacement kPlacement = zendrak::TexturePlacement::of(0x0015, 0x7a01, 0, 128);

TEST(EvolutionCamera, FromTheGameView) {
    struct Case {
        std::int32_t cx, cy, focal;
        double fov_degrees;
        glm::vec2 full, offset;
    };
    // The full frame is twice the larger distance from the centre to a screen edge. For cx = 100
    // on a width of 320 that is 2 x 220 = 440, and the offset is 220 - 100 = 120. The field of
    // view uses half the full height: 600 / 2 over focal 300 gives 90 degrees.
    const Case cases[] = {
        {160, 120, 120, 90.0, {320, 240}, {0, 0}},  // the screen's own centre: the full frame
        // Off centre: the frame grows so that its middle is the screen
        // centre; f below 2 counts as 1.
        {100, 60, 1, 2.0 * std::atan(180.0) * 180.0 / std::numbers::pi, {440, 360}, {120, 120}},
        {400, 300, 300, 2.0 * std::atan(1.0) * 180.0 / std::numbers::pi, {800, 600}, {0, 0}},
        {0, 0, 0, 2.0 * std::atan(240.0) * 180.0 / std::numbers::pi, {640, 480}, {320, 240}},
    };
    for (const auto& c : cases) {
        evo_sequence::View view;
        view.cx = c.cx;
        view.cy = c.cy;
        view.focal = c.focal;
        const EngineCameraSettings s = engine_camera_from_view(view);
        EXPECT_NEAR(s.perspective.fov_y * 180.0 / std::numbers::pi, c.fov_degrees, 1e-3) << c.cx;
        EXPECT_EQ(s.perspective.far, 1000.0f);
        EXPECT_EQ(s.sub_view.full_size, c.full) << c.cx;
        EXPECT_EQ(s.sub_view.offset, c.offset) << c.cx;
        EXPECT_EQ(s.sub_view.size, glm::vec2(320, 240));
    }
}

TEST(EvolutionCamera, StandsAtTheEyeAndLooksAtTheTarget) {
    evo_sequence::View view;
    view.eye = {100, -200, 300};
    view.target = {100, -200, 1300};  // game +z is the engine's -z
    const EngineCameraSettings s = engine_camera_from_view(view);
    EXPECT_NEAR(s.transform.translation.x, 1.0f, 1e-6);
    EXPECT_NEAR(s.transform.translation.y, 2.0f, 1e-6);
    EXPECT_NEAR(s.transform.translation.z, -3.0f, 1e-6);
    // The engine's cameras look along -z, so the rotated -z axis is the viewing direction.
    const glm::vec3 forward = s.transform.rotation * glm::vec3(0, 0, -1);
    EXPECT_NEAR(forward.x, 0.0f, 1e-5);
    EXPECT_NEAR(forward.y, 0.0f, 1e-5);
    EXPECT_NEAR(forward.z, -1.0f, 1e-5);
}

TEST(EvolutionBones, PointsRoundedAndNoSuchBone) {
    zendrak::CreatureModel model = test::load_creature(test::test_creature(1, "VELK"), kPlacement).value();
    ASSERT_TRUE(zendrak::place_and_idle(model, {100, -5, 300}, 1024));
    const std::size_t bones = model.skeleton.size();
    ASSERT_GT(bones, 0u);
    const auto root = bone_point_i32(model, 0);
    ASSERT_TRUE(root) << root.error().message;
    EXPECT_EQ(*root, (std::array<std::int32_t, 3>{100, -5, 300}));
    for (std::size_t b = 0; b < bones; ++b) {
        const model::Vec3d at = zendrak::bone_position(model, b).value();
        const auto p = bone_point_i32(model, b).value();
        // Rounding to the nearest unit moves a coordinate by 0.5 at most; cutting off the fraction
        // could miss by almost 1.
        for (std::size_t i = 0; i < 3; ++i) EXPECT_LE(std::abs(p[i] - at[i]), 0.5) << b;
    }
    // The bone count is the first index past the end.
    EXPECT_EQ(test::error_of(bone_point_i32(model, bones)), "no such bone");
}

}  // namespace
}  // namespace kq::scene_view
