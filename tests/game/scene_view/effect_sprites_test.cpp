// The battle effects' world sprites: the world quad as the sprite system
// reads it, the quad a sprite draws, and the system that rebuilds one quad a
// sprite each frame while a battle's effects run.
#include "game/scene_view/effect_sprites.hpp"

#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/render.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "support/efe_builder.hpp"

namespace kq::scene_view {
namespace {

using engine::Entity;

// A plain view for the camera resource: eye and target share x = 300, so the view has no sideways
// turn. `value()` demands that `look_at` accepts the points.
MapScene test_map() {
    MapScene map;
    map.camera = map::ViewCamera::look_at({300, -1000, -1500}, {300, 0, 500}, 256).value();
    map.camera.width = 640;
    map.camera.height = 480;
    return map;
}

// Native 24's values k1..k11: angle 90, mode 5, explicit field `texture`,
// pivot (7, 6), size 15 x 13, v 40, u 30, scales 0.5 (y) and 2.0 (x).
efe_engine::WorldQuad native_quad(std::uint32_t slot, std::int32_t texture = 0, std::int32_t mode = 5) {
    // The argument order is easy to get wrong: v comes before u and the y scale before the x
    // scale. 4096 stands for 1.0, so 2048 is 0.5 and 8192 is 2.0.
    return efe_engine::world_quad(slot, {90, mode, texture, 7, 6, 15, 13, 40, 30, 2048, 8192}, {64, 128, 255},
                                  {100, -200, 300});
}

// Effect image 1 is missing, 2 not present, 3 on page 25 (with a depth bit
// that is not kept) with its CLUT at 0x7a08 and its UV origin (10, 32).
std::vector<EffectPlacement> test_images() {
    // The index is the slot number itself, so four entries cover slots 0 to 3 and slot 4 is the
    // first one past the end.
    std::vector<EffectPlacement> images(4);
    // Apart from the leading 0 this is a usable placement, so slot 2 can be refused only for that
    // field.
    images[2] = {0, 25, 0x7a08, 10, 32};
    // The page word is 0x119; the quad test expects 25 (0x19), which shows that 0x100 is dropped.
    images[3] = {1, 25 | 0x100, 0x7a08, 10, 32};
    return images;
}

// Each input has its own value, so two swapped fields would show. The record gives y before x and
// v before u, while the sprite holds scale as {x, y}, here {8192, 2048}. Mode 5 ends up in the top
// four bits as 0x50000000.
TEST(WorldSprites, TheSpriteReadsNative24sRecord) {
    const WorldSprite s = read_world_sprite(native_quad(3, 1));
    EXPECT_EQ(s.slot, 3u);
    EXPECT_EQ(s.scale, (std::array<std::int16_t, 2>{8192, 2048}));
    EXPECT_EQ(s.explicit_texture, 1);
    EXPECT_EQ(s.mode, 5u << 28);
    EXPECT_EQ(s.page, 0u);
    EXPECT_EQ(s.position, (std::array<std::int16_t, 3>{100, -200, 300}));
    EXPECT_EQ(s.width, 15);
    EXPECT_EQ(s.height, 13);
    EXPECT_EQ(s.pivot, (std::array<std::int16_t, 2>{7, 6}));
    EXPECT_EQ(s.angle, 90);
    EXPECT_EQ(s.clut, 0u);
    EXPECT_EQ(s.u, 30);
    EXPECT_EQ(s.v, 40);
    EXPECT_EQ(s.colour, (std::array<std::uint8_t, 3>{64, 128, 255}));
}

TEST(WorldSprites, ASpriteIsCutFromItsSlotsImageOrFromItsOwnWords) {
    const std::vector<EffectPlacement> images = test_images();
    const std::array<glm::vec3, 2> axes = {glm::vec3(1, 0, 0), glm::vec3(0, -1, 0)};
    // Four ways to have no image: a default entry, one marked not present, one just past the four
    // placements and one far past them.
    for (const std::uint32_t slot : {1u, 2u, 4u, 16u}) {
        EXPECT_FALSE(world_sprite_quad(read_world_sprite(native_quad(slot)), images, axes)) << slot;
    }
    WorldSprite sprite = read_world_sprite(native_quad(3));
    sprite.clut = 2;  // the CLUT row offset
    const auto q = world_sprite_quad(sprite, images, axes);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->texture.texture_page, 25u);
    // A CLUT word keeps its row from bit 6 up, so two rows add 128: 0x7a08 becomes 0x7a88.
    EXPECT_EQ(q->texture.clut, 0x7a08 + 2 * 64);
    // Mode 5 sets bits 28 and 30. Bit 30 turns blending on, and blend mode 1 is stored as 2
    // because 0 means opaque.
    EXPECT_EQ(q->texture.blend, 2) << "bit 30 set, blend mode 1";
    // A colour byte of 128 is a tint of 1.0, so 64 gives 0.5 and 255 almost 2.
    EXPECT_NEAR(q->texture.tint.r, 0.5f, 1e-6);
    EXPECT_NEAR(q->texture.tint.b, 255 / 128.0f, 1e-6);
    // Game units are divided by 100 and y and z change sign: (100, -200, 300) becomes (1, 2, -3).
    EXPECT_NEAR(q->origin.x, 1.0f, 1e-6);
    EXPECT_NEAR(q->origin.y, 2.0f, 1e-6);
    EXPECT_NEAR(q->origin.z, -3.0f, 1e-6);
    EXPECT_EQ(q->axes, axes);
    // Corner 2, (15, 13) about the pivot (7, 6): (8 x 2.0, 7 x 0.5) texels of
    // 100/128 game units, turned 90 degrees.
    const double texel = 100.0 / 128.0;
    // The scaled offset (16, 3.5) turned by 90 degrees is (-3.5, 16). The scale has to come before
    // the turn, or the two factors would land on the wrong axes.
    EXPECT_NEAR(q->corners[2].x, -3.5 * texel, 1e-4);
    EXPECT_NEAR(q->corners[2].y, 16.0 * texel, 1e-4);
    // The image's origin (10, 32) is added to the sprite's (30, 40), giving (40, 72); the size 15
    // x 13 then leads to (55, 85). Scale changes the corners but not these.
    EXPECT_NEAR(q->uvs.left, 40 / 256.0, 1e-6);
    EXPECT_NEAR(q->uvs.top, 72 / 256.0, 1e-6);
    EXPECT_NEAR(q->uvs.right, 55 / 256.0, 1e-6);
    EXPECT_NEAR(q->uvs.bottom, 85 / 256.0, 1e-6);

