// The creature status view: its input step, the staged redraw of its text
// image, the framed boxes it pushes, and its frames (goldens of the status
// page and the move grid, probes of the gauges, hearts, blinking icons and
// the move grid's cells and detail box) on the fixture VRAM and tables.
#include "formats/menus/zendrak_view.hpp"

#include <gtest/gtest.h>

#include "formats/text/text.hpp"
#include "support/error_text.hpp"
#include "support/font_builder.hpp"
#include "support/golden_image.hpp"
#include "support/status_view_builder.hpp"

namespace kq::zendrak_view {
namespace {

using dialogue::OverlayDrawList;
using dialogue::OverlayPrim;

// The font, the tables and the VRAM are each built on the first call and then shared as const by
// the tests. A test that needs other tables takes a copy and changes that.
const font::Font& font() {
    static const font::Font f = test::synthetic_font();
    return f;
}
const ZendrakViewTables& tables() {
    static const ZendrakViewTables t = test::creature_view_tables();
    return t;
}
const vram::Vram& vram() {
    static const vram::Vram v = test::status_view_vram();
    return v;
}

// The one row of the move table that gets filled; the other kinds' rows stay at 0xFF.
constexpr std::uint8_t kKind = 3;

// Kind 3 learns moves 0..7, 48 (in place 8), 57 (place 9), 40..45 less 44;
// every move has an entry, move m has power 10 m, cost m % 7, kind
// m % 4 + 1, specialty m % 7 and effect m % 5.
moves::MoveTable move_table() {
    // The fields follow from the move number by different remainders, so a mixed-up move or field
    // tends to show as a wrong number: move 5 has power 50, cost 5, kind 2 and effect 0.
    moves::MoveTable t;
    for (std::uint32_t m = 0; m < moves::kMoveCount; ++m) {
        moves::MoveEntry e;
        e.power = static_cast<std::int16_t>(10 * m);
        e.mp_cost = static_cast<std::uint8_t>(m % 7);
        e.hit_effect = static_cast<std::uint8_t>(m % 3);
        e.kind = static_cast<std::uint8_t>(m % 4 + 1);
        e.specialty = static_cast<std::uint8_t>(m % 7);
        e.status_effect = static_cast<std::uint8_t>(m % 5);
        t.moves.push_back(e);
        t.names.push_back(text::ascii_to_sjis(("Mv" + std::to_string(m)).c_str()));
    }
    t.type_moves.resize(moves::kTypeCount);
    // 0xFF marks a place without a move, so the rows are cleared before the sixteen places of the
    // one kind are copied in.
    for (auto& row : t.type_moves) row.fill(0xFF);
    // The index in this row is a move's place, and a battle move code is 46 plus the place: move 2
    // in place 2 is code 48, move 57 in place 9 is code 55. Moves 44 and 55 are left out so that
    // they can be found only through 48 and 57. The 200 in place 15 makes code 61 one that names
    // no move.
    const std::array<std::uint8_t, 16> places = {0, 1, 2, 3, 4, 5, 6, 7, 48, 57, 40, 41, 42, 43, 45, 200};
    std::copy(places.begin(), places.end(), t.type_moves[kKind].begin());
    return t;
}
const moves::MoveTable& table() {
    static const moves::MoveTable t = move_table();
    return t;
}

// The 64-bit mask is split into two words, low one first: moves 0 to 31 are in word 0 and 32 to 63
// in word 1, so move 44 is bit 12 of word 1. By default the four battle slots hold 255, which is
// empty.
game_state::Partner partner(std::uint64_t learned, std::array<std::uint8_t, 4> moves = {255, 255, 255, 255}) {
    game_state::Partner p;
    p.kind = kKind;
    p.moves = moves;
    p.learned = {static_cast<std::uint32_t>(learned), static_cast<std::uint32_t>(learned >> 32)};
    return p;
}

std::uint64_t bits(std::initializer_list<std::uint32_t> moves) {
    std::uint64_t b = 0;
    // The one is widened before the shift because moves above 31 would not fit a 32-bit shift; a
    // move here must be below 64.
    for (const std::uint32_t m : moves) b |= std::uint64_t{1} << m;
    return b;
}

// A view standing open (its window has finished opening).
ZendrakView open_view(std::uint8_t page, std::uint8_t stage) {
    // Creates the view through its normal path and then sets by hand the state it would have
    // reached after opening, so a test needs no opening frames and can start in whichever page and
    // stage it wants.
    ZendrakView v = ZendrakView::create(
        tables(), font(), {150, 110, 20, 20},
        {test::kStatusWindow.x, test::kStatusWindow.y, test::kStatusWindow.width, test::kStatusWindow.height});
    // Dropped so that a test sees just the cues of its own input.
    v.cues.clear();
    // Step 5 without the closing flag is the open state; at step 4 the view still ignores the pad.
    v.window.step = 5;
    v.rect = test::kStatusWindow;
    v.page = page;
    v.stage = stage;
    return v;
}

// The grid cursor is a packed pixel position, not a cell index, so a cell is turned into the
// position of its corner. Columns and rows past the grid are accepted, which some cases use on
// purpose.
std::int32_t cell_cursor(std::int32_t column, std::int32_t row) {
    return pack_cursor(kGridX + kCellWidth * column, kGridY + kCellHeight * row);
}

// Tells whether a text line has left a mark: it looks for a non-zero pixel in the 12 rows from y
// and the columns from x0 up to, not including, x1. It does not tell which text was drawn.
bool row_inked(const font::TextLayer& layer, std::size_t x0, std::size_t x1, std::size_t y) {
    for (std::size_t r = y; r < y + 12; ++r) {
        for (std::size_t x = x0; x < x1; ++x) {
            if (layer.at(x, r) != 0) return true;
        }
    }
    return false;
}

TEST(CreatureViewGrid, TheMoveUnderTheCursor) {
    const struct {
        std::int32_t column, row;
        std::uint32_t move;
    } cases[] = {
        {0, 0, 0},  {7, 0, 7},  {0, 1, 40}, {4, 1, 44}, {0, 2, 8},  {0, 3, 32},
        {0, 4, 16}, {0, 5, 24}, {0, 6, 49}, {7, 6, 56}, {0, 7, 49}, {2, 9, 51},
    };
    // Rows 0 to 6 start at moves 0, 40, 8, 32, 16, 24 and 49, and the column is added: (7, 6)
    // gives 49 + 7 = 56. Lower rows read like row 6, so (2, 9) gives 49 + 2 = 51.
    for (const auto& c : cases) {
        EXPECT_EQ(grid_move(cell_cursor(c.column, c.row)), c.move) << c.column << "," << c.row;
    }
}

// One pad word is applied to one state, and everything the input step may change is compared: the
// result, the cues, the page, the stage, the battle slots and the cursor. A case that expects no
// change therefore guards against side effects too.
TEST(CreatureViewInput, Cases) {
    constexpr std::uint8_t kPage0 = kPageStatus;
    constexpr std::uint8_t kPage1 = kPageMoves;
    struct Case {
        const char* what;
        std::uint8_t page, stage;
        std::int32_t cursor;
        std::uint64_t learned;
        std::array<std::uint8_t, 4> moves;
        std::uint16_t pad;
        // Expected.
        std::uint8_t result;
        // 2 goes with a move of page or cursor, 3 with an accepted Cross, and 4 with Triangle
        // going back or a refused Cross. An empty list means that the press did nothing worth a
        // sound, such as Up in the top row.
        std::vector<std::uint8_t> cues;
        std::uint8_t page_after, stage_after;
        std::array<std::uint8_t, 4> moves_after;
        std::int32_t cursor_after;
    };
    const std::array<std::uint8_t, 4> none = {255, 255, 255, 255};
    // Cross in the grid needs a learned move that also has a place for the kind. It then empties
    // the slot already holding that code, or else fills the first empty one of slots 0 to 2; slot
    // 3 is not used even when it is 255. Triangle leaves the grid only when a slot holds a code
    // that names a move: 47 is place 1 and does. The index above 63 comes from column 15 of row 6,
    // 49 + 15 = 64, one past the learned mask, and is refused although the whole mask is set.
    const Case cases[] = {
        {"Right before page 0 is built",
         kPage0,
         kStageBuild,
         cell_cursor(0, 0),
         0,
         none,
         kPadRight,
         0,
         {},
         kPage0,
         kStageBuild,
         none,
         cell_cursor(0, 0)},
        {"Right on the built page 0",
         kPage0,
         kStageIdle,
         cell_cursor(0, 0),
         0,
         none,
         kPadRight,
         0,
         {2},
         kPage1,
         kStageBuild,
         none,
         cell_cursor(0, 0)},
        {"Left back from page 1",
         kPage1,
         kStageIdle,
         cell_cursor(0, 0),
         0,
         none,
         kPadLeft,
         0,
         {2},
         kPage0,
         kStageBuild,
         none,
         cell_cursor(0, 0)},
        {"Left in the grid moves no page",
         kPage1,
         kStageGrid,
         cell_cursor(1, 0),
         0,
         none,
         kPadLeft,
         0,
         {2},
         kPage1,
         kStageGrid,
         none,
         cell_cursor(0, 0)},
        {"Triangle while page 0 builds",
         kPage0,
         kStageBuild,
         cell_cursor(0, 0),
         0,
         none,
         kPadTriangle,
         0,
         {4},
         kPage0,
         kStageBuild,
         none,
         cell_cursor(0, 0)},
        {"Triangle on the built page 0 closes",
         kPage0,
         kStageIdle,
         cell_cursor(0, 0),
         0,
         none,
         kPadTriangle,
         1,
         {4},
         kPage0,
         kStageIdle,
         none,
         cell_cursor(0, 0)},
        {"Triangle on page 1 closes",
         kPage1,
         kStageIdle,
         cell_cursor(0, 0),
         0,
         none,
         kPadTriangle,
         1,
         {4},
         kPage1,
         kStageIdle,
         none,
         cell_cursor(0, 0)},
        {"Cross slides to the grid",
         kPage1,
         kStageIdle,
         cell_cursor(0, 0),
         0,
         none,
         kPadCross,
         0,
         {3},
         kPage1,
         kStageSlideOut,
         none,
         cell_cursor(0, 0)},
        {"Up at the top row",
         kPage1,
         kStageGrid,
         cell_cursor(3, 0),
         0,
         none,
         kPadUp,
         0,
         {},
         kPage1,
         kStageGrid,
         none,
         cell_cursor(3, 0)},
        {"Down and Right at once",
         kPage1,
         kStageGrid,
         cell_cursor(3, 2),
         0,
         none,
         kPadDown | kPadRight,
         0,
         {2},
         kPage1,
         kStageGrid,
         none,
         cell_cursor(4, 3)},
        {"Right at the last column",
         kPage1,
         kStageGrid,
         cell_cursor(7, 6),
         0,
         none,
         kPadRight | kPadDown,
         0,
         {},
         kPage1,
         kStageGrid,
         none,
         cell_cursor(7, 6)},
        {"Square opens the move list",
         kPage1,
         kStageGrid,
         cell_cursor(0, 0),
         0,
         none,
         kPadSquare,
         0,
         {},
         kPage1,
         kStageList,
         none,
         cell_cursor(0, 0)},
        {"Triangle with no usable battle move",
         kPage1,
         kStageGrid,
         cell_cursor(0, 0),
         0,
         none,
         kPadTriangle,
         0,
         {},
         kPage1,
         kStageGrid,
         none,
         cell_cursor(0, 0)},
        {"Triangle with a code naming no move",
         kPage1,
         kStageGrid,
         cell_cursor(0, 0),
         0,
         {61, 255, 255, 255},
         kPadTriangle,
         0,
         {},
         kPage1,
         kStageGrid,
         {61, 255, 255, 255},
         cell_cursor(0, 0)},
        {"Triangle with a usable battle move",
         kPage1,
         kStageGrid,
         cell_cursor(0, 0),
         0,
         {255, 255, 47, 255},
         kPadTriangle,
         0,
         {4},
         kPage1,
         kStageLeaveOut,
         {255, 255, 47, 255},
         cell_cursor(0, 0)},
        {"Cross sets a learned move",
         kPage1,
         kStageGrid,
         cell_cursor(2, 0),
         bits({2}),
         none,
         kPadCross,
         0,
         {3},
         kPage1,
         kStageGrid,
         {48, 255, 255, 255},
         cell_cursor(2, 0)},
        {"Cross fills the first empty slot",
         kPage1,
         kStageGrid,
         cell_cursor(3, 0),
         bits({3}),
         {46, 255, 47, 255},
         kPadCross,
         0,
         {3},
         kPage1,
         kStageGrid,
         {46, 49, 47, 255},
         cell_cursor(3, 0)},
        {"44 matches the place of 48",
         kPage1,
         kStageGrid,
         cell_cursor(4, 1),
         bits({44}),
         none,
         kPadCross,
         0,
         {3},
         kPage1,
         kStageGrid,
         {54, 255, 255, 255},
         cell_cursor(4, 1)},
        {"55 matches the place of 57",
         kPage1,
         kStageGrid,
         cell_cursor(6, 6),
         bits({55}),
         none,
         kPadCross,
         0,
         {3},
         kPage1,
         kStageGrid,
         {55, 255, 255, 255},
         cell_cursor(6, 6)},
        {"A move already set is emptied",
         kPage1,
         kStageGrid,
         cell_cursor(4, 1),
         bits({44}),
         {255, 54, 255, 255},
         kPadCross,
         0,
         {3},
         kPage1,
         kStageGrid,
         none,
         cell_cursor(4, 1)},
        {"A move not learned",
         kPage1,
         kStageGrid,
         cell_cursor(1, 0),
         bits({2}),
         none,
         kPadCross,
         0,
         {4},
         kPage1,
         kStageGrid,
         none,
         cell_cursor(1, 0)},
        {"A learned move in no place",
         kPage1,
         kStageGrid,
         cell_cursor(0, 2),
         bits({8}),
         none,
         kPadCross,
         0,
         {4},
         kPage1,
         kStageGrid,
         none,
         cell_cursor(0, 2)},
        {"An index above 63",
         kPage1,
         kStageGrid,
         pack_cursor(kGridX + 15 * kCellWidth, kGridY + 6 * kCellHeight),
         ~std::uint64_t{0},
         none,
         kPadCross,
         0,
         {4},
         kPage1,
         kStageGrid,
         none,
         pack_cursor(kGridX + 15 * kCellWidth, kGridY + 6 * kCellHeight)},
        {"All three slots full",
         kPage1,
         kStageGrid,
         cell_cursor(0, 0),
         bits({0}),
         {47, 48, 49, 255},
         kPadCross,
         0,
         {4},
         kPage1,
         kStageGrid,
         {47, 48, 49, 255},
         cell_cursor(0, 0)},
        {"Triangle on the shown move list",
         kPage1,
         kStageListShown,
         cell_cursor(0, 0),
         0,
         none,
         kPadTriangle,
         0,
         {4},
         kPage1,
         kStageRebuildGrid,
         none,
         cell_cursor(0, 0)},
    };
    for (const Case& c : cases) {
        // View and partner are made anew for each case, since the input step writes to both: the
        // cues, stage and cursor in one, the battle slots in the other.
        ZendrakView v = open_view(c.page, c.stage);
        v.grid_cursor = c.cursor;
        game_state::Partner p = partner(c.learned, c.moves);
        EXPECT_EQ(handle_input(v, c.pad, font(), p, table()), c.result) << c.what;
        EXPECT_EQ(v.cues, c.cues) << c.what;
        EXPECT_EQ(v.page, c.page_after) << c.what;
        EXPECT_EQ(v.stage, c.stage_after) << c.what;
        EXPECT_EQ(p.moves, c.moves_after) << c.what;
        EXPECT_EQ(v.grid_cursor, c.cursor_after) << c.what;
    }
}

TEST(CreatureViewInput, SettingAMoveRedrawsItsStripAndABusyViewTakesNoInput) {
    ZendrakView v = open_view(kPageMoves, kStageGrid);
    // Slot 1's strip (row 36) holds an old name wider than the strip.
    font::draw_string(font(), v.image, text::ascii_to_sjis("OLDNAMEOLDNAMEOLDNAMEOLD"), 0, 36, 1);
    // Column 5 of row 0 is move 5, in place 5, so its code is 46 + 5 = 51. Slot 0 is taken by 47,
    // which leaves slot 1 as the first empty one.
    v.grid_cursor = cell_cursor(5, 0);
    game_state::Partner p = partner(bits({5}), {47, 255, 255, 255});
    ASSERT_EQ(handle_input(v, kPadCross, font(), p, table()), 0);
    EXPECT_EQ(p.moves[1], 51);
    // Drawn on an empty layer, so equality over the strip proves two things: the new name is there
    // and nothing of the old one shows through beside it.
    font::TextLayer expected_strip;
    font::draw_string(font(), expected_strip, text::ascii_to_sjis("Mv5"), 0, 36, 1);
    // The strip is 132 wide and 12 high; slot s has its strip at row 24 + 12 s.
    for (std::size_t y = 36; y < 48; ++y) {
        for (std::size_t x = 0; x < 132; ++x) ASSERT_EQ(v.image.at(x, y), expected_strip.at(x, y)) << x << "," << y;
    }
    EXPECT_TRUE(row_inked(v.image, 132, 256, 36)) << "the old name past the strip stays";

    // Opening (step 4) and closing views ignore the pad.
    for (const bool closing : {false, true}) {
        // With the window open, Triangle on this page and stage returns 1 and queues cue 4, so the
        // 0 and the empty cues below are due to the window's state alone.
        ZendrakView busy = open_view(kPageStatus, kStageIdle);
        // The closing view keeps step 5, the value of an open one, so the flag has to be looked at
        // as well as the step.
        busy.window.step = closing ? 5 : 4;
        busy.window.closing = closing;
        game_state::Partner q = partner(0);
        EXPECT_EQ(handle_input(busy, kPadTriangle, font(), q, table()), 0);
        EXPECT_TRUE(busy.cues.empty());
    }
}

// The outward phase hands over once the scroll is 73 or less: 112 and 74 stay in it, 73 and 35 do
// not. The inward phase ends at 190 or more and keeps the overshoot: from 150 it gives 189, which
// is one short, and then 228, which is not pulled back to 190.
TEST(CreatureViewRedraw, SlidesOutAndBackAt39PixelsAFrame) {
    struct Case {
        std::uint8_t stage;
        std::int32_t scroll;
        std::vector<std::pair<std::int32_t, std::uint8_t>> frames;  // scroll and stage after each frame
    } cases[] = {
        {kStageSlideOut, 190, {{151, 2}, {112, 2}, {73, 3}, {112, 3}, {151, 3}, {190, kStageGrid}}},
        {kStageLeaveOut, 190, {{151, 4}, {112, 4}, {73, 5}, {112, 5}, {151, 5}, {190, kStageIdle}}},
        {kStageLeaveIn, 151, {{190, kStageIdle}}},
        {kStageSlideIn, 160, {{199, kStageGrid}}},
        {kStageLeaveIn, 150, {{189, 5}, {228, kStageIdle}}},
        {kStageSlideOut, 112, {{73, 3}}},
        {kStageSlideOut, 113, {{74, 2}, {35, 3}}},
    };
    for (const Case& c : cases) {
        ZendrakView v = open_view(kPageMoves, c.stage);
        // Set once per case; after that the view carries its own scroll and stage from redraw to
        // redraw, as the expected frames assume.
        v.scroll_x = c.scroll;
        for (const auto& [scroll, stage] : c.frames) {
            redraw(v, tables(), font(), PartnerInfo{}, table().names);
            EXPECT_EQ(v.scroll_x, scroll) << int(c.stage) << " from " << c.scroll;
            EXPECT_EQ(v.stage, stage) << int(c.stage) << " from " << c.scroll;
        }
    }
}

// A partner with a distinct value in nearly every number shown, so that swapped fields are visible
// in the golden pictures. It also holds the awkward cases: an empty battle slot, shared moves and
// a missing third type.
PartnerInfo shown_partner() {
    PartnerInfo p;
    p.name = text::ascii_to_sjis("Bolt");
    p.kind_name = text::ascii_to_sjis("Velk");
    const char* names[4] = {"Bite", "Claw", "", "Nova"};
    for (std::size_t i = 0; i < 4; ++i) {
        // The third slot keeps its default, so its line at row 48 must stay blank while the fourth
        // is still drawn at row 60.
        if (i == 2) continue;
        const auto m = static_cast<std::uint8_t>(i + 1);
        p.moves[i] = MoveSlot{m,
                              static_cast<std::int16_t>(25 * m),
                              static_cast<std::uint8_t>(4 * m),
                              static_cast<std::uint8_t>(m),
                              static_cast<std::uint8_t>(m),
                              text::ascii_to_sjis(names[i])};
    }
    // 44 and 55 are learned although the kind's places name 48 and 57, so the shared cells are
    // covered; 3 is left out and serves as the move not learned.
    p.learned = bits({0, 1, 2, 5, 44, 55, 40});
    // The same sixteen places as in the move table, including the 200 in the last one, which names
    // no move.
    std::copy(table().type_moves[kKind].begin(), table().type_moves[kKind].begin() + 16, p.learnable.begin());
    p.condition = 0x8 | 0x10 | 0x200;
    p.highlighted = {3, 57, 200};
    p.hp = 812;
    p.max_hp = 1500;
    p.mp = 420;
    p.max_mp = 900;
    p.offense = 250;
    p.defense = 999;
    p.speed = 123;
    p.brains = 45;
    p.weight = 31;
    p.age = 7;
    p.happiness = 40;
    p.discipline = 75;
    p.virus = 12;
    p.stage = 3;
    p.attribute = 2;
    // Two types and an empty third, so both a drawn and a skipped type are exercised.
    p.types = {2, 5, kNoType};
    p.lives = 2;
    return p;
}

// The text image is built over several redraws, so the number of calls matters: four for the
// status page, six for the move page and eight for the move list. One view runs through the whole
// sequence, and each part starts from the image the part before left behind.
TEST(CreatureViewRedraw, BuildsEachPageOneStepAFrame) {
    const PartnerInfo p = shown_partner();
    ZendrakView v = open_view(kPageStatus, kStageBuild);
    EXPECT_TRUE(row_inked(v.image, 0, 48, 0)) << "the tab labels from the start";
    // The fourth redraw is the one that ends the build, so three must leave the stage as it was.
    for (int step = 0; step < 3; ++step) {
        redraw(v, tables(), font(), p, table().names);
        EXPECT_EQ(v.stage, kStageBuild) << step;
    }
    EXPECT_FALSE(row_inked(v.image, 0, 256, 24)) << "the stage names come last";
    redraw(v, tables(), font(), p, table().names);
    EXPECT_EQ(v.stage, kStageIdle);
    for (const std::size_t y : {24u, 36u, 48u, 60u, 72u, 240u}) EXPECT_TRUE(row_inked(v.image, 0, 256, y)) << y;
    EXPECT_TRUE(row_inked(v.image, 40, 80, 36)) << "the fourth entry at (40, 36)";

    v.page = kPageMoves;
    v.stage = kStageBuild;
    // A cursor and a flag left over from earlier use; the build has to put the cursor back on the
    // first cell and clear the flag.
    v.grid_cursor = cell_cursor(3, 3);
    v.shown = true;
    for (int step = 0; step < 5; ++step) {
        redraw(v, tables(), font(), p, table().names);
        EXPECT_EQ(v.stage, kStageBuild) << step;
    }
    // The sixth redraw completes the page and hands over to the idle stage.
    redraw(v, tables(), font(), p, table().names);
    EXPECT_EQ(v.stage, kStageIdle);
    EXPECT_EQ(v.grid_cursor, cell_cursor(0, 0));
    EXPECT_FALSE(v.shown);
    for (const std::size_t y : {24u, 36u, 60u, 72u, 84u, 96u, 108u, 120u})
        EXPECT_TRUE(row_inked(v.image, 0, 256, y)) << y;
    EXPECT_FALSE(row_inked(v.image, 0, 256, 48)) << "slot 3 is empty";
    EXPECT_TRUE(row_inked(v.image, 112, 256, 108));

    // In the grid the learned move under the cursor is named at (0, 132).
    v.stage = kStageGrid;
    v.grid_cursor = cell_cursor(1, 0);
    redraw(v, tables(), font(), p, table().names);
    EXPECT_TRUE(v.shown);
    EXPECT_EQ(v.shown_move, 1);
    font::TextLayer named;
    // The reference holds the name alone, so the comparison below also fails if something else was
    // left on that line.
    font::draw_string(font(), named, table().names[1], 0, 132, 1);
    for (std::size_t x = 0; x < 160; ++x) ASSERT_EQ(v.image.at(x, 136), named.at(x, 136)) << x;
    // The learned mask has no bit 3, so neither the name nor `shown_move` may follow the cursor
    // here.
    v.grid_cursor = cell_cursor(3, 0);  // move 3 is not learned: the name stays
    redraw(v, tables(), font(), p, table().names);
    EXPECT_EQ(v.shown_move, 1);

    // The move list: eight steps, entries 1..8 at rows 24..108; from the
    // shown list Triangle rebuilds page 1 and goes back to the grid.
    v.stage = kStageList;
    // The stage is set by hand, so the step counter is set with it to begin at the list's first
    // step.
    v.build = 0;
    for (int step = 0; step < 7; ++step) redraw(v, tables(), font(), p, table().names);
    EXPECT_EQ(v.stage, kStageList);
    redraw(v, tables(), font(), p, table().names);
    EXPECT_EQ(v.stage, kStageListShown);
    EXPECT_FALSE(row_inked(v.image, 0, 256, 132)) << "the page area was cleared";
    v.stage = kStageRebuildGrid;
    // As many redraws as the normal build of the page, but the end is the grid stage rather than
    // the idle one.
    for (int step = 0; step < 6; ++step) redraw(v, tables(), font(), p, table().names);
    EXPECT_EQ(v.stage, kStageGrid);
}

// Boxes are given relative to the screen centre (160, 120) and pushed in screen coordinates, while
// text and panels keep the coordinates they were given. The order within a list matters to the
// comparison: four edges first, then the fill.
TEST(CreatureViewDrawList, FramedBoxesAndTheKindRoutines) {
    OverlayDrawList list;
    // (170, 130) becomes (10, 10) less the centre, and 18 x 10 puts the far corner at (28, 20).
    // The first colour goes to the left and top edges, the second to the bottom and right ones,
    // the third to the fill.
    ASSERT_TRUE(push_framed_box(list, 4, {170, 130, 18, 10}, 0xBEBEBE, 0x3C3C3C, 0x878787));
    const std::vector<OverlayPrim> box = {
        OverlayPrim::Line{0xBEBEBE, 10, 20, 10, 10},
        OverlayPrim::Line{0xBEBEBE, 10, 10, 28, 10},
        OverlayPrim::Line{0x3C3C3C, 10, 20, 28, 20},
        OverlayPrim::Line{0x3C3C3C, 28, 20, 28, 10},
        OverlayPrim::Fill{{0x87, 0x87, 0x87}, 0, 10, 10, 18, 10},
    };
    EXPECT_EQ(list.lists[4], box);
    // One colour serves the four edges here and the other the fill. Red is the low byte of a
    // colour, so 0x00FF00 splits into 0, 0xFF, 0.
    ASSERT_TRUE(push_kind5_item(list, 1, 0x0000FF, 0x00FF00, {160, 120, 1, 2}));
    EXPECT_EQ(list.lists[1].size(), 5u);
    EXPECT_EQ(list.lists[1][2], OverlayPrim(OverlayPrim::Line{0x0000FF, 0, 2, 1, 2}));
    EXPECT_EQ(list.lists[1][4], OverlayPrim(OverlayPrim::Fill{{0x00, 0xFF, 0x00}, 0, 0, 0, 1, 2}));
    ASSERT_TRUE(push_kind1_item(list, 0, 7, {-5, -6, 7, 8}, 9, 10));
    EXPECT_EQ(list.lists[0].back(), OverlayPrim(OverlayPrim::Text{7, -5, -6, 7, 8, 9, 10}));
    ASSERT_TRUE(push_kind3_item(list, 0, {1, 2, 3, 4}));
    EXPECT_EQ(list.lists[0].back(), OverlayPrim(OverlayPrim::Panel{1, 2, 3, 4}));
    EXPECT_EQ(list.lists[0].back().kind(), 3);
    // A refused push has to leave the lists exactly as they were, without a part of the box in
    // them; the copy makes that checkable.
    const OverlayDrawList before = list;
    EXPECT_FALSE(push_framed_box(list, 6, {0, 0, 1, 1}, 1, 2, 3));
    EXPECT_FALSE(push_kind1_item(list, 6, 0, {}, 0, 0));
    EXPECT_FALSE(push_kind3_item(list, 7, {}));
    EXPECT_FALSE(push_kind5_item(list, 9, 0, 0, {}));
    EXPECT_EQ(list.lists, before.lists);
}

// Spot checks, many of them at or near the end of a table, where a wrong record size or start
// would have added up to the largest shift.
TEST(CreatureViewTables, NamedRecordsOverTheStoredBlocks) {
    const CreatureViewLayout l = creature_view_layout(tables());
    EXPECT_EQ(l.tab_tints, (std::array<std::uint8_t, 2>{1, 1}));
    EXPECT_EQ(l.status_panels[12], (RectRecord{160, 148, 144, 16}));
    EXPECT_EQ(l.status_labels[6], (LabelRecord{2, 10, 40, 0, 36}));
    // A texel word holds u in its low byte and v in its high byte, here (160, 200).
    EXPECT_EQ(l.status_sprites[20], (SpriteRecord{134, 96, 10, 8, 160 | 200 << 8}));
    EXPECT_EQ(l.status_sprite_rows[5], 1);
    EXPECT_EQ(l.condition_masks[5], 0x200);
    EXPECT_EQ(l.move_sprites[12], (SpriteRecord{118, -98, 20, 6, 240 | 160 << 8}));
    EXPECT_EQ(l.grid_frames[3], (SpriteRecord{88, 98, 4, 4, 124 | 148 << 8}));
    EXPECT_EQ(l.status_lines[5], (LineRecord{0, 10, 146, 10, 1}));
    EXPECT_EQ(l.move_list_lines[2], (LineRecord{-146, -36, 146, -36, 0}));
    EXPECT_EQ(l.summary_lines[1], (LineRecord{-146, -12, 146, -12, 0}));
    EXPECT_EQ(l.grid_lines[11], (LineRecord{-46, 98, 100, 98, 1}));
    EXPECT_EQ(l.detail_lines[1][17], (LineRecord{-29, 95, 146, 95, 1}));
    EXPECT_EQ(l.legend_labels[5], (LabelRecord{-126, 10, 60, 0, 48}));
    EXPECT_EQ(l.legend_sprites[6], (SpriteRecord{136, 20, 12, 12, 72 | 176 << 8}));
    // The texel word wraps when 0x8000 is added.
    ZendrakViewTables t = tables();
    // Bytes 6 and 7 are the first frame's texel word, low byte first: 0x9000. Adding 0x8000 gives
    // 0x11000, of which 16 bits keep 0x1000.
    t.values_4[0][6] = 0x00;
    t.values_4[0][7] = 0x90;
    EXPECT_EQ(creature_view_layout(t).grid_frames[0].texel, 0x1000);
}

// ---------------------------------------------------------------------------
// Frames

using Rgba = std::array<std::uint8_t, 4>;

// Coordinates count from the top left of a 320 x 240 image with four bytes a pixel; they must lie
// on the screen, as no bound is checked.
Rgba at(const Bytes& image, std::int32_t x, std::int32_t y) {
    const std::size_t i = (static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)) * 4;
    return {image[i], image[i + 1], image[i + 2], image[i + 3]};
}
// Takes red from the low byte: 0x40382D becomes 0x2D, 0x38, 0x40 with full alpha.
Rgba opaque(std::uint32_t c) {
    return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16), 255};
}
// A pixel of the front layer that nothing was drawn on, which is how a missing bar is told from a
// dark one.
constexpr Rgba kClear{0, 0, 0, 0};

