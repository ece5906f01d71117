// The shop screens: the row lines of every kind, the quantity line, the
// calendar's lines, and pixel probes of the four renderers on a VRAM and a
// font built here.
#include "formats/text/shop_screens.hpp"

#include <gtest/gtest.h>

#include "formats/text/text.hpp"
#include "support/font_builder.hpp"
#include "support/golden_image.hpp"
#include "support/shop_sprites.hpp"
#include "support/vram_builder.hpp"

namespace kq::dialogue {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

// Expected text goes through the library's own converter, so these tests check how a line is put
// together and not the conversion itself.
Bytes sj(const char* s) { return text::ascii_to_sjis(s); }

// Bytes joined: text pieces as they are.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes codes(std::initializer_list<std::uint8_t> bytes) { return Bytes(bytes); }
// The count is in character codes, not bytes; push_code decides how a code is stored.
Bytes spaces(std::size_t n) {
    Bytes out;
    for (std::size_t k = 0; k < n; ++k) text::push_code(out, text::kSpace);
    return out;
}
// Control codes that the line builders place between pieces of text. Tab and half are followed by
// a zero argument, so a zero byte does not by itself mean the end of a line. Rows close with the
// single zero of kEnd, while the calendar's lines close with two and spell them out.
const Bytes kTab = codes({12, 0});
const Bytes kHalf = codes({15, 0});
const Bytes kEnd = codes({0});
// A colour change is the code 1 followed by the colour number. The pixel tests below show 1 as
// white, 3 as green and 7 as cyan.
Bytes colour(std::uint8_t c) { return codes({1, c}); }

// Reads one pixel from rows of four bytes per pixel. There is no range check, and a negative
// coordinate would turn into a huge index, so probes must stay on the screen. On a 320-pixel row,
// (40, 30) starts at byte 4 * (30 * 320 + 40) = 38560.
Rgba pixel(const Bytes& rgba, std::int32_t x, std::int32_t y) {
    const std::size_t i = 4 * (static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x));
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}
constexpr Rgba rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }
// Alpha 0 marks a pixel nothing was drawn on. The rgb helper sets alpha to 255, so drawn black and
// clear never compare equal.
constexpr Rgba kClear = {0, 0, 0, 0};
constexpr Rgba kLight = rgb(0xb0, 0xb0, 0xb0);
constexpr Rgba kDarkBevel = rgb(0x12, 0x12, 0x12);
constexpr Rgba kWhite = rgb(255, 255, 255);

// Whether any pixel of the rectangle has the colour.
bool any_of(const Bytes& rgba, PixelRect r, Rgba c) {
    // The right and bottom edges are exclusive. Text is probed this way because its exact pixels
    // depend on the glyph shapes; the tests only ask whether its colour shows up inside the box.
    for (std::int32_t y = r.y; y < r.y + r.height; ++y) {
        for (std::int32_t x = r.x; x < r.x + r.width; ++x) {
            if (pixel(rgba, x, y) == c) return true;
        }
    }
    return false;
}

// Sprite colours by palette index of the header palette: each header
// sprite's source is filled with its own index (shop_sprites.hpp).
Rgba header_colour(std::size_t index) {
    // The palette word holds red in its low five bits, then green, then blue. Each channel is
    // widened by repeating its top bits, so 31 becomes 31 << 3 | 31 >> 2 = 255 and 0x7c00 is pure
    // blue.
    const std::uint16_t c = test::kShopHeaderColours[index];
    return rgb(expand5_replicate(c), expand5_replicate(c >> 5), expand5_replicate(c >> 10));
}

// The data behind every screen in these tests. The names come from the synthetic font: item 1 is
// "Fish", items 2 and 3 are "N2" and "N3", and creatures 0, 1 and 2 are "Tamer", "Bolt" and
// "Fang".
struct Fixture {
    font::Font font = test::synthetic_font();
    vram::Vram vram = vram::new_vram();
    std::vector<Bytes> destinations;
    std::vector<std::uint8_t> cards;
    // All zero, so each item uses palette row 0 and the one palette written below is enough for
    // the icons.
    std::vector<std::uint8_t> palette_rows = std::vector<std::uint8_t>(128, 0);

