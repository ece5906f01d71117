// The boss's entrance on an engine world: the rings around their actors,
// the build-up line and request, the spawn lines, the camera shot saved once and put back, the props hidden
// during the shot, the draw lists and the released entity wait at the end.
#include "game/props/boss_view.hpp"

#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "game/main/game_data.hpp"
#include "game/props/field_inputs.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/test_disc_data.hpp"
#include "support/efe_builder.hpp"
#include "support/mmd_builder.hpp"
#include "support/tmd_builder.hpp"

namespace kq::boss_view {
namespace {

using scene_view::MapScene;
using scene_view::Overworld;

map::MapCamera field_camera() {
    auto camera = map::ViewCamera::look_at({0, -2000, -4000}, {0, 0, 0}, 280).value();
    camera.width = 640;
    camera.height = 480;
    return camera;
}

struct Scene {
    engine::App app;

    Scene() {
        app.insert_resource(Overworld::create(scene_view::MapField{}, std::nullopt));
        MapScene map;
        map.camera = field_camera();
        app.insert_resource(std::move(map));
        auto data = test::load_test_disc_data();
        EXPECT_TRUE(data) << data.error().message;
        data->sine_table = test::synthetic_sine_table();
        app.insert_resource(std::move(*data));
        // The boss: an NPC of slot 3 at (300, 0, 500).
        auto model =
            test::load_creature(test::test_creature(2, "NPC2"), zendrak::TexturePlacement::of(0x15, 0x7a00, 0, 0));
        EXPECT_TRUE(model) << model.error().message;
        EXPECT_TRUE(zendrak::place_and_idle(*model, {300, 0, 500}, 0));
        EXPECT_TRUE(scene_view::spawn_scene_model(app.world(), 3, std::move(*model), 0, 2));
        app.world().apply_commands();
    }
    engine::World& world() { return app.world(); }
    Overworld& scene() { return *world().resource_mut<Overworld>(); }
    MapScene& map() { return *world().resource_mut<MapScene>(); }