// A sprite pixel of the fixture VRAM: centre-relative (x, y) shows texel
// (u, v) through `clut`.
void expect_texel(const Bytes& image, std::int32_t x, std::int32_t y, std::uint16_t clut, std::uint32_t u,
                  std::uint32_t v, const std::string& what) {
    // (-145, -104) from the centre is the screen pixel (15, 16). A single pixel is compared, so a
    // sprite's extent needs a probe at its edge.
    EXPECT_EQ(at(image, x + 160, y + 120), opaque(test::status_sprite_colour(clut, u, v)))
        << what << " at (" << x << ", " << y << ")";
}

// Builds a page through redraws rather than by filling the image directly, so the frames show what
// the staged build really leaves. The stage returned should be idle; the golden tests assert it
// before they render.
ZendrakView built_view(std::uint8_t page, const PartnerInfo& p) {
    ZendrakView v = open_view(page, kStageBuild);
    if (page == kPageMoves) {
        v.page = kPageStatus;
        // The move page is built on top of a finished status page, the order in which a user
        // reaches it, so leftovers of the first page would show in the second.
        for (int i = 0; i < 4; ++i) redraw(v, tables(), font(), p, table().names);
        v.page = kPageMoves;
        v.stage = kStageBuild;
    }
    // Six redraws are enough for either page; the stage check stops the loop early for the status
    // page, which needs four.
    for (int i = 0; i < 6 && v.stage == kStageBuild; ++i) redraw(v, tables(), font(), p, table().names);
    return v;
}

