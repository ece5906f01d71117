// The effects' particle items as glow quads: a dot's and a particle image's
// quad, and the system that picks the battle's list or the field's and
// rebuilds one quad an item each frame from the glow texels.
#include "game/scene_view/effect_particles.hpp"

#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/render.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/test_disc_data.hpp"
#include "support/efe_builder.hpp"
#include "support/test_disc_glow.hpp"

namespace kq::scene_view {
namespace {

using efe_engine::EfeItem;
using engine::Entity;

MapScene test_map() {
    MapScene map;
    map.camera = map::ViewCamera::look_at({300, -1000, -1500}, {300, 0, 500}, 256).value();
    map.camera.width = 320;
    map.camera.height = 240;
    return map;
}

// The point is a world position and the size is the full width in world units, so a dot needs no
// depth of its own.
EfeItem dot(std::array<std::uint8_t, 3> colour, std::int32_t size) {
    EfeItem item;
    item.type = 1;
    item.colour = colour;
    item.first = {300, -50, 500};
    item.size = size;
    return item;
}

// A particle image is placed by screen position and depth instead of by a world point. Its cell is
// u, v, width and height in texels: {32, 160, 16, 8} covers u 32 to 48 and v 160 to 168.
EfeItem image(std::int16_t depth) {
    EfeItem item;
    item.type = 2;
    item.colour = {128, 128, 128};
    item.screen = {10, -20};
    item.depth = depth;
    item.cell = {32, 160, 16, 8};
    return item;
}

TEST(EffectParticles, DotsAndParticleImagesBecomeGlowQuads) {
    const MapScene map = test_map();
    const auto d = glow_quad(dot({64, 128, 255}, 40), map);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->origin, puppet::position_to_engine({300, -50, 500})) << "on its world point";
    EXPECT_EQ(d->corners[0], glm::vec2(-20, -20)) << "half its size a side";
    EXPECT_EQ(d->corners[2], glm::vec2(20, 20));
    // A dot has no cell of its own and is cut from a fixed one: 0.625 is 160 / 256, so it spans u
    // 0 to 15 and v 160 to 175.
    EXPECT_FLOAT_EQ(d->uvs.left, 0.0f);
    EXPECT_FLOAT_EQ(d->uvs.top, 0.625f);
    EXPECT_FLOAT_EQ(d->uvs.right, 15 / 256.0f);
    EXPECT_FLOAT_EQ(d->uvs.bottom, 175 / 256.0f);
    EXPECT_EQ(d->texture.texture_page, 0x1c);
    EXPECT_EQ(d->texture.clut, 0x7a4c);
    EXPECT_EQ(d->texture.blend, 2) << "additive";
    // Colour 128 is the neutral tint of 1.0, so 64 halves the texels and 255 nearly doubles them.
    // The tint must not be clamped to 1.
    EXPECT_FLOAT_EQ(d->texture.tint.r, 0.5f);
    EXPECT_FLOAT_EQ(d->texture.tint.b, 255 / 128.0f);

    const auto near = glow_quad(image(100), map);
    const auto far = glow_quad(image(200), map);
    ASSERT_TRUE(near && far);
    EXPECT_EQ(near->texture.clut, 0x7a8c);
    EXPECT_FLOAT_EQ(near->uvs.left, 32 / 256.0f);
    EXPECT_FLOAT_EQ(near->uvs.bottom, 168 / 256.0f);
    // The size in the world grows with depth so that the quad keeps its size in pixels on the
    // screen; twice the depth, 200 against 100, needs twice the width.
    EXPECT_NEAR(far->corners[2].x, 2 * near->corners[2].x, 1e-4) << "a pixel is larger twice as deep";
    EXPECT_NEAR(near->corners[2].x, 2 * near->corners[2].y, 1e-4) << "16 x 8 pixels";
    EXPECT_NE(near->origin, far->origin);

