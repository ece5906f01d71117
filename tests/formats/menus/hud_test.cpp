// The field HUD: the gauge panels with their icons and cells, the dial and
// its pose, the clipped sprite copy and the turned needle; the pause screen.
#include "formats/menus/hud.hpp"

#include <array>
#include <gtest/gtest.h>

#include "formats/text/text.hpp"
#include "support/font_builder.hpp"
#include "support/golden_image.hpp"
#include "support/vram_builder.hpp"

namespace kq::hud {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

Rgba at(const Bytes& image, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)) * 4;
    return {image[i], image[i + 1], image[i + 2], image[i + 3]};
}

// The picture of a 15-bit colour.
Rgba of(std::uint16_t m) {
    const auto five = [](std::uint32_t v) { return static_cast<std::uint8_t>((v & 31) << 3 | (v & 31) >> 2); };
    return {five(m), five(m >> 5), five(m >> 10), 255};
}

constexpr Rgba kClear{0, 0, 0, 0};

// Colour k of every palette is 0x0400 k + the palette's own mark, so that
// both the texel and the palette can be told from a pixel.
std::uint16_t colour(std::uint16_t clut, std::uint16_t k) {
    const std::uint16_t mark = static_cast<std::uint16_t>(clut % 31 + 1);
    return static_cast<std::uint16_t>((k << 10) | mark);
}

void fill(vram::Vram& v, std::uint16_t page, std::uint32_t u, std::uint32_t vv, std::uint32_t w, std::uint32_t h,
          std::uint8_t index) {
    for (std::uint32_t row = vv; row < vv + h; ++row)
        test::put_texels4(v, page, u, row, std::vector<std::uint8_t>(w, index));
}

// Page 5: the panel frame (index 1), the first gauge's icons (2 normal, 3
// below 0), the second's (4 below 50, 5 from 50), the empty-or-negative
// cell texel (6) and the fill cell texel (7). Page 30: the dial base (1),
// the marker (2), the needle (3, with index 4 at its first texel), the two
// pose halves (5 first, 6 second) and the two small sprites (7, 8).
vram::Vram hud_vram() {
    vram::Vram v;
    fill(v, 5, 0, 236, 75, 8, 1);
    fill(v, 5, 64, 244, 11, 11, 2);
    fill(v, 5, 97, 244, 11, 11, 3);
    fill(v, 5, 33, 244, 11, 11, 4);
    fill(v, 5, 22, 244, 11, 11, 5);
    fill(v, 5, 232, 151, 4, 2, 6);
    fill(v, 5, 232, 153, 4, 2, 7);
    fill(v, 30, 208, 215, 48, 40, 1);
    fill(v, 30, 203, 216, 5, 6, 2);
    fill(v, 30, 120, 192, 8, 16, 3);
    fill(v, 30, 120, 192, 1, 1, 4);
    fill(v, 30, 128, 192, 32, 16, 5);
    fill(v, 30, 160, 208, 32, 16, 6);
    fill(v, 30, 192, 240, 16, 16, 7);
    fill(v, 30, 192, 224, 16, 16, 8);
    for (const std::uint16_t clut : {32006, 32198, 31878, 31760, 31824, 31888, 31952}) {
        std::vector<std::uint16_t> colours = {0};
        for (std::uint16_t k = 1; k < 16; ++k) colours.push_back(colour(clut, k));
        test::put_clut(v, clut, colours);
    }
    return v;
}

const vram::Vram& vram() {
    static const vram::Vram v = hud_vram();
    return v;
}