// The frame number drives the blinking icons, so a test that compares whole pictures has to keep
// it fixed. A failed render is reported here with its message.
Frame frame_of(const ZendrakView& v, const PartnerInfo& p, std::uint16_t frame = 0) {
    auto f = render(v, tables(), vram(), font(), std::nullopt, p, table(), frame);
    EXPECT_TRUE(f) << (f ? "" : f.error().message);
    return f ? *f : Frame{};
}

test::RgbaPicture picture(const Bytes& rgba) { return {320, 240, rgba}; }

// Regression guards, recorded from this code and looked at: the window, the
// tab row, the sunken panels behind; in front the gauges, icons, hearts,
// bars, numbers and texts; the move grid with its cells, marks and detail
// box. They prove no rule by themselves.
TEST(CreatureViewFrame, GoldenStatusPageBackAndFront) {
    const PartnerInfo p = shown_partner();
    const ZendrakView v = built_view(kPageStatus, p);
    ASSERT_EQ(v.stage, kStageIdle);
    // Frame 3 lies in the first half of the type icons' ten-frame cycle; a frame from 5 to 9 would
    // show their other picture and miss the golden.
    const Frame f = frame_of(v, p, 3);
    ASSERT_TRUE(f.front);
    EXPECT_TRUE(test::matches_golden("creature_status_back", picture(f.back)));
    EXPECT_TRUE(test::matches_golden("creature_status_front", picture(*f.front)));
}

