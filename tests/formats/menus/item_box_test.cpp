// The item box: its pad steps with the use, move, sort and throw-away
// actions, the windows' animation, the description lines; the item icons.
#include "formats/menus/item_box.hpp"

#include <gtest/gtest.h>
#include <string>

#include "support/font_builder.hpp"
#include "support/golden_image.hpp"
#include "support/menu_builder.hpp"
#include "support/vram_builder.hpp"

namespace kq::item_box {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

Rgba at(const IconImage& icon, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * icon.width + x) * 4;
    return {icon.rgba[i], icon.rgba[i + 1], icon.rgba[i + 2], icon.rgba[i + 3]};
}

// Every texel of the sheet is index 1; palette row p gives index 1 the
// colour red 8 p.
vram::Vram sheet() {
    vram::Vram vram;
    for (std::uint32_t v = 0; v < 256; ++v) test::put_texels4(vram, kIconPage, 0, v, std::vector<std::uint8_t>(256, 1));
    for (std::uint16_t p = 0; p < 4; ++p) {
        test::put_clut(vram, static_cast<std::uint16_t>(kIconClut + 64 * p), {0, static_cast<std::uint16_t>(p + 1)});
    }
    return vram;
}

TEST(ItemIcon, CellsPalettesAndCrop) {
    const vram::Vram vram = sheet();
    const std::vector<std::uint8_t> rows = {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
    const auto red = [](std::uint16_t five) {
        return Rgba{static_cast<std::uint8_t>(five << 3 | five >> 2), 0, 0, 255};
    };
    const Rgba clear = {0, 0, 0, 0};
    const struct {
        std::uint8_t item;
        std::uint32_t width, height;
        Rgba last_column, last_row, inside;
    } cases[] = {
        {1, 16, 16, red(2), red(2), red(2)},   // palette row 1
        {15, 16, 16, clear, red(3), red(3)},   // the sheet's last column is 15 wide
        {15, 15, 15, red(3), red(3), red(3)},  // ... and cropped to 15 x 15 shows no gap
        {240, 16, 16, red(1), clear, red(1)},  // the last row is 15 high; past the table: row 0
        {255, 16, 16, clear, clear, red(1)},  {3, 20, 99, red(4), red(4), red(4)},  // a crop is at most 16
    };
    for (const auto& c : cases) {
        const IconImage icon = icon_image(c.item, c.width, c.height, rows, vram).value();
        const std::uint32_t w = std::min(c.width, 16u), h = std::min(c.height, 16u);
        ASSERT_EQ(icon.width, w) << int(c.item);
        ASSERT_EQ(icon.height, h) << int(c.item);
        ASSERT_EQ(icon.rgba.size(), std::size_t{w} * h * 4) << int(c.item);
        EXPECT_EQ(at(icon, w - 1, 0), c.last_column) << int(c.item);
        EXPECT_EQ(at(icon, 0, h - 1), c.last_row) << int(c.item);
        EXPECT_EQ(at(icon, 5, 5), c.inside) << int(c.item);
    }
}

TEST(ItemIcon, ThePaletteRowOfTheRecord) {
    const vram::Vram vram = sheet();
    const ItemBoxTables tables = test::item_box_tables();
    const auto red = [](std::uint16_t five) {
        return Rgba{static_cast<std::uint8_t>(five << 3 | five >> 2), 0, 0, 255};
    };
    EXPECT_EQ(at(icon_image(2, 16, 16, tables, vram).value(), 4, 4), red(4));  // row 3
    EXPECT_EQ(at(icon_image(9, 16, 16, tables, vram).value(), 4, 4), red(1));  // no record: row 0
}

// ---------------------------------------------------------------------------
// The box

constexpr std::uint16_t kUp = 0x1000, kRight = 0x2000, kDown = 0x4000, kLeft = 0x8000, kTriangle = 0x10, kCross = 0x40;
constexpr std::uint8_t E = game_state::kEmptySlot;

const font::Font& font() {
    static const font::Font f = test::synthetic_font();
    return f;
}

const ItemBoxTables& tables() {
    static const ItemBoxTables t = test::item_box_tables();
    return t;
}

struct Slot {
    std::size_t slot;
    std::uint8_t type, amount;
};

// Slot 0 type 0 (field use, discard) x5, 1 type 1 (battle) x3, 2 type 2
// (both) x1, 3 type 3 (nowhere, discard) x4, 4 type 7 (no record) x2, 5
// empty, 6 type 4 (field use, kept, category 9) x9.
std::vector<Slot> standard_bag() { return {{0, 0, 5}, {1, 1, 3}, {2, 2, 1}, {3, 3, 4}, {4, 7, 2}, {6, 4, 9}}; }

Inventory make_bag(std::uint8_t size, const std::vector<Slot>& slots) {
    Inventory bag;
    bag.size = size;
    for (const Slot& s : slots) {
        bag.types[s.slot] = s.type;
        bag.amounts[s.slot] = s.amount;
    }
    return bag;
}

// Runs the box as its owner does, one frame at a time: update, then draw;
// the pressed word is the held word's new bits.
struct Driver {
    Inventory bag;
    ItemBox box;
    std::uint16_t held = 0;
    std::vector<UpdateResult> results;  // every result but "still open"

    Driver(std::uint8_t size, const std::vector<Slot>& slots, bool in_battle = false,
           ItemBoxOrigin origin = ItemBoxOrigin{})
        : bag(make_bag(size, slots)), box(render_names(bag, tables(), font(), tables().action_words, origin)) {
        box.in_battle = in_battle;
        idle(12);
        box.cues.clear();
    }

    void frame(std::uint16_t word) {
        const auto pressed = static_cast<std::uint16_t>(word & ~held);
        held = word;
        const UpdateResult r = box.update(pressed, held, bag, tables(), font());
        if (r.result != kResultOpen) results.push_back(r);
        box.draw(bag, tables(), font());
    }
    void idle(int frames) {
        for (int i = 0; i < frames; ++i) frame(0);
    }
    // A press of one frame, then enough idle frames for every window to
    // finish its animation.
    void press(std::uint16_t word) {
        frame(word);
        idle(20);
    }
    void hold(std::uint16_t word, int frames) {
        for (int i = 0; i < frames; ++i) frame(word);
    }
    // Presses by letter: U D L R (directions), X (Cross), T (Triangle).
    void script(std::string_view keys) {
        for (const char k : keys) {
            switch (k) {
                case 'U': press(kUp); break;
                case 'D': press(kDown); break;
                case 'L': press(kLeft); break;
                case 'R': press(kRight); break;
                case 'X': press(kCross); break;
                case 'T': press(kTriangle); break;
                default: break;
            }
        }
    }
};

std::vector<std::uint8_t> types(const Inventory& bag, std::size_t n) {
    return {bag.types.begin(), bag.types.begin() + static_cast<std::ptrdiff_t>(n)};
}

TEST(ItemBoxInput, ActionsByPadWords) {
    const std::vector<std::uint8_t> unchanged = {0, 1, 2, 3, 7, E, 4};
    const struct {
        const char* name;
        bool battle;
        std::vector<Slot> bag;
        const char* keys;
        std::vector<UpdateResult> results;
        std::uint8_t phase, cursor;
        std::vector<std::uint8_t> types;  // of the first seven slots
        std::vector<std::uint8_t> cues;
    } cases[] = {
        // Use: Cross opens the action menu, Cross again uses; the menu, the
        // description and then the list close before the result.
        {"field item in the field",
         false,
         standard_bag(),
         "XX",
         {{kResultUse, 0}},
         kPhaseBrowsing,
         0,
         unchanged,
         {kCueOpened, kCueClosing, kCueClosing}},
        {"battle item in the field",
         false,
         standard_bag(),
         "RXX",
         {},
         kPhaseActionMenu,
         1,
         unchanged,
         {kCueMoved, kCueOpened}},
        {"item of both in the field",
         false,
         standard_bag(),
         "DXX",
         {{kResultUse, 2}},
         kPhaseBrowsing,
         2,
         unchanged,
         {kCueMoved, kCueOpened, kCueClosing, kCueClosing}},
        {"item for nowhere in the field",
         false,
         standard_bag(),
         "DRXX",
         {},
         kPhaseActionMenu,
         3,
         unchanged,
         {kCueMoved, kCueMoved, kCueOpened}},
        {"type without a record in the field",
         false,
         standard_bag(),
         "DDXX",
         {{kResultUse, 7}},
         kPhaseBrowsing,
         4,
         unchanged,
         {kCueMoved, kCueMoved, kCueOpened, kCueClosing, kCueClosing}},
        {"empty slot",
         false,
         standard_bag(),
         "DDRXX",
         {},
         kPhaseActionMenu,
         5,
         unchanged,
         {kCueMoved, kCueMoved, kCueMoved, kCueOpened}},
        {"field item in battle", true, standard_bag(), "XX", {}, kPhaseActionMenu, 0, unchanged, {kCueOpened}},
        {"battle item in battle",
         true,
         standard_bag(),
         "RXX",
         {{kResultUse, 1}},
         kPhaseBrowsing,
         1,
         unchanged,
         {kCueMoved, kCueOpened, kCueClosing, kCueClosing}},
        {"item of both in battle",
         true,
         standard_bag(),
         "DXX",
         {{kResultUse, 2}},
         kPhaseBrowsing,
         2,
         unchanged,
         {kCueMoved, kCueOpened, kCueClosing, kCueClosing}},
        {"type without a record in battle",
         true,
         standard_bag(),
         "DDXX",
         {},
         kPhaseActionMenu,
         4,
         unchanged,
         {kCueMoved, kCueMoved, kCueOpened}},
        {"empty slot in battle",
         true,
         standard_bag(),
         "DDRXX",
         {},
         kPhaseActionMenu,
         5,
         unchanged,
         {kCueMoved, kCueMoved, kCueMoved, kCueOpened}},
        // Move: marks the slot, the action menu closes, Cross swaps.
        {"move into an empty slot",
         false,
         standard_bag(),
         "XDXDDRX",
         {},
         kPhaseBrowsing,
         5,
         {E, 1, 2, 3, 7, 0, 4},
         {kCueOpened, kCueMoved, kCueClosing, kCueMoved, kCueMoved, kCueMoved, kCueSwapped}},
        {"move onto another item",
         false,
         standard_bag(),
         "XDXDX",
         {},
         kPhaseBrowsing,
         2,
         {2, 1, 0, 3, 7, E, 4},
         {kCueOpened, kCueMoved, kCueClosing, kCueMoved, kCueSwapped}},
        {"move cancelled",
         false,
         standard_bag(),
         "XDXDT",
         {},
         kPhaseBrowsing,
         2,
         unchanged,
         {kCueOpened, kCueMoved, kCueClosing, kCueMoved, kCueMoveCancelled}},
        // Sort: the keyed groups in turn, each in ascending type, the rest behind.
        {"sort by order 0",
         false,
         standard_bag(),
         "XDDXX",
         {},
         kPhaseBrowsing,
         0,
         {0, 2, 1, 3, 7, E, 4},
         {kCueOpened, kCueMoved, kCueMoved, kCueOpened, kCueClosing, kCueClosing}},
        {"sort by order 1",
         false,
         standard_bag(),
         "XDDXDX",
         {},
         kPhaseBrowsing,
         0,
         {3, 4, 1, 0, 7, E, 2},
         {kCueOpened, kCueMoved, kCueMoved, kCueOpened, kCueMoved, kCueClosing, kCueClosing}},
        {"sort by order 2",
         false,
         standard_bag(),
         "XDDXDDX",
         {},
         kPhaseBrowsing,
         0,
         {7, 0, 2, 3, 1, E, 4},
         {kCueOpened, kCueMoved, kCueMoved, kCueOpened, kCueMoved, kCueMoved, kCueClosing, kCueClosing}},
        {"sort menu cancelled",
         false,
         standard_bag(),
         "XDDXT",
         {},
         kPhaseSortClosing,
         0,
         unchanged,
         {kCueOpened, kCueMoved, kCueMoved, kCueOpened, kCueClosing}},
        // Throw away: the question starts on no.
        {"throw away, yes",
         false,
         standard_bag(),
         "XDDDXLX",
         {},
         kPhaseBrowsing,
         0,
         {E, 1, 2, 3, 7, E, 4},
         {kCueOpened, kCueMoved, kCueMoved, kCueMoved, kCueOpened, kCueMoved, kCueClosing, kCueClosing}},
        {"throw away, no",
         false,
         standard_bag(),
         "XDDDXX",
         {},
         kPhaseQuestionClosing,
         0,
         unchanged,
         {kCueOpened, kCueMoved, kCueMoved, kCueMoved, kCueOpened, kCueClosing}},
        {"throw away, cancelled",
         false,
         standard_bag(),
         "XDDDXT",
         {},
         kPhaseQuestionClosing,
         0,
         unchanged,
         {kCueOpened, kCueMoved, kCueMoved, kCueMoved, kCueOpened, kCueClosing}},
        {"throw away without the discard flag",
         false,
         standard_bag(),
         "RXDDDX",
         {},
         kPhaseActionMenu,
         1,
         unchanged,
         {kCueMoved, kCueOpened, kCueMoved, kCueMoved, kCueMoved}},
        {"throw away a type without a record",
         false,
         standard_bag(),
         "DDXDDDX",
         {},
         kPhaseActionMenu,
         4,
         unchanged,
         {kCueMoved, kCueMoved, kCueOpened, kCueMoved, kCueMoved, kCueMoved}},
        {"throw away in battle",
         true,
         standard_bag(),
         "XDDDX",
         {},
         kPhaseActionMenu,
         0,
         unchanged,
         {kCueOpened, kCueMoved, kCueMoved, kCueMoved}},
        // Browsing: Triangle closes the box; the action menu's Up stops at 0.
        {"close", false, standard_bag(), "T", {{kResultClosed, E}}, kPhaseBrowsing, 0, unchanged, {kCueClosing}},
        {"action menu closed",
         false,
         standard_bag(),
         "XUT",
         {},
         kPhaseActionClosing,
         0,
         unchanged,
         {kCueOpened, kCueClosing}},
    };
    for (const auto& c : cases) {
        Driver d(10, c.bag, c.battle);
        d.script(c.keys);
        EXPECT_EQ(d.results, c.results) << c.name;
        EXPECT_EQ(d.box.phase, c.phase) << c.name;
        EXPECT_EQ(d.box.cursor, c.cursor) << c.name;
        EXPECT_EQ(types(d.bag, 7), c.types) << c.name;
        EXPECT_EQ(d.box.cues, c.cues) << c.name;
    }
}

TEST(ItemBoxInput, SlotsMoveWhole) {
    Driver d(10, standard_bag());
    d.script("XDXDDRX");  // slot 0 into the empty slot 5
    EXPECT_EQ(d.bag.types[5], 0);
    EXPECT_EQ(d.bag.amounts[5], 5);
    EXPECT_EQ(d.bag.names[5], 0);  // the name row of slot 0 goes with it
    EXPECT_EQ(d.bag.amounts[0], 0);
    EXPECT_EQ(d.bag.names[0], E);
    EXPECT_FALSE(d.box.move_pending);
}

TEST(ItemBoxInput, ThrowingAwayTakesTheSlotsAmountFromEverySlotOfTheType) {
    // A bag holding type 0 twice: the slot with more keeps the rest.
    Driver d(10, {{0, 0, 5}, {1, 0, 3}, {2, 0, 9}});
    d.script("XDDDXLX");
    EXPECT_EQ(types(d.bag, 3), (std::vector<std::uint8_t>{E, E, 0}));
    EXPECT_EQ(d.bag.amounts[0], 0);
    EXPECT_EQ(d.bag.amounts[1], 0);
    EXPECT_EQ(d.bag.amounts[2], 4);
}

TEST(ItemBoxInput, TheSameSortTwiceWhileTheMenusCloseSortsOnce) {
    Driver d(10, standard_bag());
    d.script("XDDX");
    d.frame(kCross);  // sorts; the menus start to close
    EXPECT_EQ(types(d.bag, 7), (std::vector<std::uint8_t>{0, 2, 1, 3, 7, E, 4}));
    // Put the bag out of order again: a second sort would show.
    std::swap(d.bag.types[0], d.bag.types[1]);
    for (int i = 0; i < 20; ++i) {
        d.frame(0);
        d.frame(kCross);
    }
    EXPECT_EQ(types(d.bag, 7), (std::vector<std::uint8_t>{2, 0, 1, 3, 7, E, 4}));
}

TEST(ItemBoxInput, AKeyNamedTwiceGathersItsItemsOnce) {
    // Row 0 names category 0 three times: the type without a record is
    // listed once and stays right after the keyed groups.
    Inventory bag = make_bag(10, {{0, 7, 1}, {1, 0, 1}, {2, 8, 1}, {3, 4, 1}});
    sort_bag(bag, tables(), 0);
    EXPECT_EQ(types(bag, 5), (std::vector<std::uint8_t>{0, 7, 8, 4, E}));
}

TEST(ItemBoxInput, ListWindowsAndScrolling) {
    for (const std::uint8_t size : {10, 20, 30}) {
        Driver d(size, {});
        EXPECT_EQ(d.box.windows[kListWindow].target, (PixelRect{8, 16, 304, size == 10 ? 110 : 182})) << int(size);
        EXPECT_EQ(d.box.windows[kDescriptionWindow].target, (PixelRect{8, 185, 304, 40}));
        // Down to the last row and back: the view follows one row at a time
        // and keeps nine rows visible.
        const int rows = size / 2;
        for (int r = 1; r < rows + 2; ++r) {
            d.script("D");
            const int row = std::min(r, rows - 1);
            EXPECT_EQ(d.box.cursor, 2 * row) << int(size);
            EXPECT_EQ(d.box.top_row, std::max(0, row - 8)) << int(size) << " row " << row;
        }
        for (int r = rows - 2; r >= 0; --r) {
            d.script("U");
            EXPECT_EQ(d.box.cursor, 2 * r) << int(size);
            EXPECT_EQ(d.box.top_row, std::min<int>(r, std::max(0, rows - 9))) << int(size) << " row " << r;
        }
        d.script("RR");
        EXPECT_EQ(d.box.cursor, 1);
        d.script("LL");
        EXPECT_EQ(d.box.cursor, 0);
    }
}

TEST(ItemBoxInput, HeldDirections) {
    // Up and Down repeat on every frame from the one on which the unchanged
    // held word has counted 11 frames.
    for (const int frames : {11, 12, 13}) {
        Driver d(30, {});
        d.hold(kDown, frames);
        EXPECT_EQ(d.box.cursor, frames == 11 ? 2 : 2 * (frames - 10)) << frames;
    }
    // Left and Right never repeat: with both held the cursor only takes the
    // first Right.
    Driver list(30, {});
    list.hold(kLeft | kRight, 15);
    EXPECT_EQ(list.box.cursor, 1);
    EXPECT_EQ(list.box.cues, std::vector<std::uint8_t>{kCueMoved});
    // A new held word starts the count again.
    Driver again(30, {});
    again.hold(kDown, 11);
    again.hold(kDown | kTriangle, 1);
    again.hold(kDown, 11);
    EXPECT_EQ(again.box.cursor, 2);
    // The action menu's cursor repeats like Up and Down.
    Driver menu(30, {{0, 0, 1}});
    menu.script("X");
    menu.hold(kDown, 12);
    EXPECT_EQ(menu.box.action_cursor, 2);
    // The question's Left and Right repeat too: both held move it twice a frame.
    Driver question(30, {{0, 0, 1}});
    question.script("XDDDX");
    question.box.cues.clear();
    question.hold(kLeft | kRight, 13);
    EXPECT_EQ(question.box.confirm_cursor, 1);
    EXPECT_EQ(question.box.cues.size(), 6u);
}

TEST(ItemBoxAnimation, TheListGrowsOutOfItsOriginAndShrinksBack) {
    Inventory bag = make_bag(10, standard_bag());
    ItemBox box = render_names(bag, tables(), font(), tables().action_words, {1, {100, 100, 20, 20}});
    const PixelRect frames[] = {
        {100, 100, 20, 20}, {77, 79, 91, 42}, {54, 58, 162, 65}, {31, 37, 233, 87}, {8, 16, 304, 110},
    };
    for (const PixelRect& r : frames) {
        box.update(0, 0, bag, tables(), font());
        box.draw(bag, tables(), font());
        EXPECT_EQ(box.drawn_rects[kListWindow], (DrawnRect{true, r}));
        EXPECT_EQ(box.windows[kDescriptionWindow].state, kWindowClosed);
    }
    EXPECT_EQ(box.cues, std::vector<std::uint8_t>{kCueOpened});
    // Settled: the description opens out of the list's top-left corner.
    box.update(0, 0, bag, tables(), font());
    box.draw(bag, tables(), font());
    EXPECT_FALSE(box.drawn_rects[kListWindow].animating);
    EXPECT_EQ(box.drawn_rects[kDescriptionWindow], (DrawnRect{true, {16, 30, 16, 16}}));
    for (int i = 0; i < 5; ++i) {
        box.update(0, 0, bag, tables(), font());
        box.draw(bag, tables(), font());
    }
    EXPECT_TRUE(settled(box.windows[kDescriptionWindow]));
    box.cues.clear();

    // Triangle: the description shrinks to the cursor slot, then the list
    // into the origin.
    std::vector<DrawnRect> list_frames;
    std::vector<UpdateResult> results;
    for (int i = 0; i < 14; ++i) {
        const UpdateResult r = box.update(i == 0 ? kTriangle : 0, i == 0 ? kTriangle : 0, bag, tables(), font());
        if (r.result != kResultOpen) results.push_back(r);
        box.draw(bag, tables(), font());
        if (i == 0) {
            EXPECT_EQ(box.drawn_rects[kDescriptionWindow], (DrawnRect{true, {8, 185, 304, 40}}));
        }
        if (i == 4) {
            EXPECT_EQ(box.drawn_rects[kDescriptionWindow], (DrawnRect{true, {18, 24, 16, 16}}));
        }
        if (box.drawn_rects[kListWindow].animating) list_frames.push_back(box.drawn_rects[kListWindow]);
    }
    ASSERT_EQ(list_frames.size(), 5u);
    EXPECT_EQ(list_frames.front().rect, frames[4]);
    EXPECT_EQ(list_frames.back().rect, frames[0]);
    EXPECT_EQ(box.cues, (std::vector<std::uint8_t>{kCueClosing, kCueClosing}));
    EXPECT_EQ(results, (std::vector<UpdateResult>{{kResultClosed, E}}));
}

TEST(ItemBoxText, NamesWordsAndDescriptions) {
    const auto row_inked = [](const font::TextLayer& layer, std::size_t x0, std::size_t x1, std::size_t y) {
        for (std::size_t yy = y; yy < y + 12; ++yy)
            for (std::size_t x = x0; x < x1; ++x)
                if (layer.at(x, yy) != 0) return true;
        return false;
    };
    Driver d(10, standard_bag());
    const font::TextLayer& layer = d.box.text;
    EXPECT_EQ(d.bag.names[3], 3);
    EXPECT_EQ(d.bag.names[5], E);
    EXPECT_TRUE(row_inked(layer, 96, 192, 12));   // slot 3, the right column of row 1
    EXPECT_FALSE(row_inked(layer, 0, 96, 24));    // slot 4: type 7 has no record
    EXPECT_TRUE(row_inked(layer, 0, 96, 36));     // slot 6
    EXPECT_TRUE(row_inked(layer, 192, 256, 36));  // action word 3
    // The description of the cursor's item, drawn once the window settled.
    font::TextLayer expected;
    font::draw_string(font(), expected, tables().descriptions[0], 0, 180, 1);
    font::draw_string(font(), expected, tables().descriptions[1], 0, 192, 1);
    const auto rows = [](const font::TextLayer& l) {
        return std::vector<std::uint8_t>(l.bytes.begin() + 180 * 256, l.bytes.begin() + 204 * 256);
    };
    EXPECT_EQ(rows(layer), rows(expected));
    // The next item replaces them; an empty slot keeps the old lines.
    const auto lines_of = [&](std::uint8_t type) {
        font::TextLayer l;
        font::draw_string(font(), l, tables().descriptions[2 * type], 0, 180, 1);
        font::draw_string(font(), l, tables().descriptions[2 * type + 1], 0, 192, 1);
        return rows(l);
    };
    d.script("DD");
    EXPECT_EQ(rows(layer), lines_of(7));
    d.script("R");
    EXPECT_EQ(rows(layer), lines_of(7));
    EXPECT_EQ(d.box.description_slot, 4);
    d.script("LU");
    EXPECT_EQ(rows(layer), lines_of(2));
    EXPECT_EQ(d.box.description_slot, 2);
}

TEST(ItemBoxText, TheQuestionGivesTheDescriptionBackWhenItCloses) {
    Driver d(10, standard_bag());
    d.script("XDDDX");
    // The question's text lies over the description's second line (a space
    // leaves the ink under it).
    font::TextLayer question;
    font::draw_string(font(), question, tables().descriptions[1], 0, 192, 1);
    font::draw_string(font(), question, tables().confirm_question, 0, 192, 1);
    const auto line = [](const font::TextLayer& l, std::size_t y) {
        return std::vector<std::uint8_t>(l.bytes.begin() + static_cast<std::ptrdiff_t>(y * 256),
                                         l.bytes.begin() + static_cast<std::ptrdiff_t>(y * 256 + 108));
    };
    EXPECT_EQ(line(d.box.text, 196), line(question, 196));
    d.script("X");  // no
    font::TextLayer description;
    font::draw_string(font(), description, tables().descriptions[1], 0, 192, 1);
    EXPECT_EQ(line(d.box.text, 196), line(description, 196));
}

// ---------------------------------------------------------------------------
// Drawing

using Bytes = std::vector<std::uint8_t>;

Rgba pixel(const Bytes& image, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)) * 4;
    return {image[i], image[i + 1], image[i + 2], image[i + 3]};
}

