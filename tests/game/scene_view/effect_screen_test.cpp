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

// The 640 x 480 background is scrolled by (100, 60), so screen point (x, y) projects to image
// point (x + 100, y + 60). A scroll other than zero makes a forgotten or doubled scroll show up in
// the position checks.
MapScene test_map() {
    MapScene map;
    map.camera = map::ViewCamera::look_at({300, -1000, -1500}, {300, 0, 500}, 256).value();
    map.camera.width = 640;
    map.camera.height = 480;
    map.scroll = {100, 60};
    return map;
}

// Builds a quad of kind 3 over the whole 320 x 240 screen, with corners in the order top left, top
// right, bottom left, bottom right. The other tests turn it into other kinds by changing its
// fields.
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
    // Camera depth is 16 times the primitive's depth, with the depth raised to at least 1 first: 8
    // gives 128 and 200 gives 3200, while 1, 0 and -5 all give 16. The lower limit keeps the quad
    // in front of the camera, where it can be projected.
    for (const Case c : {Case{8, 128.0}, Case{1, 16.0}, Case{0, 16.0}, Case{-5, 16.0}, Case{200, 3200.0}}) {
        DrawPrimitive p = flat({200, 40, 160}, c.depth);
        // Four different edges instead of the full screen, so that swapped or mirrored corners
        // cannot match by chance.
        p.points = {{{10, 20}, {300, 20}, {10, 230}, {300, 230}}};
        const auto triangles = flat_quad_triangles(p, map);
        // Corners (0, 1, 2) and (2, 1, 3) of the quad.
        const std::array<std::array<std::size_t, 3>, 2> corners = {{{0, 1, 2}, {2, 1, 3}}};
        for (std::size_t t = 0; t < 2; ++t) {
            // The low byte of a mesh triangle's colour marks whether it is untextured: 1 here, 0
            // for the textured quads further down.
            EXPECT_EQ(triangles[t].colour & 0xffu, 1u) << "untextured";
            for (std::size_t k = 0; k < 3; ++k) {
                const model::Vec3f& v = triangles[t].positions[k];
                const map::Vec3d w{v[0], v[1], v[2]};
                // The corners are checked by projecting the world position back. The result is in
                // background coordinates, so the scroll of (100, 60) comes off before it is
                // compared with the screen corner.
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
    // The flash stays out because the VRAM passed in is blank, so its texel gives no colour. The
    // streak stays out because lines do not become triangle groups.
    DrawPrimitive flash = flat({1, 2, 3});
    flash.kind = 2;
    const std::vector<DrawPrimitive> primitives = {
        flat({200, 40, 160}), streak, flat({10, 20, 30}, 8, 1, 1), flat({200, 40, 160}, 50), flash, flat({10, 20, 30}),
    };
    const ScreenGroups groups = screen_groups(primitives, {}, vram::new_vram(), map);
    std::vector<std::pair<ScreenMaterial, std::size_t>> got;
    for (const auto& [key, triangles] : groups) got.emplace_back(key, triangles.size());
    // The list is in key order: image number, then colour, then blend choice. The image number is
    // -1 for untextured quads, and the blend choice is 0 for opaque or the blend mode plus 1.
    // Depth is not in the key, so the quads at depths 8 and 50 share a group of four triangles.
    const std::vector<std::pair<ScreenMaterial, std::size_t>> expected = {
        {{-1, {10, 20, 30}, 0}, 2},
        {{-1, {10, 20, 30}, 2}, 2},  // semi-transparent, blend mode 1
        {{-1, {200, 40, 160}, 0}, 4},
    };
    EXPECT_EQ(got, expected) << "kinds 2 and 4 are not drawn here";
    const auto& blended = groups.at({-1, {10, 20, 30}, 2});
    EXPECT_EQ(blended[0].semi_transparent, 1);
    // Bits 5 and 6 of a texture page word hold the blend mode, so the triangle carries it as well
    // as the key.
    EXPECT_EQ((blended[0].texture_page >> 5) & 3, 1) << "the blend mode in the page word";
}

// The camera depth and the background point of an engine-space point.
struct Seen {
    // The x and y are screen coordinates with the scroll already taken off, so they compare
    // directly with a primitive's points.
    double x = 0, y = 0, depth = 0;
};
Seen seen(const MapScene& map, const model::Vec3f& game) {
    const map::Vec3d w{game[0], game[1], game[2]};
    const auto image = map::project_to_image(map.camera, w);
    // A point that cannot be projected reports -1e9, far from any expected position, so the
    // caller's EXPECT_NEAR fails without a separate check.
    return {image ? (*image)[0] - map.scroll[0] : -1e9, image ? (*image)[1] - map.scroll[1] : -1e9,
            map.camera.to_view_space(w)[2]};
}
Seen seen(const MapScene& map, const glm::vec3& engine) {
    // Undoes the engine's scale and axes: 100 game units are one engine unit, with y and z
    // pointing the other way. Engine (3, 0.5, -5) is game (300, -50, 500).
    return seen(map, model::Vec3f{engine.x * 100, -engine.y * 100, -engine.z * 100});
}

// Coordinates count 16-bit VRAM pixels and not texels; an 8-bit page packs two texels into each of
// them.
void set_pixel(vram::Vram& vram, std::uint32_t x, std::uint32_t y, std::uint16_t value) {
    vram.pixels()[y * vram::kWidth + x] = value;
}

// The flash's texel: page 0xdd is the 8-bit page at (832, 256), so texel
// (1, 129) is the high byte of pixel (832, 385); CLUT 0x79c0 is row 487 at x 0.
vram::Vram flash_vram(std::uint8_t index, std::uint16_t colour) {
    vram::Vram vram = vram::new_vram();
    // Texel u 1 is the odd one of its pair, hence the shift into the high byte. Row 385 is the
    // page's 256 plus v 129.
    set_pixel(vram, 832, 385, static_cast<std::uint16_t>(index << 8));
    // The texel's value is the column within the CLUT row, so index 5 reads its colour from pixel
    // (5, 487).
    set_pixel(vram, index, 487, colour);
    return vram;
}

TEST(EffectScreenPrimitives, TheFlashTakesItsColourFromOneTexelTimesItsBrightness) {
    const MapScene map = test_map();
    // Blank VRAM gives index 0 and, through it, colour 0. A looked-up colour of 0 is transparent,
    // so the result is empty, which is different from black.
    EXPECT_FALSE(flash_colour(vram::new_vram(), 128)) << "texel 0 draws nothing";
    EXPECT_EQ(flash_colour(flash_vram(0, 0x7fff), 128), (std::array<std::uint8_t, 3>{255, 255, 255}))
        << "index 0 is no texel 0: the looked-up colour counts";
    // r 31, g 16, b 1: 8-bit 255, 132, 8.
    const std::uint16_t colour = 31 | (16 << 5) | (1 << 10);
    struct Case {
        std::uint8_t brightness;
        std::array<std::uint8_t, 3> expected;
    };
    // Each channel is value * brightness / 128, rounded down and capped at 255. At 64, 255 becomes
    // 127; at 255, 132 would reach 262 and stops at 255, while 8 becomes 15. Brightness 0 still
    // returns a colour, black, because the texel itself is not transparent.
    for (const Case c :
         {Case{128, {255, 132, 8}}, Case{64, {127, 66, 4}}, Case{255, {255, 255, 15}}, Case{0, {0, 0, 0}}}) {
        const auto got = flash_colour(flash_vram(5, colour), c.brightness);
        ASSERT_TRUE(got) << int{c.brightness};
        EXPECT_EQ(*got, c.expected) << int{c.brightness};
    }
    DrawPrimitive p = flat({1, 2, 3});
    p.kind = 2;
    p.brightness = 128;
    // A flash without a colour adds no group at all, not an empty one.
    EXPECT_TRUE(screen_groups(std::vector{p}, {}, vram::new_vram(), map).empty()) << "texel 0";
    const ScreenGroups groups = screen_groups(std::vector{p}, {}, flash_vram(5, colour), map);
    ASSERT_EQ(groups.size(), 1u);
    const auto& [key, triangles] = *groups.begin();
    EXPECT_EQ(key, (ScreenMaterial{-1, {255, 132, 8}, 3})) << "not the primitive's colour; blend choice 3";
    ASSERT_EQ(triangles.size(), 2u);
    // 65504 is 16 x 4094, far behind the depth of 8 that flat() put in the primitive, so the flash
    // does not use that field.
    EXPECT_NEAR(seen(map, triangles[0].positions[0]).depth, 65504.0, 0.5) << "the far end";
    EXPECT_NEAR(seen(map, triangles[1].positions[2]).x, 320.0, 0.05);
}

// Effect image 1 is missing, 2 not present, 3 on page 25 with its CLUT at
// 0x7a08 and its UV origin (10, 32).
std::vector<EffectPlacement> test_images() {
    // Entries 0 and 1 keep their default values. The first field is the presence word, so entry 2
    // is refused although its other fields are filled in. The extra 0x100 in entry 3's page word
    // must not reach the triangles.
    std::vector<EffectPlacement> images(4);
    images[2] = {0, 25, 0x7a08, 10, 32};
    images[3] = {1, 25 | 0x100, 0x7a08, 10, 32};
    return images;
}

TEST(EffectScreenPrimitives, TexturedQuadsAndPolygonsAreCutFromTheirEffectImage) {
    const MapScene map = test_map();
    const std::vector<EffectPlacement> images = test_images();
    DrawPrimitive quad = flat({100, 110, 120}, 40);
    quad.kind = 1;
    quad.image = 3;
    // A CLUT row adds 64 to the CLUT word, since the row number starts at bit 6: row 2 turns
    // 0x7a08 into 0x7a88.
    quad.clut_row = 2;
    quad.centred = 1;
    quad.points = {{{-20, -10}, {20, -10}, {-20, 10}, {20, 10}}};
    quad.uv = {{{0, 0}, {250, 0}, {0, 230}, {250, 230}}};
    DrawPrimitive blended = quad;
    blended.semi_transparent = 1;
    blended.blend_mode = 2;
    DrawPrimitive missing = quad;
    missing.image = 1;
    DrawPrimitive absent = quad;
    absent.image = 2;
    DrawPrimitive outside = quad;
    // The table has four entries, so 4 is the first index past its end and must be skipped without
    // being read.
    outside.image = 4;
    const ScreenFrame frame =
        screen_frame(std::vector{quad, missing, absent, outside, blended}, {}, images, vram::new_vram(), map);
    // Both groups have the same image and colour and differ in the blend choice: 0 for the opaque
    // quad, and mode 2 plus 1 = 3 for the blended one.
    std::vector<ScreenMaterial> keys;
    for (const auto& [key, triangles] : frame.groups) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<ScreenMaterial>{{3, {100, 110, 120}, 0}, {3, {100, 110, 120}, 3}}))
        << "images 1, 2 and 4 are skipped";
    const auto& opaque = frame.groups.at({3, {100, 110, 120}, 0});
    ASSERT_EQ(opaque.size(), 2u);
    const model::MeshTriangle& t = opaque[0];
    EXPECT_EQ(t.colour & 0xffu, 0u) << "textured";
    EXPECT_EQ(t.texture_page, 25u) << "the page bits only";
    EXPECT_EQ(t.clut, 0x7a08 + 2 * 64);
    // Corner 1: (250 + 10, 0 + 32) wraps to u 4.
    EXPECT_EQ(t.uvs, (std::array<std::uint16_t, 3>{10 | 32 << 8, 4 | 32 << 8, 10 | 6 << 8}));
    // Position 1 of the first triangle is corner 1, (20, -10) about the screen centre, which gives
    // (180, 110).
    const Seen corner = seen(map, t.positions[1]);
    EXPECT_NEAR(corner.x, 180.0, 0.05) << "centred: (160, 120) added";
    EXPECT_NEAR(corner.y, 110.0, 0.05);
    EXPECT_NEAR(corner.depth, 640.0, 0.05) << "depth 40 x 16";
    const auto& half = frame.groups.at({3, {100, 110, 120}, 3});
    EXPECT_EQ(half[0].semi_transparent, 1);
    EXPECT_EQ(half[0].texture_page, 25u | 2u << 5) << "the blend mode in the page word";

    // Polygons: world points, their own words when flag 2 is set, else
    // their effect image; a missing image is skipped.
    efe_engine::PolygonItem own;
    // These points are world coordinates and skip the screen placement, so they must come out
    // unchanged in the triangles.
    own.points = {{{0, 0, 100}, {50, 0, 100}, {0, -50, 100}, {50, -50, 100}}};
    own.uv = {{{0x5f, 0xa0}, {0x5f, 0xa7}, {0x30, 0xa0}, {0x30, 0xa7}}};
    own.flags = {0, 0, 1, 1, 1, 0, 0x3c, 0};
    own.texture = 0x7a4c;
    own.page = 0x1c;
    own.colour = {200, 255, 180};
    // Image 9 is outside the table. The polygon is drawn all the same because it brings its own
    // page and CLUT; the number just ends up in the group key.
    own.image = 9;
    efe_engine::PolygonItem cut = own;
    // Clearing flag 2 makes the polygon look up image 3, so its own texture and page words are
    // ignored. With the first two flags set it is also blended, at choice 2.
    cut.flags = {1, 1, 0, 0, 0, 0, 0, 0};
    cut.image = 3;
    efe_engine::PolygonItem lost = cut;
    lost.image = 1;
    const ScreenFrame polys = screen_frame({}, std::vector{own, cut, lost}, images, vram::new_vram(), map);
    ASSERT_EQ(polys.groups.size(), 2u);
    const auto& mine = polys.groups.at({9, {200, 255, 180}, 0});
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].texture_page, 0x1c);
    EXPECT_EQ(mine[0].clut, 0x7a4c);
    EXPECT_EQ(mine[0].uvs[0], 0x5f | 0xa0 << 8) << "no image origin";
    EXPECT_EQ(mine[1].positions[2], (model::Vec3f{50, -50, 100})) << "corners (2, 1, 3)";
    const auto& image = polys.groups.at({3, {200, 255, 180}, 2});
    // Page and CLUT now come from the effect image, with blend mode 1 in the page word. The UV
    // origin is added too: (95, 160) becomes (105, 192).
    EXPECT_EQ(image[0].texture_page, 25u | 1u << 5);
    EXPECT_EQ(image[0].clut, 0x7a08);
    EXPECT_EQ(image[0].uvs[0], (0x5f + 10) | (0xa0 + 32) << 8);
}