TEST(CreatureViewFrame, GoldenMoveGrid) {
    const PartnerInfo p = shown_partner();
    ZendrakView v = built_view(kPageMoves, p);
    ASSERT_EQ(v.stage, kStageIdle);
    v.stage = kStageGrid;
    v.grid_cursor = cell_cursor(1, 0);
    redraw(v, tables(), font(), p, table().names);
    // Frame 12 lies in the second half of the grid icons' twenty-frame cycle, so this golden holds
    // their second picture.
    const Frame f = frame_of(v, p, 12);
    // The move page is drawn wholly into the back image; a front image belongs to the built status
    // page.
    EXPECT_FALSE(f.front);
    EXPECT_TRUE(test::matches_golden("creature_move_grid", picture(f.back)));
}

TEST(CreatureViewFrame, AnUnbuiltOrHiddenPageShowsTheWindowAndTabsAlone) {
    const PartnerInfo p = shown_partner();
    // The page is still at its first build step, so the frame holds just the window and the tabs
    // and can serve as the reference.
    ZendrakView bare = open_view(kPageStatus, kStageBuild);
    const Frame reference = frame_of(bare, p);
    EXPECT_FALSE(reference.front);
    EXPECT_EQ(at(reference.back, 100, 150), opaque(0x40382D)) << "the window's fill";
    expect_texel(reference.back, -145, -104, dialogue::kTabClut, 212, 140, "tab 0, active, full height");
    // Screen (15, 31) is 15 rows below the probe above, so it shows v 140 + 15 = 155; the same row
    // under tab 1 must differ.
    EXPECT_EQ(at(reference.back, 15, 31), opaque(test::status_sprite_colour(dialogue::kTabClut, 212, 155)));
    EXPECT_NE(at(reference.back, 90, 31), opaque(test::status_sprite_colour(dialogue::kTabClut, 212, 155)))
        << "tab 1 is inactive with tint index 1: dimmed and a row short";
    // The move page shows its list in sub-modes 1 to 6 and 8 only.
    const Frame moves_bare = frame_of(open_view(kPageMoves, kStageBuild), p);
    for (const std::uint8_t stage : {std::uint8_t{7}, std::uint8_t{9}, std::uint8_t{10}}) {
        const Frame f = frame_of(open_view(kPageMoves, stage), p);
        EXPECT_FALSE(f.front) << int(stage);
        EXPECT_EQ(f.back, moves_bare.back) << int(stage);
    }
    for (const std::uint8_t stage : {std::uint8_t{1}, std::uint8_t{5}, std::uint8_t{8}}) {
        EXPECT_NE(frame_of(open_view(kPageMoves, stage), p).back, moves_bare.back) << int(stage);
    }
    // A stage that belongs to the move page, set on the status page, must not bring up the front
    // image.
    ZendrakView hidden = open_view(kPageStatus, kStageSlideOut);
    EXPECT_FALSE(frame_of(hidden, p).front) << "page 0 shows only with sub-mode 1";
}

