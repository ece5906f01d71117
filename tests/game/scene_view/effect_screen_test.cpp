// The battle effects' screen primitives: the flat quads in front of the map
// camera, their grouping by material, and the system that rebuilds one prop
// a material each frame while a battle's effects run.
#include "game/scene_view/effect_screen.hpp"

#include <algorithm>
#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "support/efe_builder.hpp"

namespace kq::scene_view {
namespace {

using efe_engine::DrawPrimitive;
using engine::Entity;

MapScene test_map() {
    MapScene map;
    map.camera = map::ViewCamera::look_at({300, -1000, -1500}, {300, 0, 500}, 256).value();
    map.camera.width = 640;
    map.camera.height = 480;
    map.scroll = {100, 60};
    return map;
}

DrawPrimitive flat(std::array<std::uint8_t, 3> colour, std::int32_t depth = 8, std::uint8_t semi = 0,
                   std::uint8_t blend = 0) {
    DrawPrimitive p;
    p.kind = 3;
    p.colour = colour;
    p.semi_transparent = semi;
    p.blend_mode = blend;
    p.points = {{{0, 0}, {320, 0}, {0, 240}, {320, 240}}};
    p.depth = depth;
    return p;
}

TEST(EffectScreenPrimitives, AFlatQuadLiesOnItsScreenCornersAtSixteenTimesItsDepth) {
    const MapScene map = test_map();
    struct Case {
        std::int32_t depth;
        double camera_depth;
    };
    for (const Case c : {Case{8, 128.0}, Case{1, 16.0}, Case{0, 16.0}, Case{-5, 16.0}, Case{200, 3200.0}}) {
        DrawPrimitive p = flat({200, 40, 160}, c.depth);
        p.points = {{{10, 20}, {300, 20}, {10, 230}, {300, 230}}};
        const auto triangles = flat_quad_triangles(p, map);
        // Corners (0, 1, 2) and (2, 1, 3) of the quad.
        const std::array<std::array<std::size_t, 3>, 2> corners = {{{0, 1, 2}, {2, 1, 3}}};
        for (std::size_t t = 0; t < 2; ++t) {
            EXPECT_EQ(triangles[t].colour & 0xffu, 1u) << "untextured";
            for (std::size_t k = 0; k < 3; ++k) {
                const model::Vec3f& v = triangles[t].positions[k];
                const map::Vec3d w{v[0], v[1], v[2]};
                const auto image = map::project_to_image(map.camera, w);
                ASSERT_TRUE(image) << c.depth;
                const auto& s = p.points[corners[t][k]];
                EXPECT_NEAR((*image)[0] - 100, s[0], 0.05) << c.depth << " " << t << " " << k;
                EXPECT_NEAR((*image)[1] - 60, s[1], 0.05) << c.depth << " " << t << " " << k;
                EXPECT_NEAR(map.camera.to_view_space(w)[2], c.camera_depth, 0.05) << c.depth;
            }
        }
    }
}

TEST(EffectScreenPrimitives, FlatQuadsGroupByColourAndBlend) {
    const MapScene map = test_map();
    DrawPrimitive streak = flat({1, 2, 3});
    streak.kind = 4;
    DrawPrimitive flash = flat({1, 2, 3});
    flash.kind = 2;
    const std::vector<DrawPrimitive> primitives = {
        flat({200, 40, 160}), streak, flat({10, 20, 30}, 8, 1, 1), flat({200, 40, 160}, 50), flash, flat({10, 20, 30}),
    };
    const ScreenGroups groups = screen_groups(primitives, map);
    std::vector<std::pair<ScreenMaterial, std::size_t>> got;
    for (const auto& [key, triangles] : groups) got.emplace_back(key, triangles.size());
    const std::vector<std::pair<ScreenMaterial, std::size_t>> expected = {
        {{-1, {10, 20, 30}, 0}, 2},
        {{-1, {10, 20, 30}, 2}, 2},  // semi-transparent, blend mode 1
        {{-1, {200, 40, 160}, 0}, 4},
    };
    EXPECT_EQ(got, expected) << "kinds 2 and 4 are not drawn here";
    const auto& blended = groups.at({-1, {10, 20, 30}, 2});
    EXPECT_EQ(blended[0].semi_transparent, 1);
    EXPECT_EQ((blended[0].texture_page >> 5) & 3, 1) << "the blend mode in the page word";
}

struct ScreenScene {
    engine::App app;
    ScreenScene() {
        app.insert_resource(test_map());
        app.insert_resource(Overworld::create({}, std::nullopt));
        app.add_plugin(EffectScreenPlugin{});
    }
    Overworld& scene() { return *app.world().resource_mut<Overworld>(); }
    void frame() { app.update_by(std::chrono::milliseconds(20)); }
    std::vector<Entity> props() {
        std::vector<Entity> out;
        for (auto [e] : app.world().query<Entity, engine::With<EffectScreen>>()) out.push_back(e);
        return out;
    }
    std::size_t meshes() { return engine::assets<engine::Mesh>(app.world()).size(); }
    // The tints of the materials of every prop's groups.
    std::vector<engine::Color> tints() {
        std::vector<engine::Color> out;
        for (auto [e, material, parent] :
             app.world().query<Entity, const engine::MeshMaterial, const engine::Parent>()) {
            if (!app.world().get<EffectScreen>(parent.entity)) continue;
            out.push_back(engine::assets<engine::Material>(app.world()).get(material.material)->base_color);
        }
        return out;
    }
};

TEST(EffectScreenSystem, OnePropAMaterialEachFrameWhileTheBattlesEffectsRun) {
    ScreenScene s;
    s.scene().effect_lists.primitives = {flat({200, 40, 160}), flat({64, 128, 255}), flat({200, 40, 160}, 20)};
    s.frame();
    EXPECT_TRUE(s.props().empty()) << "no battle";
    const std::size_t meshes_before = s.meshes();

    s.scene().battle.emplace();
    s.frame();
    EXPECT_TRUE(s.props().empty()) << "a battle without its effect engine";
    s.scene().battle->effects = efe_engine::EfeEngine::create(test::synthetic_sine_table());
    for (int frame = 0; frame < 3; ++frame) {
        s.frame();
        EXPECT_EQ(s.props().size(), 2u) << frame << ": one prop a colour";
        EXPECT_EQ(s.meshes(), meshes_before + 2) << frame << ": the last frame's props went with their meshes";
    }
    std::vector<engine::Color> tints = s.tints();
    std::sort(tints.begin(), tints.end(), [](const engine::Color& a, const engine::Color& b) { return a.r < b.r; });
    ASSERT_EQ(tints.size(), 2u);
    EXPECT_NEAR(tints[0].r, 0.5f, 1e-6);
    EXPECT_NEAR(tints[0].b, 255 / 128.0f, 1e-6);
    EXPECT_NEAR(tints[1].r, 200 / 128.0f, 1e-6);
    EXPECT_NEAR(tints[1].g, 40 / 128.0f, 1e-6);

    s.scene().effect_lists.primitives.clear();
    s.frame();
    EXPECT_TRUE(s.props().empty()) << "nothing drawn this frame";
    s.scene().effect_lists.primitives = {flat({1, 1, 1})};
    s.frame();
    EXPECT_EQ(s.props().size(), 1u);
    s.scene().battle.reset();
    s.frame();
    EXPECT_TRUE(s.props().empty()) << "the battle over";
    EXPECT_EQ(s.meshes(), meshes_before);
}

}  // namespace
}  // namespace kq::scene_view