    Fixture() {
        test::put_shop_header_sprites(vram);
        // Item 1's icon (palette row 0) in blue; the card icons of rarity 0
        // and 2 in red.
        test::put_clut(vram, kItemIconClut, {0, 0x7c00});
        for (std::uint32_t row = 0; row < 16; ++row) {
            // The icon occupies 16 x 16 texels from column 16 of the page. All are index 1, so any
            // pixel of it shows the blue above.
            test::put_texels4(vram, kItemIconPage, 16, row, std::vector<std::uint8_t>(16, 1));
        }
        test::put_clut(vram, kShopCardClut, {0, 0x001f});
        for (std::uint32_t row = 0; row < 12; ++row) {
            test::put_texels4(vram, kShopSpritePage, 0, 192 + row, std::vector<std::uint8_t>(36, 1));
        }
        // With only two destinations, a Skyrel row for a higher id has no name to show. Card
        // records below are four bytes each, with the creature in byte 2 and the rarity in byte 3.
        destinations = {sj("Town"), sj("Port")};
        // Card 0: creature 1 ("Bolt"), rarity 0; card 1: creature 2 ("Fang"),
        // rarity 2; card 2: rarity 7.
        cards = {0, 0, 1, 0, 0, 0, 2, 2, 0, 0, 1, 7};
    }

    // The five numbers are the card prices for rarity 0 to 4. Card 1 has rarity 2 and so costs
    // 300; a rarity of 7 is past the list and costs 0.
    ShopAssets assets() const {
        return ShopAssets{
            font,        vram, std::nullopt, 0, destinations, {sj("Yes"), sj("No")}, cards, {100, 200, 300, 400, 500},
            palette_rows};
    }
};

// Each entry is the price followed by the merit price. The values are picked for their edges: 101
// is odd, so half of it shows as 50, and 12345 does not fit four digits and shows as 9999.
ShopScreen with_prices() {
    ShopScreen shop;
    shop.prices.resize(8);
    shop.prices[1] = {300, 40};
    shop.prices[2] = {101, 0};
    shop.prices[3] = {12345, 0};
    return shop;
}

