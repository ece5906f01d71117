// The item list screen and its scroll bar, and the screen record of an open
// counter.
#include "formats/menus/shop_draw.hpp"

#include <gtest/gtest.h>

#include "formats/text/text.hpp"
#include "support/font_builder.hpp"
#include "support/vram_builder.hpp"

namespace kq::shop_draw {
namespace {

using Rgba = std::array<std::uint8_t, 4>;
using dialogue::kScreenWidth;

// The index is row-major with four bytes per pixel: with a width of 320, (281, 47) starts at 4 *
// (47 * 320 + 281) = 61284. There is no bounds check, and a negative coordinate would wrap to a
// huge index, so x and y must lie on the screen.
Rgba pixel(const Bytes& rgba, std::int32_t x, std::int32_t y) {
    const std::size_t i = 4 * (static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x));
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}
// Converts the whole canvas on each call, then reads it with a stride of kScreenWidth, so the
// canvas has to be that wide or the rows would shift.
Rgba pixel(const dialogue::Canvas& canvas, std::int32_t x, std::int32_t y) {
    return pixel(dialogue::canvas_to_rgba8(canvas), x, y);
}
constexpr Rgba rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }
// Alpha 0 marks a pixel nothing was drawn on; black made by rgb() has alpha 255 and compares
// unequal.
constexpr Rgba kClear = {0, 0, 0, 0};
constexpr Rgba kTrack = rgb(0x35, 0x4b, 0x5c);
constexpr Rgba kThumb = rgb(0x5b, 0x70, 0x80);
constexpr Rgba kEdgeDark = rgb(2, 2, 2);
constexpr Rgba kEdgeLight = rgb(0xa0, 0x87, 0x69);
constexpr Rgba kIcon = rgb(0, 0, 255);
constexpr Rgba kWhite = rgb(255, 255, 255);

// Sets only the entries, top and cursor. The row count keeps its default, and the gauge cases and
// the item list rely on that being six. The low byte of an entry is the item id.
shop::ShopList list_of(std::vector<std::uint16_t> entries, std::uint8_t top = 0, std::uint8_t cursor = 0) {
    shop::ShopList l;
    l.entries = std::move(entries);
    l.top = top;
    l.cursor = cursor;
    return l;
}

// The origin (124, 22) plus the offset (154, 24) gives (278, 46), and the track begins one pixel
// further in. Its edges are dark above and light below, the thumb's the other way round. The
// expected rows fit a thumb of 90 * 6 / 12 - 2 = 43 pixels that starts at 48 + 90 * top / entries:
// from entry 6 that is 48 + 45 = 93, down to 135.
TEST(ShopGauge, TheThumbShowsTheVisibleShare) {
    // Drawn from the item list's origin: the track at (279, 47), 6 x 90.
    const struct {
        const char* what;
        std::size_t entries;
        std::uint8_t top;
        std::int32_t thumb_top, thumb_bottom;  // the thumb's edge rows
        // A thumb that touches an end of the track has the track's own edge as its neighbour;
        // elsewhere the plain track colour shows.
        Rgba above, below;                     // what lies next to them
    } cases[] = {
        {"3 entries in 6 rows: as tall as the track less 2", 3, 0, 48, 135, kEdgeDark, kEdgeLight},
        {"12 entries from 6: the lower half", 12, 6, 93, 135, kTrack, kEdgeLight},
        {"12 entries from 0: the upper half", 12, 0, 48, 90, kEdgeDark, kTrack},
    };
    for (const auto& c : cases) {
        dialogue::Canvas canvas(320, 240);
        draw_gauge(canvas, list_of(std::vector<std::uint16_t>(c.entries, 1), c.top), {124, 22}, {154, 24, 6, 90});
        EXPECT_EQ(pixel(canvas, 281, 47), kEdgeDark) << c.what << ": the track's top";
        EXPECT_EQ(pixel(canvas, 281, 136), kEdgeLight) << c.what << ": the track's bottom";
        EXPECT_EQ(pixel(canvas, 281, c.thumb_top), kEdgeLight) << c.what;
        EXPECT_EQ(pixel(canvas, 281, c.thumb_top - 1), c.above) << c.what;
        // Three rows down and one column over, so that the sample hits the thumb's fill and not
        // its light edge.
        EXPECT_EQ(pixel(canvas, 282, c.thumb_top + 3), kThumb) << c.what;
        EXPECT_EQ(pixel(canvas, 281, c.thumb_bottom), kEdgeDark) << c.what;
        EXPECT_EQ(pixel(canvas, 281, c.thumb_bottom + 1), c.below) << c.what;
    }
}

// With zero entries and zero rows there is no share to work out. A thumb of full height would
// cover row 60, so the track colour there shows that none was drawn.
TEST(ShopGauge, NoEntriesAndNoRowsDrawTheTrackAlone) {
    dialogue::Canvas canvas(320, 240);
    shop::ShopList empty;
    empty.rows = 0;
    draw_gauge(canvas, empty, {124, 22}, {154, 24, 6, 90});
    EXPECT_EQ(pixel(canvas, 281, 60), kTrack);
    EXPECT_EQ(pixel(canvas, 281, 47), kEdgeDark);
}