Rgba pixel(const dialogue::Canvas& canvas, int x, int y) {
    const dialogue::Canvas one = canvas;
    const Bytes rgba = dialogue::canvas_to_rgba8(one);
    const std::size_t i = (static_cast<std::size_t>(y) * canvas.width + static_cast<std::size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

Rgba word(std::uint32_t colour) {
    return {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
            static_cast<std::uint8_t>(colour >> 16), 255};
}

// The icon sheet of `sheet()` plus the amount digits on page 30: digit d
// (u 137 + 6 d, v 156, 6 x 10) in palette index d + 1 of CLUT 30992, whose
// colour k is blue 3 k.
vram::Vram box_vram() {
    vram::Vram v = sheet();
    for (std::uint32_t d = 0; d < 10; ++d) {
        for (std::uint32_t row = 156; row < 166; ++row) {
            test::put_texels4(v, 30, 137 + 6 * d, row, std::vector<std::uint8_t>(6, static_cast<std::uint8_t>(d + 1)));
        }
    }
    std::vector<std::uint16_t> colours = {0};
    for (std::uint16_t k = 1; k <= 10; ++k) colours.push_back(static_cast<std::uint16_t>((3 * k) << 10));
    test::put_clut(v, 30992, colours);
    return v;
}

Rgba digit_colour(int d) {
    const std::uint8_t b = dialogue::expand5_replicate(static_cast<std::uint32_t>(3 * (d + 1)));
    return {0, 0, b, 255};
}

TEST(ItemIcon, ShortCellsAtTheSheetsEdges) {
    const vram::Vram vram = sheet();
    const struct {
        std::uint8_t type;
        int width, height;
    } cases[] = {{14, 16, 16},  {15, 15, 16},  {31, 15, 16},  {47, 15, 16}, {239, 15, 16},
                 {240, 16, 15}, {254, 16, 15}, {255, 15, 15}, {16, 16, 16}};
    for (const auto& c : cases) {
        dialogue::Canvas canvas(20, 20);
        ASSERT_TRUE(draw_icon(canvas, vram, c.type, 0, {1, 1}));
        int width = 0, height = 0;
        for (std::uint32_t x = 0; x < 20; ++x) width += canvas.at(x, 5).t == 0.0f;
        for (std::uint32_t y = 0; y < 20; ++y) height += canvas.at(5, y).t == 0.0f;
        EXPECT_EQ(width, c.width) << int(c.type);
        EXPECT_EQ(height, c.height) << int(c.type);
        EXPECT_EQ(canvas.at(0, 1).t, 1.0f);  // drawn from (1, 1)
    }
}

TEST(ItemAmount, UnitsAtXPlusSixAndTheTensBeforeThem) {
    const vram::Vram vram = box_vram();
    const Rgba clear{0, 0, 0, 0};
    const struct {
        std::uint8_t amount;
        Rgba tens, units;
    } cases[] = {
        {7, clear, digit_colour(7)},
        {0, clear, digit_colour(0)},
        {42, digit_colour(4), digit_colour(2)},
        {99, digit_colour(9), digit_colour(9)},
        {10, digit_colour(1), digit_colour(0)},
        {120, digit_colour(2), digit_colour(0)},  // past 99: the last two digits
    };
    for (const auto& c : cases) {
        dialogue::Canvas canvas(30, 12);
        ASSERT_TRUE(draw_amount(canvas, vram, {10, 1}, c.amount, 0x808080));
        EXPECT_EQ(pixel(canvas, 10, 1), c.tens) << int(c.amount);
        EXPECT_EQ(pixel(canvas, 15, 10), c.tens) << int(c.amount);
        EXPECT_EQ(pixel(canvas, 16, 1), c.units) << int(c.amount);
        EXPECT_EQ(pixel(canvas, 21, 10), c.units) << int(c.amount);
        EXPECT_EQ(pixel(canvas, 22, 1), clear) << int(c.amount);
        EXPECT_EQ(pixel(canvas, 16, 11), clear) << int(c.amount);
    }
    // The colour word tints the digits.
    dialogue::Canvas half(30, 12);
    ASSERT_TRUE(draw_amount(half, vram, {0, 0}, 3, 0x404040));
    EXPECT_EQ(pixel(half, 6, 0)[2], digit_colour(3)[2] / 2);
}

TEST(ItemScrollBar, TrackAndThumb) {
    // The list rectangle (8, 16, 304, 182): the track is 6 x 158 at (300, 30)
    // with a sunken edge, the thumb 4 wide at x 301 with a raised edge, its
    // fill showing at x 302 and 303.
    const Rgba track = word(0x5C4B35), thumb = word(0x80705B), dark = word(0x020202), light = word(0x6987A0);
    const struct {
        const char* name;
        std::int32_t visible, total, top;
        int thumb_first, thumb_last;  // rows of the thumb's rectangle; -1: no thumb
    } cases[] = {
        {"nine of fifteen rows at the top", 9, 15, 0, 31, 123},
        {"scrolled to the end", 9, 15, 6, 94, 186},
        {"nine of ten rows, one down", 9, 10, 1, 47, 186},
        {"more visible than there are", 9, 5, 0, 31, 186},
        {"no rows", 9, 0, 0, -1, -1},
    };
    for (const auto& c : cases) {
        dialogue::Canvas canvas(320, 240);
        draw_scroll_bar(canvas, {8, 16, 304, 182}, c.visible, c.total, c.top);
        const Bytes image = dialogue::canvas_to_rgba8(canvas);
        EXPECT_EQ(pixel(image, 300, 100), dark) << c.name;
        EXPECT_EQ(pixel(image, 302, 30), dark) << c.name;
        EXPECT_EQ(pixel(image, 302, 187), light) << c.name;
        EXPECT_EQ(pixel(image, 299, 100), (Rgba{0, 0, 0, 0})) << c.name;
        EXPECT_EQ(pixel(image, 302, 188), (Rgba{0, 0, 0, 0})) << c.name;
        int first = -1, last = -1;
        for (int y = 0; y < 240; ++y) {
            if (pixel(image, 302, y) != thumb) continue;
            if (first < 0) first = y;
            last = y;
        }
        if (c.thumb_first < 0) {
            EXPECT_EQ(first, -1) << c.name;
            EXPECT_EQ(pixel(image, 302, 100), track) << c.name;
            continue;
        }
        EXPECT_EQ(first, c.thumb_first + 1) << c.name;
        EXPECT_EQ(last, c.thumb_last - 1) << c.name;
        EXPECT_EQ(pixel(image, 302, c.thumb_first), light) << c.name;
        EXPECT_EQ(pixel(image, 302, c.thumb_last), dark) << c.name;
        EXPECT_EQ(pixel(image, 301, first), light) << c.name;
        EXPECT_EQ(pixel(image, 304, first), dark) << c.name;
        if (c.thumb_first > 31) {
            EXPECT_EQ(pixel(image, 302, c.thumb_first - 1), track) << c.name;
        }
        if (c.thumb_last < 186) {
            EXPECT_EQ(pixel(image, 302, c.thumb_last + 1), track) << c.name;
        }
    }
}

// A box over the standard bag with the windows settled after `keys`.
Driver settled_box(std::uint8_t size, const char* keys, bool battle = false) {
    Driver d(size, standard_bag(), battle);
    d.script(keys);
    return d;
}

Bytes draw_box(const Driver& d) { return render(d.box, d.bag, tables(), font(), box_vram()).value(); }

// The colours found in a rectangle of the frame.
std::vector<Rgba> colours_in(const Bytes& image, int x0, int y0, int w, int h) {
    std::vector<Rgba> out;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (std::find(out.begin(), out.end(), pixel(image, x, y)) == out.end()) out.push_back(pixel(image, x, y));
    return out;
}

// The synthetic font's white (palette 1) through tint t.
Rgba white_in_tint(std::uint64_t t) {
    const std::uint32_t tint = font::tint_colour(font(), t);
    const auto ch = [&](int shift) { return dialogue::tint_channel(255, (tint >> shift) & 0xff); };
    return {ch(0), ch(8), ch(16), 255};
}

bool has(const std::vector<Rgba>& colours, Rgba c) {
    return std::find(colours.begin(), colours.end(), c) != colours.end();
}

TEST(ItemBoxDraw, TheListWindow) {
    const Driver d = settled_box(10, "");
    const Bytes image = draw_box(d);
    const Rgba half_black{0, 0, 0, 128};
    // The list at (8, 16, 304, 110) over the scene, half black; no scroll
    // bar with ten slots.
    EXPECT_EQ(pixel(image, 200, 60), half_black);
    EXPECT_EQ(pixel(image, 302, 60), half_black);
    // Slot 2's icon at (18, 42) in palette row 3; its amount 1 at (139, 48),
    // the units place of the amount field at x 139.
    EXPECT_EQ(pixel(image, 20, 44), (Rgba{dialogue::expand5_replicate(4), 0, 0, 255}));
    EXPECT_EQ(pixel(image, 145, 50), digit_colour(1));
    EXPECT_EQ(pixel(image, 139, 50), half_black);
    // Slot 6 holds 9 of type 4, slot 1 3 of type 1 in the right column.
    EXPECT_EQ(pixel(image, 145, 86), digit_colour(9));
    EXPECT_EQ(pixel(image, 289, 32), digit_colour(3));
    // Names in the tint of their use class: 5 + class, 8 for a class of 3.
    EXPECT_TRUE(has(colours_in(image, 37, 44, 96, 12), white_in_tint(7)));   // slot 2: both
    EXPECT_TRUE(has(colours_in(image, 181, 26, 96, 12), white_in_tint(6)));  // slot 1: battle
    EXPECT_TRUE(has(colours_in(image, 181, 44, 96, 12), white_in_tint(8)));  // slot 3: nowhere
    // Slot 5 is empty: nothing in its place.
    EXPECT_EQ(colours_in(image, 162, 60, 130, 16), std::vector<Rgba>{half_black});
    // The cursor bar on slot 0: light along its top and left, dark along
    // its right and bottom.
    EXPECT_EQ(pixel(image, 100, 24), word(0xB0B0B0));
    EXPECT_EQ(pixel(image, 16, 30), word(0xB0B0B0));
    EXPECT_EQ(pixel(image, 152, 30), word(0x121212));
    EXPECT_EQ(pixel(image, 100, 40), word(0x121212));
    // The description of slot 0's item at (34, 193) in tint 9.
    EXPECT_TRUE(has(colours_in(image, 34, 193, 252, 24), white_in_tint(9)));

    // Twenty slots: the scroll bar's track.
    const Bytes twenty = draw_box(settled_box(20, ""));
    EXPECT_EQ(pixel(twenty, 302, 180), word(0x5C4B35));
    EXPECT_EQ(pixel(twenty, 302, 100), word(0x80705B));
}

TEST(ItemBoxDraw, TheMoveMarkAndTheAnimatingOutline) {
    const Bytes marked = draw_box(settled_box(10, "XDXD"));  // slot 0 marked, the cursor on 2
    EXPECT_EQ(pixel(marked, 80, 23), word(0x5D4AF1));
    EXPECT_EQ(pixel(marked, 15, 30), word(0x5D4AF1));
    EXPECT_EQ(pixel(marked, 153, 30), word(0x5D4AF1));
    EXPECT_EQ(pixel(marked, 100, 42), word(0xB0B0B0));  // the bar on slot 2

    Inventory bag = make_bag(10, standard_bag());
    ItemBox box = render_names(bag, tables(), font(), tables().action_words, {1, {100, 100, 20, 20}});
    box.update(0, 0, bag, tables(), font());
    box.draw(bag, tables(), font());
    const Bytes growing = render(box, bag, tables(), font(), box_vram()).value();
    EXPECT_EQ(pixel(growing, 110, 100), word(0x808080));
    EXPECT_EQ(pixel(growing, 119, 110), word(0x808080));
    EXPECT_EQ(pixel(growing, 110, 110), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(pixel(growing, 120, 110), (Rgba{0, 0, 0, 0}));
}

TEST(ItemBoxDraw, DisabledWordsInTintTen) {
    // The action menu at (162, 76) over the empty slot 5, its cursor on
    // "Move": "Use" and "Toss" are disabled.
    const Bytes empty = draw_box(settled_box(10, "DDRXD"));
    const Rgba on = white_in_tint(9), off = white_in_tint(10);
    ASSERT_NE(on, off);
    const auto word_colours = [](const Bytes& image, int j) { return colours_in(image, 174, 84 + 18 * j, 36, 12); };
    EXPECT_TRUE(has(word_colours(empty, 0), off));
    EXPECT_FALSE(has(word_colours(empty, 0), on));
    EXPECT_TRUE(has(word_colours(empty, 2), on));
    EXPECT_TRUE(has(word_colours(empty, 3), off));
    // Over slot 0 (a field item that may be thrown away) in the field both
    // are enabled; in battle both are disabled.
    const Bytes field = draw_box(settled_box(10, "XDD"));
    EXPECT_TRUE(has(colours_in(field, 18 + 12, 40 + 8, 36, 12), on));
    EXPECT_TRUE(has(colours_in(field, 18 + 12, 40 + 8 + 54, 36, 12), on));
    const Bytes battle = draw_box(settled_box(10, "XDD", true));
    EXPECT_TRUE(has(colours_in(battle, 18 + 12, 40 + 8, 36, 12), off));
    EXPECT_TRUE(has(colours_in(battle, 18 + 12, 40 + 8 + 54, 36, 12), off));
    // The sort menu's words and the question's texts are drawn in tint 9.
    const Bytes sort = draw_box(settled_box(10, "XDDX"));
    EXPECT_TRUE(has(colours_in(sort, 76 + 12, 40 + 8 + 18, 48, 12), on));
    const Bytes question = draw_box(settled_box(10, "XDDDX"));
    EXPECT_TRUE(has(colours_in(question, 108, 90, 108, 12), on));
    EXPECT_TRUE(has(colours_in(question, 96 + 23, 82 + 32, 36, 12), on));
}

TEST(ItemBoxDraw, GoldenWithTheSortMenu) {
    // A regression guard recorded from the code (and looked at): twenty
    // slots scrolled by one row, the cursor on slot 13, the action menu and
    // the sort menu over the list.
    Driver d(20, {{0, 0, 5}, {3, 1, 12}, {8, 2, 1}, {13, 3, 99}, {17, 7, 2}, {19, 4, 9}});
    d.script("DDDDDDDDDRXDDX");
    ASSERT_EQ(d.box.top_row, 1);
    ASSERT_EQ(d.box.cursor, 19);
    const Bytes image = draw_box(d);
    // Over a grey scene, as the scene shows it.
    test::RgbaPicture picture{320, 240, Bytes(320 * 240 * 4)};
    for (std::size_t i = 0; i < 320 * 240; ++i) {
        const std::uint32_t a = image[4 * i + 3];
        for (std::size_t k = 0; k < 3; ++k)
            picture.rgba[4 * i + k] = static_cast<std::uint8_t>((image[4 * i + k] * a + 96 * (255 - a)) / 255);
        picture.rgba[4 * i + 3] = 255;
    }
    EXPECT_TRUE(test::matches_golden("item_box_sort_menu", picture));
}

TEST(ItemBoxMouse, Bands) {
    const struct {
        const char* keys;
        std::uint8_t size;
        std::int16_t top_row;
        std::int32_t x, y;
        BoxPick pick;
    } cases[] = {
        // The list at (8, 16): columns from x 18 and 162, 140 wide, rows of 18 from y 24.
        {"", 10, 0, 18, 24, {true, 0}},
        {"", 10, 0, 157, 41, {true, 0}},
        {"", 10, 0, 158, 24, {}},
        {"", 10, 0, 162, 24, {true, 1}},
        {"", 10, 0, 301, 24, {true, 1}},
        {"", 10, 0, 302, 24, {}},
        {"", 10, 0, 18, 23, {}},
        {"", 10, 0, 18, 113, {true, 8}},
        {"", 10, 0, 18, 114, {}},  // five rows with ten slots
        {"", 30, 3, 18, 24, {true, 6}},
        {"", 30, 3, 162, 168, {true, 23}},
        {"", 20, 2, 18, 168, {}},  // slot 20 is past the bag
        // The action menu at (18, 40): x from 27 to 66, bands of 16 from y 46.
        {"X", 10, 0, 27, 46, {true, 0}},
        {"X", 10, 0, 66, 61, {true, 0}},
        {"X", 10, 0, 67, 50, {}},
        {"X", 10, 0, 26, 50, {}},
        {"X", 10, 0, 40, 62, {}},
        {"X", 10, 0, 40, 64, {true, 1}},
        {"X", 10, 0, 40, 100, {true, 3}},
        {"X", 10, 0, 40, 116, {}},
        {"X", 10, 0, 40, 24, {}},  // the list lies under the menu
        // The sort menu at (76, 40): x from 85 to 138, three bands.
        {"XDDX", 10, 0, 85, 46, {true, 0}},
        {"XDDX", 10, 0, 138, 90, {true, 2}},
        {"XDDX", 10, 0, 139, 90, {}},
        {"XDDX", 10, 0, 100, 100, {}},
        // The question at (96, 82): y from 112 to 127, yes from x 114, no from x 167.
        {"XDDDX", 10, 0, 114, 112, {true, 0}},
        {"XDDDX", 10, 0, 155, 127, {true, 0}},
        {"XDDDX", 10, 0, 156, 120, {}},
        {"XDDDX", 10, 0, 167, 120, {true, 1}},
        {"XDDDX", 10, 0, 208, 120, {true, 1}},
        {"XDDDX", 10, 0, 209, 120, {}},
        {"XDDDX", 10, 0, 120, 128, {}},
    };
    for (const auto& c : cases) {
        Driver d(c.size, standard_bag());
        d.script(c.keys);
        d.box.top_row = c.top_row;
        d.box.cues.clear();
        const std::uint8_t before[] = {d.box.cursor, d.box.action_cursor, d.box.sort_cursor, d.box.confirm_cursor};
        EXPECT_EQ(pick_at_cursor(d.box, d.bag, {c.x, c.y}), c.pick) << c.keys << " " << c.x << "," << c.y;
        const std::uint8_t after[] = {d.box.cursor, d.box.action_cursor, d.box.sort_cursor, d.box.confirm_cursor};
        const bool moved = !std::equal(std::begin(before), std::end(before), std::begin(after));
        EXPECT_EQ(d.box.cues, moved ? std::vector<std::uint8_t>{kCueMoved} : std::vector<std::uint8_t>{})
            << c.keys << " " << c.x << "," << c.y;
        // A hit leaves the control's cursor on the entry.
        const std::string keys = c.keys;
        const std::size_t control = keys.empty() ? 0 : keys == "X" ? 1 : keys == "XDDX" ? 2 : 3;
        if (c.pick.hit) {
            EXPECT_EQ(after[control], c.pick.value) << c.keys << " " << c.x << "," << c.y;
        } else {
            EXPECT_FALSE(moved) << c.keys << " " << c.x << "," << c.y;
        }
    }
    // A hit on the current entry changes nothing; nothing answers while a
    // window grows.
    Driver d(10, standard_bag());
    d.box.cues.clear();
    EXPECT_EQ(pick_at_cursor(d.box, d.bag, {18, 24}), (BoxPick{true, 0}));
    EXPECT_TRUE(d.box.cues.empty());
    d.frame(kCross);  // the action menu starts to grow
    EXPECT_EQ(pick_at_cursor(d.box, d.bag, {40, 64}), BoxPick{});
    EXPECT_EQ(pick_at_cursor(d.box, d.bag, {162, 24}), BoxPick{});
    EXPECT_EQ(d.box.cursor, 0);
}

TEST(ItemBoxRecords, LittleEndianRecords) {
    Bytes b;
    for (int i = 0; i < 20; ++i) b.push_back(static_cast<std::uint8_t>(i == 1 ? 0xff : i));
    const auto nine = read_i16x9(b);
    ASSERT_TRUE(nine);
    EXPECT_EQ((*nine)[0], static_cast<std::int16_t>(0xff00));
    EXPECT_EQ((*nine)[8], 0x1110);
    const auto five = read_i32x5(b);
    ASSERT_TRUE(five);
    EXPECT_EQ((*five)[0], static_cast<std::int32_t>(0x0302ff00));
    EXPECT_EQ((*five)[4], 0x13121110);
    const auto short_nine = read_i16x9(std::span(b).first(17));
    ASSERT_FALSE(short_nine);
    EXPECT_EQ(short_nine.error().message, "a record of nine i16 needs 18 bytes, got 17");
    const auto short_five = read_i32x5(std::span(b).first(19));
    ASSERT_FALSE(short_five);
    EXPECT_EQ(short_five.error().message, "a record of five i32 needs 20 bytes, got 19");
}

}  // namespace
}  // namespace kq::item_box