TEST(ShopScreenLines, TheRowOfEachKind) {
    const Fixture f;
    const ShopAssets assets = f.assets();
    // An entry packs the id in its low byte and flags or a count in its high byte; the shift binds
    // tighter than the or, so 1 | 1 << 8 is 0x0101. Buy kinds use bit 0 for "can be bought", and
    // CardBuy adds bit 1 for "new". Sell and Recycle use bit 7 as the flag and the low seven bits
    // as the count: (0x80 | 5) << 8 is a sellable stack of 5. Skyrel keeps its flag in bit 7 of
    // the low byte, beside the id.
    const struct {
        const char* what;
        std::uint8_t kind;
        std::uint16_t entry;
        Bytes expected;
    } cases[] = {
        {"a Buy row that can be bought", kShopBuy, 1 | 1 << 8,
         cat({colour(1), sj("Fish"), kTab, spaces(1), sj(" 300"), spaces(2), kEnd})},
        {"a Buy row that cannot", kShopBuy, 1,
         cat({colour(3), sj("Fish"), kTab, spaces(1), sj(" 300"), spaces(2), kEnd})},
        {"a price past four digits", kShopBuy, 3 | 1 << 8,
         cat({colour(1), sj("N3"), kTab, spaces(1), sj("9999"), spaces(2), kEnd})},
        {"Merit shows the merit price", kShopMerit, 1 | 1 << 8,
         cat({colour(1), sj("Fish"), kTab, spaces(1), sj("  40"), spaces(2), kEnd})},
        {"a Sell row that sells at half", kShopSell, 2 | (0x80 | 5) << 8,
         cat({colour(1), sj("N2"), kTab, spaces(1), sj("  50"), spaces(2), sj(" 5"), spaces(1), kEnd})},
        {"a Sell row below 128 shows four dashes", kShopSell, 2 | 5 << 8,
         cat({colour(3), sj("N2"), kTab, spaces(1), codes({0x81, 0x7c, 0x81, 0x7c, 0x81, 0x7c, 0x81, 0x7c}), spaces(1),
              sj(" 5"), spaces(1), kEnd})},
        {"Recycle shows the whole price and the count", kShopRecycle, 1 | (0x80 | 12) << 8,
         cat({colour(1), sj("Fish"), kTab, spaces(1), sj(" 300"), spaces(2), sj("12"), spaces(1), kEnd})},
        {"MeritCards: the card's creature and the count", kShopMeritCards, 0 | 3 << 8,
         cat({colour(1), sj("Bolt"), kTab, spaces(1), sj(" 3"), kEnd})},
        {"CardBuy that can be bought and is new", kShopCardBuy, 1 | 3 << 8,
         cat({colour(7), sj("Fang"), kTab, spaces(1), sj(" 300"), kEnd})},
        {"CardBuy that can be bought", kShopCardBuy, 1 | 1 << 8,
         cat({colour(1), sj("Fang"), kTab, spaces(1), sj(" 300"), kEnd})},
        {"CardBuy that cannot: a rarity past 4 costs 0", kShopCardBuy, 2 | 2 << 8,
         cat({colour(3), sj("Bolt"), kTab, spaces(1), sj("   0"), kEnd})},
        {"CardBuy of a card without a record: the class-4 price, creature 0", kShopCardBuy, 9 | 1 << 8,
         cat({colour(1), sj("Tamer"), kTab, spaces(1), sj(" 500"), kEnd})},
        {"CardSell at half the rarity price", kShopCardSell, 1 | 4 << 8,
         cat({colour(1), sj("Fang"), kTab, spaces(1), sj(" 150"), spaces(1), sj(" 4"), kEnd})},
        {"the jukebox's playing song", kShopJukebox, 0,
         cat({colour(6), sj(" 1"), spaces(1), sj("Song"), spaces(14), kEnd})},
        {"another song", kShopJukebox, 1, cat({colour(1), sj(" 2"), spaces(1), sj("N1"), spaces(16), kEnd})},
        {"a Skyrel row it can afford", kShopSkyrel, 1 | 0x80,
         cat({colour(1), sj("Port"), spaces(14), kHalf, sj("1000"), kEnd})},
        {"Skyrel id 10 has no name and costs row 4's fare", kShopSkyrel, 10,
         cat({colour(3), spaces(18), kHalf, sj("2500"), kEnd})},
    };
    // Track 0 makes song 0 the playing one, which gets colour 6. Songs are numbered from 1 on
    // screen, and names in the jukebox and Skyrel rows are padded to 18 characters: "Song" takes
    // 14 spaces and "N1" takes 16.
    for (const auto& c : cases) {
        ShopScreen shop = with_prices();
        shop.kind = c.kind;
        shop.track = 0;
        EXPECT_EQ(shop_row_line(shop, assets, c.entry), c.expected) << c.what;
    }
}

