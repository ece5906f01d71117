// Ground shadows in a headless world with a hand-made camera, collision grid
// and VRAM: the shadow picture, actors on and off the grid or partly behind
// the camera, one shadow per item slot, and the phase gate.
#include "game/props/shadow_view.hpp"

#include <gtest/gtest.h>

#include "engine/transform.hpp"
#include "game/props/field_inputs.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/scene_picture.hpp"

namespace kq::shadow_view {
namespace {

using engine::Entity;

// The camera stands 400 units above the origin and looks toward (1000, 0,
// 1000): on the ground, a point's depth is 0.680 (x + z) + 108.8.
map::MapCamera camera() { return map::ViewCamera::look_at({0, -400, 0}, {1000, 0, 1000}, 256).value(); }

// The shadow texels of row 128 from u 64: red fields 31, 12 (with green) and
// 1 (with blue), then texel 0.
vram::Vram shadow_vram() {
    vram::Vram vram;
    const vram::ClutWord clut(kShadowClut);
    const std::uint16_t colours[4] = {0x0000, 0x001f, 0x03ec, 0x7c01};
    for (std::size_t i = 0; i < 4; ++i) vram.pixels()[clut.y() * vram::kWidth + clut.x() + i] = colours[i];
    vram.pixels()[384 * vram::kWidth + 864] = 0x0201;
    vram.pixels()[384 * vram::kWidth + 865] = 0x0003;
    return vram;
}

struct Field {
    engine::World world;
    ShadowSystem shadows;

