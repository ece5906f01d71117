// The palette system on a hand-made map: the background recoloured from its
// indices (an empty cell stays transparent), VRAM row 480, the map objects
// that read their colours there (a white semi-transparent texel of blend
// mode 2 turns black), and only the last of two palettes applied.
#include "game/scene_view/palette.hpp"

#include <gtest/gtest.h>

#include "engine/render.hpp"
#include "formats/psx/vram.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"

namespace kq::scene_view {
namespace {

using Palette = std::array<std::uint16_t, 256>;
using Texel = std::array<int, 4>;

constexpr std::uint16_t kRed = 0x001f;
constexpr std::uint16_t kBlue = 0x7c00;
constexpr std::uint16_t kWhiteSemi = 0xffff;  // white with the semi-transparency bit

Palette palette(std::uint16_t one, std::uint16_t two) {
    Palette p{};
    p[1] = one;
    p[2] = two;
    return p;
}

// A 2 x 2 background (indices -1, 1, 2, 1) and one 8-bit map object in the
// map's palette (selector -1) of blend mode 2, its two texels index 1 and 2.
struct PaletteScene {
    engine::World world;

    PaletteScene() {
        MapScene map;
        map.camera = map::ViewCamera::look_at({0, 0, -1000}, {0, 0, 0}, 256).value();
        map.camera.width = 2;
        map.camera.height = 2;
        map.background_indices = {-1, 1, 2, 1};
        map.background = map_indices(map.background_indices, palette(kRed, kBlue));
        map.vram = vram::new_vram();
        map.vram.pixels()[384] = 0x0201;  // page 0, 8-bit: texels 1 and 2
        map.has_images = true;
        map.objects = map::MapObjects{
            {map::ObjectImage{.width = 2, .height = 1, .anchor_z = 500, .palette = -1, .flags = 2}}, {}};
        map::ObjectPlacement placed;
        placed.frames.fill(-1);
        placed.frames[0] = 0;
        map.objects->placements.push_back(placed);
        map.pending_palette = palette(kRed, kWhiteSemi);
        world.insert_resource(std::move(map));
        EXPECT_TRUE(build_map_scene(world));
        world.apply_commands();
    }
    MapScene& map() { return *world.resource_mut<MapScene>(); }
    const engine::Image& background() {
        for (auto [sprite] : world.query<const engine::Sprite, engine::With<MapBackground>>()) {
            return *engine::assets<engine::Image>(world).get(sprite.image);
        }
        ADD_FAILURE() << "no background";
        static const engine::Image none;
        return none;
    }
    const engine::Image* object_picture(bool semi) {
        for (auto [quad, material] : world.query<const MapObjectQuad, const engine::MeshMaterial>()) {
            if (quad.semi_transparent != semi) continue;
            const engine::Material* m = engine::assets<engine::Material>(world).get(material.material);
            return engine::assets<engine::Image>(world).get(*m->base_color_texture);
        }
        return nullptr;
    }
};

Texel texel(const engine::Image& image, std::size_t i) {
    const std::uint8_t* p = image.data.data() + 4 * i;
    return {p[0], p[1], p[2], p[3]};
}

TEST(PaletteSystem, TheBackgroundObjectsAndVramTakeThePendingPalette) {
    PaletteScene s;
    // Built: the background in its first palette, the object's texels from
    // a row 480 that map entry would have written (here still blank).
    EXPECT_EQ(texel(s.background(), 1), (Texel{255, 0, 0, 255}));
    EXPECT_EQ(s.object_picture(true), nullptr) << "no semi-transparent texels yet";
    ASSERT_TRUE(palette_system(s.world));
    EXPECT_FALSE(s.map().pending_palette);
    for (std::uint32_t x = 0; x < 3; ++x) {
        EXPECT_EQ(s.map().vram.pixel(x, 480), palette(kRed, kWhiteSemi)[x]) << x;
    }
    const engine::Image& background = s.background();
    EXPECT_EQ(texel(background, 0), (Texel{0, 0, 0, 0})) << "an empty cell stays transparent";
    EXPECT_EQ(texel(background, 1), (Texel{255, 0, 0, 255}));
    EXPECT_EQ(texel(background, 2), (Texel{255, 255, 255, 255})) << "white with bit 15 is opaque white here";
    // The object's opaque texel 1 is red now; its semi-transparent texel 2
    // had no quad when the scene was built, and the system only recolours.
    EXPECT_EQ(s.object_picture(true), nullptr);
    const engine::Image* opaque = s.object_picture(false);
    ASSERT_TRUE(opaque);
    EXPECT_EQ(texel(*opaque, 0), (Texel{255, 0, 0, 255}));
    EXPECT_EQ(texel(*opaque, 1), (Texel{0, 0, 0, 0}));
}

TEST(PaletteSystem, AWhiteSemiTransparentTexelOfMode2TurnsBlack) {
    PaletteScene s;
    ASSERT_TRUE(palette_system(s.world));
    // Now the scene is built again over the palette in row 480, so the
    // object has its semi-transparent quad, and a switch recolours it.
    MapScene rebuilt = s.map();
    rebuilt.background = map_indices(rebuilt.background_indices, palette(kRed, kWhiteSemi));
    engine::World world;
    world.insert_resource(std::move(rebuilt));
    ASSERT_TRUE(build_map_scene(world));
    world.apply_commands();
    auto* map = &*world.resource_mut<MapScene>();
    map->pending_palette = palette(kBlue, kWhiteSemi);
    ASSERT_TRUE(palette_system(world));
    std::optional<Texel> semi;
    std::optional<Texel> opaque;
    for (auto [quad, material] : world.query<const MapObjectQuad, const engine::MeshMaterial>()) {
        const engine::Material* m = engine::assets<engine::Material>(world).get(material.material);
        const engine::Image* image = engine::assets<engine::Image>(world).get(*m->base_color_texture);
        if (quad.semi_transparent) {
            semi = texel(*image, 1);
            EXPECT_EQ(m->alpha_mode, engine::AlphaMode::Multiply);
        } else {
            opaque = texel(*image, 0);
        }
    }
    ASSERT_TRUE(semi && opaque);
    EXPECT_EQ(*semi, (Texel{0, 0, 0, 255}));
    EXPECT_EQ(*opaque, (Texel{0, 0, 255, 255})) << "the new palette's colour";
}

TEST(PaletteSystem, OnlyTheLastOfTwoPendingPalettesIsApplied) {
    PaletteScene s;
    s.map().pending_palette = palette(kBlue, kRed);
    s.map().pending_palette = palette(kRed, kBlue);
    ASSERT_TRUE(palette_system(s.world));
    EXPECT_EQ(texel(s.background(), 1), (Texel{255, 0, 0, 255}));
    EXPECT_EQ(texel(s.background(), 2), (Texel{0, 0, 255, 255}));
    EXPECT_EQ(s.map().vram.pixel(1, 480), kRed);
    // Without a pending palette nothing is touched.
    const auto versions = engine::assets<engine::Image>(s.world).changes();
    ASSERT_TRUE(palette_system(s.world));
    EXPECT_EQ(engine::assets<engine::Image>(s.world).changes(), versions);
}

}  // namespace
}  // namespace kq::scene_view