TEST(ShopScreenLines, TheQuantityLine) {
    const Fixture f;
    const ShopAssets assets = f.assets();
    ShopScreen shop;
    // The fields are kind, id, unit price and count. No price table is set in this test, so the
    // unit price comes from the quantity itself. The line gives five characters to the price, two
    // to the count and six to the total, here 250 * 5 = 1250.
    shop.quantity = {kShopBuy, 1, 250, 5};
    EXPECT_EQ(quantity_line(shop, assets), cat({sj("Fish"), kTab, sj("  250"), sj(" 5"), sj("  1250"), kEnd}));
    // The product is 1250000, which does not fit six digits, so the total stops at 999999 instead
    // of losing its leading digits.
    shop.quantity = {kShopBuy, 1, 5000, 250};
    EXPECT_EQ(quantity_line(shop, assets), cat({sj("Fish"), kTab, sj(" 5000"), sj("99"), sj("999999"), kEnd}))
        << "5000 x 250 totals 999999 (and the count shows its largest two digits)";
    // This kind reads the id as a card: card 1 leads to creature 2, "Fang", whereas item 1 would
    // be "Fish".
    shop.quantity = {kCardQuantity, 1, 150, 2};
    EXPECT_EQ(quantity_line(shop, assets), cat({sj("Fang"), kTab, sj("  150"), sj(" 2"), sj("   300"), kEnd}))
        << "a card sale names the card's creature";
}

TEST(ShopScreenLines, TheCalendar) {
    ShopSchedule schedule;
    // Days are stored from 0 and shown from 1, so 28 prints as 29. The five columns wrap after 30
    // back to 1.
    schedule.first_day = 28;
    EXPECT_EQ(schedule_days_line(schedule),
              cat({colour(1), sj("29"), sj("30"), sj(" 1"), sj(" 2"), sj(" 3"), codes({0, 0})}));

    // 255 is a day without a cup and prints two spaces in colour 1. The array runs column by
    // column with six rows in each, so column c, row r is at 6 * c + r, and 0, 6, 12 and 18 are
    // row 0 of the first four columns.
    schedule.days.fill(255);
    schedule.days[0] = 0x02;   // row 0, column 0: cup 2 (two characters), below 64
    schedule.days[6] = 0x41;   // row 0, column 1: cup 1 (one character), open to register
    schedule.days[12] = 0x81;  // row 0, column 2: bit 7 only
    schedule.days[18] = 0x3f;  // row 0, column 3: a cup past the names
    const std::vector<Bytes> names = {sj("AA"), sj("B"), sj("CC")};
    // The low six bits give the cup and the bits above them the colour: 0x41 is cup 1 in colour 7,
    // 0x81 the same cup in colour 1. A one-character name is followed by a half step so that the
    // columns stay aligned. Cup 63 has no name and leaves only its colour code.
    EXPECT_EQ(schedule_row_line(schedule, 0, names),
              cat({colour(3), sj("CC"), colour(7), sj("B"), kHalf, colour(1), sj("B"), kHalf, colour(3), colour(1),
                   spaces(2), codes({0, 0})}));
    // Row 5 reads days 5, 11, 17, 23 and 29, which are all still 255.
    EXPECT_EQ(schedule_row_line(schedule, 5, names),
              cat({colour(1), spaces(2), colour(1), spaces(2), colour(1), spaces(2), colour(1), spaces(2), colour(1),
                   spaces(2), codes({0, 0})}));
}

TEST(ShopScreenLines, CardNames) {
    const Fixture f;
    EXPECT_EQ(card_name(f.font, f.cards, 1), sj("Fang"));
    // Twelve bytes hold three records, so card 3 is the first without one. A missing record falls
    // back to creature 0, but a record that names an unknown creature, as below, gives an empty
    // name.
    EXPECT_EQ(card_name(f.font, f.cards, 3), sj("Tamer")) << "past the table: creature 0";
    const std::vector<std::uint8_t> cut = {0, 0, 200, 0};
    EXPECT_EQ(card_name(f.font, cut, 0), Bytes()) << "a creature past the names";
}

// The number of rows shown is separate from the number of entries, so a test can give a list more
// entries than the screen has room for.
ShopRows rows(std::vector<std::uint16_t> entries, std::uint8_t cursor = 0, std::uint8_t shown = 6) {
    ShopRows r;
    r.entries = std::move(entries);
    r.cursor = cursor;
    r.rows = shown;
    return r;
}

