#include "support/test_disc.hpp"

#include <array>

#include "formats/psx/tim.hpp"
#include "support/exe_builder.hpp"
#include "support/map_builder.hpp"
#include "support/mmd_builder.hpp"
#include "support/test_layouts.hpp"

namespace kq::test {

namespace {

constexpr std::uint32_t kTitleWidth = 320;
constexpr std::uint32_t kTitleHeight = 240;

// Sixteen colours, each channel a multiple of 8 so that the five-bit TIM
// colours widen back to exactly these values' quantised form.
constexpr std::array<std::array<std::uint8_t, 3>, 16> kBlockColours = {{
    {248, 0, 0},    {0, 248, 0},    {0, 0, 248},    {248, 248, 0},
    {0, 248, 248},  {248, 0, 248},  {248, 248, 248}, {128, 64, 32},
    {32, 64, 128},  {64, 128, 32},  {200, 120, 40}, {40, 200, 120},
    {120, 40, 200}, {96, 96, 96},   {16, 16, 16},   {248, 160, 200},
}};

void put_pixel(RgbaPicture& picture, std::uint32_t x, std::uint32_t y, const std::array<std::uint8_t, 3>& rgb) {
    const std::size_t at = (std::size_t{y} * picture.width + x) * 4;
    picture.rgba[at] = rgb[0];
    picture.rgba[at + 1] = rgb[1];
    picture.rgba[at + 2] = rgb[2];
    picture.rgba[at + 3] = 255;
}

// The map's two used cells: quarter q of cell c (0 top left, reading
// order) holds index 1 + 4c + q.
std::uint8_t map_index(std::uint32_t cell, std::uint32_t x, std::uint32_t y) {
    return static_cast<std::uint8_t>(1 + 4 * cell + (y / 64) * 2 + x / 64);
}

// Palette p: index i (1..8) is block colour i + 8p, every other index black.
test::TfsPalette map_palette(std::uint32_t p) {
    test::TfsPalette palette{};
    palette.fill(0x8000);
    for (std::uint32_t i = 1; i <= 8; ++i) {
        const auto& rgb = kBlockColours[(i + 8 * p) % kBlockColours.size()];
        palette[i] = static_cast<std::uint16_t>((rgb[0] >> 3) | ((rgb[1] >> 3) << 5) | ((rgb[2] >> 3) << 10));
    }
    return palette;
}

}  // namespace

Bytes test_disc_map() {
    MapParts parts;
    parts.setup.grid_width = 3;
    parts.setup.grid_height = 1;
    parts.setup.grid = {0, 0xffffffff, 1};
    return build_map(parts);
}

Bytes test_disc_tfs() {
    std::vector<TfsPalette> palettes;
    for (std::uint32_t p = 0; p < kTestDiscMapPalettes; ++p) palettes.push_back(map_palette(p));
    return build_tfs(palettes, {tfs_cell([](auto x, auto y) { return map_index(0, x, y); }),
                                tfs_cell([](auto x, auto y) { return map_index(1, x, y); })});
}

RgbaPicture test_disc_map_picture(std::uint32_t palette) {
    const TfsPalette colours = map_palette(palette);
    RgbaPicture picture{384, 128, Bytes(384 * 128 * 4, 0)};
    for (std::uint32_t y = 0; y < 128; ++y) {
        for (std::uint32_t x = 0; x < 384; ++x) {
            if (x >= 128 && x < 256) continue;
            const auto rgba = tim::color_to_rgba(colours[map_index(x / 256, x % 128, y)]);
            std::copy(rgba.begin(), rgba.end(), picture.rgba.begin() + (std::size_t{y} * 384 + x) * 4);
        }
    }
    return picture;
}

Bytes test_disc_boot_exe() {
    ExeBuilder exe;
    exe.put(ExeBuilder::kDefaultTextAddress, std::string("kq synthetic test disc"));
    put_creature_types(exe, {test_creature(kTestDiscCreatureType, std::string(kTestDiscCreatureName)).row});
    put_map_table(exe, {map_row(kTestDiscMapId, std::string(kTestDiscMapName))});
    return exe.build();
}

void register_test_disc_layout() { register_test_layout(test_disc_boot_exe()); }

RgbaPicture test_disc_title_picture() {
    RgbaPicture picture{kTitleWidth, kTitleHeight, Bytes(std::size_t{kTitleWidth} * kTitleHeight * 4, 0)};
    for (std::uint32_t y = 0; y < kTitleHeight; ++y) {
        for (std::uint32_t x = 0; x < kTitleWidth; ++x) {
            put_pixel(picture, x, y, kBlockColours[(y / kTitleBlockHeight) * 4 + x / kTitleBlockWidth]);
        }
    }
    return quantised(picture);
}

RgbaPicture test_disc_title2_picture() {
    RgbaPicture picture{64, 32, Bytes(64 * 32 * 4, 0)};
    for (std::uint32_t y = 0; y < 32; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) put_pixel(picture, x, y, kBlockColours[x < 32 ? 2 : 3]);
    }
    return quantised(picture);
}

DiscBuilder test_disc_builder() {
    DiscBuilder disc;
    disc.volume_id("KQ_TEST_DISC");
    install_boot_exe(disc, test_disc_boot_exe());
    disc.add_file(std::string(kTestDiscTitleTim), build_tim(tim_from_picture(test_disc_title_picture(), 8, 320, 0, 0, 480)));
    disc.add_file(std::string(kTestDiscTitle2Tim), build_tim(tim_from_picture(test_disc_title2_picture(), 16, 640, 0)));
    disc.add_file(std::string(kTestDiscMap), Bytes(16, 0));
    for (const std::string_view path : {kTestDiscMapIdPath, kTestDiscMapPath}) {
        const std::string stem(path.substr(0, path.size() - 4));
        disc.add_file(stem + ".MAP", test_disc_map());
        disc.add_file(stem + ".TFS", test_disc_tfs());
    }
    const TestCreature creature = test_creature(kTestDiscCreatureType, std::string(kTestDiscCreatureName));
    disc.add_file(std::string(kTestDiscCreatureMmd), creature.mmd);
    disc.add_file(std::string(kTestDiscAlltim), build_alltim(kTestDiscCreatureType + 1u, {{kTestDiscCreatureType, creature.tim}}));
    disc.add_file(std::string(kTestDiscClearTim), build_tim(tim16(0, 0, 16, 16, std::vector<std::uint16_t>(256, 0))));
    return disc;
}

Bytes build_test_disc() { return test_disc_builder().build().image; }

}  // namespace kq::test