struct Fixture {
    font::Font font = test::synthetic_font();
    vram::Vram vram = vram::new_vram();
    // One zero for each possible one-byte id, which keeps the icons on palette row 0, the row that
    // the constructor fills.
    std::vector<std::uint8_t> palette_rows = std::vector<std::uint8_t>(256, 0);

    Fixture() {
        // Every icon cell of the sheet is blue in palette row 0, and the
        // labels' texels are the header palette's colour 1.
        test::put_clut(vram, dialogue::kItemIconClut, {0, 0x7c00});
        // Every texel of the page gets colour 1, so a blue pixel tells that an icon was drawn and
        // how far it reaches, but not which icon it was.
        for (std::uint32_t v = 0; v < 256; ++v) {
            test::put_texels4(vram, dialogue::kItemIconPage, 0, v, std::vector<std::uint8_t>(256, 1));
        }
        // In the 15-bit colour format the low five bits are red, so 0x001f comes out as rgb(255,
        // 0, 0); 0x7c00 above sets the top five, blue.
        test::put_clut(vram, dialogue::kShopHeaderClut, {0, 0x001f});
    }
    dialogue::ShopAssets assets() const {
        return dialogue::ShopAssets{font, vram, std::nullopt, 0, {}, {}, {}, {}, palette_rows};
    }
};

TEST(ItemListScreen, RowsIconsAndTheHighlight) {
    const Fixture f;
    ItemList items;
    // Eight entries for six rows, so the last two must stay hidden. The shift binds tighter than
    // the bar: 1 | 5 << 8 is id 1 with 5 in the high byte. Rows are 18 pixels apart, which puts
    // the icon samples at 40, 58, 76 and so on to 130.
    items.list = list_of({1 | 5 << 8, 255, 2 | 0x80 << 8, 3, 4, 5, 6, 7}, 0, 2);
    const Bytes image = render(items, f.assets(), {}).value();
    EXPECT_EQ(pixel(image, 132, 27), rgb(255, 0, 0)) << "the first label";
    EXPECT_EQ(pixel(image, 252, 27), rgb(255, 0, 0)) << "the second label";
    EXPECT_EQ(pixel(image, 132, 40), kIcon) << "row 0's icon";
    EXPECT_NE(pixel(image, 132, 58), kIcon) << "id 255 leaves its row empty";
    // Searches the whole text area of row 1 for the text colour, since a single sample could fall
    // between the strokes of a glyph and pass by chance.
    EXPECT_FALSE([&] {
        for (std::int32_t x = 150; x < 282; ++x) {
            for (std::int32_t y = 59; y < 71; ++y) {
                if (pixel(image, x, y) == kWhite) return true;
            }
        }
        return false;
    }()) << "and writes no text there";
    EXPECT_EQ(pixel(image, 132, 76), kIcon) << "row 2's icon";
    EXPECT_EQ(pixel(image, 132, 130), kIcon) << "row 5, the last shown";
    EXPECT_NE(pixel(image, 132, 148), kIcon) << "no seventh row";
    // The highlight on row 2: light on its left and top, dark on its right.
    EXPECT_EQ(pixel(image, 129, 77), rgb(0xb0, 0xb0, 0xb0));
    EXPECT_EQ(pixel(image, 275, 77), rgb(0x12, 0x12, 0x12));
    EXPECT_EQ(pixel(image, 281, 47), kEdgeDark) << "the scroll bar";
}

// Icons are 16 x 16 cells starting at (132, 40). The low four bits of the id pick the sheet's
// column and the high four its row; column 15 loses its last pixel column and row 15 its last
// pixel row. So 0x1f is narrow and 0xf0 is low. The last case is 254 because 255 means an empty
// row.
TEST(ItemListScreen, ShortIconCells) {
    const Fixture f;
    const struct {
        std::uint8_t id;
        bool full_width, full_height;
    } cases[] = {{0x11, true, true}, {0x1f, false, true}, {0xf0, true, false}, {0xff - 1, true, false}};
    for (const auto& c : cases) {
        ItemList items;
        items.list = list_of({static_cast<std::uint16_t>(c.id | 1 << 8)});
        const Bytes image = render(items, f.assets(), {}).value();
        // Column 14 and row 14 of the cell belong to the short icons too, so this pixel is blue in
        // each case.
        EXPECT_EQ(pixel(image, 146, 54), kIcon) << int(c.id);
        EXPECT_EQ(pixel(image, 147, 50) == kIcon, c.full_width) << int(c.id) << ": column 15";
        EXPECT_EQ(pixel(image, 140, 55) == kIcon, c.full_height) << int(c.id) << ": row 15";
    }
}