TEST(ShopScreens, EachLayoutsHeaderSpritesCursorAndFirstIcon) {
    const Fixture f;
    const ShopAssets assets = f.assets();
    struct Sprite {
        std::int32_t x, y;
        std::size_t colour;
    };
    // Positions differ by layout, so each kind carries its own probes. Card icons are probed two
    // pixels further right and down than item icons: CardBuy at (115, 42) against Buy at (113,
    // 40).
    const struct {
        std::uint8_t kind;
        std::vector<Sprite> sprites;
        std::int32_t bar_left, bar_top, bar_right;
        std::int32_t icon_x, icon_y;  // 0: no icon
        Rgba icon;
    } cases[] = {
        {kShopBuy, {{113, 27, 1}, {233, 27, 2}}, 110, 39, 280, 113, 40, rgb(0, 0, 255)},
        {kShopSell, {{97, 27, 1}, {217, 27, 2}, {271, 27, 7}}, 94, 39, 296, 97, 40, rgb(0, 0, 255)},
        {kShopRecycle, {{97, 27, 1}, {217, 27, 2}, {271, 27, 7}}, 94, 39, 296, 97, 40, rgb(0, 0, 255)},
        {kShopMerit, {{113, 27, 1}, {233, 27, 6}}, 110, 39, 280, 113, 40, rgb(0, 0, 255)},
        {kShopMeritCards, {{132, 27, 1}, {252, 27, 7}}, 129, 39, 275, 134, 42, rgb(255, 0, 0)},
        {kShopCardBuy, {{113, 27, 1}, {233, 27, 2}}, 110, 39, 280, 115, 42, rgb(255, 0, 0)},
        {kShopCardSell, {{97, 27, 1}, {217, 27, 2}, {271, 27, 7}}, 94, 39, 296, 99, 42, rgb(255, 0, 0)},
        {kShopJukebox, {{97, 27, 3}, {127, 27, 4}}, 94, 39, 296, 0, 0, {}},
        {kShopSkyrel, {{97, 25, 5}, {251, 25, 6}}, 94, 37, 296, 0, 0, {}},
    };
    for (const auto& c : cases) {
        ShopScreen shop = with_prices();
        shop.kind = c.kind;
        // Two equal rows with id 1 and bit 7 of the high byte set. Id 1 means item 1 with its blue
        // icon, or card 1 of rarity 2 with its red one, so the same list suits all the kinds.
        shop.list = rows({1 | 0x80 << 8, 1 | 0x80 << 8}, 1);
        const Bytes image = render_shop_screen(shop, assets, {}, false).value();
        ASSERT_EQ(image.size(), std::size_t{kScreenWidth} * kScreenHeight * 4);
        for (const Sprite& s : c.sprites) {
            EXPECT_EQ(pixel(image, s.x, s.y), header_colour(s.colour)) << int(c.kind) << " at " << s.x;
            // The pixel to the left must differ, which pins the sprite's left edge; a sprite
            // placed too far left would still pass the first check.
            EXPECT_NE(pixel(image, s.x - 1, s.y), header_colour(s.colour)) << int(c.kind) << " left of " << s.x;
        }
        // The cursor on row 1: light on its left and top, dark on its right
        // and bottom.
        const std::int32_t top = c.bar_top + 18;
        // Rows are 18 pixels apart. For Buy the bar's top is 39 + 18 = 57 and its bottom 75,
        // running from x 110 to 280. Each edge is probed away from the corners, where the light
        // and dark lines meet.
        EXPECT_EQ(pixel(image, c.bar_left, top + 1), kLight) << int(c.kind);
        EXPECT_EQ(pixel(image, c.bar_left + 20, top), kLight) << int(c.kind);
        EXPECT_EQ(pixel(image, c.bar_right, top + 1), kDarkBevel) << int(c.kind);
        EXPECT_EQ(pixel(image, c.bar_left + 20, top + 18), kDarkBevel) << int(c.kind);
        EXPECT_NE(pixel(image, c.bar_left - 1, top + 1), kLight) << int(c.kind);
        if (c.icon_x != 0) {
            EXPECT_EQ(pixel(image, c.icon_x, c.icon_y), c.icon) << int(c.kind);
            EXPECT_NE(pixel(image, c.icon_x - 1, c.icon_y), c.icon) << int(c.kind);
        }
    }
}

