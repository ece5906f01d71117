// The flee bubbles: their items as the scene places them, and their
// pictures turned, scaled and cut from a synthetic VRAM.
#include "formats/battle/flee_bubble.hpp"

#include <gtest/gtest.h>

#include "support/golden_image.hpp"
#include "support/picture_probe.hpp"
#include "support/vram_builder.hpp"

namespace kq::flee_bubble {
namespace {

using test::kClear;
using test::opaque15;
using test::Rgba;
using test::rgba_at;
using Bytes = std::vector<std::uint8_t>;

std::uint16_t colour(std::uint16_t i) { return static_cast<std::uint16_t>(2 * i | (31 - 2 * i) << 10); }
Rgba pixel(std::uint16_t i) { return opaque15(colour(i)); }

// Frame 3 (u 0..21): body index 1, its bottom four rows (the tail) index 2,
// and one transparent texel at (5, 5). Frame 4 (u 24..) index 3, frame 0
// (u 184..) index 4. Glyph cells 1 and 3 of the glyph row: 5 and 6.
vram::Vram bubble_vram() {
    vram::Vram v;
    std::vector<std::uint16_t> colours(16, 0);
    for (std::uint16_t i = 1; i < 16; ++i) colours[i] = colour(i);
    test::put_clut(v, kClut, colours);
    test::fill_texels4(v, kPage, 0, 128, 22, 20, 1);
    test::fill_texels4(v, kPage, 0, 148, 22, 4, 2);
    test::put_texels4(v, kPage, 5, 133, {0});
    test::fill_texels4(v, kPage, 24, 128, 22, 24, 3);
    test::fill_texels4(v, kPage, 184, 128, 22, 24, 4);
    test::fill_texels4(v, kPage, 16, kGlyphRow, 16, 16, 5);
    test::fill_texels4(v, kPage, 48, kGlyphRow, 16, 16, 6);
    return v;
}

// 22 x 24 pictures, scale 1 below size 48 and 2 from it, no glyphs.
constexpr Layout kLayout = {22, 24, 16, 32, 0, 0, 0, 0, 0, 0};

Bytes picture(const std::vector<BubbleItem>& bubbles, const Layout& layout = kLayout) {
    const auto p = render(bubble_vram(), layout, bubbles);
    EXPECT_TRUE(p) << p.error().message;
    return p ? *p : Bytes(307200, 0);
}

BubbleItem at(std::int32_t x, std::int32_t y, std::int16_t angle, std::int32_t size = 20, std::uint8_t kind = 3) {
    BubbleItem b;
    b.position = b.screen = {x, y};
    b.angle = angle;
    b.size = size;
    b.kind = kind;
    return b;
}

TEST(FleeBubbleItem, ClampsTheAnchorAndTurnsTheTailToTheFighter) {
    struct Case {
        dialogue::Point screen;
        dialogue::Point position;
        int angle;  // 4096 a turn
    } cases[] = {
        {{30, -20}, {30, -20}, 0},     {{140, 100}, {140, 100}, 0},        {{0, 300}, {0, 100}, 0},
        {{500, 0}, {140, 0}, 1024},    {{0, -300}, {0, -100}, 2048},       {{-500, 0}, {-140, 0}, 3072},
        {{500, 460}, {140, 100}, 512}, {{-141, -101}, {-140, -100}, 2560},
    };
    for (const Case& c : cases) {
        const BubbleItem b = scene_view::new_bubble_item(c.screen, 77, 6);
        EXPECT_EQ(b.position.x, c.position.x) << c.screen.x << ", " << c.screen.y;
        EXPECT_EQ(b.position.y, c.position.y) << c.screen.x << ", " << c.screen.y;
        EXPECT_EQ(b.screen.x, c.screen.x);
        EXPECT_EQ(b.screen.y, c.screen.y);
        EXPECT_NEAR(b.angle, c.angle, 2) << c.screen.x << ", " << c.screen.y;
        EXPECT_EQ(b.size, 77);
        EXPECT_EQ(b.kind, 6);
    }
}

TEST(FleeBubbleDraw, PictureAboutItsAnchor) {
    // Upright: texel (c, r) lies at (149 + c, 108 + r).
    const Bytes p = picture({at(0, 0, 0)});
    EXPECT_EQ(rgba_at(p, 149, 108), pixel(1));
    EXPECT_EQ(rgba_at(p, 170, 127), pixel(1));
    EXPECT_EQ(rgba_at(p, 170, 128), pixel(2));
    EXPECT_EQ(rgba_at(p, 149, 131), pixel(2));
    EXPECT_EQ(rgba_at(p, 154, 113), kClear);  // texel 0
    EXPECT_EQ(rgba_at(p, 148, 120), kClear);
    EXPECT_EQ(rgba_at(p, 171, 120), kClear);
    EXPECT_EQ(rgba_at(p, 160, 132), kClear);
    EXPECT_EQ(rgba_at(p, 160, 107), kClear);

    // A quarter turn puts the tail on the right.
    const Bytes turned = picture({at(0, 0, 1024)});
    EXPECT_EQ(rgba_at(turned, 170, 120), pixel(2));
    EXPECT_EQ(rgba_at(turned, 168, 110), pixel(2));
    EXPECT_EQ(rgba_at(turned, 150, 120), pixel(1));
    EXPECT_EQ(rgba_at(turned, 160, 131), kClear);
    EXPECT_EQ(rgba_at(turned, 172, 120), kClear);

    // From size 48 on the larger scale: twice as wide about the same point.
    const Bytes large = picture({at(-50, 40, 0, 48)});
    EXPECT_EQ(rgba_at(large, 110 + 21, 160), pixel(1));
    EXPECT_EQ(rgba_at(large, 110 + 22, 160), kClear);
    EXPECT_EQ(rgba_at(large, 110 - 22, 160), pixel(1));
    EXPECT_EQ(rgba_at(large, 110 - 23, 160), kClear);
    EXPECT_EQ(rgba_at(large, 110, 160 + 16), pixel(2));
    const Bytes small = picture({at(-50, 40, 0, 47)});
    EXPECT_EQ(rgba_at(small, 110 + 21, 160), kClear);

    // The frame picks the picture: 24 texels a frame from frame 3 at u 0.
    EXPECT_EQ(rgba_at(picture({at(0, 0, 0, 20, 4)}), 160, 120), pixel(3));
    EXPECT_EQ(rgba_at(picture({at(0, 0, 0, 20, 0)}), 160, 120), pixel(4));
}

TEST(FleeBubbleDraw, EdgesGlyphsAndRefusals) {
    // Pixels past the canvas are dropped.
    const Bytes edge = picture({at(155, 115, 0)});
    EXPECT_EQ(rgba_at(edge, 319, 239), pixel(1));
    EXPECT_EQ(rgba_at(edge, 304, 239), pixel(1));

    // Two glyphs of the row from x 200, 16 apart; a count above 5 draws 5.
    Layout glyphs = kLayout;
    glyphs[kLayoutGlyphCount] = 2;
    glyphs[kLayoutGlyphs] = 1;
    glyphs[kLayoutGlyphs + 1] = 3;
    const Bytes g = picture({at(-100, 0, 0)}, glyphs);
    EXPECT_EQ(rgba_at(g, 200, 8), pixel(5));
    EXPECT_EQ(rgba_at(g, 215, 23), pixel(5));
    EXPECT_EQ(rgba_at(g, 216, 8), pixel(6));
    EXPECT_EQ(rgba_at(g, 232, 8), kClear);
    glyphs = {22, 24, 16, 32, 9, 1, 1, 1, 1, 3};
    const Bytes five = picture({at(-100, 0, 0)}, glyphs);
    EXPECT_EQ(rgba_at(five, 264, 8), pixel(6));
    EXPECT_EQ(rgba_at(five, 280, 8), kClear);

    // A scale of 0 draws no picture.
    Layout none = kLayout;
    none[kLayoutSmallScale] = 0;
    const Bytes n = picture({at(0, 0, 0)}, none);
    EXPECT_EQ(std::count(n.begin(), n.end(), 0), 307200);

    dialogue::Canvas canvas(320, 240);
    const std::vector<BubbleItem> one = {at(0, 0, 0)};
    const auto past = draw(canvas, bubble_vram(), kLayout, one, 1);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error().message, "flee bubble 1 past the list of 1");
}

// A regression guard recorded from the code (and looked at): three bubbles,
// one upright, one pointing at a fighter off the right edge and one at a
// fighter off the top-left corner, with a glyph row.
TEST(FleeBubbleDraw, Golden) {
    const std::vector<BubbleItem> bubbles = {at(-60, 30, 0), scene_view::new_bubble_item({400, -10}, 50, 3),
                                             scene_view::new_bubble_item({-300, -300}, 30, 4)};
    const Layout layout = {22, 24, 16, 24, 3, 1, 3, 1, 0, 0};
    EXPECT_TRUE(test::matches_golden("flee_bubble", {320, 240, picture(bubbles, layout)}));
}

}  // namespace
}  // namespace kq::flee_bubble
