// The puppet and prop builders on headless asset stores: page images, groups,
// the corner conversion, vertex colours, the material tables, VRAM quads and
// sprite strips.
#include "game/props/puppet.hpp"

#include <cstring>
#include <gtest/gtest.h>

#include "engine/transform.hpp"
#include "support/error_text.hpp"
#include "support/vram_builder.hpp"

namespace kq::puppet {
namespace {

using engine::AlphaMode;
using engine::Assets;
using engine::Image;
using engine::Material;
using engine::Mesh;
using test::error_of;

// Texture page 1 (x 64, y 0) as 4-bit texels with its palette at (0, 480);
// page 2 (x 128) holds 15-bit texels.
constexpr std::uint16_t kPage4 = 0x0001;
constexpr std::uint16_t kClut = 480 << 6;
constexpr std::uint16_t kPage15 = 0x0102;

std::array<std::uint8_t, 4> pixel(const Image& image, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * image.width + x) * 4;
    return {image.data[at], image.data[at + 1], image.data[at + 2], image.data[at + 3]};
}

using Rgba = std::array<std::uint8_t, 4>;

// A textured triangle on page kPage4 with corners (0, 0, 0), (100, 0, 0),
// (0, -100, 0).
MeshTriangle textured(std::uint16_t page = kPage4, std::uint16_t clut = kClut, bool semi = false) {
    MeshTriangle t;
    t.positions = {{{0, 0, 0}, {100, 0, 0}, {0, -100, 0}}};
    t.uvs = {0x0000, 0x0010, 0x1000};
    t.texture_page = page;
    t.clut = clut;
    t.semi_transparent = semi ? 1 : 0;
    return t;
}

MeshTriangle untextured(std::uint32_t rgb, bool semi = false) {
    MeshTriangle t = textured(0, 0, semi);
    t.uvs = {};
    t.colour = (rgb << 8) | 1u;
    return t;
}

struct Stores {
    engine::World world;
    engine::Commands commands = world.commands();
    Assets<Mesh>& meshes = engine::assets<Mesh>(world);
    Assets<Material>& materials = engine::assets<Material>(world);
    Assets<Image>& images = engine::assets<Image>(world);
    vram::Vram vram;
    TextureCache cache;