// The gauges are drawn as two bars of up to 50 pixels from x -84, the second over the first. The
// cases sit around the change from one bar to the other: 49 is one pixel short of a full first
// bar, 50 fills it and starts no second, 60 adds ten pixels of the second.
TEST(CreatureViewFrame, GaugesAndHearts) {
    struct Case {
        std::int16_t discipline, happiness;
        std::uint8_t lives;
    } cases[] = {{50, -100, 0}, {49, 0, 3}, {60, 100, 1}};
    for (const Case& c : cases) {
        PartnerInfo p = shown_partner();
        p.discipline = c.discipline;
        p.happiness = c.happiness;
        p.lives = c.lives;
        const Frame f = frame_of(built_view(kPageStatus, p), p);
        ASSERT_TRUE(f.front);
        const Bytes& img = *f.front;
        const std::string what = std::to_string(c.discipline) + "/" + std::to_string(c.happiness);
        // Discipline: the first bar reaches x -84 + 49 when it is 50 or more.
        if (c.discipline >= 50) {
            // The last pixel of the full first bar: 50 texels from u 74 end at 74 + 49.
            expect_texel(img, -35, 68, 0x7D47, 74 + 49, 240, what);
            expect_texel(img, -138, 64, 0x7C86, 22, 244, what);
        } else {
            // (125, 188) on the screen is the pixel (-35, 68) from the centre, the one that 49
            // does not reach.
            EXPECT_EQ(at(img, 125, 188), kClear) << what;
            expect_texel(img, -36, 68, 0x7D47, 74 + 48, 240, what);
            expect_texel(img, -138, 64, 0x7C86, 33, 244, what);
        }
        if (c.discipline > 50) {
            // The last pixel of the second bar: for 60 it is x -84 + 9 = -75, with texel 24 + 9 =
            // 33.
            expect_texel(img, -84 + c.discipline - 51, 68, 0x7D87, 24 + c.discipline - 51, 240, what);
        } else {
            expect_texel(img, -84, 68, 0x7D47, 74, 240, what + ", no second bar");
        }
        // Happiness -100: no bar, only the marker.
        if (c.happiness == -100) {
            // (76, 173) is the first pixel of the happiness bar, at x -84; at the lowest value not
            // even that one is drawn.
            EXPECT_EQ(at(img, 76, 173), kClear) << what;
            expect_texel(img, -138, 49, 0x7C86, 11, 244, what);
        } else {
            expect_texel(img, -138, 49, 0x7C86, 0, 244, what);
            // The full first bar, under the second one where that reaches.
            if (c.happiness / 2 >= 50) {
                expect_texel(img, -35, 53, 0x7D87, 24 + 49, 240, what);
            } else {
                expect_texel(img, -35, 53, 0x7D47, 74 + 49, 240, what);
            }
        }
        const std::int32_t hearts[3] = {-56, -70, -84};
        for (std::uint8_t i = 0; i < 3; ++i) {
            // Hearts are listed from right to left and fill from the left: with one life just the
            // heart at x -84 takes texel 232, with three the one at -56 does as well.
            const std::uint32_t u = c.lives >= 3 - i ? 232 : 244;
            expect_texel(img, hearts[i] + 2, 36, 0x7B86, u + 2, 142, what + " heart " + std::to_string(i));
        }
    }
}

