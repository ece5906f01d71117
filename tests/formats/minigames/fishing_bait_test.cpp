// The bait menu: which slots it lists, its input with key repeat and
// scrolling, and its window growing from the tamer and shrinking back.

#include <gtest/gtest.h>

#include "formats/minigames/fishing.hpp"
#include "support/fishing_builder.hpp"
#include "support/font_builder.hpp"

namespace kq::fishing {
namespace {

using game_state::Inventory;

constexpr std::uint16_t kUp = 0x1000;
constexpr std::uint16_t kRight = 0x2000;
constexpr std::uint16_t kDown = 0x4000;
constexpr std::uint16_t kLeft = 0x8000;
constexpr std::uint16_t kCross = 0x40;
constexpr std::uint16_t kTriangle = 0x10;

// A bag of 30 slots holding `types` from slot 0 on, 3 of each.
Inventory bag_of(const std::vector<std::uint8_t>& types) {
    Inventory bag;
    bag.size = 30;
    for (std::size_t i = 0; i < types.size(); ++i) {
        bag.types[i] = types[i];
        bag.amounts[i] = 3;
    }
    return bag;
}

struct Fixture {
    item_box::ItemBoxTables items = test::fishing_item_tables();
    font::Font font = test::synthetic_font();
};

TEST(BaitSlots, OnlyBaitsWithARecordCount) {
    const Fixture f;
    // 0x26 bait, 0x05 not, 0x10 bait, an empty slot, 0x50 beyond the table
    // (70 records), 0x3f bait.
    const Inventory bag = bag_of({0x26, 0x05, 0x10, 255, 0x50, 0x3f});
    EXPECT_EQ(bait_slots(bag.types, f.items), (std::vector<std::uint8_t>{0, 2, 5}));
    EXPECT_TRUE(has_bait(bag, f.items));
    EXPECT_FALSE(has_bait(bag_of({0x50, 0x05}), f.items)) << "a bait type past the item table is none";
    EXPECT_FALSE(BaitMenu::open(bag_of({0x50}), f.items, f.font, std::nullopt));
    // The kind byte is the low byte of the record's category.
    item_box::ItemBoxTables high = f.items;
    high.items[0x05].category = 0x0102;
    EXPECT_TRUE(is_bait(high, 0x05));
}

TEST(BaitMenu, WindowGrowsFromTheAnchorAndShrinksBackIntoIt) {
    const Fixture f;
    const dialogue::PixelRect anchor{100, 100, 10, 10};
    auto menu = BaitMenu::open(bag_of({0x26}), f.items, f.font, anchor);
    ASSERT_TRUE(menu);
    // Step s shows anchor + (window - anchor) * s / 4, cut toward zero:
    // window (8, 16, 306, 182).
    const dialogue::PixelRect expected[] = {
        {100, 100, 10, 10}, {77, 79, 84, 53}, {54, 58, 158, 96}, {31, 37, 232, 139}, {8, 16, 306, 182}};
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(menu->anim_step, s);
        // Input is ignored until the window is open.
        EXPECT_FALSE(menu->step(kTriangle, kTriangle, bag_of({0x26}), f.items, f.font));
        EXPECT_FALSE(menu->is_closing());
        menu->step_window();
        EXPECT_EQ(menu->window_rect, expected[s]) << s;
    }
    EXPECT_EQ(menu->anim_step, 5);
    menu->step_window();
    EXPECT_EQ(menu->window_rect, kBaitWindow);

    menu->step(kTriangle, kTriangle, bag_of({0x26}), f.items, f.font);
    ASSERT_TRUE(menu->is_closing());
    for (int s = 4; s >= 1; --s) {
        menu->step_window();
        EXPECT_EQ(menu->anim_step, s);
        EXPECT_EQ(menu->window_rect, expected[s]);
        EXPECT_FALSE(menu->closed());
    }
    menu->step_window();
    EXPECT_TRUE(menu->closed());
    EXPECT_EQ(menu->chosen, 0);

    // Without an anchor the menu opens and closes at once.
    auto plain = BaitMenu::open(bag_of({0x26}), f.items, f.font, std::nullopt);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->anim_step, 5);
    EXPECT_EQ(plain->window_rect, kBaitWindow);
    plain->step(kCross, kCross, bag_of({0x26}), f.items, f.font);
    EXPECT_TRUE(plain->closed());
    EXPECT_EQ(plain->chosen, 1);
    EXPECT_EQ(plain->chosen_slot, 0);
}