TEST(EffectScreenPrimitives, LinesBecomeStreaksAndOtherKindsImageSprites) {
    const MapScene map = test_map();
    // A line uses the first two points as its ends; the other two are left at zero.
    DrawPrimitive line = flat({9, 8, 7}, 100);
    line.kind = 4;
    line.points = {{{10, 20}, {200, 120}, {0, 0}, {0, 0}}};
    DrawPrimitive glow = line;
    glow.semi_transparent = 1;
    EXPECT_TRUE(screen_frame({}, {}, {}, vram::new_vram(), map).streaks.empty());
    const ScreenFrame lines = screen_frame(std::vector{line, glow, line}, {}, {}, vram::new_vram(), map);
    EXPECT_TRUE(lines.groups.empty());
    // The opaque and the blended lines are kept in separate lists, because they need different
    // materials when they are spawned.
    ASSERT_EQ(lines.streaks.size(), 2u);
    ASSERT_EQ(lines.blended_streaks.size(), 1u);
    const puppet::SpriteSegment& s = lines.streaks[0];
    EXPECT_EQ(s.colour, (puppet::Rgb8{9, 8, 7}));
    // Depth 100 lies 1600 units away, where one pixel covers 1600 / 256 = 6.25 units, so the
    // streak is one pixel wide on the screen.
    EXPECT_NEAR(s.width, 1600.0 / 256.0, 1e-4) << "depth x 16 / focal length";
    const Seen to =
        seen(map, model::Vec3f{static_cast<float>(s.to[0]), static_cast<float>(s.to[1]), static_cast<float>(s.to[2])});
    EXPECT_NEAR(to.x, 200.0, 0.05);
    EXPECT_NEAR(to.y, 120.0, 0.05);
    EXPECT_NEAR(to.depth, 1600.0, 0.05);

    // An image sprite at (160, 100), 32 x 16 about the pivot (16, 8), scale
    // 2.0 and 1.0, turned 90 degrees, depth 128 (2048 camera units: 8 units
    // a pixel).
    const std::vector<EffectPlacement> images = test_images();
    DrawPrimitive sprite;
    sprite.kind = 0;
    sprite.colour = {64, 128, 255};
    // An image sprite reads the four points differently: screen position, pivot, size in texels,
    // and scale with 4096 as 1.0. So {8192, 4096} doubles the width and keeps the height.
    sprite.points = {{{160, 100}, {16, 8}, {32, 16}, {8192, 4096}}};
    sprite.depth = 128;
    sprite.image = 3;
    sprite.clut_row = 1;
    sprite.uv[0] = {20, 40};
    sprite.angle = 90;
    DrawPrimitive absent = sprite;
    absent.image = 2;
    const ScreenFrame sprites = screen_frame(std::vector{sprite, absent}, {}, images, vram::new_vram(), map);
    ASSERT_EQ(sprites.quads.size(), 1u) << "presence word 1 only";
    EXPECT_TRUE(sprites.groups.empty());
    const ImageQuad& q = sprites.quads[0];
    // The origin is in engine space, unlike the triangles and streaks, so this call takes the
    // overload of seen() that converts it back first.
    const Seen centre = seen(map, q.origin);
    EXPECT_NEAR(centre.x, 160.0, 0.05);
    EXPECT_NEAR(centre.y, 100.0, 0.05);
    EXPECT_NEAR(centre.depth, 2048.0, 0.05);
    // The top-left corner (-16, -8) x (16, 8) units turned 90 degrees.
    EXPECT_NEAR(q.corners[0].x, 64.0, 1e-3);
    // Scaling comes before turning. The pivot puts the corner at (-16, -8) pixels, which is (-256,
    // -64) units at 16 and 8 units a pixel; the quarter turn takes (x, y) to (-y, x), giving (64,
    // -256).
    EXPECT_NEAR(q.corners[0].y, -256.0, 1e-3);
    // The cell starts at its own UV plus the image's origin, 20 + 10 = 30 and 40 + 32 = 72, and
    // the 32 x 16 size gives the far edges 62 and 88.
    EXPECT_NEAR(q.uvs.left, 30 / 256.0, 1e-6);
    EXPECT_NEAR(q.uvs.top, 72 / 256.0, 1e-6);
    EXPECT_NEAR(q.uvs.right, 62 / 256.0, 1e-6);
    EXPECT_NEAR(q.uvs.bottom, 88 / 256.0, 1e-6);
    EXPECT_EQ(q.texture.texture_page, 25u);
    EXPECT_EQ(q.texture.clut, 0x7a08 + 64);
    EXPECT_EQ(q.texture.blend, 0);
    EXPECT_NEAR(q.texture.tint.b, 255 / 128.0f, 1e-6);
}

