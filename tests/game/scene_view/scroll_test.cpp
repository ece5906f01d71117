// The scroll on a hand-made map: scripted camera moves (to a point and to an
// actor, their steps, their end, a target behind the camera, a move the
// script drops), the tamer followed while the player walks, the clamps, and
// the views it moves with the shake.
#include "game/scene_view/scroll.hpp"

#include <gtest/gtest.h>

#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "support/error_text.hpp"

namespace kq::scene_view {
namespace {

using Scroll = std::array<std::uint32_t, 2>;

// The eye 1000 units before the origin looks along +z: a point (x, y, 0)
// shows 0.256 x, 0.256 y pixels from the background's centre, so centring
// (x, 0, 0) scrolls to (340 + round(0.256 x), 120) on a 1000 x 480 picture.
MapScene map_of(std::int32_t width = 1000, std::int32_t height = 480) {
    MapScene map;
    map.camera = map::ViewCamera::look_at({0, 0, -1000}, {0, 0, 0}, 256).value();
    map.camera.width = width;
    map.camera.height = height;
    map.scroll = {340, 120};
    return map;
}

ScrollInputs walking(gte::Vec3 tamer, std::uint16_t held = 0, bool free = false) {
    ScrollInputs in;
    in.tamer = tamer;
    in.pad_held = held;
    in.free_walking = free;
    return in;
}

TEST(ScrollMove, ACameraMoveWithSpeedOneReachesItsTargetOnTheFirstFrame) {
    MapScene map = map_of();
    map.camera_move = CameraMove{true, 1000, 0, 1};
    ASSERT_TRUE(step_scroll(map, walking({0, 0, 0})));
    EXPECT_EQ(map.scroll, (Scroll{596, 120}));
    EXPECT_FALSE(map.camera_move.pending);
    EXPECT_FALSE(map.camera_run.started);
}

TEST(ScrollMove, TenPixelsInFourStepsMoveThreeThreeTwoTwo) {
    MapScene map = map_of();
    map.camera_move = CameraMove{true, 39, 0, 4};  // 0.256 x 39 rounds to 10
    std::vector<std::uint32_t> xs;
    std::vector<bool> pending;
    for (int frame = 0; frame < 5; ++frame) {
        ASSERT_TRUE(step_scroll(map, walking({0, 0, 0})));
        xs.push_back(map.scroll[0]);
        pending.push_back(map.camera_move.pending);
    }
    EXPECT_EQ(xs, (std::vector<std::uint32_t>{343, 346, 348, 350, 350}));
    EXPECT_EQ(pending, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_EQ(map.scroll[1], 120u);
}

TEST(ScrollMove, AMoveToAnActorGoesToTheActorsPlace) {
    MapScene map = map_of();
    map.camera_to_actor = CameraToActor{true, 3, 1};
    ScrollInputs in = walking({0, 0, 0});
    in.actor = [](std::uint8_t slot) -> std::optional<gte::Vec3> {
        if (slot == 3) return gte::Vec3{-1000, 500, 0};  // its height does not count: the tamer's does
        return std::nullopt;
    };
    ASSERT_TRUE(step_scroll(map, in));
    EXPECT_FALSE(map.camera_to_actor.pending);
    EXPECT_EQ(map.scroll, (Scroll{84, 120}));
    // An actor the scene does not have: the request goes, nothing moves.
    map.camera_to_actor = CameraToActor{true, 5, 1};
    ASSERT_TRUE(step_scroll(map, in));
    EXPECT_FALSE(map.camera_to_actor.pending);
    EXPECT_FALSE(map.camera_move.pending);
    EXPECT_EQ(map.scroll, (Scroll{84, 120}));
}

TEST(ScrollMove, ATargetBehindTheCameraLeavesTheRequestSet) {
    MapScene map = map_of();
    map.camera_move = CameraMove{true, 0, -2000, 3};
    EXPECT_EQ(test::error_of(step_scroll(map, walking({0, 0, 0}))), "point is behind the view");
    EXPECT_TRUE(map.camera_move.pending);
    EXPECT_FALSE(map.camera_run.started);
    EXPECT_EQ(map.scroll, (Scroll{340, 120}));
}

TEST(ScrollMove, AMoveTheScriptDropsEndsWhereItIs) {
    MapScene map = map_of();
    map.camera_move = CameraMove{true, 39, 0, 4};
    ASSERT_TRUE(step_scroll(map, walking({0, 0, 0})));
    EXPECT_EQ(map.scroll[0], 343u);
    map.camera_move.pending = false;
    ASSERT_TRUE(step_scroll(map, walking({0, 0, 0})));
    EXPECT_FALSE(map.camera_run.started);
    EXPECT_EQ(map.scroll[0], 343u);
    // A new move starts afresh from there.
    map.camera_move = CameraMove{true, 0, 0, 1};
    ASSERT_TRUE(step_scroll(map, walking({0, 0, 0})));
    EXPECT_EQ(map.scroll[0], 340u);
}

TEST(ScrollFollow, TheTamerIsFollowedOnlyWhileThePlayerWalksIt) {
    const struct {
        const char* what;
        std::uint16_t held;
        bool free;
        bool follow;
        std::uint32_t x;
    } cases[] = {
        {"walking right", 0x2000, true, true, 366},  // 0.256 x 100 rounded: 26 pixels
        {"walking up", 0x1000, true, true, 366},
        {"no direction held: pushed by a script", 0x0040, true, true, 340},
        {"the field not free", 0x2000, false, true, 340},
        {"the follow flag clear", 0x2000, true, false, 340},
    };
    for (const auto& c : cases) {
        MapScene map = map_of();
        map.follow = c.follow;
        ASSERT_TRUE(step_scroll(map, walking({0, 0, 0}, c.held, c.free)));
        EXPECT_EQ(map.scroll[0], 340u) << c.what << ": the first frame only notes the tamer";
        ASSERT_TRUE(step_scroll(map, walking({100, 0, 0}, c.held, c.free)));
        EXPECT_EQ(map.scroll[0], c.x) << c.what;
        EXPECT_EQ(map.scroll[1], 120u) << c.what;
    }
}

TEST(ScrollFollow, ABackgroundOfTheScreensWidthNeverScrollsAcross) {
    MapScene map = map_of(320, 960);
    map.scroll = {0, 360};
    ASSERT_TRUE(step_scroll(map, walking({0, 0, 0}, 0x2000, true)));
    for (const std::int32_t x : {400, 800, -800}) {
        ASSERT_TRUE(step_scroll(map, walking({x, 0, 100}, 0x2000, true)));
        EXPECT_EQ(map.scroll[0], 0u) << x;
    }
    // Down the picture it still follows: z 0 to 100 at y 0 changes nothing,
    // a step down the screen does.
    ASSERT_TRUE(step_scroll(map, walking({0, 400, 100}, 0x4000, true)));
    EXPECT_EQ(map.scroll, (Scroll{0, 360 + 93}));
}

TEST(ScrollViews, TheBackgroundsCameraAndThe3DWindowFollowTheScrollAndTheShake) {
    engine::World world;
    MapScene map = map_of();
    map.scroll = {100, 40};
    const engine::Entity background = world.spawn(engine::Transform{}, BackgroundView{});
    const engine::Entity view = world.spawn(engine::Camera{}, SceneCamera{});
    place_views(world, map);
    EXPECT_EQ(world.get<engine::Transform>(background)->translation, glm::vec3(260, -160, 0));
    ASSERT_TRUE(world.get<engine::Camera>(view)->sub_view);
    EXPECT_EQ(world.get<engine::Camera>(view)->sub_view->offset, glm::vec2(100, 40));
    EXPECT_EQ(world.get<engine::Camera>(view)->sub_view->full_size, glm::vec2(1000, 480));
    map.shake = Shake{true, 6};
    place_views(world, map);
    EXPECT_EQ(world.get<engine::Transform>(background)->translation, glm::vec3(254, -160, 0));
    EXPECT_EQ(world.get<engine::Camera>(view)->sub_view->offset, glm::vec2(94, 40));
    map.shake.on = false;
    place_views(world, map);
    EXPECT_EQ(world.get<engine::Camera>(view)->sub_view->offset, glm::vec2(100, 40)) << "an offset left on counts off";
}

}  // namespace
}  // namespace kq::scene_view