    std::string run(int frames = 1) {
        testing::internal::CaptureStdout();
        for (int i = 0; i < frames; ++i) EXPECT_TRUE(boss_sequence_system(world()));
        return testing::internal::GetCapturedStdout();
    }
};

// One object, one unlit triangle.
model::TmdModel ring_model() {
    test::TmdParts parts;
    test::TmdObjectParts object{.vertices = {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}}};
    object.packets.push_back(
        test::packet(test::TmdPolygon{.mode = 0x20, .flag = 1, .colours = {0xff00ff}, .vertices = {0, 1, 2}}));
    parts.objects.push_back(std::move(object));
    return model::parse_tmd(test::build_tmd(parts)).value();
}

std::size_t rings(engine::World& world) {
    std::size_t n = 0;
    for (auto [e] : world.query<engine::Entity, engine::With<BossRing>>()) n += e.is_null() ? 0 : 1;
    return n;
}

std::string run_rings(engine::World& world) {
    testing::internal::CaptureStdout();
    const Status s = boss_ring_system(world);
    world.apply_commands();
    EXPECT_TRUE(s) << s.error().message;
    return testing::internal::GetCapturedStdout();
}

TEST(BossRings, OneRingForEachSlotWithAnActor) {
    Scene s;
    engine::World& world = s.world();
    s.map().boss_rings = {boss::RingSlot{0, 5}, boss::RingSlot{1, 0}, boss::RingSlot{}};
    // Without the model or a spawn record no ring is made.
    EXPECT_EQ(run_rings(world), "");
    EXPECT_EQ(rings(world), 0u);
    world.resource_mut<main::GameData>()->boss_effect_model = ring_model();
    EXPECT_EQ(run_rings(world), "");
    EXPECT_EQ(rings(world), 0u);

    // Slot 0 rings the spawn's target (actor 3); slot 1 asks for actor 2,
    // which the scene does not have: told once, while the slot waits.
    s.map().boss_spawn = boss::SpawnRecord{{}, 3};
    EXPECT_EQ(run_rings(world), "Boss: no ring for slot 1: actor 2 has no bone pose\n");
    EXPECT_EQ(rings(world), 1u);
    EXPECT_EQ(run_rings(world), "");
    EXPECT_EQ(rings(world), 1u);  // rebuilt, not added
    std::size_t with_scene = 0;
    for (auto [e] : world.query<engine::Entity, engine::With<BossRing>, engine::With<scene_view::SceneEntity>>()) {
        with_scene += e.is_null() ? 0 : 1;
    }
    EXPECT_EQ(with_scene, 1u);  // the ring goes with the scene

    // A battle that holds the scene takes the rings away, unless the props
    // are hidden (the boss's shot), which builds them.
    auto& battle = s.scene().battle.emplace();
    battle.battle.emplace();
    battle.effects = efe_engine::EfeEngine::create(test::synthetic_sine_table());
    EXPECT_EQ(run_rings(world), "");
    EXPECT_EQ(rings(world), 0u);
    s.scene().props_hidden = 1;
    run_rings(world);
    EXPECT_EQ(rings(world), 1u);
    s.scene().battle.reset();
    s.scene().props_hidden = 0;
    world.insert_resource(props::PhaseGate{2});
    run_rings(world);
    EXPECT_EQ(rings(world), 0u);
    world.insert_resource(props::PhaseGate{});

    // Emptied slots leave no ring; a slot emptied and filled again tells
    // its missing actor again.
    s.map().boss_rings = {boss::RingSlot{}, boss::RingSlot{}, boss::RingSlot{}};
    EXPECT_EQ(run_rings(world), "");
    EXPECT_EQ(rings(world), 0u);
    s.map().boss_rings[2] = boss::RingSlot{7, 1};
    EXPECT_EQ(run_rings(world), "Boss: no ring for slot 2: actor 2 has no bone pose\n");
    EXPECT_EQ(rings(world), 0u);
}

TEST(BossRings, PoseFromTheWavePoint) {
    const boss::WavePoint point{1, 4500, 600, 4500, 300, -20, 500, 0x8000000};
    const model::BonePose pose = ring_pose(point);
    EXPECT_EQ(pose.scale, (gte::Vec3{4500, 600, 4500}));
    EXPECT_EQ(pose.translation, (gte::Vec3{300, -20, 500}));
    EXPECT_EQ(pose.rotation.x(), 0);
    EXPECT_EQ(pose.rotation.y(), 2048);
    EXPECT_EQ(pose.rotation.z(), 0);
}

TEST(BossSequence, BuildUpWithoutASpawnRecord) {
    Scene s;
    s.map().boss_build_up = 1;
    EXPECT_EQ(s.run(), "Boss: the build-up starts on entity 0\n");
    EXPECT_EQ(s.scene().scene_requests, (std::vector<std::uint16_t>{8}));
    EXPECT_EQ(s.map().boss_build_up, 0);
    EXPECT_EQ(s.run(3), "");
    EXPECT_EQ(s.scene().scene_requests.size(), 1u);
}

TEST(BossSequence, TheSpawnFromStartToEnd) {
    Scene s;
    const map::MapCamera original = s.map().camera;
    s.map().boss_spawn = boss::SpawnRecord{{}, 3};
    s.map().boss_build_up = 1;
    s.map().boss_spawn_flag = 1;
    s.scene().script_machine.routine_done = false;
    EXPECT_EQ(s.run(), "Boss: the build-up starts on entity 3\nBoss: the spawn starts\n");
    EXPECT_EQ(s.scene().scene_requests, (std::vector<std::uint16_t>{8, 264}));
    ASSERT_TRUE(s.map().boss_spawn);
    EXPECT_EQ(s.map().boss_spawn->target, 3);
    EXPECT_EQ(s.map().camera, original);
    EXPECT_EQ(s.scene().props_hidden, 0);
    EXPECT_FALSE(s.scene().boss_sprites.empty());  // the sparks

    s.run(49);  // frame 50: the flight starts with the shot
    EXPECT_EQ(s.scene().scene_requests.back(), 520);
    EXPECT_EQ(s.map().camera.width, 320);
    EXPECT_EQ(s.map().camera.height, 240);
    EXPECT_EQ(s.map().camera.reference, (std::array<std::int32_t, 3>{300, -100, 500}));
    EXPECT_DOUBLE_EQ(s.map().camera.focal, original.focal);
    EXPECT_EQ(s.scene().props_hidden, 1);
    EXPECT_EQ(s.scene().boss_view, 1);
    ASSERT_TRUE(s.world().resource<BossShot>()->saved);
    EXPECT_EQ(*s.world().resource<BossShot>()->saved, original);  // saved once: the field's camera
    s.run(10);
    EXPECT_EQ(*s.world().resource<BossShot>()->saved, original);
    EXPECT_FALSE(s.scene().boss_lines.empty());  // the trail's squares

    s.run(319 - 60);  // frame 319: the shot ends
    EXPECT_EQ(s.map().camera, original);
    EXPECT_FALSE(s.world().resource<BossShot>()->saved);
    EXPECT_EQ(s.scene().props_hidden, 0);
    EXPECT_FALSE(s.scene().script_machine.routine_done);

    EXPECT_EQ(s.run(21), "Boss: the spawn is over\n");  // frame 340: over
    EXPECT_TRUE(s.scene().script_machine.routine_done);
    EXPECT_FALSE(s.map().boss_spawn);
    EXPECT_TRUE(s.scene().boss_lines.empty());
    EXPECT_TRUE(s.scene().boss_sprites.empty());
    EXPECT_EQ(s.run(5), "");
}

TEST(BossDrawLists, TrailSquaresPulseAndKeepToTheDepthWindow) {
    const map::MapCamera camera = field_camera();
    // Age 0: half size 8; age 43: 1254 (43 x 2492 / 86 = 1246, plus 8).
    const std::vector<boss::TrailPoint> trail{{0, 0, 0, 0, 10, 200, 10}, {0, 0, 0, 43, 10, 200, 10}};
    const auto lines = trail_lines(trail, camera);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].first, (std::array<std::int16_t, 3>{-8, 0, -8}));
    EXPECT_EQ(lines[0].second, (std::array<std::int16_t, 3>{8, 0, -8}));
    EXPECT_EQ(lines[4].first, (std::array<std::int16_t, 3>{-1254, 0, -1254}));
    EXPECT_EQ(lines[0].colour, (std::array<std::uint8_t, 3>{10, 200, 10}));
    EXPECT_LT(lines[4].colour[1], 200);
    // A point behind the eye gives no edges; one right in front of it (depth
    // below 33 x 16) neither.
    EXPECT_TRUE(trail_lines(std::vector<boss::TrailPoint>{{0, -4000, -8000, 0}}, camera).empty());
    const std::vector<boss::TrailPoint> near{{0, -1900, -3800, 0}};
    EXPECT_TRUE(trail_lines(near, camera).empty());
}