    EXPECT_EQ(world_sprite_quad(read_world_sprite(native_quad(3, 0, 1)), images, axes)->texture.blend, 0)
        << "bit 30 clear: opaque";
    // Slot 1 has no image, so this quad can come only from the explicit texture flag and the
    // sprite's own words.
    WorldSprite own = read_world_sprite(native_quad(1, 1));
    own.page = 0x1ff;
    own.clut = 0x7a4c;
    const auto mine = world_sprite_quad(own, images, axes);
    ASSERT_TRUE(mine) << "its own words need no image";
    // 0x1ff loses bits 5 and 6 (0x60) and becomes 0x19f. Unlike an image's page, a sprite's own
    // page keeps 0x100.
    EXPECT_EQ(mine->texture.texture_page, 0x19f);
    EXPECT_EQ(mine->texture.clut, 0x7a4c);
    EXPECT_NEAR(mine->uvs.left, 30 / 256.0, 1e-6) << "no image origin";
}

struct SpriteScene {
    engine::App app;
    SpriteScene() {
        app.insert_resource(test_map());
        app.insert_resource(Overworld::create({}, std::nullopt));
        app.add_plugin(EffectSpritePlugin{});
    }
    Overworld& scene() { return *app.world().resource_mut<Overworld>(); }
    void frame() { app.update_by(std::chrono::milliseconds(20)); }
    // Counts the quads and also checks that each carries `SceneEntity`.
    std::size_t sprites() {
        std::size_t n = 0;
        for (auto [e] : app.world().query<Entity, engine::With<EffectSprite>>()) {
            EXPECT_TRUE(app.world().get<SceneEntity>(e));
            ++n;
        }
        return n;
    }
    // Counts mesh assets rather than entities, so a quad that went without freeing its mesh still
    // shows.
    std::size_t meshes() { return engine::assets<engine::Mesh>(app.world()).size(); }
};

TEST(EffectSpriteSystem, OneQuadAWorldSpriteEachFrameWhileTheBattlesEffectsRun) {
    SpriteScene s;
    s.scene().effect_lists.quads = {native_quad(3), native_quad(1), native_quad(3)};
    // A made-up cache entry: a frame without a battle has to empty the cache, even with quads
    // still listed.
    s.app.world().resource_mut<EffectSpriteState>()->cache[{1, 2, 3}] = {};
    s.frame();
    EXPECT_EQ(s.sprites(), 0u) << "no battle";
    EXPECT_TRUE(s.app.world().resource<EffectSpriteState>()->cache.empty());
    const std::size_t meshes_before = s.meshes();

    s.scene().battle.emplace();
    s.scene().battle->effects = efe_engine::EfeEngine::create(test::synthetic_sine_table());
    s.scene().battle->effect_images.emplace();
    const std::vector<EffectPlacement> images = test_images();
    // Fills only the first four placements; the others stay as `emplace` made them.
    std::copy(images.begin(), images.end(), s.scene().battle->effect_images->placements.begin());
    // Both quads of slot 3 draw although they are equal, so the system does not merge duplicates.
    // The mesh count stays at two more than before; leaked meshes would make it four on the second
    // frame.
    for (int frame = 0; frame < 3; ++frame) {
        s.frame();
        EXPECT_EQ(s.sprites(), 2u) << frame << ": slot 1 has no image";
        EXPECT_EQ(s.meshes(), meshes_before + 2) << frame << ": the last frame's quads went with their meshes";
    }
    s.scene().effect_lists.quads.clear();
    s.frame();
    EXPECT_EQ(s.sprites(), 0u);
    s.scene().effect_lists.quads = {native_quad(3)};
    s.frame();
    EXPECT_EQ(s.sprites(), 1u);
    // A quad is still listed here, so it is the end of the battle, not an empty list, that removes
    // the sprite and its mesh.
    s.scene().battle.reset();
    s.frame();
    EXPECT_EQ(s.sprites(), 0u) << "the battle over";
    EXPECT_EQ(s.meshes(), meshes_before);
}

}  // namespace
}  // namespace kq::scene_view
