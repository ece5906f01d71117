/*
 * Builds the chest's model, its texels and the script section that spawns it. The model's quads
 * carry texture coordinates into a 16 x 16 picture that chest_texels() paints, and that picture
 * goes out both as a TIM and straight into a VRAM. Model and picture are tied by the texel
 * position, the page and the split into body and lid rows, so these have to change together.
 */
#include "support/test_disc_chest.hpp"

#include <vector>

#include "support/tim_builder.hpp"
#include "support/tmd_builder.hpp"

namespace kq::test {

namespace {

// Page row 192 is VRAM row 256 + 192 = 448, kTestDiscChestTexelY; the lid's rows begin 8 further
// down, where chest_texels() changes colour.
constexpr std::uint16_t kBodyV = 192;  // the body's texel rows on the page
constexpr std::uint16_t kLidV = 200;   // the lid's

std::uint16_t uv(std::uint16_t u, std::uint16_t v) { return static_cast<std::uint16_t>(u | (v << 8)); }

// An unlit textured quad over the four corners, its texels (0..15, v..v+7).
TmdPacket textured_quad(std::array<std::uint16_t, 4> corners, std::uint16_t v) {
    // Eight rows, last one included: the lid's run from 200 to 207. Corners come in the order top
    // left, top right, bottom left, bottom right, to match the uvs.
    const auto last = static_cast<std::uint16_t>(v + 7);
    return packet(TmdPolygon{.mode = 0x2c,
                             .flag = 1,
                             .uvs = {uv(0, v), uv(15, v), uv(0, last), uv(15, last)},
                             .tpage = kTestDiscChestPage,
                             .colours = {0x808080},
                             .vertices = corners});
}

}  // namespace

Bytes test_disc_chest_tmd(std::int16_t first_x) {
    constexpr std::int16_t h = kTestDiscChestWidth / 2;
    constexpr std::int16_t top = -kTestDiscChestHeight;
    // Body: vertex 0 (first_x, 0, 0) alone, then the box's bottom corners
    // 1..4 and top corners 5..8 (x -h, +h by z -h, +h); its four sides.
    TmdObjectParts body{.vertices = {{first_x, 0, 0}}};
    // The push order fixes the indices that the packets use: y 0 before the top, -h before h in z,
    // then in x. Corner 6 is thus (100, -120, -100), negative y being up.
    for (const std::int16_t y : {std::int16_t{0}, top}) {
        for (const std::int16_t z : {static_cast<std::int16_t>(-h), h}) {
            body.vertices.push_back({static_cast<std::int16_t>(-h), y, z});
            body.vertices.push_back({h, y, z});
        }
    }
    // No quad uses vertex 0, so first_x changes the model's data but not the box that is drawn.
    // Each side names its two top corners first, which puts texel row v at the top.
    body.packets = {textured_quad({5, 6, 1, 2}, kBodyV), textured_quad({7, 8, 3, 4}, kBodyV),
                    textured_quad({5, 7, 1, 3}, kBodyV), textured_quad({6, 8, 2, 4}, kBodyV)};
    // Lid: a square over the box's top, kTestDiscChestLidRise above it.
    constexpr std::int16_t lid = top - kTestDiscChestLidRise;
    TmdObjectParts cover{.vertices = {{static_cast<std::int16_t>(-h), lid, static_cast<std::int16_t>(-h)},
                                      {h, lid, static_cast<std::int16_t>(-h)},
                                      {static_cast<std::int16_t>(-h), lid, h},
                                      {h, lid, h}}};
    cover.packets = {textured_quad({0, 1, 2, 3}, kLidV)};
    TmdParts parts;
    // The body has to stay first, since object 0 is the one that carries first_x.
    parts.objects = {std::move(body), std::move(cover)};
    return build_tmd(parts);
}

namespace {

std::vector<std::uint16_t> chest_texels() {
    std::vector<std::uint16_t> texels(16 * 16, kTestDiscChestBodyColour);
    // Index 128 is the first texel of row 8, so the lower half is the lid's.
    for (std::size_t i = 16 * 8; i < texels.size(); ++i) texels[i] = kTestDiscChestLidColour;
    return texels;
}

}  // namespace

Bytes test_disc_chest_tim() {
    return build_tim(tim16(kTestDiscChestTexelX, kTestDiscChestTexelY, 16, 16, chest_texels()));
}

void put_test_disc_chest_texels(vram::Vram& vram) {
    const std::vector<std::uint16_t> texels = chest_texels();
    for (std::uint32_t y = 0; y < 16; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x)
            vram.pixels()[(kTestDiscChestTexelY + y) * vram::kWidth + kTestDiscChestTexelX + x] = texels[y * 16 + x];
    }
}

void add_chest_section(ScriptBuilder& script) {
    // Script words are stored low byte first: z 700 is 0x02bc and becomes 0xbc, 0x02.
    const auto lo = [](std::int16_t v) { return static_cast<std::uint8_t>(v & 0xff); };
    const auto hi = [](std::int16_t v) { return static_cast<std::uint8_t>((v >> 8) & 0xff); };
    script.section(kTestDiscChestSection)
        .raw({117, kTestDiscChestItem, lo(kTestDiscChestX), hi(kTestDiscChestX), 0, 0, lo(kTestDiscChestZ),
              hi(kTestDiscChestZ), 0, 0, static_cast<std::uint8_t>(kTestDiscChestTrigger & 0xff),
              static_cast<std::uint8_t>(kTestDiscChestTrigger >> 8)})  // SPAWN_CHEST
        .end_section();
}

}  // namespace kq::test
