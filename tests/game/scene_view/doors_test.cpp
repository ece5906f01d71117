// The door system on a hand-made map of two swing doors (model 14: 33 units
// of heading a field frame for 32 frames): a request waits while the scene
// is frozen or a menu is open, a second request takes over the first with
// its counter, the moving door's leaves are rebuilt in their new pose and
// the others stay, and the request ends with the move.
#include "game/scene_view/doors.hpp"

#include <gtest/gtest.h>

#include "engine/render.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "support/tmd_builder.hpp"

namespace kq::scene_view {
namespace {

using engine::Entity;

model::TmdModel door_model() {
    test::TmdObjectParts object{.vertices = {{0, 0, 0}, {100, 0, 0}, {0, -100, 0}}};
    object.packets.push_back(
        test::packet(test::TmdPolygon{.mode = 0x20, .flag = 1, .colours = {0x404040}, .vertices = {0, 1, 2}}));
    test::TmdParts parts;
    parts.objects.push_back(std::move(object));
    return model::parse_tmd(test::build_tmd(parts)).value();
}

struct DoorScene {
    engine::World world;

    DoorScene() {
        MapScene map;
        map.camera = map::ViewCamera::look_at({0, -500, -1000}, {0, 0, 0}, 256).value();
        map.camera.width = 320;
        map.camera.height = 240;
        map.background.assign(320 * 240, 0);
        map.vram = vram::new_vram();
        map.has_images = true;
        for (std::int32_t x : {0, 500}) {
            MapDoor door;
            door.object = door::DoorObject{.x = x, .z = 200, .model = 14};
            door.model = door_model();
            map.doors.push_back(std::move(door));
        }
        world.insert_resource(std::move(map));
        world.insert_resource(Overworld::create(MapField{}, std::nullopt));
        EXPECT_TRUE(build_map_scene(world));
        world.apply_commands();
    }
    MapScene& map() { return *world.resource_mut<MapScene>(); }
    void rotate(std::uint8_t door, std::int8_t step) { map().door_move = DoorMove{true, door, step}; }
    void frame() {
        ASSERT_TRUE(door_system(world));
        world.apply_commands();
    }
    // The leaf of a door and the far corner of its mesh, (100, 0, 0) in the
    // model, in engine units.
    std::pair<Entity, glm::vec3> leaf(std::size_t door) {
        for (auto [e, prop] : world.query<Entity, const DoorProp>()) {
            if (prop.door != door) continue;
            const Entity child = world.children_of(e)[0];
            const engine::Mesh* mesh = engine::assets<engine::Mesh>(world).get(world.get<engine::Mesh3d>(child)->mesh);
            for (const glm::vec3& p : mesh->positions) {
                if (std::abs(p.y) < 1e-6f && glm::length(p - glm::vec3(door == 0 ? 0 : 5, 0, -2)) > 0.5f) {
                    return {e, p};
                }
            }
        }
        ADD_FAILURE() << "no leaf of door " << door;
        return {};
    }
};

TEST(DoorSystem, ARequestWaitsWhileTheSceneIsFrozenOrAMenuIsOpen) {
    DoorScene s;
    s.rotate(0, 1);
    s.world.resource_mut<Overworld>()->frozen = true;
    for (int i = 0; i < 3; ++i) s.frame();
    EXPECT_EQ(s.map().door_frame, 0);
    EXPECT_EQ(s.map().doors[0].object.heading, 0);
    EXPECT_TRUE(s.map().door_move.pending);
    s.world.resource_mut<Overworld>()->frozen = false;
    s.world.resource_mut<Overworld>()->menu_open = 1;
    s.frame();
    EXPECT_EQ(s.map().door_frame, 0);
    s.world.resource_mut<Overworld>()->menu_open = 0;
    s.frame();
    EXPECT_EQ(s.map().door_frame, 1);
    EXPECT_EQ(s.map().doors[0].object.heading, 33);
}

TEST(DoorSystem, ASecondRequestTakesOverTheFirstWithItsCounter) {
    DoorScene s;
    s.rotate(0, 1);
    for (int i = 0; i < 3; ++i) s.frame();
    EXPECT_EQ(s.map().door_frame, 3);
    EXPECT_EQ(s.map().doors[0].object.heading, 99);
    s.rotate(1, -1);
    s.frame();
    EXPECT_EQ(s.map().door_frame, 4);
    EXPECT_EQ(s.map().doors[1].object.heading, -33);
    EXPECT_EQ(s.map().doors[0].object.heading, 99) << "the first door stays where it was";
    for (int i = 0; i < 28; ++i) s.frame();
    EXPECT_EQ(s.map().door_frame, 32);
    EXPECT_TRUE(s.map().door_move.pending);
    s.frame();
    EXPECT_FALSE(s.map().door_move.pending) << "done after the 32nd frame";
    EXPECT_EQ(s.map().door_frame, 0);
    EXPECT_EQ(s.map().doors[1].object.heading, -33 * 29);
}

TEST(DoorSystem, TheMovingDoorsLeavesAreRebuiltInTheirNewPose) {
    DoorScene s;
    const auto [first, before] = s.leaf(0);
    const auto [other, other_before] = s.leaf(1);
    s.rotate(0, 1);
    for (int i = 0; i < 8; ++i) s.frame();
    const auto [rebuilt, after] = s.leaf(0);
    const auto [other_now, other_after] = s.leaf(1);
    EXPECT_NE(rebuilt, first) << "a new leaf";
    EXPECT_FALSE(s.world.alive(first));
    // Turned by 8 x 33 units of heading about the door's place: the corner
    // 100 units out has moved off its first place and kept its distance.
    EXPECT_GT(glm::length(after - before), 0.3f);
    EXPECT_NEAR(glm::length(after - glm::vec3(0, 0, -2)), 1.0f, 1e-4f);
    EXPECT_EQ(other_now, other);
    EXPECT_EQ(other_after, other_before);
    std::size_t props = 0;
    for (auto [e] : s.world.query<Entity, engine::With<DoorProp>>()) props += e.is_null() ? 0 : 1;
    EXPECT_EQ(props, 2u);
}

}  // namespace
}  // namespace kq::scene_view