TEST(ShopScreens, TheTitleTheQuantityBoxAndTheYesNoCursor) {
    const Fixture f;
    const ShopAssets assets = f.assets();
    ShopScreen shop;
    const Bytes clear = render_shop_screen(shop, assets, {}, false).value();
    EXPECT_EQ(pixel(clear, 40, 30), kClear) << "no title window while the screen is closed";

    // From here on the same shop is changed step by step, so each picture also depends on the
    // fields set before it.
    shop.title = true;
    const Bytes title = cat({colour(1), sj("Shop"), kEnd});
    const Bytes titled = render_shop_screen(shop, assets, title, true).value();
    EXPECT_NE(pixel(titled, 40, 30), kClear);
    EXPECT_TRUE(any_of(titled, {14, 26, 72, 12}, kWhite)) << "the title's first half";

    // Item 1 at 250 each, five of them: the icon is the blue one of the fixture and the total
    // drawn in the box is 1250.
    shop.quantity = {kShopBuy, 1, 250, 5};
    const Bytes box = render_shop_screen(shop, assets, {}, false).value();
    EXPECT_EQ(pixel(box, 103, 83), rgb(0, 0, 255)) << "the item's icon";
    EXPECT_EQ(pixel(box, 150, 102), rgb(160, 135, 105)) << "the upper groove";
    EXPECT_EQ(pixel(box, 181, 120), rgb(2, 2, 2)) << "the sunken frame's top";
    EXPECT_EQ(pixel(box, 180, 125), rgb(2, 2, 2)) << "the sunken frame's left";
    EXPECT_EQ(pixel(box, 182, 133), rgb(160, 135, 105)) << "the sunken frame's bottom";
    EXPECT_TRUE(any_of(box, {157, 143, 48, 12}, kWhite)) << "the total";

    shop.quantity = {};
    shop.confirm = true;
    // The two answers lie 47 pixels apart, so the chosen one's right edge is at x 156 or 203 and
    // the light probe 40 pixels to its left at 116 or 163. The other position must not show the
    // dark edge, so only one answer can carry the cursor.
    for (const std::uint8_t choice : {0, 1}) {
        shop.choice = choice;
        const Bytes image = render_shop_screen(shop, assets, {}, false).value();
        const std::int32_t on = 156 + 47 * choice;
        const std::int32_t off = 156 + 47 * (1 - choice);
        EXPECT_EQ(pixel(image, on, 125), kDarkBevel) << int(choice);
        EXPECT_EQ(pixel(image, on - 40, 125), kLight) << int(choice);
        EXPECT_NE(pixel(image, off, 125), kDarkBevel) << int(choice);
        EXPECT_TRUE(any_of(image, {112, 104, 96, 12}, kWhite)) << "the first line";
    }
}