TEST(HudPanels, GaugeValues) {
    // With the panel at x 0: the first gauge's icon at (163, 203) and its
    // cells at x 178 + 2 j, y 208; the second's icon at (163, 215) and its
    // cells at y 220. Where no cell is drawn the frame behind shows.
    const Rgba frame = of(colour(32006, 1)), empty = of(colour(32198, 6)), filled = of(colour(32198, 7));
    const struct {
        std::int16_t first, second;
        Rgba first_icon, second_icon;
        std::array<Rgba, 3> first_cells, second_cells;  // at x 178, 202 and 226
    } cases[] = {
        {-1, 0, of(colour(32198, 3)), of(colour(31878, 4)), {empty, empty, frame}, {frame, frame, frame}},
        {0, 49, of(colour(32198, 2)), of(colour(31878, 4)), {empty, empty, empty}, {empty, empty, empty}},
        {48, 50, of(colour(32198, 2)), of(colour(31878, 5)), {filled, empty, empty}, {empty, empty, empty}},
        {100, 99, of(colour(32198, 2)), of(colour(31878, 5)), {filled, filled, filled}, {filled, filled, filled}},
        {-100, 2, of(colour(32198, 3)), of(colour(31878, 4)), {frame, frame, frame}, {empty, frame, frame}},
    };
    for (const auto& c : cases) {
        HudState state;
        state.first_gauge = c.first;
        state.second_gauge = c.second;
        const Bytes image = render(vram(), state).value();
        EXPECT_EQ(at(image, 163, 203), c.first_icon) << c.first;
        EXPECT_EQ(at(image, 173, 213), c.first_icon) << c.first;
        EXPECT_EQ(at(image, 163, 215), c.second_icon) << c.second;
        const int xs[3] = {178, 202, 226};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(at(image, xs[k], 208), c.first_cells[static_cast<std::size_t>(k)]) << c.first << " x " << xs[k];
            EXPECT_EQ(at(image, xs[k], 220), c.second_cells[static_cast<std::size_t>(k)]) << c.second << " x " << xs[k];
        }
        // The frames end at x 234; the cells never pass x 227.
        EXPECT_EQ(at(image, 228, 208), frame) << c.first;
        EXPECT_EQ(at(image, 235, 208), kClear) << c.first;
    }
    // 48 fills twelve cells (x 178..201), 49 fills 24 cells of four pixels
    // (x 178..227).
    HudState state;
    state.first_gauge = 48;
    state.second_gauge = 49;
    const Bytes image = render(vram(), state).value();
    EXPECT_EQ(at(image, 201, 208), filled);
    EXPECT_EQ(at(image, 202, 208), empty);
    EXPECT_EQ(at(image, 227, 220), empty);
}

TEST(HudDial, PoseHalvesByFrameValue) {
    // The pose sprite at (168, 20): frame values 6..16 take the first half.
    const struct {
        std::uint16_t frame;
        std::uint8_t index;
    } cases[] = {{5, 6}, {6, 5}, {16, 5}, {17, 6}, {30, 6}};
    for (const auto& c : cases) {
        HudState state;
        state.frame = c.frame;
        const Bytes image = render(vram(), state).value();
        EXPECT_EQ(at(image, 180, 25), of(colour(31888, c.index))) << c.frame;
    }
    // The base at (160, 32), the small sprites at (194, 30) and (158, 30),
    // the marker on its path (frame 0: (180, 37)).
    const Bytes image = render(vram(), HudState{}).value();
    EXPECT_EQ(at(image, 162, 60), of(colour(31760, 1)));
    EXPECT_EQ(at(image, 207, 60), of(colour(31760, 1)));
    EXPECT_EQ(at(image, 208, 60), kClear);
    EXPECT_EQ(at(image, 205, 40), of(colour(31824, 7)));
    EXPECT_EQ(at(image, 158, 40), of(colour(31824, 8)));
    EXPECT_EQ(at(image, 180, 37), of(colour(31824, 2)));
    HudState later;
    later.frame = 24 + 9;  // x 31, y 30
    EXPECT_EQ(at(render(vram(), later).value(), 191, 62), of(colour(31824, 2)));
}

TEST(HudDial, TheNeedleTurnsAboutItsPoint) {
    // Column 0: the turning point is (160, 54); unturned, the sprite's first
    // texel lands on (157, 41), turned by 15 steps (90 degrees) on (172, 51).
    const Rgba first = of(colour(31952, 4)), rest = of(colour(31952, 3));
    Bytes still(320 * 240 * 4, 0);
    ASSERT_TRUE(draw_rotated_sprite(still, vram(), 0, 0));
    EXPECT_EQ(at(still, 157, 41), first);
    EXPECT_EQ(at(still, 164, 56), rest);
    EXPECT_EQ(at(still, 165, 56), kClear);
    EXPECT_EQ(at(still, 157, 57), kClear);
    Bytes turned(320 * 240 * 4, 0);
    ASSERT_TRUE(draw_rotated_sprite(turned, vram(), 0, 15));
    EXPECT_EQ(at(turned, 172, 51), first);
    EXPECT_EQ(at(turned, 157, 41), kClear);
    EXPECT_EQ(at(turned, 160, 58), rest);
    // Near the right edge the area is cut at column 319.
    Bytes edge(320 * 240 * 4, 0);
    ASSERT_TRUE(draw_rotated_sprite(edge, vram(), 158, 0));
    EXPECT_EQ(at(edge, 315, 41), first);
    EXPECT_EQ(at(edge, 319, 41), rest);
}