struct ScreenScene {
    engine::App app;
    ScreenScene() {
        app.insert_resource(test_map());
        app.insert_resource(Overworld::create({}, std::nullopt));
        app.add_plugin(EffectScreenPlugin{});
    }
    // Looks the resource up on every call, so the tests can change the battle and its lists
    // between frames.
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
            // The coloured groups are child entities of the prop, so the tag is looked for on the
            // parent. Other meshes that have a parent are passed over.
            if (!app.world().get<EffectScreen>(parent.entity)) continue;
            out.push_back(engine::assets<engine::Material>(app.world()).get(material.material)->base_color);
        }
        return out;
    }
};

TEST(EffectScreenSystem, OnePropAMaterialEachFrameWhileTheBattlesEffectsRun) {
    ScreenScene s;
    // Three quads in two colours: the third has another depth but the first one's colour, so it
    // joins that prop.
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
    // Sorted by red so that the checks do not depend on the order in which the props were spawned
    // or are listed.
    std::sort(tints.begin(), tints.end(), [](const engine::Color& a, const engine::Color& b) { return a.r < b.r; });
    ASSERT_EQ(tints.size(), 2u);
    EXPECT_NEAR(tints[0].r, 0.5f, 1e-6);
    EXPECT_NEAR(tints[0].b, 255 / 128.0f, 1e-6);
    // The quad's colour is carried as a tint with 128 as 1.0: 200 / 128 = 1.5625, above 1 and not
    // clamped.
    EXPECT_NEAR(tints[1].r, 200 / 128.0f, 1e-6);
    EXPECT_NEAR(tints[1].g, 40 / 128.0f, 1e-6);

    s.scene().effect_lists.primitives.clear();
    s.frame();
    EXPECT_TRUE(s.props().empty()) << "nothing drawn this frame";
    // A frame with nothing to draw must not stop the system: the next frame with a primitive
    // spawns its prop again.
    s.scene().effect_lists.primitives = {flat({1, 1, 1})};
    s.frame();
    EXPECT_EQ(s.props().size(), 1u);
    // The list still holds a quad, so it is the end of the battle that clears the screen.
    s.scene().battle.reset();
    s.frame();
    EXPECT_TRUE(s.props().empty()) << "the battle over";
    EXPECT_EQ(s.meshes(), meshes_before);
}