    Stores() {
        // Palette: 0 is texel 0, 1 red, 2 the semi-transparency bit alone,
        // 3 semi-transparent blue.
        test::put_clut(vram, kClut, {0x0000, 0x001f, 0x8000, 0xfc00});
        test::put_texels4(vram, kPage4, 0, 0, {0, 1, 2, 3});
        vram.pixels()[128] = 0x03e0;         // (0, 0) of page 2: green
        vram.pixels()[129] = 0x0000;         // (1, 0): texel 0
        vram.pixels()[1024 + 128] = 0x8421;  // (0, 1): 1, 1, 1 with bit 15
    }
};

// Page images: 4-bit and 15-bit texels widened, texel 0, the
// semi-transparency bit, and the inverted form.
TEST(PageImage, TexelsAlphaAndInversion) {
    Stores s;
    const Image plain = page_image(s.vram, kPage4, kClut, false).value();
    ASSERT_EQ(plain.width, 256u);
    ASSERT_EQ(plain.height, 256u);
    EXPECT_EQ(plain.format, engine::ImageFormat::Rgba8Linear);
    const Image semi = page_image(s.vram, kPage4, kClut, true).value();
    const Image inverted = page_image_inverted(s.vram, kPage4, kClut).value();
    const struct {
        std::uint32_t u;
        Rgba plain, semi, inverted;
    } cases[] = {
        {0, {0, 0, 0, 0}, {0, 0, 0, 0}, {255, 255, 255, 255}},
        {1, {255, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 255, 255}},
        {2, {0, 0, 0, 255}, {0, 0, 0, 128}, {255, 255, 255, 255}},
        {3, {0, 0, 255, 255}, {0, 0, 255, 128}, {255, 255, 0, 255}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pixel(plain, c.u, 0), c.plain) << "u " << c.u;
        EXPECT_EQ(pixel(semi, c.u, 0), c.semi) << "u " << c.u;
        EXPECT_EQ(pixel(inverted, c.u, 0), c.inverted) << "u " << c.u;
    }
    // Depth 2 reads the page's pixels as colours, no palette.
    const Image direct = page_image(s.vram, kPage15, 0, true).value();
    EXPECT_EQ(pixel(direct, 0, 0), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixel(direct, 1, 0), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(pixel(direct, 0, 1), (Rgba{8, 8, 8, 128}));
    // Depth 3 is reserved.
    EXPECT_EQ(error_of(page_image(s.vram, 0x0181, kClut, false)), "reserved texture depth in TSB 0x0181");
    EXPECT_EQ(error_of(page_image_inverted(s.vram, 0x0181, kClut)), "reserved texture depth in TSB 0x0181");
}

// Every texel of a page image is the one vram::sample_texel reads, for every
// depth, pages and palettes at the right edge of the VRAM included (their
// reads wrap). The colours are widened as the table above checks.
TEST(PageImage, AgreesWithTheTexelReader) {
    vram::Vram vram;
    std::uint32_t x = 12345;
    for (std::uint16_t& p : vram.pixels()) {
        x = x * 1103515245u + 12345u;
        p = static_cast<std::uint16_t>(x >> 16);
    }
    const auto widen = [](std::uint32_t c) { return static_cast<std::uint8_t>(((c & 31u) << 3) | ((c & 31u) >> 2)); };
    const std::pair<std::uint16_t, std::uint16_t> pages[] = {
        {0x0005, 0x7a01}, {0x001f, (511 << 6) | 63}, {0x0093, 480 << 6}, {0x009f, (300 << 6) | 63}, {0x0107, 0},
        {0x011f, 0},
    };
    for (const auto& [page, clut] : pages) {
        const Image image = page_image(vram, page, clut, true).value();
        int wrong = 0;
        for (std::uint32_t v = 0; v < 256; ++v) {
            for (std::uint32_t u = 0; u < 256; ++u) {
                const std::uint16_t c = vram::sample_texel(vram, page, clut, u, v).value();
                const Rgba want = {widen(c), widen(c >> 5), widen(c >> 10),
                                   static_cast<std::uint8_t>(c == 0         ? 0
                                                             : (c & 0x8000) ? 128
                                                                            : 255)};
                if (pixel(image, u, v) != want && ++wrong <= 3) {
                    ADD_FAILURE() << "page 0x" << std::hex << page << " texel (" << std::dec << u << ", " << v << ")";
                }
            }
        }
    }
}

// Groups come in key order, each with its triangles in list order.
TEST(Groups, KeyOrderAndMembers) {
    const std::vector<MeshTriangle> triangles = {textured(2),          textured(1, 5), untextured(0x123456),
                                                 textured(1, 5, true), textured(2),    textured(1, 4)};
    const Groups groups = group_triangles(triangles);
    std::vector<std::pair<MaterialKey, std::vector<std::uint32_t>>> got(groups.begin(), groups.end());
    const std::vector<std::pair<MaterialKey, std::vector<std::uint32_t>>> want = {
        {{0, 0, false, true}, {2}}, {{1, 4, false, false}, {5}},        {{1, 5, false, false}, {1}},
        {{1, 5, true, false}, {3}}, {{2, kClut, false, false}, {0, 4}},
    };
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_TRUE(got[i].first == want[i].first) << "group " << i;
        EXPECT_EQ(got[i].second, want[i].second) << "group " << i;
    }
}

// A triangle stored A, B, C is emitted A, C, B, each corner converted.
TEST(GroupMesh, CornerConversionAndWinding) {
    MeshTriangle t = textured();
    t.positions = {{{100, 200, 300}, {-50, 0, 0}, {0, 0, -400}}};
    t.normals = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    t.uvs = {0x0102, 0x0304, 0x8040};
    const std::vector<MeshTriangle> triangles = {t};
    const std::vector<std::uint32_t> indices = {0};
    const Mesh mesh = group_mesh(triangles, indices);
    EXPECT_EQ(mesh.positions, (std::vector<glm::vec3>{{1, -2, -3}, {0, 0, 4}, {-0.5f, 0, 0}}));
    EXPECT_EQ(mesh.normals, (std::vector<glm::vec3>{{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}));
    EXPECT_EQ(mesh.uvs, (std::vector<glm::vec2>{
                            {2 / 256.0f, 1 / 256.0f}, {64 / 256.0f, 128 / 256.0f}, {4 / 256.0f, 3 / 256.0f}}));
    EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_TRUE(mesh.colors.empty());
}

// Base colours and their scale, without and with a rig. The rig's light
// shines down in the console's axes (y grows downwards), so a normal that
// points up in engine space is lit and one that points down is not.
TEST(VertexColours, BaseColourScaleAndRig) {
    MeshTriangle gouraud = textured();
    gouraud.gouraud = 1;
    gouraud.corner_colours = {0x0000ff, 0x00ff00, 0x808080};
    EXPECT_EQ(base_colour(gouraud, 0), (Rgb8{255, 0, 0}));
    EXPECT_EQ(base_colour(gouraud, 1), (Rgb8{0, 255, 0}));
    EXPECT_EQ(base_colour(untextured(0x336699), 2), (Rgb8{0x99, 0x66, 0x33}));
    EXPECT_EQ(base_colour(textured(), 0), (Rgb8{128, 128, 128}));

    const glm::vec3 none(0.0f);
    EXPECT_EQ(vertex_colour({128, 64, 255}, none, nullptr, true, 0.5f), glm::vec4(1.0f, 0.5f, 255 / 128.0f, 1.0f));
    EXPECT_EQ(vertex_colour({255, 0, 51}, none, nullptr, false, 0.5f), glm::vec4(1.0f, 0.0f, 0.2f, 0.5f));

    // Light 0 shines along +y of the console at grey 128 (2056 in the
    // colour matrix), no ambient: a facing normal gives 2056 x base >> 12.
    const lights::LightRig rig = lights::light_rig({0, 100, 0, 128, 128, 128}, {}, {}, 0);
    const glm::vec3 up(0, 1, 0);
    EXPECT_EQ(vertex_colour({200, 200, 200}, up, &rig, false, 1.0f),
              glm::vec4(100 / 255.0f, 100 / 255.0f, 100 / 255.0f, 1));
    EXPECT_EQ(vertex_colour({200, 200, 200}, -up, &rig, false, 1.0f), glm::vec4(0, 0, 0, 1));
    // A zero normal keeps its base colour even under the rig.
    EXPECT_EQ(vertex_colour({200, 200, 200}, none, &rig, true, 1.0f),
              glm::vec4(200 / 128.0f, 200 / 128.0f, 200 / 128.0f, 1));

    // The relight step recolours a mesh from its lighting vertices.
    MeshTriangle lit = untextured(0xc8c8c8);
    lit.raw_normals = {{{0, -1, 0}, {0, 1, 0}, {0, 0, 0}}};
    const std::vector<MeshTriangle> triangles = {lit};
    const std::vector<std::uint32_t> indices = {0};
    const LightingVertices vertices = lighting_vertices(triangles, indices, false, 1.0f);
    EXPECT_EQ(vertices.normals, (std::vector<glm::vec3>{{0, 1, 0}, {0, 0, 0}, {0, -1, 0}}));
    Mesh mesh = group_mesh(triangles, indices);
    relight(mesh, vertices, rig);
    ASSERT_EQ(mesh.colors.size(), 3u);
    EXPECT_EQ(mesh.colors[0], glm::vec4(100 / 255.0f, 100 / 255.0f, 100 / 255.0f, 1));
    EXPECT_EQ(mesh.colors[1], glm::vec4(200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1));
    EXPECT_EQ(mesh.colors[2], glm::vec4(0, 0, 0, 1));
}

// The puppet's material by group: alpha mode and alpha, back faces culled.
TEST(PuppetMaterial, AlphaModeTable) {
    const struct {
        MaterialKey key;
        AlphaMode mode;
        float alpha;
    } cases[] = {
        {{0x0061, 0, false, false}, AlphaMode::Mask, 1.0f}, {{0x0001, 0, true, false}, AlphaMode::Blend, 1.0f},
        {{0x0021, 0, true, false}, AlphaMode::Add, 1.0f},   {{0x0041, 0, true, false}, AlphaMode::Multiply, 1.0f},
        {{0x0061, 0, true, false}, AlphaMode::Add, 0.25f},  {{0x0000, 0, true, true}, AlphaMode::Blend, 1.0f},
    };
    for (const auto& c : cases) {
        const Material m = puppet_material(c.key, std::nullopt);
        EXPECT_EQ(m.alpha_mode, c.mode) << "page 0x" << std::hex << c.key.texture_page;
        EXPECT_EQ(m.base_color, engine::Color::linear(1, 1, 1, c.alpha)) << "page 0x" << std::hex << c.key.texture_page;
        EXPECT_EQ(m.alpha_cutoff, 0.5f);
        EXPECT_TRUE(m.cull_back_faces);
    }
}

// A puppet: one child a group in key order under the root, its own images,
// untextured semi-transparent mode 0 at half alpha; two triangles that
// differ only in the semi-transparent flag make two groups.
TEST(BuildPuppet, ChildrenPartsAndImages) {
    Stores s;
    const engine::Entity root = s.world.spawn(engine::Transform{});
    const std::vector<MeshTriangle> triangles = {textured(kPage4, kClut, true), untextured(0xff0000, true),
                                                 textured(kPage4, kClut, false)};
    auto built = build_puppet(s.commands, s.meshes, s.materials, s.images, triangles, s.vram, root,
                              engine::RenderLayers::layer(3));
    ASSERT_TRUE(built) << built.error().message;
    s.world.apply_commands();
    const std::vector<PuppetPart>& parts = *built;
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].triangles, (std::vector<std::uint32_t>{1}));
    EXPECT_FALSE(parts[0].image);
    EXPECT_EQ(parts[0].lighting.alpha, 0.5f);
    EXPECT_EQ(parts[1].triangles, (std::vector<std::uint32_t>{2}));
    EXPECT_FALSE(parts[1].semi_transparent);
    EXPECT_EQ(parts[2].triangles, (std::vector<std::uint32_t>{0}));
    EXPECT_TRUE(parts[2].semi_transparent);
    ASSERT_TRUE(parts[1].image && parts[2].image);
    EXPECT_NE(*parts[1].image, *parts[2].image);
    // The semi-transparent mode-0 group's page keeps bit 15 as half alpha.
    EXPECT_EQ(pixel(*s.images.get(*parts[1].image), 2, 0)[3], 255);
    EXPECT_EQ(pixel(*s.images.get(*parts[2].image), 2, 0)[3], 128);
    EXPECT_EQ(s.materials.get(parts[1].material)->alpha_mode, AlphaMode::Mask);
    EXPECT_EQ(s.materials.get(parts[2].material)->alpha_mode, AlphaMode::Blend);
    EXPECT_EQ(s.meshes.get(parts[0].mesh)->colors,
              std::vector<glm::vec4>(3, glm::vec4(0, 0, 1, 0.5f)));  // 0xff0000 is blue in 0x00bbggrr

