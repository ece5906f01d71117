// The item box: its pad steps with the use, move, sort and throw-away
// actions, the windows' animation, the description lines; the item icons.
#include "formats/menus/item_box.hpp"

#include <gtest/gtest.h>
#include <string>

#include "support/font_builder.hpp"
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

}  // namespace
}  // namespace kq::item_box