TEST(BaitMenu, PadWordsMoveChooseAndRepeat) {
    const Fixture f;
    // Five baits in slots 0, 2, 3, 6, 8: three rows, the last one half full.
    const Inventory bag = bag_of({0x26, 1, 0x27, 0x28, 2, 3, 0x29, 4, 0x2a});
    struct Step {
        std::uint16_t pressed;
        std::uint16_t held;
        std::int32_t row;
        std::int32_t column;
        std::size_t sounds;  // queued this frame
        bool closing;
    };
    const Step steps[] = {
        {kDown, kDown, 1, 0, 1, false},  // down
        {0, kDown, 1, 0, 0, false},      // held frames 1..9 do nothing
        {0, kDown, 1, 0, 0, false},
        {0, kDown, 1, 0, 0, false},
        {0, kDown, 1, 0, 0, false},
        {0, kDown, 1, 0, 0, false},
        {0, kDown, 1, 0, 0, false},
        {0, kDown, 1, 0, 0, false},
        {0, kDown, 1, 0, 0, false},
        {0, kDown, 1, 0, 0, false},
        {0, kDown, 1, 0, 0, false},  // the 10th unchanged frame
        {0, kDown, 2, 0, 1, false},  // the 11th repeats
        {0, kDown, 2, 0, 1, false},  // and so does each one after it (the last row holds)
        {0, 0, 2, 0, 0, false},
        {kRight, kRight, 2, 1, 1, false},  // the empty second cell of the last row
        {kCross, kCross, 2, 1, 1, false},  // nothing to choose: the menu stays
        {kLeft, kLeft, 2, 0, 1, false},
        {kLeft, kLeft | kUp, 2, 1, 1, false},  // left from column 0 wraps
        {kUp, kUp, 1, 1, 1, false},
        {kUp | kRight, kUp | kRight, 0, 0, 2, false},
        {kUp, kUp, 0, 0, 1, false},  // the top row holds
        {kDown | kRight, kDown | kRight, 1, 1, 2, false},
        {kCross, kCross, 1, 1, 1, true},  // entry 3: slot 6
    };
    auto menu = BaitMenu::open(bag, f.items, f.font, std::nullopt);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->rows, 3);
    int frame = 0;
    for (const Step& s : steps) {
        menu->sounds.clear();
        menu->step(s.pressed, s.held, bag, f.items, f.font);
        EXPECT_EQ(menu->row, s.row) << "frame " << frame;
        EXPECT_EQ(menu->column, s.column) << "frame " << frame;
        EXPECT_EQ(menu->sounds, std::vector<std::uint8_t>(s.sounds, 2)) << "frame " << frame;
        EXPECT_EQ(menu->is_closing(), s.closing) << "frame " << frame;
        ++frame;
    }
    EXPECT_EQ(menu->chosen, 1);
    EXPECT_EQ(menu->chosen_slot, 6);
}

TEST(BaitMenu, ThirtyBaitsScrollOneRowPastTheNinth) {
    const Fixture f;
    std::vector<std::uint8_t> types;
    for (std::uint8_t t = 0x20; t < 0x20 + 30; ++t) types.push_back(t);
    const Inventory bag = bag_of(types);
    auto menu = BaitMenu::open(bag, f.items, f.font, std::nullopt);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->rows, 15);
    const font::TextLayer at_open = menu->layer;
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(menu->step(kDown, kDown, bag, f.items, f.font)) << i;
    EXPECT_EQ(menu->row, 8);
    EXPECT_EQ(menu->top, 0);
    EXPECT_TRUE(menu->step(kDown, kDown, bag, f.items, f.font));
    EXPECT_EQ(menu->row, 9);
    EXPECT_EQ(menu->top, 1);
    // Layer row 0 now holds list row 9: the names of types 0x32 and 0x33.
    font::TextLayer expected = at_open;
    for (std::size_t y = 0; y < 12; ++y) std::fill_n(expected.bytes.begin() + y * 256, 192, 0);
    font::draw_string(f.font, expected, f.items.names[0x32], 0, 0, 1);
    font::draw_string(f.font, expected, f.items.names[0x33], 96, 0, 1);
    EXPECT_EQ(menu->layer, expected);
    EXPECT_NE(menu->layer, at_open);
    // Back up: row 0 comes into view at the top again.
    for (int i = 0; i < 8; ++i) menu->step(kUp, kUp, bag, f.items, f.font);
    EXPECT_EQ(menu->top, 1);
    EXPECT_TRUE(menu->step(kUp, kUp, bag, f.items, f.font));
    EXPECT_EQ(menu->top, 0);
    EXPECT_EQ(menu->layer, at_open);
}

}  // namespace
}  // namespace kq::fishing
