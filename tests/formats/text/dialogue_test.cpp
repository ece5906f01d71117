// The canvas, its primitives and text-layer compositing.
#include "formats/text/dialogue.hpp"

#include <gtest/gtest.h>
#include <set>
#include <utility>

#include "support/font_builder.hpp"
#include "support/vram_builder.hpp"

namespace kq {
namespace {

using test::put_clut;
using test::put_texels4;

using dialogue::Canvas;
using dialogue::Pixel;
using dialogue::PixelRect;

using Bytes = std::vector<std::uint8_t>;
using Rgba = std::array<std::uint8_t, 4>;

// Sends one pixel through the real conversion on a 1 x 1 canvas, so tests compare final bytes
// without converting the whole picture for each probe.
Rgba rgba_at(const Canvas& canvas, std::uint32_t x, std::uint32_t y) {
    Canvas one(1, 1);
    one.pixels[0] = canvas.at(x, y);
    const Bytes b = dialogue::canvas_to_rgba8(one);
    return {b[0], b[1], b[2], b[3]};
}

// Colour words keep red in the low byte, then green, then blue, so 0x0000ff is pure red.
constexpr Rgba opaque_rgb(std::uint32_t colour) {
    return {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
            static_cast<std::uint8_t>(colour >> 16), 255};
}

// The pixels that are not transparent.
std::set<std::pair<int, int>> touched(const Canvas& c) {
    // Coordinates are signed here so that they compare directly with rectangles that start left of
    // or above the canvas.
    std::set<std::pair<int, int>> out;
    for (std::uint32_t y = 0; y < c.height; ++y) {
        for (std::uint32_t x = 0; x < c.width; ++x) {
            // A half-blended pixel counts as touched, because only an exact match with
            // kTransparent is left out.
            if (!(c.at(x, y) == dialogue::kTransparent)) out.insert({static_cast<int>(x), static_cast<int>(y)});
        }
    }
    return out;
}

TEST(Canvas, StartsTransparent) {
    const Canvas c(3, 2);
    EXPECT_EQ(c.pixels.size(), 6u);
    // The first component, t, is how much of the background shows through: 1 is an empty pixel and
    // 0 a fully opaque one.
    for (const Pixel& p : c.pixels) EXPECT_EQ(p, (Pixel{1, 0, 0, 0}));
    EXPECT_EQ(dialogue::canvas_to_rgba8(c), Bytes(24, 0));
}

TEST(Canvas, ConversionBytes) {
    struct Case {
        Pixel p;
        Rgba want;
    };
    // Alpha is 1 - t, and the stored colour is already multiplied by it, so conversion divides it
    // back out: 0.25 / 0.5 gives 0.5, or 128. In the last row alpha is 1.5 and the division uses
    // that unclamped value, 0.2 / 1.5 * 255 = 34; only the alpha byte is cut to 255.
    const Case cases[] = {
        {{1, 0, 0, 0}, {0, 0, 0, 0}},
        {{0.5f, 0, 0, 0}, {0, 0, 0, 128}},                 // half black
        {{0.5f, 0.25f, 0, 0}, {128, 0, 0, 128}},           // 127.5 rounds away from zero
        {{0.5f, 0.75f, 0.5f, 0.1f}, {255, 255, 51, 128}},  // colour above alpha is clamped
        {{0, 1, 0.5f, 0}, {255, 128, 0, 255}},
        {{1.5f, 0.3f, 0.3f, 0.3f}, {0, 0, 0, 0}},  // no alpha: no colour
        {{-0.5f, 0.2f, 0, 0}, {34, 0, 0, 255}},    // alpha above 1 is clamped
    };
    for (const Case& c : cases) {
        Canvas canvas(1, 1);
        canvas.pixels[0] = c.p;
        const Bytes b = dialogue::canvas_to_rgba8(canvas);
        EXPECT_EQ((Rgba{b[0], b[1], b[2], b[3]}), c.want) << c.p.t << " " << c.p.r;
    }
}

TEST(Canvas, ChannelExpansions) {
    // Bit replication and division differ for some values; each is bound to
    // its own routine.
    struct Case {
        std::uint32_t v;
        std::uint8_t replicate, divide;
    };
    // For 4, replication gives 4 << 3 | 4 >> 2 = 33, while division gives 4 * 255 / 31 = 32 after
    // truncation. The two agree at 0, 1 and 31, so those rows alone could not tell them apart.
    const Case cases[] = {{0, 0, 0}, {1, 8, 8}, {4, 33, 32}, {16, 132, 131}, {30, 247, 246}, {31, 255, 255}};
    for (const Case& c : cases) {
        EXPECT_EQ(dialogue::expand5_replicate(c.v), c.replicate) << c.v;
        EXPECT_EQ(dialogue::expand5_divide(c.v), c.divide) << c.v;
    }
    // Texels go through the replicating routine, hence 33 and 132 rather than 32 and 131. Bit 15
    // does not change the colour.
    EXPECT_EQ(dialogue::texel_colour(0x8000 | 4 | 16 << 5 | 31 << 10), dialogue::colour_word(33, 132, 255));
}

TEST(Line, PixelsSet) {
    struct Case {
        dialogue::Point from, to;
        std::set<std::pair<int, int>> pixels;
    };
    // Both end points are drawn, and a line of length zero still sets its one pixel. Going from
    // (3, 1) to (0, 0), the y offsets are -1/3 and -2/3, which truncate to 0, so the row stays 1
    // until the last pixel. Swapping the ends therefore gives different pixels.
    const Case cases[] = {
        {{5, 5}, {5, 5}, {{5, 5}}},
        {{0, 0}, {3, 1}, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},
        {{3, 1}, {0, 0}, {{3, 1}, {2, 1}, {1, 1}, {0, 0}}},  // truncation toward zero
        {{1, 4}, {1, 1}, {{1, 4}, {1, 3}, {1, 2}, {1, 1}}},
        {{0, 0}, {2, 2}, {{0, 0}, {1, 1}, {2, 2}}},
        {{-2, 1}, {2, 1}, {{0, 1}, {1, 1}, {2, 1}}},  // clipped at the left edge
        {{6, 6}, {9, 9}, {{6, 6}, {7, 7}}},           // and at the bottom right
        {{-1, -1}, {-1, -1}, {}},
    };
    for (const Case& c : cases) {
        Canvas canvas(8, 8);
        dialogue::draw_line(canvas, c.from, c.to, 0x0000ff);
        EXPECT_EQ(touched(canvas), c.pixels) << c.from.x << "," << c.from.y << " " << c.to.x << "," << c.to.y;
        for (const auto& [x, y] : c.pixels) EXPECT_EQ(rgba_at(canvas, x, y), opaque_rgb(0x0000ff));
    }
}

TEST(Fill, RectanglesAndClipping) {
    struct Case {
        PixelRect rect;
        std::size_t pixels;
    };
    // Counts are those of the part on the 8 x 8 canvas: {6, 7, 10, 10} keeps columns 6 and 7 of
    // row 7, which is 2 pixels. Zero or negative sizes draw nothing.
    const Case cases[] = {
        {{1, 1, 3, 2}, 6},   {{0, 0, 0, 5}, 0}, {{0, 0, 5, -1}, 0},   {{-2, -2, 4, 4}, 4},
        {{6, 7, 10, 10}, 2}, {{8, 0, 2, 2}, 0}, {{-5, 3, 100, 1}, 8}, {{0, 0, 8, 8}, 64},
    };
    for (const Case& c : cases) {
        Canvas canvas(8, 8);
        dialogue::fill_rect(canvas, c.rect, 0x102030, false);
        const auto t = touched(canvas);
        EXPECT_EQ(t.size(), c.pixels) << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height;
        // The bounds use the unclipped rectangle. Together with the exact count they pin down
        // which pixels were set, since no touched pixel can lie off the canvas.
        for (const auto& [x, y] : t) {
            EXPECT_EQ(rgba_at(canvas, x, y), opaque_rgb(0x102030));
            EXPECT_GE(x, c.rect.x);
            EXPECT_LT(x, c.rect.x + c.rect.width);
            EXPECT_GE(y, c.rect.y);
            EXPECT_LT(y, c.rect.y + c.rect.height);
        }
    }
}

TEST(Fill, BlendHalvesThePixel) {
    struct Case {
        Pixel under;
        std::uint32_t colour;
        Pixel want;
    };
    // A blend halves all four components and adds half of the fill colour. Black over an empty
    // pixel thus gives t = 0.5 with no colour, and red over it gives t = 0.5, r = 0.5.
    const Case cases[] = {
        {{1, 0, 0, 0}, 0x000000, {0.5f, 0, 0, 0}},
        {{0, 1, 1, 1}, 0x000000, {0, 0.5f, 0.5f, 0.5f}},
        {{1, 0, 0, 0}, 0x0000ff, {0.5f, 0.5f, 0, 0}},
        {{0, 0, 0, 0}, 0xff0000, {0, 0, 0, 0.5f}},
    };
    for (const Case& c : cases) {
        Canvas canvas(2, 1);
        canvas.pixels[0] = c.under;
        dialogue::fill_rect(canvas, {0, 0, 1, 1}, c.colour, true);
        EXPECT_FLOAT_EQ(canvas.pixels[0].t, c.want.t);
        EXPECT_FLOAT_EQ(canvas.pixels[0].r, c.want.r);
        EXPECT_FLOAT_EQ(canvas.pixels[0].g, c.want.g);
        EXPECT_FLOAT_EQ(canvas.pixels[0].b, c.want.b);
        // The rectangle is one pixel wide, so its right-hand neighbour must stay as it was.
        EXPECT_EQ(canvas.pixels[1], dialogue::kTransparent);
    }
    Canvas canvas(1, 1);
    dialogue::fill_rect(canvas, {0, 0, 1, 1}, 0, true);
    EXPECT_EQ(dialogue::canvas_to_rgba8(canvas), (Bytes{0, 0, 0, 128}));
}

dialogue::WindowCorners test_corners() {
    dialogue::WindowCorners c{};
    // Each block of 16 gets its own shade of red, 7, 14, 21 or 28, so a swapped corner would show.
    // Entry 5 of each block is 0, the texel value that is not drawn.
    for (std::size_t k = 0; k < 64; ++k) c[k] = static_cast<std::uint16_t>(k % 16 == 5 ? 0 : 0x8000 | (k / 16 + 1) * 7);
    return c;
}

TEST(Window, FrameColoursFillAndCorners) {
    constexpr std::uint32_t D = 0x020202, L = 0xFAD990, M = 0xC59F4A, F = 0x336699;
    Canvas canvas(20, 12);
    dialogue::draw_window(canvas, {0, 0, 20, 12}, std::nullopt, F, false);
    struct Probe {
        int x, y;
        std::uint32_t colour;
    };
    // The frame takes 4 columns at each side and 3 rows at top and bottom. In a 20 x 12 window the
    // interior is therefore x 4 to 15 and y 3 to 8, and the probes at (4, 3) and (15, 8) are its
    // extreme corners.
    const Probe probes[] = {
        {3, 3, D},  {3, 9, D},   {16, 5, D},  {4, 0, D},  {16, 0, D}, {4, 1, L}, {10, 2, D},
        {10, 9, D}, {10, 10, L}, {10, 11, D}, {0, 4, D},  {1, 6, M},  {2, 6, L}, {19, 4, D},
        {18, 9, M}, {17, 5, L},  {4, 3, F},   {15, 8, F}, {10, 5, F},
    };
    for (const Probe& p : probes) EXPECT_EQ(rgba_at(canvas, p.x, p.y), opaque_rgb(p.colour)) << p.x << "," << p.y;
    // Outside the frame's shape the corners stay empty without corner pieces.
    EXPECT_EQ(rgba_at(canvas, 0, 0), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(rgba_at(canvas, 19, 11), (Rgba{0, 0, 0, 0}));

    const auto corners = test_corners();
    Canvas with(20, 12);
    dialogue::draw_window(with, {0, 0, 20, 12}, corners, F, false);
    struct Corner {
        int x, y;
        std::size_t block;
    };
    // The 4 x 4 blocks lie flush with the window's corners: 20 - 4 = 16 across and 12 - 4 = 8
    // down.
    const Corner blocks[] = {{0, 0, 0}, {16, 0, 1}, {0, 8, 2}, {16, 8, 3}};
    for (const Corner& b : blocks) {
        for (std::size_t k = 0; k < 16; ++k) {
            const int x = b.x + static_cast<int>(k & 3);
            const int y = b.y + static_cast<int>(k >> 2);
            // The zero texel at k = 5 must let the frame show through, so the window drawn earlier
            // without corners supplies the expected pixel there.
            const Rgba want =
                k == 5 ? rgba_at(canvas, x, y) : opaque_rgb(dialogue::texel_colour(corners[b.block * 16 + k]));
            EXPECT_EQ(rgba_at(with, x, y), want) << b.block << " " << k;
        }
    }
}

TEST(Window, NarrowAndFlatWindowsHaveNoInterior) {
    constexpr std::uint32_t F = 0x336699;
    // The interior is width - 8 by height - 6. None of these leaves a positive size in both
    // directions: 8 x 10 gives width 0 and 12 x 3 gives height -3.
    const PixelRect rects[] = {{0, 0, 8, 10}, {2, 1, 5, 10}, {0, 0, 12, 3}, {1, 1, 0, 0}, {-3, -2, 8, 3}};
    for (const PixelRect& r : rects) {
        Canvas canvas(16, 16);
        dialogue::draw_window(canvas, r, test_corners(), F, false);
        for (std::uint32_t y = 0; y < 16; ++y) {
            for (std::uint32_t x = 0; x < 16; ++x) {
                EXPECT_NE(rgba_at(canvas, x, y), opaque_rgb(F))
                    << r.x << "," << r.y << " " << r.width << "x" << r.height;
            }
        }
        // Even the 0 x 0 window still paints some pixels, so a missing interior does not mean that
        // nothing is drawn.
        EXPECT_FALSE(touched(canvas).empty());
    }
    // Width 9 has a one-pixel-wide interior.
    Canvas nine(16, 16);
    dialogue::draw_window(nine, {0, 0, 9, 10}, std::nullopt, F, false);
    EXPECT_EQ(rgba_at(nine, 4, 5), opaque_rgb(F));
}

TEST(Window, BlendedInteriorIsHalfBlack) {
    Canvas canvas(20, 12);
    // The canvas under the interior is empty, so the blend with black leaves t at 0.5, which
    // converts to alpha 128.
    dialogue::draw_window(canvas, {0, 0, 20, 12}, std::nullopt, 0, true);
    EXPECT_EQ(rgba_at(canvas, 10, 5), (Rgba{0, 0, 0, 128}));
}

TEST(VramSprite, TexelsTintsAndTransparency) {
    vram::Vram v = vram::new_vram();
    constexpr std::uint16_t tsb = 2 << 7 | 1;  // 15-bit page at x 64
    // Row 0: transparent, opaque black with bit 15, full red, channel 4 in all three.
    const std::uint16_t row[] = {0x0000, 0x8000, 0x001f, 4 | 4 << 5 | 4 << 10};
    // The page begins at column 64, so these texels are u 250 to 253 at v 7, the point that the
    // packed source 250 | 7 << 8 names.
    for (std::size_t i = 0; i < 4; ++i) v.pixels()[7 * vram::kWidth + 64 + 250 + i] = row[i];
    // Texels wrap within the page: u 254, 255, 0, 1.
    struct Case {
        std::uint32_t tint;
        std::array<Rgba, 4> want;
    };
    // A tint byte of 0x80 is neutral; each channel becomes channel * tint / 128, truncated and
    // capped at 255. For 0x004020 the red tint is 32 and the green 64, so a channel of 33 gives 8
    // and 16, and blue drops to 0.
    const Case cases[] = {
        {0x808080, {{{0, 0, 0, 0}, {0, 0, 0, 255}, {255, 0, 0, 255}, {33, 33, 33, 255}}}},
        {0xffffff, {{{0, 0, 0, 0}, {0, 0, 0, 255}, {255, 0, 0, 255}, {65, 65, 65, 255}}}},  // saturates at 255
        {0x004020, {{{0, 0, 0, 0}, {0, 0, 0, 255}, {63, 0, 0, 255}, {8, 16, 0, 255}}}},
    };
    for (const Case& c : cases) {
        Canvas canvas(6, 3);
        canvas.pixels[1] = dialogue::opaque(0x00ff00);  // under the transparent texel
        ASSERT_TRUE(dialogue::blit_vram_sprite(canvas, v, tsb, 0, {1, 0, 4, 1}, 250 | 7 << 8, c.tint));
        EXPECT_EQ(rgba_at(canvas, 1, 0), opaque_rgb(0x00ff00)) << "texel 0 never overwrites";
        // Only the word 0x0000 is skipped. 0x8000 is black as well, but its set bit 15 makes it
        // draw as opaque.
        for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(rgba_at(canvas, 1 + i, 0), c.want[i]) << c.tint << " " << i;
        EXPECT_EQ(touched(canvas).size(), 4u);
    }
    // u wraps at 256 within the page: columns 6.. read u 0, 1.
    v.pixels()[7 * vram::kWidth + 64 + 0] = 0x7c00;
    Canvas wrap(8, 1);
    ASSERT_TRUE(dialogue::blit_vram_sprite(wrap, v, tsb, 0, {0, 0, 7, 1}, 250 | 7 << 8, 0x808080));
    // Column 6 reads u 250 + 6 = 256, which wraps to 0, where the blue texel was just stored.
    EXPECT_EQ(rgba_at(wrap, 6, 0), opaque_rgb(0xff0000));
    // Sprites hanging off the canvas are clipped.
    Canvas clipped(2, 2);
    // Clipping must skip source texels too: the first row (v 6) and the first two columns fall off
    // the canvas, which leaves u 252 and 253 of row 7 at x 0 and 1.
    ASSERT_TRUE(dialogue::blit_vram_sprite(clipped, v, tsb, 0, {-2, -1, 4, 2}, 250 | 6 << 8, 0x808080));
    EXPECT_EQ(touched(clipped), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}}));
}