TEST(CreatureViewFrame, TypeIconsBlinkEveryFiveFramesAndGridIconsEveryTen) {
    const PartnerInfo p = shown_partner();
    const ZendrakView status = built_view(kPageStatus, p);
    ZendrakView grid = built_view(kPageMoves, p);
    grid.stage = kStageGrid;
    // The values stand on both sides of the changes at 5, 10, 15 and 20. 1195 checks a late frame:
    // 1195 % 10 is 5 and 1195 % 20 is 15, so both icons are in their second half.
    for (const std::uint16_t frame : {0, 4, 5, 9, 10, 15, 19, 20, 1195}) {
        const std::string what = "frame " + std::to_string(frame);
        const Frame s = frame_of(status, p, frame);
        ASSERT_TRUE(s.front);
        // Type 2 at (41, -51): texels from 84 and 96.
        expect_texel(*s.front, 41, -51, 0x7A46, frame % 10 < 5 ? 84 : 96, 128, what);
        // Move 0 is learned; its type (specialty) is 0: from 36 and 48.
        const Frame g = frame_of(grid, p, frame);
        expect_texel(g.back, -42, -7, 0x7A06, frame % 20 < 10 ? 36 : 48, 128, what);
    }
}

TEST(CreatureViewFrame, GridCellsAndTheDetailBoxSide) {
    constexpr Rgba kCell = {0x4E, 0x60, 0x6E, 255};
    constexpr Rgba kDimmed = {0x00, 0x00, 0x06, 255};
    // The cell (4, 8) of moves 44 and 48 stays bright when either is
    // learnable; cells of moves the kind cannot learn are dimmed; 57 with 55.
    const struct {
        std::vector<std::uint8_t> learnable;
        Rgba shared_44, shared_55, move_3;
    } cases[] = {
        {{44}, kCell, kDimmed, kDimmed},
        {{48}, kCell, kDimmed, kDimmed},
        {{57, 3}, kDimmed, kCell, kCell},
        {{55}, kDimmed, kCell, kDimmed},
    };
    for (const auto& c : cases) {
        PartnerInfo p = shown_partner();
        // Learned and highlighted moves are cleared so that a cell's colour depends on the
        // learnable list alone.
        p.learned = 0;
        p.highlighted = {0xFF, 0xFF, 0xFF};
        p.learnable.fill(0xFF);
        std::copy(c.learnable.begin(), c.learnable.end(), p.learnable.begin());
        ZendrakView v = built_view(kPageMoves, p);
        v.stage = kStageGrid;
        v.grid_cursor = cell_cursor(7, 6);  // the box on the left, clear of the probes
        const Frame f = frame_of(v, p);
        // Cells are 18 apart from x -42, and 5 is added to the centre on both axes to land inside
        // the cell. Column 4 gives 72 - 42 + 165 = 195 and y 133. This cell is move 44, the next
        // one, column 6 in the last row, is move 55.
        EXPECT_EQ(at(f.back, 18 * 4 - 42 + 165, 8 + 125), c.shared_44) << int(c.learnable[0]);
        EXPECT_EQ(at(f.back, 18 * 6 - 42 + 165, 83 + 125), c.shared_55) << int(c.learnable[0]);
        EXPECT_EQ(at(f.back, 18 * 3 - 42 + 165, -7 + 125), c.move_3) << int(c.learnable[0]);
    }
    // The detail box: on the right for a cursor x below 169, on the left from
    // 169 on.
    const PartnerInfo p = shown_partner();
    constexpr Rgba kBox = {0x32, 0x32, 0x80, 255};
    for (const std::int32_t x : {151, 168, 169, 241}) {
        ZendrakView v = built_view(kPageMoves, p);
        v.stage = kStageGrid;
        // Packed directly, since 168 and 169 lie on either side of the limit and are not both
        // column positions.
        v.grid_cursor = pack_cursor(x, kGridY);
        const Frame f = frame_of(v, p);
        const bool left = x >= 169;
        // Both sides are probed, so a box drawn on the wrong side, on both or on neither fails.
        EXPECT_EQ(at(f.back, 20, 140) == kBox, left) << x;
        EXPECT_EQ(at(f.back, 300, 140) == kBox, !left) << x;
    }
}

}  // namespace
}  // namespace kq::zendrak_view
