// The naming screen: typing, deleting and finishing a name with the pad, the
// cursor's moves over the two grids and the buttons, and the drawn screen.

#include "formats/menus/naming.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "formats/text/text.hpp"
#include "support/font_builder.hpp"
#include "support/golden_image.hpp"
#include "support/menu_builder.hpp"

namespace kq::naming {
namespace {

// These are the raw bits of the pad word, one for each button, so Sq | X is a frame with both
// pressed.
constexpr std::uint16_t X = 0x40;
constexpr std::uint16_t Sq = 0x80;
constexpr std::uint16_t Ci = 0x20;
constexpr std::uint16_t Tr = 0x10;
constexpr std::uint16_t St = 0x800;
constexpr std::uint16_t U = 0x1000;
constexpr std::uint16_t R = 0x2000;
constexpr std::uint16_t D = 0x4000;
constexpr std::uint16_t L = 0x8000;

const NamingTables& tables() {
    static const NamingTables t = test::naming_tables();
    return t;
}

Bytes sjis(const std::string& s) { return text::ascii_to_sjis(s); }

// A frame in which `bits` are pressed (and so held).
NamingPads press(std::uint16_t bits) { return {bits, bits, 0xffff}; }

// The count is the place where the next character goes and is separate from the name's length.
// Triangle on "ABC" lowers it to 2 but keeps the C, which the next character overwrites. It never
// passes 5, so a sixth character replaces itself. Cue 2 is a move, 3 an accepted action and 11 a
// refusal.
TEST(NamingInput, Cases) {
    struct Case {
        const char* what;
        std::string name;
        std::uint16_t cursor;
        std::vector<NamingPads> frames;
        std::string want_name;
        std::uint32_t want_count;
        std::uint16_t want_cursor;
        std::vector<std::uint8_t> want_cues;
        std::optional<std::string> result = std::nullopt;
        // Most cases start armed so that the first Cross counts. The case with 0 needs a frame
        // with Cross up before a press is taken; a frame that merely holds it is not enough.
        std::uint8_t armed = 1;
    } cases[] = {
        {"End on an empty name is refused", "", kEnd, {press(X)}, "", 0, kEnd, {11}},
        {"a spaces-only name keeps its first character", "   ", kEnd, {press(X)}, " ", 3, kEnd, {3}, " "},
        {"End trims trailing spaces", "AB  ", kEnd, {press(X)}, "AB", 4, kEnd, {3}, "AB"},
        {"a space typed first is refused", "", 28, {press(X)}, "", 0, 28, {11}},
        {"a space typed later is taken", "A", 28, {press(X)}, "A ", 2, 28, {3}},
        {"the fifth character", "ABCD", 4, {press(X)}, "ABCDE", 5, 4, {3}},
        {"the sixth character moves the cursor to End", "ABCDE", 0, {press(X)}, "ABCDEA", 5, kEnd, {3}},
        {"the sixth character replaces itself", "ABCDEF", 1, {press(X)}, "ABCDEB", 5, kEnd, {3}},
        {"typing after a delete overwrites the kept character", "ABC", 0, {press(Tr), press(X)}, "ABA", 3, 0, {3, 3}},
        {"End after a delete keeps the character under the cursor",
         "ABC",
         0,
         {press(Tr), press(St), press(X)},
         "ABC",
         2,
         kEnd,
         {3, 2, 3},
         "ABC"},
        {"Cross held from the previous screen types nothing until released",
         "",
         0,
         {press(X), {0, X, 0xffff}, {0, 0, 0xffff}, press(X)},
         "A",
         1,
         0,
         {3},
         std::nullopt,
         0},
        {"Square clears the name", "ABC", 7, {press(Sq)}, "", 0, 7, {3}},
        {"Square is tested before Cross", "ABC", 7, {press(Sq | X)}, "", 0, 7, {3}},
        {"Circle goes to Back", "A", 7, {press(Ci)}, "A", 1, kBack, {2}},
        {"Triangle deletes", "AB", 7, {press(Tr)}, "AB", 1, 7, {3}},
        {"Triangle on an empty name does nothing", "", 7, {press(Tr)}, "", 0, 7, {}},
        {"Back deletes", "AB", kBack, {press(X), press(X)}, "A", 0, kBack, {3, 3}},
        {"Back with count 0 clears what is left", "AB", kBack, {press(X), press(X), press(X)}, "", 0, kBack, {3, 3, 3}},
        {"Back on an empty name does nothing", "", kBack, {press(X)}, "", 0, kBack, {}},
        {"Cross on another button does nothing", "A", kButton | 1, {press(X)}, "A", 1, kButton | 1, {}},
        {"Start goes to End", "", 7, {press(St)}, "", 0, kEnd, {2}},
    };
    for (const Case& c : cases) {
        // new_entry puts the count after the given name, so a case with "AB" starts as if both
        // letters had just been typed.
        NameEntry e = new_entry(sjis(c.name), 0);
        e.cursor = c.cursor;
        e.armed = c.armed;
        std::optional<Bytes> result;
        for (NamingPads pads : c.frames) {
            std::optional<Bytes> r = handle_input(e, tables(), pads);
            // Keeps a finished name even if a later frame of the case returns nothing.
            if (r) result = r;
        }
        EXPECT_EQ(e.name, sjis(c.want_name)) << c.what;
        EXPECT_EQ(e.count, c.want_count) << c.what;
        EXPECT_EQ(e.cursor, c.want_cursor) << c.what;
        EXPECT_EQ(e.cues, c.want_cues) << c.what;
        EXPECT_EQ(result, c.result ? std::optional<Bytes>(sjis(*c.result)) : std::nullopt) << c.what;
    }
}

// Places 0 to 44 are the left grid and 45 to 89 the right, each with 9 rows of 5. Up from 12 gives
// 7, while up from 2 wraps to 2 + 40 = 42. Left from 55, the first cell of the right grid's third
// row, crosses to 14, the last cell of the same row on the left.
TEST(NamingInput, CursorMoves) {
    struct Case {
        std::uint16_t from;
        std::uint16_t pads;
        std::uint16_t to;
    } cases[] = {
        // Up and Down wrap within the same grid.
        {2, U, 42},
        {47, U, 87},
        {42, D, 2},
        {87, D, 47},
        {12, U, 7},
        {57, D, 62},
        // Across the grids, and out at the outer edges through the row exits.
        {3, L, 2},
        {3, R, 4},
        {4, R, 45},
        {45, L, 4},
        {55, L, 14},
        {59, L, 58},
        {14, R, 55},
        {0, L, kBack},
        {25, L, kEnd},
        {49, R, kBack},
        {89, R, kEnd},
        // Buttons: sideways through their moves, up and down between them.
        {kBack, R, 35},
        {kBack, L, 84},
        {kEnd, R, 40},
        {kEnd, L, 89},
        {kBack, U, kEnd},
        {kEnd, U, kBack},
        {kEnd, D, kBack},
        {kBack, D, kEnd},
        {kButton | 1, U, kButton},
        {kButton | 1, D, kButton | 2},
    };
    for (const Case& c : cases) {
        NameEntry e = new_entry({}, 0);
        e.armed = 1;
        e.cursor = c.from;
        NamingPads pads = press(c.pads);
        handle_input(e, tables(), pads);
        EXPECT_EQ(e.cursor, c.to) << "from 0x" << std::hex << c.from << " by 0x" << c.pads;
        EXPECT_EQ(e.cues, std::vector<std::uint8_t>{2}) << "from 0x" << std::hex << c.from << " by 0x" << c.pads;
        // A move takes the pressed button out of the rearm mask and leaves the other bits set.
        EXPECT_EQ(pads.rearm, static_cast<std::uint16_t>(0xffff & ~c.pads));
    }
}

TEST(NamingInput, AMoveToNoPlaceLeavesTheCursor) {
    // The shared tables are const, so the damaged entries go into a copy.
    NamingTables bad = tables();
    bad.row_exits[0] = 0x9999;
    // The sum is 49 + 60 = 109, beyond the last cell, 89. The regular tables give 84 for the same
    // move.
    bad.button_moves[3] = 60;  // Left would give 109
    struct Case {
        std::uint16_t from;
        std::uint16_t pads;
    } cases[] = {{0, L}, {kBack, L}, {kButton, U}, {kButton | 5, D}};
    // Besides the two damaged entries, the first button has no neighbour above and button 5 none
    // below. The move is dropped without a cue.
    for (const Case& c : cases) {
        NameEntry e = new_entry({}, 0);
        e.armed = 1;
        e.cursor = c.from;
        NamingPads pads = press(c.pads);
        handle_input(e, bad, pads);
        EXPECT_EQ(e.cursor, c.from) << "from 0x" << std::hex << c.from;
        EXPECT_TRUE(e.cues.empty()) << "from 0x" << std::hex << c.from;
    }
}

TEST(NamingEntry, NewEntryStartsAfterTheName) {
    EXPECT_EQ(new_entry(sjis("Kai"), 1).count, 3u);
    EXPECT_EQ(new_entry(sjis("Kai"), 1).mode, 1);
    const NameEntry long_name = new_entry(sjis("Rosalind"), 1);
    // The count stops at 5, the last of the six places, while the name itself keeps all eight
    // characters.
    EXPECT_EQ(long_name.count, 5u);
    EXPECT_EQ(long_name.name, sjis("Rosalind"));
    EXPECT_EQ(long_name.cursor, 0);
    EXPECT_EQ(long_name.armed, 0);
    EXPECT_EQ(new_entry(Bytes{0x82, 0x60, 0x82}, 0).count, 1u);  // a lone last byte is no character
}

using Rgba = std::array<std::uint8_t, 4>;

// The image is 320 pixels wide with four bytes a pixel, stored row by row.
Rgba at(const Bytes& image, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)) * 4;
    return {image[i], image[i + 1], image[i + 2], image[i + 3]};
}