TEST(BossDrawLists, SparksThatDoNotProjectAreNotDrawn) {
    const map::MapCamera camera = field_camera();
    const auto sine = test::synthetic_sine_table();
    boss::Spark in_front;
    boss::Spark behind;
    behind.z = -9000;
    const std::vector<boss::Spark> sparks{in_front, behind};
    const auto sprites = spark_sprites(sparks, boss::BossPosition{}, camera, {160, 120}, sine);
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_NE(sprites[0].kind, efe_engine::kSpriteCulled);
    EXPECT_EQ(sprites[0].x, 0);  // the reference point is the background's middle
    EXPECT_EQ(sprites[1].kind, efe_engine::kSpriteCulled);
}

// The draw lists on screen. The field camera looks from (0, -2000, -4000)
// at the origin with a focal length of 280, so the origin lies sqrt(2000^2 +
// 4000^2) = 4472.1 ahead of it and one pixel there spans 4472.1 / 280 =
// 15.97 units; the background's middle (320, 240) shows the origin.
TEST(BossDrawLists, StreaksAndSparksFacingTheCamera) {
    Scene s;
    s.map().vram = vram::new_vram();
    s.map().scroll = {160, 120};
    s.app.add_system(engine::Update, BossDrawSystem{});
    const auto drawn = [&] {
        std::vector<engine::Entity> out;
        for (auto [e] : s.world().query<engine::Entity, engine::With<BossDrawn>>()) out.push_back(e);
        return out;
    };
    const auto frame = [&] { s.app.update_by(std::chrono::milliseconds(20)); };

    efe_engine::EfeItem line;
    line.colour = {10, 200, 10};
    line.first = {-100, 0, 0};
    line.second = {100, 0, 0};
    efe_engine::EfeItem dot = line;
    dot.type = 1;  // not a line: not drawn
    efe_engine::EfeSprite spark;
    spark.kind = 1;
    spark.width = spark.height = 28;
    spark.depth = 4472;
    spark.colour = {128, 64, 0};
    efe_engine::EfeSprite culled = spark;
    culled.kind = efe_engine::kSpriteCulled;
    s.scene().boss_lines = {line, dot};
    s.scene().boss_sprites = {spark, culled};
    frame();

    const auto pieces = drawn();
    ASSERT_EQ(pieces.size(), 2u) << "one streak mesh and one spark";
    const auto& meshes = engine::assets<engine::Mesh>(s.world());
    std::size_t streaks = 0;
    std::size_t quads = 0;
    for (const engine::Entity e : pieces) {
        const engine::Mesh* m = meshes.get(s.world().get<engine::Mesh3d>(e)->mesh);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->positions.size(), 4u);
        glm::vec3 centre(0);
        for (const glm::vec3& p : m->positions) centre += p / 4.0f;
        EXPECT_LT(glm::length(centre), 1e-2f) << "both lie around the origin (the spark's depth is rounded)";
        const engine::Material* material =
            engine::assets<engine::Material>(s.world()).get(s.world().get<engine::MeshMaterial>(e)->material);
        ASSERT_NE(material, nullptr);
        if (!material->base_color_texture) {
            ++streaks;
            // From (1, 0, 0) to (-1, 0, 0) engine units, one pixel wide.
            EXPECT_NEAR(glm::length(m->positions[2] - m->positions[0]), 2.0f, 1e-3f);
            EXPECT_NEAR(glm::length(m->positions[1] - m->positions[0]), 0.1597f, 1e-3f);
            EXPECT_NEAR(m->colors[0].g, 200.0f / 255.0f, 1e-4f);
        } else {
            ++quads;
            EXPECT_EQ(material->alpha_mode, engine::AlphaMode::Mask) << "no blend: masked, not added";
            // 28 pixels at the origin's depth: 28 x 4472 / 280 units a side.
            EXPECT_NEAR(glm::length(m->positions[1] - m->positions[0]), 4.472f, 1e-2f);
        }
    }
    EXPECT_EQ(streaks, 1u);
    EXPECT_EQ(quads, 1u);

    s.world().resource_mut<scene_view::Overworld>()->boss_lines.clear();
    frame();
    EXPECT_EQ(drawn().size(), 1u) << "made anew: only the spark";
    s.world().resource_mut<scene_view::Overworld>()->boss_sprites.clear();
    frame();
    EXPECT_TRUE(drawn().empty());
}

}  // namespace
}  // namespace kq::boss_view
