// The puffs of the field: the cloud system's quads from the scene's effect
// slots.
#include "game/scene_view/cloud_view.hpp"

#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/render.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/test_disc_data.hpp"

namespace kq::scene_view {
namespace {

using engine::Entity;

// Frame f: u 16 f, height 100 f, scale 1 + f / 4, shade 128 - 8 f; the
// strip is 16 x 16 at v 32, anchored at the middle of its bottom edge.
cloud::CloudAssets test_clouds() {
    cloud::CloudAssets a;
    a.sprite = bubble::SpriteRecord{.anchor_x = 8, .anchor_y = 16, .width = 16, .height = 16, .v = 32};
    for (std::size_t f = 0; f < cloud::kFrameCount; ++f) {
        a.u_offsets[f] = static_cast<std::uint8_t>(16 * f);
        a.heights[f] = static_cast<std::int16_t>(100 * f);
        a.scales[f] = static_cast<std::int16_t>(4096 + 1024 * f);
        a.shades[f] = static_cast<std::uint8_t>(128 - 8 * f);
    }
    return a;
}

struct CloudScene {
    engine::App app;
    CloudScene() {
        main::GameData data = test::load_test_disc_data().value();
        data.clouds = test_clouds();
        app.insert_resource(std::move(data));
        app.insert_resource(MapScene{});
        app.insert_resource(Overworld::create({}, std::nullopt));
        app.add_system(engine::Update, CloudSystem{});
    }
    MarkTable& slots() { return app.world().resource_mut<Overworld>()->partner_slots; }
    void frame() { app.update_by(std::chrono::milliseconds(20)); }
    std::vector<Entity> quads() {
        std::vector<Entity> out;
        for (auto [e] : app.world().query<Entity, engine::With<CloudSprite>>()) out.push_back(e);
        return out;
    }
    const engine::Mesh& mesh(Entity e) {
        return *engine::assets<engine::Mesh>(app.world()).get(app.world().get<engine::Mesh3d>(e)->mesh);
    }
    const engine::Material& material(Entity e) {
        return *engine::assets<engine::Material>(app.world()).get(app.world().get<engine::MeshMaterial>(e)->material);
    }
};

void expect_near(const glm::vec3& got, const glm::vec3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

TEST(CloudSystem, AQuadOfTheSlotsFrameAtItsPlace) {
    CloudScene s;
    s.slots()[3] = {1, 500, static_cast<std::uint16_t>(-300), 5};
    s.frame();
    const std::vector<Entity> quads = s.quads();
    ASSERT_EQ(quads.size(), 1u);
    // Frame 5: scale 2.25, so the strip reaches 18 either side and 36 up
    // from (5, -5, 3): 500 / 100, height 500 up, z -300 turned.
    const engine::Mesh& m = s.mesh(quads[0]);
    ASSERT_EQ(m.positions.size(), 4u);
    expect_near(m.positions[0], {5 - 0.18f, -5 + 0.36f, 3});
    expect_near(m.positions[1], {5 + 0.18f, -5 + 0.36f, 3});
    expect_near(m.positions[2], {5 + 0.18f, -5, 3});
    expect_near(m.positions[3], {5 - 0.18f, -5, 3});
    EXPECT_FLOAT_EQ(m.uvs[0].x, 80 / 256.0f);
    EXPECT_FLOAT_EQ(m.uvs[0].y, 32 / 256.0f);
    EXPECT_FLOAT_EQ(m.uvs[2].x, 96 / 256.0f);
    EXPECT_FLOAT_EQ(m.uvs[2].y, 48 / 256.0f);
    EXPECT_FLOAT_EQ(s.material(quads[0]).base_color.r, 88 / 128.0f);
}

TEST(CloudSystem, FrameThirteenIsTheLastAndEmptySlotsOnlyRemoveTheOldQuads) {
    CloudScene s;
    s.slots()[0] = {1, 0, 0, 13};
    s.slots()[1] = {1, 0, 0, 14};  // past the animation: never drawn
    s.slots()[2] = {0, 0, 0, 2};   // not in use
    s.frame();
    ASSERT_EQ(s.quads().size(), 1u);
    const Entity last = s.quads()[0];
    const engine::Mesh& m = s.mesh(last);
    EXPECT_FLOAT_EQ(m.uvs[0].x, 208 / 256.0f);
    const engine::Handle<engine::Mesh> handle = s.app.world().get<engine::Mesh3d>(last)->mesh;

    s.frame();  // the scene state did not change: the quads stay
    EXPECT_EQ(s.quads(), std::vector<Entity>{last});

    s.slots() = {};
    s.frame();
    EXPECT_TRUE(s.quads().empty());
    EXPECT_FALSE(engine::assets<engine::Mesh>(s.app.world()).contains(handle)) << "the old mesh is released";
}

}  // namespace
}  // namespace kq::scene_view