TEST(ItemListScreen, WithoutAListOnlyThePrompt) {
    const Fixture f;
    ItemList items;
    const Bytes nothing = render(items, f.assets(), {}).value();
    // All bytes zero means that even the alpha is untouched: no window and no background.
    EXPECT_EQ(nothing, Bytes(std::size_t{320} * 240 * 4, 0));

    items.prompt = true;
    items.choice = 1;
    // The question comes first and the answers share the second line; choice 1 is the second
    // answer, "No".
    const std::vector<Bytes> lines = {text::ascii_to_sjis("Drop it"), text::ascii_to_sjis("Yes No")};
    const Bytes prompt = render(items, f.assets(), lines).value();
    EXPECT_EQ(pixel(prompt, 200, 30), kClear) << "no list window";
    EXPECT_NE(pixel(prompt, 110, 105), kClear) << "the prompt's window";
    EXPECT_EQ(pixel(prompt, 203, 125), rgb(0x12, 0x12, 0x12)) << "the cursor on choice 1";
}

TEST(ShopScreenRecord, WhatTheScreensReadOfACounter) {
    shop::ShopCounter keeper;
    keeper.kind = shop::ShopKind::Keeper;
    keeper.list = list_of({1 | 0x84 << 8}, 0, 0);
    // A keeper's second list becomes the second panel. The Kepra counter below fills the same
    // field, but there it arrives as the targets and the second panel stays unset.
    keeper.list2 = list_of({2 | 0x83 << 8, 3}, 0, 1);
    keeper.keeper_side = 1;
    keeper.catalog = std::vector<std::uint8_t>(3 * shop::kGoodsRecordSize, 0);
    // Low byte first: 0x012c = 300. Prices are looked up by item id and not by list row, hence
    // prices[1] below.
    keeper.catalog[12] = 0x2c;  // item 1: 300
    keeper.catalog[13] = 0x01;
    keeper.catalog[16] = 40;  // merit price 40
    const dialogue::ShopScreen k = screen_of(keeper);
    EXPECT_EQ(k.kind, dialogue::kShopKeeper);
    ASSERT_TRUE(k.list && k.second);
    EXPECT_FALSE(k.targets);
    EXPECT_EQ(k.second->entries, keeper.list2->entries);
    EXPECT_EQ(k.second->cursor, 1);
    EXPECT_EQ(k.active_panel, 1);
    ASSERT_EQ(k.prices.size(), 3u);
    EXPECT_EQ(k.prices[1].price, 300);
    EXPECT_EQ(k.prices[1].merit_price, 40);
    EXPECT_EQ(k.quantity.mode, dialogue::kNoQuantity) << "no deal open";

    shop::ShopCounter kepra;
    kepra.kind = shop::ShopKind::Kepra;
    kepra.list = list_of({44});
    kepra.list2 = list_of({1});
    // The flag bytes turn into bools, one mark for each page.
    kepra.page_flags = {0, 1, 0};
    const dialogue::ShopScreen t = screen_of(kepra);
    ASSERT_TRUE(t.targets);
    EXPECT_FALSE(t.second);
    EXPECT_EQ(t.targets->entries, std::vector<std::uint16_t>{1});
    EXPECT_EQ(t.new_marks, (std::array<bool, 3>{false, true, false}));

    shop::ShopCounter cards;
    cards.kind = shop::ShopKind::CardSell;
    // The expectations below pin 150 as the unit price, 7 as the id and 2 as the quantity; the 4
    // is not checked. The last value repeats the counter's kind.
    cards.deal = {150, 7, 4, 2, static_cast<std::uint8_t>(shop::ShopKind::CardSell)};
    cards.screen_open = true;
    cards.confirm_open = true;
    // The "no" flag turns into choice 1, the same numbering as in the item list's prompt.
    cards.confirm_no = true;
    cards.song = 4;
    const dialogue::ShopScreen c = screen_of(cards);
    EXPECT_EQ(c.quantity.mode, dialogue::kCardQuantity);
    EXPECT_EQ(c.quantity.id, 7);
    EXPECT_EQ(c.quantity.unit_price, 150);
    EXPECT_EQ(c.quantity.quantity, 2);
    EXPECT_TRUE(c.title);
    EXPECT_TRUE(c.confirm);
    EXPECT_EQ(c.choice, 1);
    EXPECT_EQ(c.track, 4);

    shop::ShopCounter schedule;
    schedule.kind = shop::ShopKind::Schedule;
    shop::TournamentSchedule s;
    // Every day holds the same value, so the check on days[29] shows that the days are carried
    // over, but not that their order is kept.
    s.days.fill(0x41);
    s.day_value = 28;
    s.column = 3;
    s.row = 2;
    s.open = true;
    schedule.schedule = s;
    const dialogue::ShopScreen cal = screen_of(schedule);
    ASSERT_TRUE(cal.schedule);
    EXPECT_EQ(cal.schedule->first_day, 28);
    EXPECT_EQ(cal.schedule->column, 3);
    EXPECT_EQ(cal.schedule->row, 2);
    EXPECT_TRUE(cal.schedule->shown);
    EXPECT_EQ(cal.schedule->days[29], 0x41);
}

}  // namespace
}  // namespace kq::shop_draw