TEST(VramSprite, ReaderFailureIsReturned) {
    const vram::Vram v = vram::new_vram();
    Canvas canvas(4, 4);
    const auto r = dialogue::blit_vram_sprite(canvas, v, 3 << 7, 0, {0, 0, 2, 2}, 0, 0x808080);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "reserved texture depth in TSB 0x0180");
    // The same bad depth is no error for a sprite of width 0, because no texel is read.
    EXPECT_TRUE(dialogue::blit_vram_sprite(canvas, v, 3 << 7, 0, {0, 0, 0, 2}, 0, 0x808080));
}

TEST(VramSprite, ScaledFromPage31) {
    vram::Vram v = vram::new_vram();
    // The word holds x in units of 16 in its low six bits and the row above them: 2 * 16 = 32, row
    // 5.
    constexpr std::uint16_t clut = 5 << 6 | 2;  // (32, 5)
    put_clut(v, clut, {0, 0x001f, 0x83e0, 0x7c00});
    // Source 2 x 2 at (8, 3): index 1 2 / 3 0.
    put_texels4(v, dialogue::kScaledSpritePage, 8, 3, {1, 2});
    put_texels4(v, dialogue::kScaledSpritePage, 8, 4, {3, 0});
    // The source rectangle is packed one byte each as u, v, width and height, from the low byte
    // up.
    const std::uint32_t source = 8 | 3 << 8 | 2 << 16 | 2 << 24;
    for (const bool semi : {false, true}) {
        Canvas canvas(4, 4);
        // A white ground shows both effects: the zero texel leaves it white, and a blend lets half
        // of it through.
        for (auto& p : canvas.pixels) p = dialogue::opaque(0xffffff);
        ASSERT_TRUE(dialogue::blit_vram_sprite_scaled(canvas, v, {0, 0, 4, 4}, source, clut, semi));
        for (std::uint32_t y = 0; y < 4; ++y) {
            for (std::uint32_t x = 0; x < 4; ++x) {
                Rgba want = opaque_rgb(0xffffff);
                const int index = (y < 2 ? (x < 2 ? 1 : 2) : (x < 2 ? 3 : 0));
                if (index == 1) want = opaque_rgb(0x0000ff);
                if (index == 3) want = opaque_rgb(0xff0000);
                // Only palette entry 2 has bit 15 set, so semi affects it alone. Half of white
                // plus half of green is 127.5, 255, 127.5, which rounds to 128, 255, 128. Entries
                // 1 and 3 stay opaque in both passes.
                if (index == 2) want = semi ? Rgba{128, 255, 128, 255} : opaque_rgb(0x00ff00);
                EXPECT_EQ(rgba_at(canvas, x, y), want) << semi << " " << x << "," << y;
            }
        }
    }
    // Shrinking takes every other texel; rows below the canvas are skipped.
    put_texels4(v, dialogue::kScaledSpritePage, 0, 0, {1, 0, 2, 0});
    Canvas small(2, 1);
    // Four source columns squeezed into two read u 0 and 2, which are indices 1 and 2. The
    // destination is 3 rows high on a canvas of 1.
    ASSERT_TRUE(dialogue::blit_vram_sprite_scaled(small, v, {0, 0, 2, 3}, 4 << 16 | 1 << 24, clut, false));
    EXPECT_EQ(rgba_at(small, 0, 0), opaque_rgb(0x0000ff));
    EXPECT_EQ(rgba_at(small, 1, 0), opaque_rgb(0x00ff00));
    Canvas none(2, 2);
    // A destination width of 0 returns success and draws nothing, rather than dividing by it to
    // find the scale.
    ASSERT_TRUE(dialogue::blit_vram_sprite_scaled(none, v, {0, 0, 0, 3}, source, clut, false));
    EXPECT_TRUE(touched(none).empty());
}

