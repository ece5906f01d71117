// Draw lists of the status views: the order of the six lists, the split over
// two canvases, sprite pieces from the VRAM, the tab strip, the number drawer,
// text tints and fill modes, on small canvases and a hand-made VRAM.
#include "formats/text/overlay_draw.hpp"

#include <gtest/gtest.h>
#include <limits>

#include "formats/menus/zendrak_view.hpp"
#include "support/error_text.hpp"
#include "support/font_builder.hpp"
#include "support/vram_builder.hpp"

namespace kq::dialogue {
namespace {

using Prim = OverlayPrim;

Canvas screen() { return Canvas(kScreenWidth, kScreenHeight); }

// The colour word of an opaque pixel (0x00BBGGRR), or 0xFFFFFFFF for one
// that is not opaque.
std::uint32_t colour_at(const Canvas& c, std::int32_t x, std::int32_t y) {
    const Pixel& p = c.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    if (p.t != 0.0f) return 0xFFFFFFFFu;
    const auto byte = [](float v) { return static_cast<std::uint32_t>(v * 255.0f + 0.5f); };
    return byte(p.r) | byte(p.g) << 8 | byte(p.b) << 16;
}
bool clear_at(const Canvas& c, std::int32_t x, std::int32_t y) {
    return c.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).t == 1.0f;
}

Prim::Fill fill(std::uint32_t colour, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                std::uint8_t mode = 0) {
    return {{static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
             static_cast<std::uint8_t>(colour >> 16)},
            mode,
            x,
            y,
            w,
            h};
}

const font::Font& test_font() {
    static const font::Font f = test::synthetic_font();
    return f;
}

TEST(OverlayDrawList, ListsDrawFromFiveToZeroAndEachFromItsLastRecord) {
    // Five overlapping squares, each reaching one pixel further right, all
    // starting at centre x 0 (canvas 160).
    OverlayDrawList list;
    ASSERT_TRUE(list.push(0, fill(0x000001, 0, 0, 1, 1)));  // pushed first into list 0: over everything
    ASSERT_TRUE(list.push(0, fill(0x000002, 0, 0, 2, 1)));
    ASSERT_TRUE(list.push(3, fill(0x000003, 0, 0, 3, 1)));
    ASSERT_TRUE(list.push(5, fill(0x000004, 0, 0, 4, 1)));
    ASSERT_TRUE(list.push(5, fill(0x000005, 0, 0, 5, 1)));  // pushed last into list 5: under everything
    EXPECT_FALSE(list.push(6, fill(0x000006, 0, 0, 6, 1)));
    EXPECT_EQ(list.lists[5].size(), 2u);
    Canvas c = screen();
    ASSERT_TRUE(draw_prim_list(list, c, vram::new_vram(), test_font(), font::TextLayer{}));
    for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(colour_at(c, 160 + i, 120), std::uint32_t(i + 1)) << i;
    EXPECT_TRUE(clear_at(c, 165, 120));
}

TEST(OverlayDrawList, TheSplitSendsEarlierRecordsToTheFront) {
    // One record in each list, at x = 10 * list + index; which canvas holds it?
    OverlayDrawList list;
    for (std::size_t l = 0; l < kDrawLists; ++l) {
        for (std::int32_t i = 0; i < 2; ++i)
            list.push(l, fill(0x0000FF, 10 * static_cast<std::int32_t>(l) + i, 0, 1, 1));
    }
    struct Case {
        std::size_t split_list, split_index;
        std::vector<std::int32_t> back;  // the records (10 list + index) on the back canvas
    } cases[] = {
        {5, 0, {50, 51}},
        {5, 2, {}},
        {3, 1, {50, 51, 40, 41, 31}},
        {0, 0, {50, 51, 40, 41, 30, 31, 20, 21, 10, 11, 0, 1}},
    };
    for (const Case& k : cases) {
        Canvas back = screen();
        Canvas front = screen();
        ASSERT_TRUE(draw_prim_layers(list, back, front, vram::new_vram(), test_font(), font::TextLayer{}, k.split_list,
                                     k.split_index));
        for (std::int32_t l = 0; l < 6; ++l) {
            for (std::int32_t i = 0; i < 2; ++i) {
                const std::int32_t r = 10 * l + i;
                const bool on_back = std::find(k.back.begin(), k.back.end(), r) != k.back.end();
                EXPECT_EQ(clear_at(back, 160 + r, 120), !on_back) << k.split_list << "/" << k.split_index << " " << r;
                EXPECT_EQ(clear_at(front, 160 + r, 120), on_back) << k.split_list << "/" << k.split_index << " " << r;
            }
        }
    }
}

// A 4-bit page 5 whose texels are all 1, with CLUT colour 1 = pure red.
vram::Vram red_page() {
    vram::Vram v = vram::new_vram();
    for (std::uint32_t row = 0; row < 256; ++row)
        test::put_texels4(v, kStatusPage, 0, row, std::vector<std::uint8_t>(256, 1));
    test::put_clut(v, kTabClut, {0, 0x001f, 0x03e0, 0x7c00});
    return v;
}

TEST(SpritePiece, RowsAndColumnsReachingTheEdgeOfThePageAreLeftOut) {
    const vram::Vram v = red_page();
    struct Case {
        std::uint32_t u, v;
        std::int32_t w, h;
        std::int32_t rows, columns;
    } cases[] = {
        {0, 250, 1, 6, 5, 1}, {0, 250, 1, 5, 5, 1}, {0, 0, 1, 1, 1, 1},
        {250, 0, 6, 1, 1, 5}, {255, 0, 1, 1, 1, 0}, {0, 0, 0, 4, 0, 0},
    };
    for (const Case& k : cases) {
        Canvas c = screen();
        ASSERT_TRUE(draw_sprite_piece(c, v, kStatusPage, kTabClut, -160, -120, k.w, k.h,
                                      static_cast<std::uint16_t>(k.u | k.v << 8), false));
        std::int32_t rows = 0;
        std::int32_t columns = 0;
        while (!clear_at(c, 0, rows)) ++rows;
        while (!clear_at(c, columns, 0)) ++columns;
        EXPECT_EQ(rows, k.columns == 0 ? 0 : k.rows) << k.u << "," << k.v << " " << k.w << "x" << k.h;
        EXPECT_EQ(columns, k.columns) << k.u << "," << k.v << " " << k.w << "x" << k.h;
    }
    // Full red, and dimmed 255 * 50 >> 7 = 99.
    Canvas c = screen();
    ASSERT_TRUE(draw_sprite_piece(c, v, kStatusPage, kTabClut, 0, 0, 1, 1, 0, false));
    ASSERT_TRUE(draw_sprite_piece(c, v, kStatusPage, kTabClut, 1, 0, 1, 1, 0, true));
    EXPECT_EQ(colour_at(c, 160, 120), 0x0000FFu);
    EXPECT_EQ(colour_at(c, 161, 120), 99u);
}

TEST(SpritePiece, AReservedDepthFailsEvenOffScreenAndEndsTheList) {
    constexpr std::uint16_t kReserved = 0x0180;  // depth 3
    Canvas c = screen();
    const Status off_screen = draw_sprite_piece(c, red_page(), kReserved, kTabClut, 5000, 5000, 2, 2, 0, false);
    EXPECT_EQ(test::error_of(off_screen), "reserved texture depth in TSB 0x0180");

    // List 5 draws first: its later record fails, so the one before it in
    // the list (drawn after it) and list 4 are never drawn.
    OverlayDrawList list;
    list.push(5, fill(0x00FF00, 0, 0, 1, 1));
    list.push(5, Prim::Sprite{kReserved, kTabClut, 0, 500, 500, 1, 1});
    list.push(5, fill(0x0000FF, 1, 0, 1, 1));
    list.push(4, fill(0xFF0000, 2, 0, 1, 1));
    Canvas d = screen();
    EXPECT_EQ(test::error_of(draw_prim_list(list, d, red_page(), test_font(), font::TextLayer{})),
              "reserved texture depth in TSB 0x0180");
    EXPECT_EQ(colour_at(d, 161, 120), 0x0000FFu);  // drawn before the failure
    EXPECT_TRUE(clear_at(d, 160, 120));
    EXPECT_TRUE(clear_at(d, 162, 120));
}

TEST(TabStrip, EndsAndMiddlePiecesRightToLeft) {
    // Texel 1 (red) under the left end, 2 (green) under the middle piece and
    // 3 (blue) under the right end, on row 140 of page 5.
    vram::Vram v = vram::new_vram();
    for (std::uint32_t row = 140; row < 156; ++row) {
        test::put_texels4(v, kStatusPage, 212, row, std::vector<std::uint8_t>(7, 1));
        test::put_texels4(v, kStatusPage, 219, row, std::vector<std::uint8_t>(7, 3));
        test::put_texels4(v, kStatusPage, 226, row, std::vector<std::uint8_t>(4, 2));
    }
    test::put_clut(v, kTabClut, {0, 0x001f, 0x03e0, 0x7c00});
    constexpr std::uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;
    Canvas c = screen();
    ASSERT_TRUE(draw_tab_strip(c, v, -70, 64, false));
    // x -70 is canvas 90: left end 90..96, twelve middle pieces 97..144
    // (the first at x + 51 = 141, the last at x + 7 = 97), right end 145..151.
    EXPECT_EQ(colour_at(c, 89, 16), 0xFFFFFFFFu);
    EXPECT_EQ(colour_at(c, 90, 16), kRed);
    EXPECT_EQ(colour_at(c, 96, 16), kRed);
    for (std::int32_t x = 97; x <= 144; ++x) EXPECT_EQ(colour_at(c, x, 16), kGreen) << x;
    EXPECT_EQ(colour_at(c, 145, 16), kBlue);
    EXPECT_EQ(colour_at(c, 151, 16), kBlue);
    EXPECT_TRUE(clear_at(c, 152, 16));
    EXPECT_EQ(colour_at(c, 90, 31), kRed) << "16 rows";
    EXPECT_TRUE(clear_at(c, 90, 32));

    // A dimmed strip is one row shorter; without room for a middle piece
    // only the two ends are drawn.
    Canvas d = screen();
    ASSERT_TRUE(draw_tab_strip(d, v, -70, 17, true));
    EXPECT_EQ(colour_at(d, 90, 30), 99u);
    EXPECT_TRUE(clear_at(d, 90, 31));
    EXPECT_EQ(colour_at(d, 97, 16), 0xFFFFFFFFu) << "width 17: nothing between the ends";
    EXPECT_EQ(colour_at(d, 98, 16), 99u << 16) << "the right end at x + 8";
}

// A layer whose digit cell d (column 8 d, row 240) holds one pixel, at
// column 8 d and row 240 + d, so each digit drawn marks its row.
font::TextLayer digit_marks() {
    font::TextLayer layer;
    for (std::size_t d = 0; d < 10; ++d) layer.at(8 * d, 240 + d) = 1;
    return layer;
}

TEST(PrimNumber, RightAlignedLeadingZerosDroppedAndTheFieldCut) {
    const font::TextLayer layer = digit_marks();
    struct Case {
        std::int32_t value;
        std::size_t digits;
        std::vector<std::pair<std::int32_t, std::int32_t>> marks;  // (cell x, digit) drawn
    } cases[] = {
        {-7, 3, {{176, 0}}},
        {1234, 3, {{176, 4}, {168, 3}, {160, 2}}},
        {0, 1, {{160, 0}}},
        {905, 5, {{192, 5}, {184, 0}, {176, 9}}},
        {std::numeric_limits<std::int32_t>::max(),
         12,
         {{248, 7}, {240, 4}, {232, 6}, {224, 3}, {216, 8}, {208, 4}, {200, 7}, {192, 4}, {184, 1}, {176, 2}}},
        {55, 0, {}},
    };
    for (const Case& k : cases) {
        Canvas c = screen();
        draw_prim_number(c, test_font(), layer, k.value, 0, 0, k.digits);
        std::size_t inked = 0;
        for (const Pixel& p : c.pixels) inked += p.t == 0.0f ? 1 : 0;
        EXPECT_EQ(inked, k.marks.size()) << k.value;
        for (const auto& [x, d] : k.marks) EXPECT_FALSE(clear_at(c, x, 120 + d)) << k.value << " at " << x;
    }
    // The tint: the first tint's first byte for red, its second for green
    // and blue (the third is not used).
    font::Font f = test_font();
    f.tints[0] = {0x40, 0x20, 0x80};
    Canvas c = screen();
    draw_prim_number(c, f, layer, 3, 0, 0, 1);
    EXPECT_EQ(colour_at(c, 160, 123), 0x3F3F7Fu) << "white at half red, a quarter green and blue";
}

TEST(PrimText, TintByIndexAndGreyPastTheTable) {
    font::TextLayer layer;
    layer.at(3, 5) = 1;  // white
    const struct {
        std::uint8_t tint;
        std::uint32_t colour;
    } cases[] = {{0, 0xFFFFFF}, {5, 0xD7FFFF}, {17, 0xFFFF7F}, {18, 0xFFFFFF}, {200, 0xFFFFFF}};
    font::Font f = test_font();
    for (std::size_t t = 0; t < f.tints.size(); ++t) f.tints[t] = {0x80, 0x80, static_cast<std::uint8_t>(0x80 - 4 * t)};
    f.tints[17] = {0x40, 0x80, 0x80};
    for (const auto& k : cases) {
        Canvas c = screen();
        ASSERT_TRUE(draw_prim(c, Prim::Text{k.tint, -100, -100, 8, 8, 0, 0}, vram::new_vram(), f, layer));
        EXPECT_EQ(colour_at(c, 63, 25), k.colour) << int(k.tint);
        EXPECT_EQ(colour_at(c, 64, 26), 0u) << "the shadow, one down and right";
    }
}

TEST(PrimFill, ModesAndThePanel) {
    const struct {
        std::uint8_t mode;
        std::uint32_t colour;  // drawn over 0x204080
    } cases[] = {
        {0, 0x686868}, {0x80, 0x686868}, {2, 0x686868}, {1, 0x445474}, {0x81, 0x445474}, {3, 0x000018},
    };
    for (const auto& k : cases) {
        Canvas c = screen();
        fill_rect(c, {0, 0, 320, 240}, 0x204080, false);
        ASSERT_TRUE(draw_prim(c, fill(0x686868, -10, -10, 2, 2, k.mode), vram::new_vram(), test_font(), {}));
        EXPECT_EQ(colour_at(c, 150, 110), k.colour) << int(k.mode);
        EXPECT_EQ(colour_at(c, 152, 110), 0x204080u) << int(k.mode);
    }
    // A sunken panel: dark top and left edges, light bottom and right edges.
    Canvas c = screen();
    ASSERT_TRUE(draw_prim(c, Prim::Panel{10, 20, 30, 10}, vram::new_vram(), test_font(), {}));
    EXPECT_EQ(colour_at(c, 20, 25), 0x5C4B35u);
    EXPECT_EQ(colour_at(c, 20, 20), 0x020202u);
    EXPECT_EQ(colour_at(c, 10, 25), 0x020202u);
    EXPECT_EQ(colour_at(c, 20, 30), 0xA08769u);
    EXPECT_EQ(colour_at(c, 40, 25), 0xA08769u);
}

TEST(CursorSquare, FourDarkLinesAroundTheCell) {
    OverlayDrawList list;
    ASSERT_TRUE(push_cursor_square(list, 2, 10, 20));
    EXPECT_FALSE(push_cursor_square(list, 6, 10, 20));
    const std::vector<OverlayPrim> expected = {
        Prim::Line{0x020202, 9, 19, 23, 19},
        Prim::Line{0x020202, 23, 19, 23, 32},
        Prim::Line{0x020202, 9, 19, 9, 32},
        Prim::Line{0x020202, 9, 32, 23, 32},
    };
    EXPECT_EQ(list.lists[2], expected);
    for (std::size_t l : {0u, 1u, 3u, 4u, 5u}) EXPECT_TRUE(list.lists[l].empty());
}

TEST(CollectWords, DigitsFromTheLowestPosition) {
    using zendrak_view::collect_words;
    EXPECT_EQ(collect_words(1234, 0, 3), (std::vector<std::int32_t>{4, 3, 2}));
    EXPECT_EQ(collect_words(1234, 1, 5), (std::vector<std::int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(collect_words(-7, 0, 2), (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(collect_words(5, 3, 2), (std::vector<std::int32_t>{}));
    EXPECT_EQ(collect_words(std::numeric_limits<std::int32_t>::max(), 9, 12), (std::vector<std::int32_t>{2, 0, 0}));
}

}  // namespace
}  // namespace kq::dialogue