    const auto children = s.world.children_of(root);
    ASSERT_EQ(children.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(s.world.get<engine::Mesh3d>(children[i])->mesh, parts[i].mesh);
        EXPECT_EQ(s.world.get<engine::MeshMaterial>(children[i])->material, parts[i].material);
        EXPECT_EQ(*s.world.get<engine::RenderLayers>(children[i]), engine::RenderLayers::layer(3));
    }
}

// A failing page leaves nothing behind; an empty list gives no part.
TEST(BuildPuppet, FailureAndEmptyModel) {
    Stores s;
    const engine::Entity root = s.world.spawn(engine::Transform{});
    const std::size_t entities = s.world.entity_count();
    const std::vector<MeshTriangle> triangles = {untextured(0x010203), textured(kPage4), textured(0x0181)};
    const auto failed =
        build_puppet(s.commands, s.meshes, s.materials, s.images, triangles, s.vram, root, std::nullopt);
    EXPECT_EQ(error_of(failed), "reserved texture depth in TSB 0x0181");
    s.world.apply_commands();
    EXPECT_EQ(s.world.entity_count(), entities);
    EXPECT_TRUE(s.world.children_of(root).empty());
    EXPECT_TRUE(s.meshes.empty());
    EXPECT_TRUE(s.materials.empty());
    EXPECT_TRUE(s.images.empty());

    const auto none = build_puppet(s.commands, s.meshes, s.materials, s.images, {}, s.vram, root, std::nullopt);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

// The prop blend table: alpha mode, base colour, no culling; the cache keeps
// one image a page, CLUT and blend code, inverted for blend 3 and with half
// alpha texels for blend 1 only.
TEST(TextureMaterial, BlendTableAndCache) {
    Stores s;
    const glm::vec3 tint(0.5f, 1.0f, 2.1f);
    const struct {
        std::uint8_t blend;
        AlphaMode mode;
        engine::Color colour;
        Rgba texel2;  // u 2: bit 15 alone
    } cases[] = {
        {0, AlphaMode::Mask, engine::Color::linear(0.5f, 1.0f, 2.1f, 1.0f), {0, 0, 0, 255}},
        {1, AlphaMode::Blend, engine::Color::linear(0.5f, 1.0f, 2.1f, 1.0f), {0, 0, 0, 128}},
        {2, AlphaMode::Add, engine::Color::linear(0.5f, 1.0f, 2.1f, 1.0f), {0, 0, 0, 255}},
        {3, AlphaMode::Multiply, engine::Color::linear(1.0f, 1.0f, 1.0f, 1.0f), {255, 255, 255, 255}},
        {4, AlphaMode::Add, engine::Color::linear(0.5f, 1.0f, 2.1f, 0.25f), {0, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        const auto handle =
            texture_material(s.materials, s.images, PageWords{kPage4, kClut}, c.blend, tint, s.vram, s.cache);
        ASSERT_TRUE(handle) << handle.error().message;
        const Material& m = *s.materials.get(*handle);
        EXPECT_EQ(m.alpha_mode, c.mode) << "blend " << int(c.blend);
        EXPECT_EQ(m.base_color, c.colour) << "blend " << int(c.blend);
        EXPECT_FALSE(m.cull_back_faces);
        ASSERT_TRUE(m.base_color_texture);
        EXPECT_EQ(pixel(*s.images.get(*m.base_color_texture), 2, 0), c.texel2) << "blend " << int(c.blend);
    }
    EXPECT_EQ(s.images.size(), 5u);
    EXPECT_EQ(s.cache.size(), 5u);
    // A second material of the same texture reuses its image, not its material.
    const auto again = texture_material(s.materials, s.images, PageWords{kPage4, kClut}, 0, tint, s.vram, s.cache);
    EXPECT_EQ(s.images.size(), 5u);
    EXPECT_EQ(s.materials.size(), 6u);
    EXPECT_EQ(s.materials.get(*again)->base_color_texture, s.cache.at({kPage4, kClut, 0}));
    // Blend 3's alpha is the tint's mean, at most 1.
    const auto dim = texture_material(s.materials, s.images, PageWords{kPage4, kClut}, 3, glm::vec3(0.3f, 0.6f, 0.0f),
                                      s.vram, s.cache);
    EXPECT_FLOAT_EQ(s.materials.get(*dim)->base_color.a, 0.3f);
    // Untextured: no image at all.
    const auto plain = texture_material(s.materials, s.images, std::nullopt, 0, tint, s.vram, s.cache);
    EXPECT_FALSE(s.materials.get(*plain)->base_color_texture);
}

// Prop colours by group, and the lighting vertices that lit groups get
// unless their blend code is 3.
TEST(BuildProp, ColoursAndLightingVertices) {
    Stores s;
    MeshTriangle gouraud = textured(0x0002);
    gouraud.gouraud = 1;
    gouraud.corner_colours = {0x000040, 0x004000, 0x400000};
    MeshTriangle lit = textured(0x0003);
    lit.raw_normals = {{{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}};
    MeshTriangle lit_subtractive = textured(0x0044, kClut, true);  // mode 2, blend 3
    lit_subtractive.raw_normals = lit.raw_normals;
    const std::vector<MeshTriangle> triangles = {untextured(0x0000ff), gouraud,         textured(0x0001), lit,
                                                 lit_subtractive,      textured(0x0002)};
    auto root = build_prop(s.commands, s.meshes, s.materials, s.images, triangles, s.vram, s.cache, glm::vec3(1.0f),
                           std::nullopt);
    ASSERT_TRUE(root) << root.error().message;
    s.world.apply_commands();
    EXPECT_EQ(*s.world.get<engine::Transform>(*root), engine::Transform{});
    const auto children = s.world.children_of(*root);
    // Groups: untextured; page 1; page 2 (the gouraud triangle and a plain
    // one); page 3 lit; page 0x44 semi-transparent.
    ASSERT_EQ(children.size(), 5u);
    const auto colours = [&](std::size_t i) {
        return s.meshes.get(s.world.get<engine::Mesh3d>(children[i])->mesh)->colors;
    };
    EXPECT_EQ(colours(0), std::vector<glm::vec4>(3, glm::vec4(1, 0, 0, 1)));
    EXPECT_TRUE(colours(1).empty());
    const float q = 64 / 128.0f;
    EXPECT_EQ(colours(2), (std::vector<glm::vec4>{
                              {q, 0, 0, 1}, {0, 0, q, 1}, {0, q, 0, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}));
    EXPECT_EQ(colours(3), std::vector<glm::vec4>(3, glm::vec4(1, 1, 1, 1)));
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(s.world.has<LightingVertices>(children[i]), i == 3) << "group " << i;
    }
    EXPECT_EQ(s.world.get<LightingVertices>(children[3])->normals, std::vector<glm::vec3>(3, glm::vec3(0, -1, 0)));
    EXPECT_EQ(s.materials.get(s.world.get<engine::MeshMaterial>(children[4])->material)->alpha_mode,
              AlphaMode::Multiply);
}

// A VRAM quad: corners along the two axes from the origin, its UV rectangle
// and two triangles.
TEST(BuildVramQuad, CornersUvsAndIndices) {
    Stores s;
    const auto entity = build_vram_quad(
        s.commands, s.meshes, s.materials, s.images, glm::vec3(1, 2, 3), {glm::vec3(1, 0, 0), glm::vec3(0, 0, -1)},
        {glm::vec2(-50, -50), glm::vec2(50, -50), glm::vec2(50, 50), glm::vec2(-50, 50)},
        UvRect{0.25f, 0.5f, 0.75f, 1.0f}, QuadTexture{kPage4, kClut, 2, glm::vec3(1)}, s.vram, s.cache);
    ASSERT_TRUE(entity) << entity.error().message;
    s.world.apply_commands();
    const Mesh& mesh = *s.meshes.get(s.world.get<engine::Mesh3d>(*entity)->mesh);
    EXPECT_EQ(mesh.positions,
              (std::vector<glm::vec3>{{0.5f, 2, 3.5f}, {1.5f, 2, 3.5f}, {1.5f, 2, 2.5f}, {0.5f, 2, 2.5f}}));
    EXPECT_EQ(mesh.uvs, (std::vector<glm::vec2>{{0.25f, 0.5f}, {0.75f, 0.5f}, {0.75f, 1.0f}, {0.25f, 1.0f}}));
    EXPECT_EQ(mesh.normals, std::vector<glm::vec3>(4, glm::vec3(0, 0, 1)));
    EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(s.materials.get(s.world.get<engine::MeshMaterial>(*entity)->material)->alpha_mode, AlphaMode::Add);
    // A reserved depth spawns nothing.
    EXPECT_EQ(error_of(build_vram_quad(s.commands, s.meshes, s.materials, s.images, glm::vec3(0), {}, {}, {},
                                       QuadTexture{0x0181, kClut, 0}, s.vram, s.cache)),
              "reserved texture depth in TSB 0x0181");
    EXPECT_EQ(s.meshes.size(), 1u);
}

// Strips lie in the view plane, across their direction; ends that coincide
// in the view plane take the view plane's (0, 1) as their side.
TEST(BuildSpriteMesh, SidesColoursAndTriangles) {
    Stores s;
    std::array<std::uint8_t, kSpriteSegmentSize> record{};
    const double ends[6] = {0, 0, 0, 200, 0, 0};
    std::memcpy(record.data(), ends, sizeof ends);
    record[48] = 255;
    record[50] = 51;
    const float width = 40.0f;
    std::memcpy(record.data() + 52, &width, sizeof width);
    const SpriteSegment across = read_sprite_segment(record);
    EXPECT_EQ(across.to, (std::array<double, 3>{200, 0, 0}));
    EXPECT_EQ(across.colour, (Rgb8{255, 0, 51}));
    EXPECT_EQ(across.width, 40.0f);
    // Along the view axis: the same point in the view plane.
    const SpriteSegment toward{{100, 0, 0}, {100, 0, -500}, {0, 0, 0}, 20.0f};
    const std::vector<SpriteSegment> segments = {across, toward};
    const SpriteMesh sprite = build_sprite_mesh(s.meshes, s.materials, ViewAxes{}, segments, true);
    const Mesh& mesh = *s.meshes.get(sprite.mesh);
    EXPECT_EQ(mesh.positions, (std::vector<glm::vec3>{{0, -0.2f, 0},
                                                      {0, 0.2f, 0},
                                                      {2, -0.2f, 0},
                                                      {2, 0.2f, 0},
                                                      {1, -0.1f, 0},
                                                      {1, 0.1f, 0},
                                                      {1, -0.1f, 5},
                                                      {1, 0.1f, 5}}));
    EXPECT_EQ(mesh.colors[0], glm::vec4(1, 0, 0.2f, 1));
    EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
    const Material& m = *s.materials.get(sprite.material);
    EXPECT_EQ(m.alpha_mode, AlphaMode::Add);
    EXPECT_FALSE(m.cull_back_faces);
    EXPECT_FALSE(m.base_color_texture);
    EXPECT_EQ(
        s.materials.get(build_sprite_mesh(s.meshes, s.materials, ViewAxes{}, segments, false).material)->alpha_mode,
        AlphaMode::Opaque);
}

}  // namespace
}  // namespace kq::puppet