TEST(TextLayerBlit, PaletteTintAndShadow) {
    font::Font f = test::synthetic_font();
    f.clut[0] = 0;                       // black
    f.clut[2] = 4 | 16 << 5 | 31 << 10;  // divided: 32, 131, 255
    // The same tint as 0x80ff40 below, stored as red, green, blue, so both ways of tinting should
    // give equal pixels.
    f.tints[3] = {0x40, 0xff, 0x80};
    font::TextLayer layer;
    // The layer starts out blank, so these three cells are the only ink; cells that hold 0 are not
    // drawn.
    layer.at(10, 20) = 2;
    layer.at(11, 20) = 0x12;  // only the low four bits count
    layer.at(10, 21) = 0x10;  // palette entry 0: opaque black, not skipped
    struct Case {
        const char* what;
        std::uint32_t tint;
        Rgba want;
    };
    // The second tint has red 0x40, green 0xff and blue 0x80: 32 * 64 / 128 = 16, 131 * 255 / 128
    // = 260, capped at 255, and blue unchanged.
    const Case cases[] = {
        {"neutral tint keeps the palette colour", 0x808080, {32, 131, 255, 255}},
        {"a tint scales and saturates", 0x80ff40, {16, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        Canvas canvas(8, 8);
        dialogue::blit_text_layer(canvas, f, layer, c.tint, {2, 3, 4, 4}, {10, 20}, false);
        EXPECT_EQ(rgba_at(canvas, 2, 3), c.want) << c.what;
        EXPECT_EQ(rgba_at(canvas, 3, 3), c.want) << c.what;
        EXPECT_EQ(rgba_at(canvas, 2, 4), (Rgba{0, 0, 0, 255})) << c.what;
        EXPECT_EQ(touched(canvas).size(), 3u) << c.what;
    }
    Canvas tinted(8, 8);
    dialogue::blit_text_layer_tinted(tinted, f, layer, 3, {2, 3, 4, 4}, {10, 20}, false);
    EXPECT_EQ(rgba_at(tinted, 2, 3), (Rgba{16, 255, 255, 255}));
    Canvas fallback(8, 8);
    // Tint number 18 falls back to the neutral tint, so the palette colour comes out unchanged.
    dialogue::blit_text_layer_tinted(fallback, f, layer, 18, {2, 3, 4, 4}, {10, 20}, false);
    EXPECT_EQ(rgba_at(fallback, 2, 3), (Rgba{32, 131, 255, 255}));

    // The shadow falls one pixel down and right, under the colour pass.
    Canvas shadow(8, 8);
    dialogue::blit_text_layer(shadow, f, layer, 0x808080, {2, 3, 4, 4}, {10, 20}, true);
    EXPECT_EQ(rgba_at(shadow, 2, 3), (Rgba{32, 131, 255, 255}));
    EXPECT_EQ(rgba_at(shadow, 3, 3), (Rgba{32, 131, 255, 255}));
    EXPECT_EQ(rgba_at(shadow, 4, 4), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(rgba_at(shadow, 3, 5), (Rgba{0, 0, 0, 255}));
    // Three ink pixels and their three shadows, at (3, 4), (4, 4) and (3, 5), do not overlap here,
    // hence 6.
    EXPECT_EQ(touched(shadow).size(), 6u);
}

TEST(TextLayerBlit, EdgesOfLayerAndCanvas) {
    const font::Font f = test::synthetic_font();
    font::TextLayer layer;
    // With ink in each cell, the pixel counts below depend only on clipping.
    std::fill(layer.bytes.begin(), layer.bytes.end(), 1);
    struct Case {
        PixelRect dest;
        dialogue::LayerPoint source;
        std::size_t pixels;
    };
    // From source (254, 254) only positions 254 and 255 exist in each direction, which gives 2 x 2
    // = 4 pixels. The other rows lose pixels to the canvas edge or have an empty size.
    const Case cases[] = {
        {{0, 0, 4, 4}, {254, 254}, 4},                               // layer positions past 255 are skipped
        {{0, 0, 4, 4}, {256, 0}, 0},   {{-2, -2, 4, 4}, {0, 0}, 4},  // canvas clipping
        {{6, 6, 4, 4}, {0, 0}, 4},     {{0, 0, 0, 4}, {0, 0}, 0},   {{0, 0, 4, -4}, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        Canvas canvas(8, 8);
        dialogue::blit_text_layer(canvas, f, layer, 0x808080, c.dest, c.source, false);
        EXPECT_EQ(touched(canvas).size(), c.pixels) << c.dest.x << " " << c.source.x;
    }
}

TEST(LabelLayer, SecondTextFollowsInWholeCells) {
    const font::Font f = test::synthetic_font();
    struct Case {
        Bytes first;
        std::size_t second_x;
    };
    // The second text starts at 4 pixels for each byte of the first, rounded down to a multiple of
    // 8: 6 bytes give 24. In the second row the bytes after the zero must not count, or the offset
    // would be larger.
    const Case cases[] = {
        {{0x82, 0x60, 0x82, 0x61, 0x82, 0x62}, 24},
        {{0x82, 0x60, 0x82, 0x61, 0x82, 0x62, 0, 0x82, 0x63}, 24},  // cut at its zero
        {{0x82, 0x60, 0x82}, 8},                                    // 3 bytes: 12 rounds down to 8
        {{}, 0},
    };
    const Bytes second = {0x82, 0x4f};
    for (const Case& c : cases) {
        const font::TextLayer got = dialogue::render_label_layer(f, c.first, second);
        font::TextLayer want;
        // With no zero in the text, find returns the end, and the whole of it is kept.
        const auto head = std::span(c.first).first(
            static_cast<std::size_t>(std::find(c.first.begin(), c.first.end(), 0) - c.first.begin()));
        font::draw_string(f, want, head, 0, 0, 10);
        font::draw_string(f, want, second, c.second_x, 0, 1);
        EXPECT_EQ(got, want) << c.second_x;
        // Comparing layers alone would also pass if both were blank, so this checks that the
        // second text really left ink.
        EXPECT_EQ(got.at(c.second_x + 2, 1), 1);  // ink of the digit 0
    }
}

}  // namespace
}  // namespace kq
