// The scene camera's sync with the map camera: what one write sets, and
// that the system writes while the scene asks for it and once more after.
#include "game/scene_view/camera_sync.hpp"

#include <gtest/gtest.h>
#include <numbers>

#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::scene_view {
namespace {

// Checks the map-to-scene camera conversion twice, first as a plain function and then as a system
// running in an app. Hand-made maps go through camera_sync, and its sub-view, perspective and
// transform are compared with numbers worked out from the map's size, scroll and focal length. The
// system test then drives one app through a sequence of frames in which each expectation depends
// on the frame before, so its steps cannot be reordered.
MapScene test_map(std::int32_t width, std::int32_t height, double focal, std::array<std::uint32_t, 2> scroll) {
    MapScene map;
    map.camera = map::ViewCamera::look_at({300, -1000, -1500}, {300, 0, 500}, focal).value();
    map.camera.width = width;
    map.camera.height = height;
    map.scroll = scroll;
    return map;
}

TEST(CameraSync, TheWindowAndTheFieldOfViewFollowTheBackground) {
    const CameraSync full = camera_sync(test_map(320, 240, 256, {0, 0}));
    EXPECT_EQ(full.sub_view.full_size, glm::vec2(320, 240));
    EXPECT_EQ(full.sub_view.offset, glm::vec2(0, 0));
    EXPECT_EQ(full.sub_view.size, glm::vec2(320, 240)) << "the window is the whole frame";
    const CameraSync scrolled = camera_sync(test_map(640, 480, 240, {100, 60}));
    EXPECT_EQ(scrolled.sub_view.full_size, glm::vec2(640, 480));
    EXPECT_EQ(scrolled.sub_view.offset, glm::vec2(100, 60));
    EXPECT_EQ(scrolled.sub_view.size, glm::vec2(320, 240));
    // The angle covers the height of the whole background, not of the 240-line window: 2 *
    // atan(480 / 2 / 240) = 2 * atan(1), which is 90 degrees. Using the window's height would give
    // about 53.
    EXPECT_NEAR(scrolled.perspective.fov_y, std::numbers::pi / 2, 1e-6) << "focal length h / 2: 90 degrees";
    EXPECT_NEAR(full.perspective.fov_y, 2 * std::atan(120.0 / 256.0), 1e-6);
    EXPECT_EQ(full.perspective.aspect, 1.0f);
    EXPECT_EQ(full.perspective.near, 0.1f);
    EXPECT_EQ(full.perspective.far, 1000.0f);
    EXPECT_EQ(full.perspective.near_clip_plane, glm::vec4(0, 0, -1, -0.1f));
    // At the eye (engine space), looking at the reference point.
    EXPECT_NEAR(full.transform.translation.x, 3.0f, 1e-5);
    // Engine units are map units divided by 100 with y and z negated, so the eye (300, -1000,
    // -1500) becomes (3, 10, 15) and the reference point (300, 0, 500) becomes (3, 0, -5).
    EXPECT_NEAR(full.transform.translation.y, 10.0f, 1e-5);
    EXPECT_NEAR(full.transform.translation.z, 15.0f, 1e-5);
    const glm::vec3 forward = full.transform.rotation * glm::vec3(0, 0, -1);
    const glm::vec3 wanted = glm::normalize(glm::vec3(3, 0, -5) - glm::vec3(3, 10, 15));
    EXPECT_NEAR(glm::dot(forward, wanted), 1.0f, 1e-5);
}

TEST(CameraSyncSystem, WritesWhileAskedAndOnceMoreAfter) {
    engine::App app;
    app.insert_resource(test_map(640, 480, 256, {100, 60}));
    app.insert_resource(Overworld::create({}, std::nullopt));
    app.add_plugin(CameraSyncPlugin{});
    const engine::Entity camera =
        app.world().spawn(engine::Camera{}, engine::Projection::orthographic(), engine::Transform{}, SceneCamera{});
    const engine::Entity other =
        app.world().spawn(engine::Camera{}, engine::Projection::orthographic(), engine::Transform{});
    // Each frame the camera is moved away first; a write brings it back.
    const auto wrote = [&] {
        // The pose and the sub-view are both spoiled before the update, and the check in this
        // helper demands that they are written together or not at all.
        app.world().get_mut<engine::Transform>(camera)->translation = glm::vec3(-99);
        app.world().get_mut<engine::Camera>(camera)->sub_view.reset();
        app.update_by(std::chrono::milliseconds(20));
        const bool moved = app.world().get<engine::Transform>(camera)->translation != glm::vec3(-99);
        EXPECT_EQ(moved, app.world().get<engine::Camera>(camera)->sub_view.has_value());
        return moved;
    };
    EXPECT_FALSE(wrote()) << "not asked";
    app.world().resource_mut<Overworld>()->boss_view = 1;
    EXPECT_TRUE(wrote());
    EXPECT_TRUE(wrote());
    EXPECT_TRUE(std::holds_alternative<engine::Perspective>(app.world().get<engine::Projection>(camera)->kind));
    EXPECT_TRUE(std::holds_alternative<engine::Orthographic>(app.world().get<engine::Projection>(other)->kind))
        << "only the scene's 3D cameras";
    app.world().resource_mut<Overworld>()->boss_view = 0;
    // The write after the request ends happens for one frame only, so the next two frames must
    // leave the spoiled pose alone.
    EXPECT_TRUE(wrote()) << "the first frame after";
    EXPECT_FALSE(wrote());
    EXPECT_FALSE(wrote());
    // The scene sub-state's flag holds over the boss view's while there is one.
    app.world().resource_mut<Overworld>()->boss_view = 1;
    // The boss view asks for the camera here, yet a flag of 0 wins. The two idle frames before
    // this have used up the extra write, so none is due.
    app.world().insert_resource(SceneCameraFlag{0});
    EXPECT_FALSE(wrote());
    app.world().resource_mut<SceneCameraFlag>()->on = 1;
    EXPECT_TRUE(wrote());
    app.world().resource_mut<SceneCameraFlag>()->on = 0;
    EXPECT_TRUE(wrote());
    EXPECT_FALSE(wrote());
    app.world().remove_resource<SceneCameraFlag>();
    EXPECT_TRUE(wrote()) << "no sub-state: the boss view's flag again";
}

}  // namespace
}  // namespace kq::scene_view