TEST(HudSprite, ClippedPixelByPixel) {
    vram::Vram v;
    test::put_texel_rows4(v, 5, 0, 0, {"12.45678"});
    std::vector<std::uint16_t> colours = {0};
    for (std::uint16_t k = 1; k < 9; ++k) colours.push_back(static_cast<std::uint16_t>(k));
    test::put_clut(v, 32198, colours);
    Bytes image(320 * 240 * 4, 0);
    // Pixel x -3 .. 4: the first three texels fall off the left edge.
    ASSERT_TRUE(blit_sprite_centred(image, v, -163, -120, 8, 1, 0, 0, 5, 32198));
    EXPECT_EQ(at(image, 0, 0), of(4));
    EXPECT_EQ(at(image, 4, 0), of(8));
    EXPECT_EQ(at(image, 5, 0), kClear);
    // Pixel x 316 .. 323: four texels before the right edge; texel 0 is clear.
    ASSERT_TRUE(blit_sprite_centred(image, v, 156, -119, 8, 1, 0, 0, 5, 32198));
    EXPECT_EQ(at(image, 316, 1), of(1));
    EXPECT_EQ(at(image, 317, 1), of(2));
    EXPECT_EQ(at(image, 318, 1), kClear);
    EXPECT_EQ(at(image, 319, 1), of(4));
    // Texel u wraps at 256.
    Bytes wrapped(320 * 240 * 4, 0);
    ASSERT_TRUE(blit_sprite_centred(wrapped, v, 0, 0, 3, 1, 255, 0, 5, 32198));
    EXPECT_EQ(at(wrapped, 161, 120), of(1));
    // No size, nothing drawn.
    Bytes none(320 * 240 * 4, 0);
    ASSERT_TRUE(blit_sprite_centred(none, v, 0, 0, 0, 5, 0, 0, 5, 32198));
    ASSERT_TRUE(blit_sprite_centred(none, v, 0, 0, 5, -1, 0, 0, 5, 32198));
    EXPECT_EQ(none, Bytes(320 * 240 * 4, 0));
}

TEST(HudSprite, AReservedDepthPageIsTheFailure) {
    Bytes image(320 * 240 * 4, 0);
    const Status s = blit_sprite_centred(image, vram(), 0, 0, 4, 4, 0, 0, 0x0185, 32198);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message, "reserved texture depth in TSB 0x0185");
}

TEST(PauseScreen, Golden) {
    const font::Font font = test::synthetic_font();
    const Bytes image = draw_pause(font, text::ascii_to_sjis("Pause"));
    ASSERT_EQ(image.size(), 320u * 240 * 4);
    // The scene behind is darkened to half; the window is filled opaque.
    EXPECT_EQ(at(image, 10, 10), (Rgba{0, 0, 0, 128}));
    EXPECT_EQ(at(image, 150, 125), (Rgba{0x2D, 0x38, 0x40, 255}));
    EXPECT_EQ(at(image, 134, 110), (Rgba{2, 2, 2, 255}));
    // The caption's ink in the first tint (grey 128 leaves the white of the
    // font's palette as it is).
    int white = 0;
    for (int y = 112; y < 124; ++y)
        for (int x = 140; x < 180; ++x) white += at(image, x, y) == Rgba{255, 255, 255, 255};
    EXPECT_GT(white, 20);
    // A regression guard recorded from the code (and looked at).
    test::RgbaPicture picture{320, 240, image};
    EXPECT_TRUE(test::matches_golden("pause_screen", picture));
}

TEST(PauseScreen, TheCaptionEndsAtItsFirstZeroByte) {
    const font::Font font = test::synthetic_font();
    Bytes caption = text::ascii_to_sjis("Pa");
    const Bytes short_one = draw_pause(font, caption);
    caption.push_back(0);
    for (const std::uint8_t b : text::ascii_to_sjis("use")) caption.push_back(b);
    EXPECT_EQ(draw_pause(font, caption), short_one);
    EXPECT_NE(draw_pause(font, text::ascii_to_sjis("Pause")), short_one);
    // No caption: the window alone.
    const Bytes empty = draw_pause(font, {});
    EXPECT_EQ(at(empty, 150, 118), (Rgba{0x2D, 0x38, 0x40, 255}));
}

}  // namespace
}  // namespace kq::hud
