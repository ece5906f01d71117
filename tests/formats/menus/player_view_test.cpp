// The tamer status view: its input step over the four pages, the staged
// redraw with its detail windows, the named records over the stored tables,
// and its frames (goldens of the profile and of the chart with its detail,
// probes of the chart's palettes, the medal texts, the card count and the
// tabs) on the fixture VRAM and tables.
#include "formats/menus/player_view.hpp"

#include <gtest/gtest.h>

#include "formats/text/text.hpp"
#include "support/font_builder.hpp"
#include "support/golden_image.hpp"
#include "support/status_view_builder.hpp"
#include "support/vram_builder.hpp"

namespace kq::player_view {
namespace {

using zendrak_view::kPadCross;
using zendrak_view::kPadDown;
using zendrak_view::kPadLeft;
using zendrak_view::kPadRight;
using zendrak_view::kPadTriangle;
using zendrak_view::kPadUp;

// Built on the first call and kept for the whole run, so references into the font, such as the
// list that creature_names() hands out, stay valid in every test.
const font::Font& font() {
    static const font::Font f = test::synthetic_font();
    return f;
}
const PlayerViewTables& tables() {
    static const PlayerViewTables t = test::tamer_view_tables();
    return t;
}
// Shared by the tests and const; a test that needs other palette words copies it first and hands
// its copy to frame_of().
const vram::Vram& vram() {
    static const vram::Vram v = test::status_view_vram();
    return v;
}

// Every chart entry but 5 raised, medals 0..4 and 7 owned, cards with
// counts 0, 1, 2, ... 12 over and over.
TamerSummary tamer() {
    // These values are the fixed point the tests below count from. Changing a flag or a count here
    // moves expected stages, cues and goldens.
    TamerSummary t;
    t.name = text::ascii_to_sjis("Ryo");
    t.tamer_level = 4;
    t.raised_count = 17;
    t.money = 123456;
    t.hours = 321;
    t.minutes = 9;
    t.badges = {true, false, true, true};
    // Chart entries are numbered from 1, so index 0 stays as it was. Slots count from 0: entry 5
    // is slot 4.
    for (std::size_t n = 1; n <= kChartEntries; ++n) t.raised[n] = n != 5;
    for (const std::size_t m : {0u, 1u, 2u, 3u, 4u, 7u}) t.medals[m] = true;
    t.medal_count = 6;
    // The remainder gives card 12 the count 12, card 13 the count 0 and card 14 the count 1. The
    // card tests use these three as the two-digit, the refused and the smallest accepted case.
    for (std::size_t c = 0; c < kCards; ++c) t.cards[c] = static_cast<std::uint8_t>(c % 13);
    return t;
}

// Builds a view that already stands open on the given page and stage, so a test need not play the
// opening. Page and stage are set directly, which skips what handle_input() does on the way there,
// such as resetting cursors.
PlayerView open_view(std::uint8_t page, std::uint8_t stage) {
    PlayerView v = PlayerView::create(
        tables(), font(), {150, 110, 20, 20},
        {test::kStatusWindow.x, test::kStatusWindow.y, test::kStatusWindow.width, test::kStatusWindow.height});
    // Drops cues left from creation, so a test sees just those its own input causes.
    v.cues.clear();
    // Step 5 without the closing flag is the state in which input is taken; at step 4
    // handle_input() still ignores the pad.
    v.window.step = 5;
    v.rect = test::kStatusWindow;
    v.page = page;
    v.stage = stage;
    return v;
}

TEST(TamerViewInput, PagesStagesAndClosing) {
    struct Case {
        const char* what;
        std::uint8_t page, stage;
        std::uint16_t pad;
        bool closes;
        std::vector<std::uint8_t> cues;
        std::uint8_t page_after, stage_after;
    } cases[] = {
        {"Right on page 3", kPageCards, kStageIdle, kPadRight, false, {}, kPageCards, kStageIdle},
        {"Left on page 0", kPageProfile, kStageIdle, kPadLeft, false, {}, kPageProfile, kStageIdle},
        {"Right during a build", kPageProfile, kStageBuild, kPadRight, false, {2}, kPageChart, kStageBuild},
        {"Left from page 2", kPageMedals, kStageIdle, kPadLeft, false, {2}, kPageChart, kStageBuild},
        {"Triangle during a build", kPageMedals, kStageBuild, kPadTriangle, true, {4}, kPageMedals, kStageBuild},
        {"Triangle while idle", kPageProfile, kStageIdle, kPadTriangle, true, {4}, kPageProfile, kStageIdle},
        {"Cross on the profile", kPageProfile, kStageIdle, kPadCross, false, {}, kPageProfile, kStageIdle},
        {"Cross during a build", kPageChart, kStageBuild, kPadCross, false, {}, kPageChart, kStageBuild},
        {"Cross into the chart", kPageChart, kStageIdle, kPadCross, false, {3}, kPageChart, kStageGrid},
        {"Cross into the cards", kPageCards, kStageIdle, kPadCross, false, {3}, kPageCards, kStageGrid},
        {"Triangle leaves the grid", kPageMedals, kStageGrid, kPadTriangle, false, {4}, kPageMedals, kStageIdle},
        {"Right in the grid turns no page", kPageMedals, kStageGrid, kPadRight, false, {2}, kPageMedals, kStageDetail},
    };
    // The three cursors start away from zero so that a reset on entering the grid can be seen. In
    // the last case Right moves the medal cursor from 3 to 4; medal 4 is owned, so the stage
    // becomes detail and the page stays.
    for (const Case& c : cases) {
        PlayerView v = open_view(c.page, c.stage);
        v.grid_col = 4;
        v.list_index = 3;
        v.card_index = 7;
        EXPECT_EQ(handle_input(v, c.pad, tables(), tamer()), c.closes) << c.what;
        EXPECT_EQ(v.cues, c.cues) << c.what;
        EXPECT_EQ(v.page, c.page_after) << c.what;
        EXPECT_EQ(v.stage, c.stage_after) << c.what;
        // Going from idle into the grid clears all three cursors, whichever page is open: on the
        // chart the medal and card cursors return to 0 as well.
        if (c.stage_after == kStageGrid && c.stage == kStageIdle) {
            EXPECT_EQ(v.grid_col, 0) << c.what;
            EXPECT_EQ(v.list_index, 0) << c.what;
            EXPECT_EQ(v.card_index, 0) << c.what;
        }
    }
    // Opening and closing views take no input.
    for (const bool closing : {false, true}) {
        PlayerView v = open_view(kPageProfile, kStageIdle);
        // Each pass breaks one condition: closing at the full step 5, or not closing but still at
        // step 4. Triangle would otherwise close an idle view with cue 4, so the empty cue list
        // shows that the pad was not acted on.
        v.window.step = closing ? 5 : 4;
        v.window.closing = closing;
        EXPECT_FALSE(handle_input(v, kPadTriangle, tables(), tamer()));
        EXPECT_TRUE(v.cues.empty());
    }
}

// Turns a point into a pair, which EXPECT_EQ can compare and print in one go.
std::pair<std::int32_t, std::int32_t> xy(dialogue::Point p) { return {p.x, p.y}; }

TEST(TamerViewInput, ChartCursorClampsAndSlots) {
    struct Case {
        std::uint16_t column, row, pad;
        std::uint16_t column_after, row_after;
        bool moved;
    } cases[] = {
        {0, 0, kPadLeft, 0, 0, false},          {8, 3, kPadRight, 8, 3, false}, {0, 0, kPadUp, 0, 0, false},
        {0, 2, kPadDown, 0, 4, true},           {1, 6, kPadDown, 1, 6, false},  {2, 7, kPadLeft, 1, 6, true},
        {2, 3, kPadLeft, 1, 2, true},           {2, 8, kPadDown, 2, 8, false},  {2, 8, kPadRight, 3, 7, true},
        {3, 7, kPadDown, 3, 7, false},          {4, 6, kPadDown, 4, 6, false},  {6, 6, kPadRight, 7, 6, true},
        {7, 7, kPadRight, 8, 6, true},          {8, 0, kPadUp, 8, 0, false},    {5, 2, kPadUp | kPadLeft, 4, 1, true},
        {1, 4, kPadUp | kPadRight, 2, 3, true},
    };
    // A step is not always one row: Down from (0,2) lands on row 4, and a sideways step may shift
    // the row, as Left from (2,7) to (1,6). Two directions in one pad word both take effect, so Up
    // with Left takes (5,2) to (4,1).
    for (const Case& c : cases) {
        PlayerView v = open_view(kPageChart, kStageGrid);
        v.grid_col = c.column;
        v.grid_row = c.row;
        handle_input(v, c.pad, tables(), tamer());
        EXPECT_EQ(v.grid_col, c.column_after) << c.column << "," << c.row << " " << c.pad;
        EXPECT_EQ(v.grid_row, c.row_after) << c.column << "," << c.row << " " << c.pad;
        // A move gives one cue 2, also when two directions act together. A step stopped at the
        // edge is silent.
        EXPECT_EQ(v.cues, (c.moved ? std::vector<std::uint8_t>{2} : std::vector<std::uint8_t>{}))
            << c.column << "," << c.row;
        // Each cell of the fixture has its slot two pixels left of it.
        const dialogue::Point cell = chart_cell(v.grid_col, v.grid_row);
        // The slot is looked up even when the cursor did not move, so this holds for the clamped
        // cases too. It must stop the test here, because the next line uses the value as an index.
        ASSERT_GE(v.hovered, 0);
        EXPECT_EQ(tables().slots[static_cast<std::size_t>(v.hovered)].x, cell.x + 2);
        // The slot index counts from 0 and the selected entry from 1, which leaves 0 free to mean
        // that nothing is selected.
        EXPECT_EQ(v.selected, v.hovered + 1);
    }
    // The four y values fit 43 + 19 * row: row 1 gives 62, row 6 gives 157 and row 8 gives 195.
    EXPECT_EQ(xy(chart_cell(0, 0)), (std::pair{28, 43}));
    EXPECT_EQ(xy(chart_cell(2, 8)), (std::pair{102, 195}));
    EXPECT_EQ(xy(chart_cell(3, 1)), (std::pair{139, 62}));
    EXPECT_EQ(xy(chart_cell(8, 6)), (std::pair{272, 157}));

    // A cell that no slot record matches: 63, and Cross refuses it.
    PlayerViewTables t = tables();
    // Slot 0 belongs to cell (0,0), where the cursor starts. Moving its x away leaves that cell
    // without a match; the change is made on a copy because tables() is shared.
    t.slots[0].x = 1000;
    PlayerView v = open_view(kPageChart, kStageGrid);
    handle_input(v, kPadCross, t, tamer());
    EXPECT_EQ(v.hovered, kNoSlotFound);
    EXPECT_EQ(v.selected, 0);
    EXPECT_EQ(v.cues, (std::vector<std::uint8_t>{4}));
    EXPECT_EQ(v.stage, kStageGrid);
}

TEST(TamerViewInput, ChartDetailOpensOnARaisedEntryAndClosesTowardItsCell) {
    // Column 0, row 4 is the third slot: entry 3 is raised, column 0 row 2
    // (entry 2) too; the fixture leaves entry 5 unraised.
    PlayerView v = open_view(kPageChart, kStageGrid);
    // Starts one cell above the wanted one, so that selection is reached by a real move: Down goes
    // from row 2 to row 4 and selects entry 3.
    v.grid_col = 0;
    v.grid_row = 2;
    handle_input(v, kPadDown, tables(), tamer());
    ASSERT_EQ(v.selected, 3);
    // Removes the cue 2 of the move, so the next check sees the cue of Cross alone.
    v.cues.clear();
    handle_input(v, kPadCross, tables(), tamer());
    EXPECT_EQ(v.stage, kStageDetail);
    EXPECT_EQ(v.cues, (std::vector<std::uint8_t>{0}));
    const PopUp& p = v.popups[kChartPopUp];
    EXPECT_EQ(p.window.state, dialogue::kWindowOpening);
    // The window grows out of the cell: cell (0,4) is at (28, 119), and the start box lies 7 right
    // of and 8 below it, at (35, 127).
    EXPECT_EQ(p.box.from, (scene_view::BoxRect{35, 127, 10, 10}));
    EXPECT_EQ(p.box.to, (scene_view::BoxRect{10, 31, 300, 190}));
    // Input in the detail: only Triangle, which closes it with cue 3.
    v.cues.clear();
    handle_input(v, kPadRight, tables(), tamer());
    EXPECT_EQ(v.grid_col, 0);
    handle_input(v, kPadTriangle, tables(), tamer());
    EXPECT_EQ(v.stage, kStageGrid);
    EXPECT_EQ(v.cues, (std::vector<std::uint8_t>{3}));
    // Leaving the detail changes the stage at once, while the window is still there and has yet to
    // shrink. The two run separately: the stage decides what input does, the box what draw() does.
    EXPECT_TRUE(v.popups[kChartPopUp].box.closing);

    // An unraised entry is refused.
    PlayerView u = open_view(kPageChart, kStageGrid);
    // Column 1, row 0 is entry 5, the one tamer() leaves unraised. It can be selected, but Cross
    // answers with cue 4 and the stage stays on the grid.
    u.grid_col = 1;
    u.grid_row = 0;
    handle_input(u, kPadCross, tables(), tamer());
    EXPECT_EQ(u.selected, 5);
    EXPECT_EQ(u.cues, (std::vector<std::uint8_t>{4}));
    EXPECT_EQ(u.stage, kStageGrid);
}

// Medals lie five to a row and cards eleven, so Up and Down change the index by 5 or 11: medal 2
// goes to 7, card 54 to 65. Left and Right stop at the row's end instead of wrapping, as at medal
// 9 and card 21.
TEST(TamerViewInput, MedalAndCardGridsStopAtTheirEdges) {
    struct Case {
        std::uint8_t page, from;
        std::uint16_t pad;
        std::uint8_t to;
        std::uint8_t stage_after;
    } cases[] = {
        {kPageMedals, 5, kPadLeft, 5, kStageGrid},  {kPageMedals, 9, kPadRight, 9, kStageGrid},
        {kPageMedals, 3, kPadUp, 3, kStageGrid},    {kPageMedals, 12, kPadDown, 12, kStageGrid},
        {kPageMedals, 12, kPadUp, 7, kStageDetail}, {kPageMedals, 2, kPadDown, 7, kStageDetail},
        {kPageMedals, 7, kPadRight, 8, kStageGrid}, {kPageMedals, 6, kPadLeft, 5, kStageGrid},
        {kPageCards, 11, kPadLeft, 11, kStageGrid}, {kPageCards, 21, kPadRight, 21, kStageGrid},
        {kPageCards, 10, kPadUp, 10, kStageGrid},   {kPageCards, 60, kPadDown, 60, kStageGrid},
        {kPageCards, 3, kPadDown, 14, kStageGrid},  {kPageCards, 54, kPadDown, 65, kStageGrid},
        {kPageCards, 65, kPadUp, 54, kStageGrid},   {kPageCards, 65, kPadRight, 65, kStageGrid},
    };
    for (const Case& c : cases) {
        PlayerView v = open_view(c.page, kStageGrid);
        (c.page == kPageMedals ? v.list_index : v.card_index) = c.from;
        handle_input(v, c.pad, tables(), tamer());
        const std::uint8_t at = c.page == kPageMedals ? v.list_index : v.card_index;
        // The casts make the message show numbers; a std::uint8_t would be streamed as a
        // character.
        EXPECT_EQ(at, c.to) << int(c.page) << " from " << int(c.from);
        EXPECT_EQ(v.cues, (c.to != c.from ? std::vector<std::uint8_t>{2} : std::vector<std::uint8_t>{}))
            << int(c.page) << " from " << int(c.from);
        // On the medal page a move onto an owned medal starts the detail stage, which redraws its
        // texts: 12 up to 7 does, 7 right to 8 does not. A refused move starts nothing, even on an
        // owned medal such as 3.
        EXPECT_EQ(v.stage, c.stage_after) << int(c.page) << " from " << int(c.from);
    }
}

TEST(TamerViewInput, ACardOpensTwoWindowsAndAsksForItsPicture) {
    PlayerView v = open_view(kPageCards, kStageGrid);
    v.card_index = 13;  // count 0
    // A card with count 0 cannot be opened: the stage stays on the grid and no picture is asked
    // for.
    handle_input(v, kPadCross, tables(), tamer());
    EXPECT_EQ(v.stage, kStageGrid);
    EXPECT_FALSE(v.card_request);
    v.card_index = 14;  // count 1, at column 3, row 1
    handle_input(v, kPadCross, tables(), tamer());
    EXPECT_EQ(v.stage, kStageDetail);
    // The request carries the card's index, 14 = 1 * 11 + 3, and was empty until this card opened.
    EXPECT_EQ(v.card_request, 14);
    EXPECT_EQ(v.cues, (std::vector<std::uint8_t>{0}));
    EXPECT_EQ(v.popups[kCardPopUp].box.from, (scene_view::BoxRect{111, 90, 1, 1}));
    EXPECT_EQ(v.popups[kCardPopUp].box.to, (scene_view::BoxRect{85, 37, 150, 180}));
    EXPECT_EQ(v.popups[kCountPopUp].box.to, (scene_view::BoxRect{234, 189, 54, 24}));
    v.cues.clear();
    // One Triangle closes both windows together. The cue is 4 here, while closing the chart's
    // detail gives 3.
    handle_input(v, kPadTriangle, tables(), tamer());
    EXPECT_EQ(v.stage, kStageGrid);
    EXPECT_EQ(v.cues, (std::vector<std::uint8_t>{4}));
    EXPECT_TRUE(v.popups[kCardPopUp].box.closing);
    EXPECT_TRUE(v.popups[kCountPopUp].box.closing);
}

// Tells whether a text line of 12 rows starting at y has any ink, over 256 columns. The caller
// must keep y + 12 within the layer.
bool rows_inked(const font::TextLayer& layer, std::size_t y) {
    for (std::size_t r = y; r < y + 12; ++r) {
        for (std::size_t x = 0; x < 256; ++x) {
            if (layer.at(x, r) != 0) return true;
        }
    }
    return false;
}

// The list is indexed by entry number, so index 1 is the name of entry 1.
const std::vector<Bytes>& creature_names() { return font().creature_names; }

SceneTexts scene_texts() { return {text::ascii_to_sjis("Ryo"), creature_names()}; }

TEST(TamerViewDraw, PagesBuildStepByStep) {
    const TamerSummary t = tamer();
    PlayerView v = open_view(kPageProfile, kStageBuild);
    // The labels are in the layer before the first draw(), so they come from creating the view and
    // not from a build step.
    EXPECT_TRUE(rows_inked(v.image, 0)) << "the tab labels";
    // The profile takes six draws: the stage stays on build through five and turns idle with the
    // sixth.
    for (int step = 0; step < 5; ++step) {
        draw(v, tables(), scene_texts(), font(), t);
        EXPECT_EQ(v.stage, kStageBuild) << step;
    }
    draw(v, tables(), scene_texts(), font(), t);
    EXPECT_EQ(v.stage, kStageIdle);
    for (const std::size_t y : {12u, 24u, 36u, 48u}) EXPECT_TRUE(rows_inked(v.image, y)) << y;
    // Eleven titles at 64, 76 and so on up to 184. The last one ends at row 195, which is why row
    // 196 must be blank.
    for (std::size_t i = 0; i < 11; ++i) EXPECT_TRUE(rows_inked(v.image, 64 + 12 * i)) << "title " << i;
    EXPECT_FALSE(rows_inked(v.image, 196)) << "nothing below the last title";
    EXPECT_TRUE(rows_inked(v.image, 240));

    v.page = kPageChart;
    v.stage = kStageBuild;
    draw(v, tables(), scene_texts(), font(), t);
    EXPECT_EQ(v.stage, kStageIdle);
    // Row 64 and the titles below it were inked by the profile a moment ago. That most of these
    // lines are blank now shows that the chart's single build step also clears what the earlier
    // page left.
    for (std::size_t y = 12; y <= 200; y += 12) {
        EXPECT_EQ(rows_inked(v.image, y), y == 12 || y == 24 || y == 72) << y;
    }

    // The medals: the page in six steps, a flagged entry's lines again in
    // four; the spin angle turns while the medal under the cursor is owned.
    v.page = kPageMedals;
    v.stage = kStageBuild;
    // The page is set by hand here instead of through handle_input(), so the step counter has to
    // be put back to 0 by hand too.
    v.build = 0;
    for (int step = 0; step < 6; ++step) draw(v, tables(), scene_texts(), font(), t);
    EXPECT_EQ(v.stage, kStageIdle);
    // Six draws over an owned medal leave 600, which fits 100 a draw.
    EXPECT_EQ(v.spin, 600);
    EXPECT_EQ(v.list_shown, 0);
    v.stage = kStageGrid;
    v.list_index = 2;
    // Down takes the cursor from medal 2 to medal 7, which is owned, and so starts the redraw of
    // its lines.
    handle_input(v, kPadDown, tables(), t);
    ASSERT_EQ(v.stage, kStageDetail);
    for (int step = 0; step < 3; ++step) draw(v, tables(), scene_texts(), font(), t);
    EXPECT_EQ(v.stage, kStageDetail);
    draw(v, tables(), scene_texts(), font(), t);
    EXPECT_EQ(v.stage, kStageGrid);
    // The index of the medal whose texts are in the layer follows once the fourth draw has
    // finished them and the stage is back on the grid.
    EXPECT_EQ(v.list_shown, 7);
    font::TextLayer line;
    // Each medal has three descriptions in a row, so 7 * 3 + 2 = 23 is the third one of medal 7.
    // It is drawn at row 60, and pixel row 64 runs through its letters.
    font::draw_string(font(), line, tables().descriptions[7 * 3 + 2], 0, 60, 1);
    for (std::size_t x = 0; x < 256; ++x) ASSERT_EQ(v.image.at(x, 64), line.at(x, 64)) << x;
    const std::uint16_t spin = v.spin;
    v.list_index = 5;  // not owned
    draw(v, tables(), scene_texts(), font(), t);
    EXPECT_EQ(v.spin, spin);

    v.page = kPageCards;
    v.stage = kStageBuild;
    // A cursor left at 9 must be back at 0 after the build, which for the cards takes one draw.
    v.card_index = 9;
    draw(v, tables(), scene_texts(), font(), t);
    EXPECT_EQ(v.stage, kStageIdle);
    EXPECT_EQ(v.card_index, 0);
}

TEST(TamerViewDraw, DetailWindowsGrowAsOutlinesStandOpenAndShrinkAway) {
    const TamerSummary t = tamer();
    PlayerView v = open_view(kPageChart, kStageGrid);
    handle_input(v, kPadCross, tables(), t);
    ASSERT_EQ(v.stage, kStageDetail);
    v.cues.clear();
    // Refers to the pop-up inside the view, so the checks below see what each draw() changes
    // without fetching it again.
    const PopUp& p = v.popups[kChartPopUp];
    // Opening takes five draws: four show a growing outline, and the fifth swaps it for the
    // standing window. The outline is already 300 wide on the fourth, while the window still
    // counts as opening.
    for (int frame = 1; frame <= 4; ++frame) {
        draw(v, tables(), scene_texts(), font(), t);
        EXPECT_TRUE(p.outline.enabled) << frame;
        EXPECT_EQ(p.window.state, dialogue::kWindowOpening) << frame;
    }
    EXPECT_EQ(p.outline.x1 - p.outline.x0, 300) << "the fourth step reaches the full size";
    draw(v, tables(), scene_texts(), font(), t);
    EXPECT_FALSE(p.outline.enabled);
    EXPECT_EQ(p.window.state, dialogue::kWindowShown);
    EXPECT_EQ(p.window.rect, (dialogue::PixelRect{10, 31, 300, 190}));
    // While it stands open the entry's name is drawn at row 48.
    font::TextLayer name;
    // The cursor is at (0,0), entry 1, hence name 1. Drawing it into a layer of its own gives the
    // expected pixels, compared along row 52 inside the text line.
    font::draw_string(font(), name, creature_names()[1], 0, 48, 1);
    for (std::size_t x = 0; x < 120; ++x) ASSERT_EQ(v.image.at(x, 52), name.at(x, 52)) << x;
    EXPECT_TRUE(v.cues.empty());

    handle_input(v, kPadTriangle, tables(), t);
    // Removes the cue 3 that Triangle gave, leaving the cue that the first closing draw adds.
    v.cues.clear();
    draw(v, tables(), scene_texts(), font(), t);
    EXPECT_EQ(v.cues, (std::vector<std::uint8_t>{1})) << "cue 1 on the first closing step";
    EXPECT_TRUE(p.outline.enabled);
    // Closing mirrors opening: four outline draws, during which the window state is again the
    // opening one, then a fifth that marks it closed. Cue 1 is given once, not per step.
    for (int frame = 0; frame < 3; ++frame) draw(v, tables(), scene_texts(), font(), t);
    EXPECT_EQ(p.window.state, dialogue::kWindowOpening);
    draw(v, tables(), scene_texts(), font(), t);
    EXPECT_EQ(p.window.state, dialogue::kWindowClosed);
    EXPECT_FALSE(p.outline.enabled);
    EXPECT_EQ(v.cues, (std::vector<std::uint8_t>{1}));
}

TEST(TamerViewTables, NamedRecordsOverTheStoredBlocks) {
    const TamerViewLayout l = tamer_view_layout(tables());
    // Records far into a block show a wrong record size clearly: one byte too many per record
    // would put record 10 ten bytes off, while record 0 would still read correctly.
    EXPECT_EQ(l.profile_panels[10], (RectRecord{196, 210, 100, 14}));
    EXPECT_EQ(l.profile_labels[9], (LabelRecord{-140, 66, 64, 0, 12}));
    EXPECT_EQ(l.profile_lines[10], (LineRecord{-140, 94, -20, 94, 0}));
    EXPECT_EQ(l.medal_lines[13], (LineRecord{94, 20, 94, 80, 1}));
    // Chart record 9 is entry 10, at cell (2,1): 102 + 2 = 104 and 43 + 19 = 62. The shift binds
    // before the or, so the texel word has 32 in its low byte and 16 in its high byte.
    EXPECT_EQ(l.chart[9], (ChartEntry{104, 62, 32 | 16 << 8, 3}));
    EXPECT_EQ(l.chart_cluts[4], 0x7D00);
    EXPECT_EQ(l.detail_cluts[0], 0x7E00);
    EXPECT_EQ(l.tab_tints, (std::array<std::uint8_t, 4>{1, 1, 1, 0}));
    EXPECT_EQ(l.card_rows[65], 1);
    EXPECT_EQ(l.chart_stages[63], 3);
    // Entry 10 has two links on one side and three on the other; 0xFF fills the places that are
    // not used.
    EXPECT_EQ(l.chart_details[9].from, (std::array<std::uint8_t, 5>{9, 8, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(l.chart_details[9].to, (std::array<std::uint8_t, 6>{11, 12, 13, 0xFF, 0xFF, 0xFF}));
    // The sizes are asserted first because the lines below index into these sets.
    ASSERT_EQ(l.predecessor_sets[0].size(), 4u);
    ASSERT_EQ(l.predecessor_sets[1].size(), 5u);
    ASSERT_EQ(l.successor_sets[0].size(), 6u);
    ASSERT_EQ(l.successor_sets[1].size(), 5u);
    EXPECT_EQ(l.successor_sets[1][4].x, 250);
    EXPECT_EQ(l.successor_sets[1][4].y, 170);
    EXPECT_EQ(l.successor_sets[1][4].line[7], 58);
    EXPECT_EQ(l.successor_colours[5], (ColourPair{0xE05FC0, 0xF04FD0}));
    EXPECT_EQ(l.detail_panels[5], (RectRecord{260, 190, 44, 14}));
}

// ---------------------------------------------------------------------------
// Frames

using Rgba = std::array<std::uint8_t, 4>;

// Reads one pixel of an RGBA image 320 wide with its rows from the top. Pixel (140, 143) starts at
// byte (143 * 320 + 140) * 4 = 183600. Coordinates are not checked, so they must lie inside the
// image.
Rgba at(const Bytes& image, std::int32_t x, std::int32_t y) {
    const std::size_t i = (static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)) * 4;
    return {image[i], image[i + 1], image[i + 2], image[i + 3]};
}
// The low byte is red: 0x5C4B35 becomes red 0x35, green 0x4B and blue 0x5C, with full alpha.
Rgba opaque(std::uint32_t c) {
    return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16), 255};
}

// A failed render is reported with its message and gives an empty frame. It uses EXPECT because
// ASSERT can return only from a void function.
Frame frame_of(const PlayerView& v, const TamerSummary& t, std::uint16_t frame = 0, const vram::Vram& video = vram()) {
    auto f = render(v, tables(), video, font(), std::nullopt, t, frame);
    EXPECT_TRUE(f) << (f ? "" : f.error().message);
    return f ? *f : Frame{};
}

PlayerView built(std::uint8_t page) {
    PlayerView v = open_view(page, kStageBuild);
    // Six draws suffice for the profile, the chart and the medals. The limit also ends the loop if
    // a build never turns idle, so that a test fails instead of hanging.
    for (int i = 0; i < 6 && v.stage == kStageBuild; ++i) draw(v, tables(), scene_texts(), font(), tamer());
    return v;
}

test::RgbaPicture picture(const Bytes& rgba) { return {320, 240, rgba}; }

// Regression guards, recorded from this code and looked at: the profile's
// panels and tabs behind, its lines, labels, numbers, title and badges in
// front; the chart with its icons, frames, column boxes and cursor, and the
// detail window with the links of entry 10. They prove no rule by
// themselves.
TEST(TamerViewFrame, GoldenProfileBackAndFront) {
    const PlayerView v = built(kPageProfile);
    ASSERT_EQ(v.stage, kStageIdle);
    const Frame f = frame_of(v, tamer());
    // Stops the test if there is no front image, since it is dereferenced two lines below.
    ASSERT_TRUE(f.front);
    EXPECT_TRUE(test::matches_golden("tamer_profile_back", picture(f.back)));
    EXPECT_TRUE(test::matches_golden("tamer_profile_front", picture(*f.front)));
}

// The first Cross enters the grid and puts the cursor at (0,0), so column and row can be set only
// after it. The empty pad word makes the selection follow the cursor, the second Cross opens the
// detail, and five draws bring the window to its standing state. The chosen entry must be raised,
// or the window stays shut.
PlayerView chart_with_detail(std::uint16_t column, std::uint16_t row) {
    PlayerView v = built(kPageChart);
    handle_input(v, kPadCross, tables(), tamer());
    v.grid_col = column;
    v.grid_row = row;
    handle_input(v, 0, tables(), tamer());
    handle_input(v, kPadCross, tables(), tamer());
    for (int i = 0; i < 5; ++i) draw(v, tables(), scene_texts(), font(), tamer());
    return v;
}

TEST(TamerViewFrame, GoldenChartWithItsDetail) {
    const PlayerView v = chart_with_detail(2, 1);
    ASSERT_EQ(v.selected, 10);
    ASSERT_EQ(v.popups[kChartPopUp].window.state, dialogue::kWindowShown);
    const Frame f = frame_of(v, tamer(), 2);
    EXPECT_FALSE(f.front);
    EXPECT_TRUE(test::matches_golden("tamer_chart_detail", picture(f.back)));
}

TEST(TamerViewFrame, TheProfileGivesTwoImagesOnlyWhenShown) {
    EXPECT_TRUE(frame_of(built(kPageProfile), tamer()).front);
    EXPECT_FALSE(frame_of(open_view(kPageProfile, kStageBuild), tamer()).front);
    PlayerView v = built(kPageProfile);
    // Right turns to the chart and one draw finishes it, so this is an idle page with a single
    // image: being idle is not enough, it must be the profile.
    handle_input(v, kPadRight, tables(), tamer());
    draw(v, tables(), scene_texts(), font(), tamer());
    EXPECT_FALSE(frame_of(v, tamer()).front);
}

TEST(TamerViewFrame, AChartEntryOfClutChoiceFiveUsesClutWordZero) {
    // Slot 5 (entry 6) has CLUT choice 5; give CLUT word 0 colours of its own.
    vram::Vram video = vram();
    std::vector<std::uint16_t> colours(16);
    // Fifteen different words, from 0x1003 to 0x102D, so that a wrong texel index gives a wrong
    // colour. Index 0 stays 0.
    for (std::uint32_t i = 1; i < 16; ++i) colours[i] = static_cast<std::uint16_t>(0x1000 + 3 * i);
    test::put_clut(video, 0, colours);
    const PlayerView v = built(kPageChart);
    const Frame f = frame_of(v, tamer(), 0, video);
    const TamerViewLayout layout = tamer_view_layout(tables());
    const ChartEntry& e = layout.chart[5];
    ASSERT_EQ(e.clut_choice, 5);
    // Splits the texel word into its low byte, the column, and its high byte, the row.
    const std::uint32_t u = e.texel & 0xffu, w = e.texel >> 8;
    EXPECT_EQ(at(f.back, e.x + 3, e.y + 3), opaque(dialogue::texel_colour(colours[test::status_texel(u + 3, w + 3)])));
    // Entry 5 (slot 4) is not raised: only its frame's fill shows.
    const ChartEntry& hidden = layout.chart[4];
    EXPECT_EQ(at(f.back, hidden.x + 3, hidden.y + 3), opaque(0x878787));
    // Entry 2 uses the chart palette of its choice (1).
    const ChartEntry& e2 = layout.chart[1];
    EXPECT_EQ(at(f.back, e2.x, e2.y), opaque(test::status_sprite_colour(0x7C40, e2.texel & 0xffu, e2.texel >> 8)));
}

TEST(TamerViewFrame, TheDetailNeedsASelectedEntry) {
    PlayerView v = chart_with_detail(1, 2);
    // Copied by value because the layout is a temporary that ends with this statement; a reference
    // into it would dangle.
    const RectRecord panel = tamer_view_layout(tables()).detail_panels[0];
    const Frame with = frame_of(v, tamer());
    EXPECT_EQ(at(with.back, panel.x + 5, panel.y + 5), opaque(0x5C4B35)) << "the detail panel";
    // Clears the selection without touching the pop-up, so the window still stands open but its
    // contents are left out.
    v.selected = 0;
    const Frame without = frame_of(v, tamer());
    EXPECT_EQ(at(without.back, panel.x + 5, panel.y + 5), opaque(0x40382D)) << "the open window alone";
    EXPECT_EQ(at(without.back, 20, 40), opaque(0x40382D));
}

TEST(TamerViewFrame, MedalTextsOnlyWhileBrowsing) {
    // Medal 3 is owned; its four description lines are copied from rows 24
    // to 60 of the layer; ink put there shows at (-126, 23) and below.
    for (const std::uint8_t stage : {kStageIdle, kStageGrid, kStageDetail}) {
        PlayerView v = open_view(kPageMedals, stage);
        v.list_index = 3;
        // Inks the layer's row 24, the first of the four text rows. Positions count from the
        // screen's centre, so (-126, 23) is pixel (160 - 126, 120 + 23) = (34, 143), and layer
        // column 106 shows at 34 + 106 = 140.
        for (std::size_t x = 0; x < 252; ++x) v.image.at(x, 24) = 1;
        const Frame f = frame_of(v, tamer());
        // In the detail stage the medal's lines are still being redrawn in the layer, so they are
        // not shown until the stage returns to the grid.
        const bool shown = stage != kStageDetail;
        EXPECT_EQ(at(f.back, 34 + 106, 143) == opaque(0xFFFFFF), shown) << int(stage);
        v.list_index = 5;  // not owned: no lines
        EXPECT_NE(at(frame_of(v, tamer()).back, 34 + 106, 143), opaque(0xFFFFFF)) << int(stage);
    }
}

TEST(TamerViewFrame, TheCardCountShowsOneDigit) {
    PlayerView v = open_view(kPageCards, kStageDetail);
    v.card_index = 12;  // count 12
    // The digit strip: digit d marks (8 d, 240 + d).
    for (std::size_t d = 0; d < 10; ++d) v.image.at(8 * d, 240 + d) = 1;
    // The windows are set to their standing state by hand, with the rectangles a card's Cross
    // would lead to, so no opening draws are needed.
    v.popups[kCardPopUp].window = {dialogue::kWindowShown, {85, 37, 150, 180}, false, 5};
    v.popups[kCountPopUp].window = {dialogue::kWindowShown, {234, 189, 54, 24}, false, 5};
    const Frame f = frame_of(v, tamer());
    EXPECT_EQ(at(f.back, 259, 195 + 2), opaque(0xFFFFFF)) << "the ones digit, 2";
    // A tens digit 1 would sit 8 pixels to the left and show its mark in row 1, at (251, 196).
    EXPECT_NE(at(f.back, 251, 195 + 1), opaque(0xFFFFFF)) << "no tens digit";
    // The card picture: pixels with alpha written opaque at (85, 36).
    Bytes card(4 * kCardPictureWidth * kCardPictureHeight, 0);
    // Alpha 1 is the smallest that is not clear; the pixel must still come out with its full
    // colour and alpha 255, not blended.
    card[0] = 10, card[1] = 20, card[2] = 30, card[3] = 1;
    // The pixel at column 149, row 9 checks the row length as well as the position: it must appear
    // at (85 + 149, 36 + 9) = (234, 45).
    card[4 * kCardPictureWidth * 9 + 4 * 149 + 0] = 200;
    card[4 * kCardPictureWidth * 9 + 4 * 149 + 3] = 255;
    v.card_picture = card;
    const Frame g = frame_of(v, tamer());
    EXPECT_EQ(at(g.back, 85, 36), (Rgba{10, 20, 30, 255}));
    EXPECT_EQ(at(g.back, 85 + 149, 36 + 9), (Rgba{200, 0, 0, 255}));
    EXPECT_EQ(at(g.back, 86, 36), at(f.back, 86, 36)) << "a clear pixel leaves the window";
}

TEST(TamerViewFrame, TheActiveTabIsNeverDimmed) {
    // Tabs 0..2 have tint index 1 and are dimmed when inactive; tab 3's index
    // is 0. Each strip's left end at row 16.
    const std::int32_t left[4] = {-145, -70, 5, 56};
    // The strips' left ends also count from the centre: -145 + 160 = 15, then 90, 165 and 216.
    for (std::uint8_t page = 0; page < 4; ++page) {
        const Frame f = frame_of(open_view(page, kStageBuild), tamer());
        for (std::uint8_t tab = 0; tab < 4; ++tab) {
            // On page 0 tabs 1 and 2 are dimmed; on page 3 tabs 0 to 2 are. Tab 3 keeps its full
            // colour on every page.
            const bool dim = tab != page && tab != 3;
            const std::uint32_t c = test::status_sprite_colour(dialogue::kTabClut, 212, 155);
            // Compares in both directions: a bright tab must have exactly the sprite's colour, and
            // a dimmed one must differ from it.
            EXPECT_EQ(at(f.back, left[tab] + 160, 31) == opaque(c), !dim) << int(page) << " tab " << int(tab);
        }
    }
}

}  // namespace
}  // namespace kq::player_view