TEST(NamingRender, PlainWindowAndTheInputCursor) {
    const font::Font font = test::synthetic_font();
    font::TextLayer layer;
    NameEntry e = new_entry(sjis("Kai"), 1);
    // With the cursor on End the test can check the frame drawn around that button.
    e.cursor = kEnd;
    const Bytes image = render(e, tables(), layer, {{15, 29, 290, 190}, true}, font);
    EXPECT_EQ(at(image, 0, 0), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(at(image, 15, 100), (Rgba{128, 128, 128, 255}));
    // The last pixel inside the window: 15 + 290 - 1 = 304 and 29 + 190 - 1 = 218.
    EXPECT_EQ(at(image, 304, 218), (Rgba{128, 128, 128, 255}));
    EXPECT_EQ(at(image, 100, 100), (Rgba{0, 0, 0, 255}));  // a plain window has no fill
    // Underline marks at 60 + 14 i; the input cursor under position 3.
    const int y = 29 + kUnderlineY;
    EXPECT_EQ(at(image, 15 + 60, y), (Rgba{128, 128, 128, 255}));
    EXPECT_EQ(at(image, 15 + 60 + 14 * 5 + 9, y), (Rgba{128, 128, 128, 255}));
    EXPECT_EQ(at(image, 15 + 60 + 10, y), (Rgba{0, 0, 0, 255}));
    // The marker is 12 pixels wide and lies in the two rows below the marks. Position 3 adds 3 *
    // 14 = 42, so it runs from 59 + 42 to 70 + 42; the last check shows position 2 is not marked.
    EXPECT_EQ(at(image, 15 + 59 + 42, y + 1), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(at(image, 15 + 70 + 42, y + 2), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(at(image, 15 + 59 + 28, y + 1), (Rgba{0, 0, 0, 255}));
    // The End button's frame: 40 x 20 from (x - 4, y - 4) of its place.
    EXPECT_EQ(at(image, 15 + 236, 29 + 18), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(at(image, 15 + 275, 29 + 37), (Rgba{255, 255, 255, 255}));
    // The layer holds the partner's prompt at its top.
    font::TextLayer prompt;
    // Draws the same prompt into an empty layer as a reference. Entry 1 matches the mode given to
    // new_entry, and only the first 12 * 256 bytes are compared because the name is drawn into the
    // layer too.
    font::draw_string(font, prompt, tables().prompts[1], 0, 0, 1);
    EXPECT_TRUE(std::equal(prompt.bytes.begin(), prompt.bytes.begin() + 12 * 256, layer.bytes.begin()));
}

// A regression guard recorded from this code and checked by eye: the framed
// window, the prompt, "Kai" over its marks, both grids with the cursor on
// "E", the Back and End labels.
TEST(NamingRender, GoldenWithATypedName) {
    const font::Font font = test::synthetic_font();
    font::TextLayer layer;
    NameEntry e = new_entry({}, 0);
    e.armed = 1;
    // Setting the cursor directly replaces the walk over the grids. No release frame is needed
    // between the letters, since press marks the button as newly pressed each time.
    for (const std::uint16_t cursor : {std::uint16_t{10}, std::uint16_t{45}, std::uint16_t{53}}) {  // K a i
        e.cursor = cursor;
        NamingPads pads = press(X);
        handle_input(e, tables(), pads);
    }
    ASSERT_EQ(e.name, sjis("Kai"));
    // Typing left the cursor on the "i", so it is moved to another cell before drawing.
    e.cursor = 4;
    const Bytes image = render(e, tables(), layer, {{15, 29, 290, 190}, false}, font);
    EXPECT_TRUE(test::matches_golden("naming_screen", {320, 240, image}));
}

// The title chain's origin (15, 29): the left grid from (89, 31), the right
// from (201, 31), cells 18 x 14; Back's label (place (190, 22), width 32)
// over x 201..240 and y 47..66, End's (240, 22, width 24) over x 251..282.
TEST(NamingPick, CellsAndLabelsUnderTheMouse) {
    NamingTables tables = test::naming_tables();
    // A label reaches 4 pixels beyond its place on the left and top and is 8 wider than its width.
    // Here x runs from 15 + 0 - 4 = 11 to 11 + 18 - 1 = 28, and y from 29 + 200 - 4 = 225 to 244.
    tables.button_places[0] = {0, 200, 10};  // a label far from the grids
    const dialogue::Point origin{15, 29};
    const struct {
        dialogue::Point point;
        std::optional<std::uint16_t> hit;
    } cases[] = {
        {{89, 31}, 0},
        {{178, 156}, 44},
        {{106, 44}, 0},
        {{107, 45}, 6},
        {{179, 31}, std::nullopt},
        {{88, 31}, std::nullopt},
        {{89, 30}, std::nullopt},
        {{89, 157}, std::nullopt},
        {{201, 31}, 45},
        {{290, 156}, 89},
        {{291, 156}, std::nullopt},
        {{201, 47}, kBack},
        {{240, 66}, kBack},
        {{241, 66}, 57},
        {{251, 47}, kEnd},
        {{282, 66}, kEnd},
        {{283, 66}, 59},
        {{11, 225}, 0x8000},
        {{28, 244}, 0x8000},
        {{29, 244}, std::nullopt},
    };
    // Back and End lie over cells of the right grid, and the label wins there. One pixel past
    // Back, at (241, 66), column 2 and row 2 give 45 + 2 * 5 + 2 = 57.
    for (const auto& c : cases) {
        NameEntry entry = new_entry({}, 0);
        // 17 is not the answer of any case, so a miss that moved the cursor would be seen.
        entry.cursor = 17;
        EXPECT_EQ(pick_at_cursor(entry, tables, origin, c.point), c.hit) << c.point.x << ", " << c.point.y;
        EXPECT_EQ(entry.cursor, c.hit.value_or(17));
    }

    // A new hit is remembered and queues the cursor cue; the same hit again does not.
    NameEntry entry = new_entry({}, 0);
    // The cursor already stands on cell 0, yet this hit queues a cue: what counts is the last
    // pick, not the cursor.
    pick_at_cursor(entry, tables, origin, {89, 31});
    pick_at_cursor(entry, tables, origin, {90, 32});
    pick_at_cursor(entry, tables, origin, {201, 47});
    // A miss queues nothing and does not clear the remembered pick.
    pick_at_cursor(entry, tables, origin, {0, 0});
    EXPECT_EQ(entry.cues, (std::vector<std::uint8_t>{kCueMoved, kCueMoved}));
    EXPECT_EQ(entry.last_pick, kBack);
}

}  // namespace
}  // namespace kq::naming