TEST(ShopScreens, TheKeepersTwoPanels) {
    const Fixture f;
    const ShopAssets assets = f.assets();
    ShopScreen shop;
    shop.kind = kShopKeeper;
    // Flag bit 7 plus a count of 4, on a list that shows five rows. The second list is left unset
    // for the first picture.
    shop.list = rows({1 | (0x80 | 4) << 8}, 0, 5);
    const std::array<Bytes, 2> titles{cat({colour(1), sj("Kept"), kEnd}), cat({colour(1), sj("Bag"), kEnd})};
    const Bytes one = render_shop_detail(shop, assets, titles).value();
    EXPECT_NE(pixel(one, 20, 100), kClear);
    EXPECT_EQ(pixel(one, 200, 100), kClear) << "no second list, no second panel";

    // The second entry has a count of 3 but no bit 7, so its row comes out in colour 3, green. The
    // cursor sits on that row.
    shop.second = rows({2 | (0x80 | 7) << 8, 1 | 3 << 8}, 1, 5);
    // The active panel changes the brightness of the fills only; both cursors are drawn either
    // way. The panels start at x 8 and x 160, so with panel 0 active the lit probe is at x 148 and
    // the dim one at x 300, both above the rows.
    for (const std::uint8_t active : {0, 1}) {
        shop.active_panel = active;
        const Bytes image = render_shop_detail(shop, assets, titles).value();
        const Rgba lit = pixel(image, (active == 0 ? 8 : 160) + 140, 30);
        const Rgba dim = pixel(image, (active == 0 ? 160 : 8) + 140, 30);
        EXPECT_GT(lit[2], dim[2]) << "the active panel's fill (0xFF8080: blue 255), panel " << int(active);
        // Rows start at y 56 and are 18 pixels apart, so the left edge of row 1 is probed at y 56
        // + 18 + 8 = 82.
        EXPECT_EQ(pixel(image, 160 + 5, 56 + 18 + 8), kLight) << "the bag's cursor on row 1";
        EXPECT_EQ(pixel(image, 8 + 5, 56 + 8), kLight) << "the keeper's cursor on row 0";
        EXPECT_EQ(pixel(image, 8 + 8, 45), header_colour(1));
        EXPECT_EQ(pixel(image, 160 + 110, 45), header_colour(7));
        EXPECT_EQ(pixel(image, 160 + 4, 43), rgb(105, 135, 160)) << "a header box's top";
        EXPECT_EQ(pixel(image, 160 + 106, 53), rgb(2, 2, 2)) << "a header box's bottom right";
        EXPECT_TRUE(any_of(image, {8 + 8, 58, 132, 12}, kWhite)) << "the kept row";
        EXPECT_TRUE(any_of(image, {160 + 8, 58 + 18, 132, 12}, rgb(0, 255, 0))) << "a bag row in colour 3";
    }
}

TEST(ShopScreens, TheExchangeListOfThreeRows) {
    const Fixture f;
    const ShopAssets assets = f.assets();
    ShopScreen shop;
    shop.kind = kShopKepra;
    // Four entries for three visible rows. The third has no bit 7 and is drawn in green; the
    // fourth has it, so it would be white if it were drawn.
    shop.list = rows({1 | 0x80 << 8, 2 | 0x80 << 8, 3, 4 | 0x80 << 8}, 2, 3);
    // Every byte must be 0, so neither the frame nor a part of the list may appear before there is
    // something to exchange for.
    EXPECT_EQ(render_shop_list(shop, assets, {}, false).value(),
              Bytes(std::size_t{kScreenWidth} * kScreenHeight * 4, 0))
        << "without its targets the picture is clear";

    shop.targets = rows({5, 6, 7, 8});
    // One flag for each visible row; only row 1 gets the mark.
    shop.new_marks = {false, true, false};
    const Bytes image = render_shop_list(shop, assets, cat({colour(1), sj("Trade"), kEnd}), true).value();
    const Rgba cyan = rgb(0, 255, 255);  // colour 7, the mark's
    for (std::int32_t r = 0; r < 3; ++r) {
        // The mark has its own 12-pixel column to the left of the names, and the name probe starts
        // at x 84, so a cyan mark cannot be mistaken for row text.
        const PixelRect mark{72, 67 + 18 * r, 12, 12};
        EXPECT_EQ(any_of(image, mark, cyan), r == 1) << "row " << r;
        EXPECT_TRUE(any_of(image, {84, 67 + 18 * r, 200, 12}, r == 2 ? rgb(0, 255, 0) : kWhite)) << "row " << r;
    }
    EXPECT_EQ(pixel(image, 77, 66 + 36 + 8), kLight) << "the cursor on row 2";
    EXPECT_EQ(pixel(image, 100, 62), rgb(105, 135, 160));
    EXPECT_EQ(pixel(image, 100, 61), rgb(2, 2, 2));
    EXPECT_TRUE(any_of(image, {80, 45, 104, 12}, kWhite)) << "the title";
    // A fourth row's text would start at y 67 + 3 * 18 = 121. White is the right colour to look
    // for, since entry 4 carries its flag.
    EXPECT_FALSE(any_of(image, {72, 67 + 54, 215, 2}, kWhite)) << "no fourth row";
}

