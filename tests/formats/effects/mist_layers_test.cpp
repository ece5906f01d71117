#include "formats/effects/mist_layers.hpp"

#include <gtest/gtest.h>

namespace kq::mist {
namespace {

TEST(MistShown, ByMapAndTheStatusFlag) {
    struct Case {
        std::int32_t map;
        bool flag_clear;
        bool flag_set;
    };
    for (const Case c : {Case{115, true, true}, Case{119, true, true}, Case{121, true, true}, Case{163, true, false},
                         Case{220, true, false}, Case{120, false, false}, Case{114, false, false},
                         Case{122, false, false}, Case{0, false, false}}) {
        EXPECT_EQ(mist_shown(c.map, false), c.flag_clear) << c.map;
        EXPECT_EQ(mist_shown(c.map, true), c.flag_set) << c.map;
    }
}

TEST(MistFadeIn, SettlesAtTheTwelfthFrame) {
    MistState s;
    for (int frame = 1; frame < 12; ++frame) {
        ASSERT_FALSE(step_fade_in(s)) << frame;
        ASSERT_EQ(s.palette, (std::array<std::uint16_t, 2>{std::uint16_t(16 * frame), std::uint16_t(16 * frame)}));
    }
    EXPECT_TRUE(step_fade_in(s));
    EXPECT_EQ(s.palette, (std::array<std::uint16_t, 2>{192, 128}));
}

TEST(MistLayers, AStillCameraDriftsTheLayersApartOnePixelEverySecondFrame) {
    MistState s;
    std::vector<std::array<int, 2>> xs;
    for (int frame = 0; frame < 4; ++frame) {
        step_layers(s, 115, false, {0, 0}, frame % 2 == 1);
        xs.push_back({s.x1, s.x2});
    }
    EXPECT_EQ(xs, (std::vector<std::array<int, 2>>{{0, 0}, {-1, 1}, {-1, 1}, {-2, 2}}));
    EXPECT_EQ(s.x1_next, -322);  // 318 is past 160: one period back
    EXPECT_EQ(s.x2_next, -318);
    EXPECT_EQ(s.y, 0);
    EXPECT_EQ(s.y_next, -240);  // 240 is past 120
}

TEST(MistLayers, TheScrollMovesThemWithinTheirWindows) {
    MistState s;
    s.x1 = -479;
    s.x2 = 150;
    s.y = 100;
    step_layers(s, 115, false, {7, 30}, true);
    EXPECT_EQ(s.x1, -473);  // -479 + 7 - 1
    EXPECT_EQ(s.x2, 159);   // 150 + 8 (8.4 toward zero) + 1
    EXPECT_EQ(s.y, -350);   // 130 is one period past 120
    EXPECT_EQ(s.y_next, -110);
    step_layers(s, 115, false, {-7, 0}, false);
    EXPECT_EQ(s.x1, 160);  // -480 wraps round
    EXPECT_EQ(s.x2, 151);  // 159 - 8
    EXPECT_EQ(s.x1_next, -160);

    // The flag settles the palette, except on map 220.
    MistState a;
    step_layers(a, 163, true, {0, 0}, false);
    EXPECT_EQ(a.palette, kSettledPalette);
    MistState b;
    step_layers(b, 220, true, {0, 0}, false);
    EXPECT_EQ(b.palette, (std::array<std::uint16_t, 2>{0, 0}));
}

// The mist texture's palettes: row 486, palette position p at x = p.
constexpr std::uint32_t kClutRow = 486;

void put_texel(vram::Vram& v, std::uint32_t u, std::uint32_t row, std::uint16_t index) {
    std::uint16_t& word = v.pixels()[row * vram::kWidth + 704 + u / 4];
    const std::uint32_t shift = (u & 3u) * 4u;
    word = static_cast<std::uint16_t>((word & ~(0xFu << shift)) | (index << shift));
}

void put_colour(vram::Vram& v, std::uint32_t position, std::uint16_t index, std::uint16_t colour) {
    v.pixels()[kClutRow * vram::kWidth + position + index] = colour;
}

std::array<std::uint16_t, 3> at(const MistPicture& p, int x, int y) { return p.pixels[std::size_t(y) * kWidth + x]; }

TEST(MistRender, TexelZeroClampsAndTheBlueRule) {
    vram::Vram v;
    // Layer 1's palette (position 0): 1 red 31, 2 blue 28, 3 blue 20, 4
    // green 31; layer 2's (position 128): 1 blue 31.
    put_colour(v, 0, 1, 31);
    put_colour(v, 0, 2, 28 << 10);
    put_colour(v, 0, 3, 20 << 10);
    put_colour(v, 0, 4, 31 << 5);
    put_colour(v, 128, 1, 31 << 10);
    // Texels (u, 0): 0 at u 0, then 1, 2, 3; texel (4, 5) is 4.
    put_texel(v, 1, 0, 1);
    put_texel(v, 2, 0, 2);
    put_texel(v, 3, 0, 3);
    put_texel(v, 4, 5, 4);

    MistState s;
    s.x1_next = s.x2_next = -320;
    s.y_next = -240;
    s.palette = {192, 128};
    const MistPicture p = render_mist(s, 115, v);
    using Px = std::array<std::uint16_t, 3>;
    EXPECT_EQ(at(p, 0, 0), (Px{0, 0, 0})) << "texel 0 adds nothing";
    // Column 2 is texel 1 (2 x 0.8): red 31 x 150 >> 7 = 36, kept at 31, >> 2.
    EXPECT_EQ(at(p, 2, 0), (Px{7, 0, 4})) << "layer 2's blue 31 x 80 >> 9 adds 4";
    // Texel 2 (columns 3 and 4): blue 28 x 150 = 4200 is past 3968: 7, not 8.
    EXPECT_EQ(at(p, 3, 0), (Px{0, 0, 7}));
    // Texel 3 (column 4): blue 20 x 150 = 3000 >> 9 = 5, below the bound.
    EXPECT_EQ(at(p, 4, 0), (Px{0, 0, 5}));
    // Texel (4, 5) shows at columns 5 and 6 of rows 6 and 7 (rows 200 / 240).
    for (const auto [x, y] : {std::array{5, 6}, std::array{6, 7}})
        EXPECT_EQ(at(p, x, y), (Px{0, 7, 0})) << x << "," << y;
    EXPECT_EQ(at(p, 7, 6), (Px{0, 0, 0}));
    EXPECT_EQ(at(p, 5, 8), (Px{0, 0, 0}));
    EXPECT_EQ(at(p, 5, 5), (Px{0, 0, 0}));

    // Five adds of red 31 stop at 31.
    MistPicture many;
    for (int i = 0; i < 5; ++i) render_layer(many, v, {0, -320}, {0, -240}, kLayerOneIntensity, kClutBase);
    EXPECT_EQ(at(many, 2, 0)[0], 31);

    // Maps 163 and 220 read layer 2 through palette position 0; map 119
    // through the first position.
    const MistPicture second = render_mist(s, 163, v);
    EXPECT_EQ(at(second, 2, 0), (Px{7 + 4, 0, 0})) << "red 31 x 80 >> 7 = 19, >> 2 = 4";
    MistState first = s;
    first.palette = {128, 0};
    EXPECT_EQ(at(render_mist(first, 119, v), 2, 0), (Px{7, 0, 4}));
}

}  // namespace
}  // namespace kq::mist
