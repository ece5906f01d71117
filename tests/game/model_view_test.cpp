// The model viewer's systems in a headless world: the animation keys, the
// turntable, the camera of a model's box, the one-time spawn and the relight.
#include "game/model_view.hpp"

#include <gtest/gtest.h>

#include "engine/input.hpp"
#include "engine/render.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "game/props/puppet.hpp"
#include "game/story/title_view.hpp"
#include "support/error_text.hpp"
#include "support/mmd_builder.hpp"
#include "support/tmd_builder.hpp"

namespace kq::model_view {
namespace {

using engine::Entity;
using engine::KeyCode;
using test::error_of;

// A one-bone creature whose object is one lit, flat, textured triangle
// facing up (normal (0, -4096, 0)), with an animation table of `slots`
// entries of which only those in `filled` hold an animation.
zendrak::CreatureModel lit_creature(std::size_t slots, std::vector<std::size_t> filled) {
    test::AnimSectionParts parts;
    for (std::size_t i = 0; i < slots; ++i) {
        if (std::find(filled.begin(), filled.end(), i) == filled.end()) {
            parts.animations.emplace_back();
        } else {
            parts.animations.push_back(test::Animation{.frame_count = 5, .stream = test::stream_end()});
        }
    }
    model::TmdModel tmd;
    model::TmdObject object;
    object.vertices = {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}};
    object.normals = {{0, -4096, 0}};
    const test::TmdPolygon polygon{.mode = 0x24, .uvs = {0, 1, 2}, .vertices = {0, 1, 2}, .normals = {0}};
    object.primitives.push_back({polygon.mode, polygon.flag, test::packet_words(polygon)});
    tmd.objects.push_back(std::move(object));
    return zendrak::CreatureModel{.objects = std::move(tmd),
                                  .skeleton = {{1, 0, 0, 0}},
                                  .vram = vram::Vram(),
                                  .player = anim::AnimPlayer(test::build_anim_section(parts), {model::BonePose{}}, {}),
                                  .type_extra = std::nullopt};
}

// A 4-entry table with only animation 3: Up from 0 tries 1 and 2 and starts
// 3; Down from 3 tries 2, 1 and 0 and comes round to 3.
TEST(ModelViewKeys, EmptySlotsAreSkippedBothWays) {
    zendrak::CreatureModel model = lit_creature(4, {3});
    testing::internal::CaptureStdout();
    EXPECT_EQ(step_animation(model.player, 0, 1).value(), 3);
    EXPECT_EQ(step_animation(model.player, 3, -1).value(), 3);
    EXPECT_EQ(step_animation(model.player, std::nullopt, -1).value(), 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Animation 3\nAnimation 3\nAnimation 3\n");
    EXPECT_EQ(model.player.animation, 3);
    EXPECT_EQ(model.player.state, anim::kStatePlaying);

    zendrak::CreatureModel two = lit_creature(3, {0, 2});
    testing::internal::CaptureStdout();
    EXPECT_EQ(step_animation(two.player, 0, -1).value(), 2);
    EXPECT_EQ(step_animation(two.player, 2, 1).value(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Animation 2\nAnimation 0\n");

    zendrak::CreatureModel none = lit_creature(2, {});
    testing::internal::CaptureStdout();
    EXPECT_EQ(step_animation(none.player, 0, 1).value(), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

struct Viewer {
    engine::World world;

    explicit Viewer(zendrak::CreatureModel model, bool spin = false) {
        world.insert_resource(PendingModel{std::move(model), true, 0, spin});
        world.insert_resource(engine::ButtonInput<KeyCode>{});
        engine::Time time;
        time.game.delta = engine::Duration(100'000'000);
        world.insert_resource(time);
    }
    Entity single(auto query) {
        auto row = query.single();
        EXPECT_TRUE(row.has_value());
        return row ? std::get<0>(*row) : engine::kNullEntity;
    }
    Entity model() { return single(world.query<Entity, engine::With<ViewerModel>>()); }
    Entity turntable() { return single(world.query<Entity, engine::With<Turntable>>()); }
    Entity camera() { return single(world.query<Entity, engine::With<engine::Camera>>()); }
    engine::ButtonInput<KeyCode>& keys() { return *world.resource_mut<engine::ButtonInput<KeyCode>>(); }
    Status spawn() {
        const Status spawned = spawn_system(world);
        world.apply_commands();
        return spawned;
    }
};

// The key system starts the animation on the viewed model and makes it the
// one that loops.
TEST(ModelViewKeys, UpStartsTheNextAnimationOfTheModel) {
    Viewer v(lit_creature(4, {0, 3}));
    ASSERT_TRUE(v.spawn());
    v.keys().press(KeyCode::ArrowUp);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(animation_keys_system(v.world));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Animation 3\n");
    EXPECT_EQ(v.world.get<title_view::ModelAnimation>(v.model())->current, 3);
    EXPECT_EQ(v.world.get<puppet::Puppet>(v.model())->looped_animation, 3);
    // Held, not pressed again: no step.
    v.keys().clear();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(animation_keys_system(v.world));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ModelViewSpin, RatesAndTheHeldArrows) {
    const struct {
        bool spin, left, right;
        float rate;
    } cases[] = {{true, false, false, 0.6f}, {false, false, false, 0.0f}, {false, true, false, -2.0f},
                 {false, false, true, 2.0f}, {false, true, true, 0.0f},   {true, true, false, 0.6f - 2.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(spin_rate(c.spin, c.left, c.right), c.rate);

    // Spin off and both arrows held: the turntable stands still.
    Viewer still(lit_creature(1, {0}));
    ASSERT_TRUE(still.spawn());
    still.keys().press(KeyCode::ArrowLeft);
    still.keys().press(KeyCode::ArrowRight);
    turntable_system(still.world);
    EXPECT_EQ(still.world.get<engine::Transform>(still.turntable())->rotation, glm::quat(1, 0, 0, 0));
    // Spinning: 0.1 s at 0.6 rad/s about +y.
    Viewer spinning(lit_creature(1, {0}), true);
    ASSERT_TRUE(spinning.spawn());
    turntable_system(spinning.world);
    const glm::quat turned = spinning.world.get<engine::Transform>(spinning.turntable())->rotation;
    EXPECT_NEAR(glm::angle(turned), 0.06f, 1e-5);
    EXPECT_NEAR(glm::axis(turned).y, 1.0f, 1e-5);
}

// A box spanning x -1..1, y 0..2, z -1..1: r = sqrt(12) / 2 and the camera
// at (0, 0.15 r, 2.6 r).
TEST(ModelViewCamera, BoxAndCameraPlace) {
    model::MeshTriangle a, b;
    a.positions = {{{-100, 0, 100}, {100, -200, -100}, {0, -100, 0}}};
    b.positions = {{{50, -50, 50}, {-20, -10, 0}, {0, 0, 0}}};
    const std::vector<model::MeshTriangle> triangles = {a, b};
    const Box box = model_box(triangles);
    EXPECT_EQ(box.min, glm::vec3(-1, 0, -1));
    EXPECT_EQ(box.max, glm::vec3(1, 2, 1));
    const CameraPlace place = camera_place(box);
    const float r = std::sqrt(12.0f) / 2.0f;
    EXPECT_FLOAT_EQ(place.radius, r);
    EXPECT_FLOAT_EQ(place.position.x, 0.0f);
    EXPECT_FLOAT_EQ(place.position.y, 0.15f * r);
    EXPECT_FLOAT_EQ(place.position.z, 2.6f * r);
    EXPECT_FLOAT_EQ(camera_place(model_box({})).radius, 1.0f);
}

// The spawn: the model under a turntable, moved so that its box centre is
// the origin, the camera looking at it; a second spawn fails.
TEST(ModelViewSpawn, OnceWithItsTurntableAndCamera) {
    Viewer v(lit_creature(1, {0}));
    ASSERT_TRUE(v.spawn());
    const Entity model = v.model();
    EXPECT_EQ(v.world.parent_of(model), v.turntable());
    // The triangle spans x 0..1, y 0, z -1..0.
    EXPECT_EQ(v.world.get<engine::Transform>(model)->translation, glm::vec3(-0.5f, 0.0f, 0.5f));
    EXPECT_EQ(v.world.get<engine::Transform>(model)->scale, glm::vec3(1.0f));
    EXPECT_EQ(v.world.get<engine::Transform>(v.turntable())->translation, glm::vec3(0.0f));
    const engine::Transform& camera = *v.world.get<engine::Transform>(v.camera());
    const float r = std::sqrt(2.0f) / 2.0f;
    EXPECT_NEAR(camera.translation.y, 0.15f * r, 1e-6);
    EXPECT_NEAR(camera.translation.z, 2.6f * r, 1e-6);
    // Cameras look along their local -z: toward the origin.
    const glm::vec3 view = camera.rotation * glm::vec3(0, 0, -1);
    EXPECT_NEAR(glm::dot(view, glm::normalize(-camera.translation)), 1.0f, 1e-5);
    EXPECT_EQ(v.world.get<title_view::ModelAnimation>(model)->current, 0);
    EXPECT_EQ(v.world.children_of(model).size(), 1u);

    EXPECT_EQ(error_of(v.spawn()), "model already spawned");
}

// The relight colours the lit vertices from the rig (its row 0 replaced by
// the model's own light when it has one) whenever the puppet or the rig
// changed, and leaves the meshes alone otherwise.
TEST(ModelViewRelight, FollowsTheRigAndTheModelsLight) {
    engine::App app;
    engine::World& world = app.world();
    world.insert_resource(PendingModel{lit_creature(1, {0}), true, 0, false});
    // The light shines down (+y of the console) at grey 128 onto the upward
    // normal: grey 128 x 2056 >> 12 = 64, half of neutral.
    world.insert_resource(lights::light_rig({0, 100, 0, 128, 128, 128}, {}, {}, 0));
    app.add_system(engine::Startup, spawn_system);
    app.add_system(engine::Update, relight_system);
    app.update();
    const Entity model = std::get<0>(*world.query<Entity, engine::With<ViewerModel>>().single());
    const engine::Handle<engine::Mesh> mesh = world.get<puppet::Puppet>(model)->parts.at(0).mesh;
    auto& meshes = engine::assets<engine::Mesh>(world);
    const auto colour = [&] { return meshes.get(mesh)->colors.at(0); };
    EXPECT_EQ(colour(), glm::vec4(0.5f, 0.5f, 0.5f, 1));

    const std::uint64_t version = meshes.version(mesh);
    app.update();
    EXPECT_EQ(meshes.version(mesh), version);

    world.insert(model, lights::LightSource{0, 100, 0, 255, 255, 255});
    world.get_mut<puppet::Puppet>(model)->pose_requested = true;  // the puppet changed
    app.update();
    EXPECT_EQ(colour(), glm::vec4(1, 1, 1, 1));

    world.remove<lights::LightSource>(model);
    world.insert_resource(lights::light_rig({0, 100, 0, 64, 64, 64}, {}, {}, 0));
    app.update();
    EXPECT_EQ(colour(), glm::vec4(32 / 128.0f, 32 / 128.0f, 32 / 128.0f, 1));
}

}  // namespace
}  // namespace kq::model_view