TEST(ShopScreens, TheCalendar) {
    const Fixture f;
    const ShopAssets assets = f.assets();
    ShopScreen shop;
    shop.kind = kShopSchedule;
    ShopSchedule schedule;
    // With no cups set, the picture holds only the day numbers, the lines and the cursor, and no
    // cup name can cover a probe.
    schedule.days.fill(255);
    schedule.column = 2;
    schedule.row = 3;
    shop.schedule = schedule;
    const Bytes hidden = render_shop_prompt(shop, assets, {}, false, {}).value();
    EXPECT_EQ(pixel(hidden, 100, 100), kClear) << "not shown yet";

    shop.schedule->shown = true;
    const Bytes image = render_shop_prompt(shop, assets, {}, false, {}).value();
    // A groove is a dark line with a light line next to it, here at x 82 and 83.
    EXPECT_EQ(pixel(image, 82, 100), rgb(2, 2, 2));
    EXPECT_EQ(pixel(image, 83, 100), rgb(160, 135, 105));
    EXPECT_EQ(pixel(image, 83, 79), rgb(160, 135, 105)) << "the header's line runs through the columns' gap";
    EXPECT_EQ(pixel(image, 40, 79), rgb(160, 135, 105));
    // Columns are 51 pixels apart and rows 16, so column 2, row 3 adds 2 * 51 = 102 and 3 * 16 =
    // 48 to the grid's origin at (37, 84).
    EXPECT_EQ(pixel(image, 37 + 102, 84 + 48 + 5), kLight) << "the cursor at column 2, row 3";
    EXPECT_TRUE(any_of(image, {50, 63, 16, 12}, kWhite)) << "the first day's number";
}

// Regression guards recorded from this code (looked at when recorded): a Buy
// screen with its title, three rows, the quantity box; and the keeper's two
// panels.
TEST(ShopScreens, Golden) {
    // These pictures catch changes in pixels that no probe above looks at. They prove only that
    // the output stayed the same, so after an intended change in drawing the new pictures must be
    // looked at before they replace the recorded ones.
    const Fixture f;
    const ShopAssets assets = f.assets();
    ShopScreen shop = with_prices();
    shop.kind = kShopBuy;
    shop.title = true;
    // The list mixes a row that can be bought, one under the cursor that cannot, the entry 255,
    // and an item whose price is cut to 9999.
    shop.list = rows({1 | 1 << 8, 2, 255, 3 | 1 << 8}, 1);
    shop.quantity = {kShopBuy, 1, 300, 3};
    const Bytes buy = render_shop_screen(shop, assets, cat({colour(1), sj("Shop"), kEnd}), true).value();
    EXPECT_TRUE(test::matches_golden("shop_buy_screen", {kScreenWidth, kScreenHeight, buy}));

    ShopScreen keeper;
    keeper.kind = kShopKeeper;
    keeper.list = rows({1 | (0x80 | 4) << 8, 2 | 9 << 8}, 1, 5);
    keeper.second = rows({3 | (0x80 | 12) << 8}, 0, 5);
    // The second panel is the active one here, while the keeper's cursor stays on row 1 and the
    // bag's on row 0.
    keeper.active_panel = 1;
    const std::array<Bytes, 2> titles{cat({colour(1), sj("Kept"), kEnd}), cat({colour(1), sj("Bag"), kEnd})};
    const Bytes detail = render_shop_detail(keeper, assets, titles).value();
    EXPECT_TRUE(test::matches_golden("shop_keeper_screen", {kScreenWidth, kScreenHeight, detail}));
}

}  // namespace
}  // namespace kq::dialogue