TEST(EffectScreenSystem, EveryKindSpawnsItsEntitiesAndTheCacheFollowsTheEffectImages) {
    ScreenScene s;
    auto& cache = s.app.world().resource_mut<EffectScreenState>()->cache;
    const puppet::TextureKey stale{1, 2, 3};
    // A key that no primitive here asks for. It serves as a marker: whether it is still there
    // after a frame tells if the cache was cleared.
    cache[stale] = {};
    s.frame();
    EXPECT_TRUE(s.app.world().resource<EffectScreenState>()->cache.empty()) << "no battle: the cache is cleared";

    s.scene().battle.emplace();
    s.scene().battle->effects = efe_engine::EfeEngine::create(test::synthetic_sine_table());
    s.scene().battle->effect_images.emplace();
    const std::vector<EffectPlacement> images = test_images();
    // The four test placements go over the start of the battle's table, so image 3 is the present
    // one here too.
    std::copy(images.begin(), images.end(), s.scene().battle->effect_images->placements.begin());
    DrawPrimitive sprite;
    sprite.kind = 0;
    sprite.colour = {128, 128, 128};
    sprite.points = {{{160, 100}, {8, 8}, {16, 16}, {4096, 4096}}};
    sprite.depth = 100;
    sprite.image = 3;
    DrawPrimitive line = flat({9, 8, 7}, 100);
    line.kind = 4;
    DrawPrimitive glow = line;
    glow.semi_transparent = 1;
    // Sprites get a prop each even when they are equal, while lines are gathered into one mesh for
    // the opaque and one for the blended ones. With the flat quad's prop that makes 2 + 2 + 1 = 5.
    s.scene().effect_lists.primitives = {sprite, line, glow, flat({1, 2, 3}), sprite};
    const std::size_t meshes_before = s.meshes();
    for (int frame = 0; frame < 2; ++frame) {
        s.frame();
        // Two image sprites, two streak meshes, one flat prop.
        EXPECT_EQ(s.props().size(), 5u) << frame;
        EXPECT_EQ(s.meshes(), meshes_before + 5) << frame;
    }
    std::size_t additive = 0;
    for (auto [e, material] : s.app.world().query<Entity, const engine::MeshMaterial>()) {
        // Streak meshes carry their material on the tagged entity itself. The flat quad's material
        // sits on a child without the tag, so it is not looked at here.
        if (!s.app.world().get<EffectScreen>(e)) continue;
        const auto* m = engine::assets<engine::Material>(s.app.world()).get(material.material);
        if (m->alpha_mode == engine::AlphaMode::Add) ++additive;
    }
    EXPECT_EQ(additive, 1u) << "the semi-transparent streaks' mesh is additive";

    auto& filled = s.app.world().resource_mut<EffectScreenState>()->cache;
    // The cache is keyed by how the texture is read and not by sprite, and the two sprites agree
    // in page, CLUT and blending.
    ASSERT_EQ(filled.size(), 1u) << "one page image for both sprites";
    filled[stale] = {};
    s.frame();
    EXPECT_EQ(s.app.world().resource<EffectScreenState>()->cache.count(stale), 1u) << "the same generation";
    // The counter is the generation of the effect images. Pictures cut from the earlier images may
    // no longer match, so a changed count empties the cache, and the sprites' picture is made
    // again in the same frame, which keeps the five props.
    ++s.scene().battle->effect_images->changes;
    s.frame();
    EXPECT_EQ(s.app.world().resource<EffectScreenState>()->cache.count(stale), 0u) << "a new generation";
    EXPECT_EQ(s.props().size(), 5u);
}

}  // namespace
}  // namespace kq::scene_view