    Field() {
        scene_view::MapScene map;
        map.camera = camera();
        map.vram = shadow_vram();
        world.insert_resource(std::move(map));
        world.insert_resource(
            scene_view::Overworld::create(scene_view::MapField{std::vector<std::uint8_t>(10000, 0), {}}, std::nullopt));
    }
    void run() { ASSERT_TRUE(shadows(world)); }
    template <typename Marker>
    std::vector<Entity> all() {
        std::vector<Entity> out;
        for (auto [e] : world.query<Entity, engine::With<Marker>>()) out.push_back(e);
        return out;
    }
    Entity actor(std::array<std::int32_t, 3> position, std::uint16_t size = 60, bool hidden = false) {
        return world.spawn(props::ShadowCaster{position, size, hidden});
    }
    const engine::Mesh& mesh_of(Entity shadow) {
        return *engine::assets<engine::Mesh>(world).get(world.get<engine::Mesh3d>(shadow)->mesh);
    }
    scene::PlacedItem& slot(std::size_t i) { return world.resource_mut<scene_view::MapScene>()->items[i]; }
};

TEST(ShadowImage, AlphaFromTheRedField) {
    const std::pair<std::uint16_t, std::uint8_t> texels[] = {
        {0x0000, 0}, {0x001f, 189}, {0x03ec, 73}, {0x7c01, 5}, {0x8000, 0}};
    for (const auto& [texel, alpha] : texels) EXPECT_EQ(shadow_alpha(texel), alpha) << std::hex << texel;
    const engine::Image image = shadow_image(shadow_vram()).value();
    ASSERT_EQ(image.width, 63u);
    ASSERT_EQ(image.height, 63u);
    EXPECT_EQ(image.format, engine::ImageFormat::Rgba8Srgb);
    const std::uint8_t want[4] = {189, 73, 5, 0};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(image.data[k * 4 + 0], 0) << k;
        EXPECT_EQ(image.data[k * 4 + 3], want[k]) << k;
    }
    EXPECT_EQ(image.data[(62 * 63 + 62) * 4 + 3], 0);
}

// An actor on the grid in front of the camera gets one shadow, moved in place
// on later frames; a hidden actor, one off the grid and one whose first
// corner is behind the camera get none, and a shadow goes when its actor
// stops casting one.
TEST(Shadows, ActorsOnTheGridInFrontOfTheCamera) {
    Field f;
    const Entity shown = f.actor({500, 0, 500});
    f.actor({500, 0, 300}, 60, true);
    f.actor({6000, 0, 500});
    f.actor({-30, 0, -30}, 100);  // corner (-130, 0, -130) lies behind the camera
    f.run();
    const std::vector<Entity> shadows = f.all<DropShadow>();
    ASSERT_EQ(shadows.size(), 1u);
    const Entity shadow = shadows[0];
    EXPECT_EQ(f.world.get<DropShadow>(shadow)->actor, shown);
    const auto corners = project_square(camera(), {500, 0, 500}, 60).value();
    EXPECT_NE(corners[0][0], corners[1][0]);
    EXPECT_EQ(f.mesh_of(shadow).positions, shadow_mesh(corners).positions);
    EXPECT_EQ(f.mesh_of(shadow).indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(f.world.get<engine::Transform>(shadow)->translation, glm::vec3(0, 0, 0.5f));
    EXPECT_EQ(*f.world.get<engine::RenderLayers>(shadow), engine::RenderLayers::layer(scene_view::kBackgroundLayer));
    const auto& materials = engine::assets<engine::Material>(f.world);
    const engine::Material& m = *materials.get(f.world.get<engine::MeshMaterial>(shadow)->material);
    EXPECT_EQ(m.alpha_mode, engine::AlphaMode::Blend);
    ASSERT_TRUE(m.base_color_texture);
    EXPECT_EQ(engine::assets<engine::Image>(f.world).get(*m.base_color_texture)->width, 63u);

    f.world.get_mut<props::ShadowCaster>(shown)->position = {600, 0, 500};
    f.run();
    ASSERT_EQ(f.all<DropShadow>(), shadows);
    EXPECT_EQ(f.mesh_of(shadow).positions, shadow_mesh(project_square(camera(), {600, 0, 500}, 60).value()).positions);

    const std::size_t meshes = engine::assets<engine::Mesh>(f.world).size();
    f.world.get_mut<props::ShadowCaster>(shown)->hidden = true;
    f.run();
    EXPECT_TRUE(f.all<DropShadow>().empty());
    EXPECT_EQ(engine::assets<engine::Mesh>(f.world).size(), meshes - 1);
    EXPECT_EQ(project_square(camera(), {-30, 0, -30}, 100), std::nullopt);
}

// Each occupied slot has exactly one shadow; the frame after its slot empties
// or takes another item, the old shadow is gone.
TEST(Shadows, OneShadowPerItem) {
    Field f;
    f.slot(2) = scene::PlacedItem{.used = true, .x = 400, .z = 400, .item = 5};
    f.run();
    f.run();
    std::vector<Entity> shadows = f.all<ItemShadow>();
    ASSERT_EQ(shadows.size(), 1u);
    const Entity first = shadows[0];
    EXPECT_EQ(f.world.get<ItemShadow>(first)->slot, 2u);
    EXPECT_EQ(f.world.get<ItemShadow>(first)->item, 5);
    EXPECT_EQ(f.mesh_of(first).positions,
              shadow_mesh(project_square(camera(), {400, 0, 400}, kItemShadowRadius).value()).positions);

    f.slot(2).used = false;
    f.run();
    EXPECT_TRUE(f.all<ItemShadow>().empty());
    f.slot(2) = scene::PlacedItem{.used = true, .x = 400, .z = 400, .item = 5};
    f.run();
    const Entity again = f.all<ItemShadow>().at(0);
    f.slot(2).item = 6;
    f.run();
    shadows = f.all<ItemShadow>();
    ASSERT_EQ(shadows.size(), 1u);
    EXPECT_FALSE(f.world.alive(again));
    EXPECT_EQ(f.world.get<ItemShadow>(shadows[0])->item, 6);
}

// Shadows hide while the death-and-rebirth sequence is in phases 1..6; the
// system waits for the map scene (the camera and the VRAM) and the scene
// state (the grid), and an actor off the grid has no shadow.
TEST(Shadows, PhaseGateAndMissingInputs) {
    Field f;
    f.actor({500, 0, 500});
    f.slot(0) = scene::PlacedItem{.used = true, .x = 300, .z = 300, .item = 1};
    const struct {
        std::optional<std::uint8_t> phase;
        engine::Visibility visibility;
    } cases[] = {{std::nullopt, engine::Visibility::Inherited},
                 {0, engine::Visibility::Inherited},
                 {1, engine::Visibility::Hidden},
                 {6, engine::Visibility::Hidden},
                 {7, engine::Visibility::Inherited}};
    for (const auto& c : cases) {
        f.world.insert_resource(props::PhaseGate{c.phase});
        f.run();
        for (const Entity e : f.all<DropShadow>()) EXPECT_EQ(*f.world.get<engine::Visibility>(e), c.visibility);
        for (const Entity e : f.all<ItemShadow>()) EXPECT_EQ(*f.world.get<engine::Visibility>(e), c.visibility);
        EXPECT_EQ(f.all<DropShadow>().size() + f.all<ItemShadow>().size(), 2u);
    }

    for (int missing = 0; missing < 3; ++missing) {
        Field g;
        g.actor({500, 0, 500});
        if (missing == 0) g.world.remove_resource<scene_view::MapScene>();
        if (missing == 1) g.world.remove_resource<scene_view::Overworld>();
        if (missing == 2) g.world.resource_mut<scene_view::Overworld>()->map_field.collision.clear();
        g.run();
        EXPECT_TRUE(g.all<DropShadow>().empty()) << "missing " << missing;
    }
}

}  // namespace
}  // namespace kq::shadow_view