    EfeItem line = dot({1, 2, 3}, 4);
    line.type = 0;
    EXPECT_FALSE(glow_quad(line, map)) << "a line is no glow";
    // At depth 0 the quad would shrink to nothing, so none is made.
    EXPECT_FALSE(glow_quad(image(0), map)) << "a particle image at depth 0";
}

struct GlowScene {
    engine::App app;
    GlowScene() {
        app.insert_resource(test_map());
        app.insert_resource(Overworld::create({}, std::nullopt));
        app.add_plugin(EffectParticlePlugin{});
    }
    Overworld& scene() { return *app.world().resource_mut<Overworld>(); }
    void frame() { app.update_by(std::chrono::milliseconds(20)); }
    // Returns the entities and not just their number, because the texel check below follows one of
    // them to its material. The SceneEntity check runs on each listing.
    std::vector<Entity> glows() {
        std::vector<Entity> out;
        for (auto [e] : app.world().query<Entity, engine::With<EffectParticles>>()) {
            EXPECT_TRUE(app.world().get<SceneEntity>(e));
            out.push_back(e);
        }
        return out;
    }
    std::size_t meshes() { return engine::assets<engine::Mesh>(app.world()).size(); }
};

TEST(EffectParticleSystem, OneGlowAnItemOfTheBattlesListOrElseTheFields) {
    GlowScene s;
    s.app.insert_resource(FieldEffectItems{{dot({128, 128, 128}, 40), image(100), dot({1, 1, 1}, 8)}});
    s.frame();
    EXPECT_TRUE(s.glows().empty()) << "no data set: no VRAM to cut the glows from";

    auto data = test::load_test_disc_data();
    ASSERT_TRUE(data) << data.error().message;
    s.app.insert_resource(std::move(*data));
    // The map's VRAM is the data set's, with the glow texels.
    test::put_test_disc_glow_texels(s.app.world().resource_mut<MapScene>()->vram);
    // Taken after a frame that drew nothing, so it holds no glow meshes and can be compared again
    // at the end.
    const std::size_t meshes_before = s.meshes();
    for (int frame = 0; frame < 2; ++frame) {
        s.frame();
        EXPECT_EQ(s.glows().size(), 3u) << frame << ": the field's two dots and its particle image";
        EXPECT_EQ(s.meshes(), meshes_before + 3) << frame << ": last frame's glows went with their meshes";
    }
    // The dots are cut from the planted glow texels through CLUT 0x7a4c.
    const Entity glow = s.glows().front();
    // Follows the glow from entity to material to picture, stopping at the first missing link
    // since the next step would dereference it.
    const auto material = s.app.world().get<engine::MeshMaterial>(glow);
    ASSERT_TRUE(material);
    const engine::Material* m = engine::assets<engine::Material>(s.app.world()).get(material->material);
    ASSERT_TRUE(m && m->base_color_texture);
    const engine::Image* picture = engine::assets<engine::Image>(s.app.world()).get(*m->base_color_texture);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 256u);
    // Texel (5, 165) lies inside the dot's cell of u 0 to 15 and v 160 to 175. With four bytes a
    // pixel it starts at (165 * 256 + 5) * 4 = 168980.
    const std::size_t at = (std::size_t{165} * picture->width + 5) * 4;
    // A 5-bit channel widens to 8 bits by repeating its top bits at the bottom, so 31 becomes 255
    // and 16 becomes 132. One channel stands for all since red and blue are expected equal.
    const int grey = (test::kTestDiscGlowTexel & 31) << 3 | (test::kTestDiscGlowTexel & 31) >> 2;
    EXPECT_EQ(picture->data[at], grey);
    EXPECT_EQ(picture->data[at + 2], grey);

    // A battle whose effects run draws its engine's items instead.
    s.scene().battle.emplace();
    s.scene().battle->effects = efe_engine::EfeEngine::create(test::synthetic_sine_table());
    // The field's three items are still in place, so a count of 1 shows that the two lists are not
    // merged.
    s.scene().battle->effects->items = {dot({9, 9, 9}, 20)};
    s.frame();
    EXPECT_EQ(s.glows().size(), 1u) << "the battle's one dot";
    // An empty battle list is still the chosen one: the field's items must not come back while the
    // battle's effects run.
    s.scene().battle->effects->items.clear();
    s.frame();
    EXPECT_TRUE(s.glows().empty()) << "the battle's list is empty";
    EXPECT_TRUE(s.app.world().resource<EffectParticleState>()->cache.empty()) << "nothing drawn: the cache is cleared";
    s.scene().battle.reset();
    // Without the battle the field's list is picked again, so it has to be emptied too, or its
    // three glows would return.
    s.app.world().resource_mut<FieldEffectItems>()->items.clear();
    s.frame();
    EXPECT_TRUE(s.glows().empty());
    // Back at the baseline, so the meshes of both lists' glows have been released.
    EXPECT_EQ(s.meshes(), meshes_before);
}

}  // namespace
}  // namespace kq::scene_view
