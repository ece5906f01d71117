// What a curling match shows: stone visibility, the board's ring lights,
// message texts, the message box and the score display.

#include "formats/minigames/curling_draw.hpp"

#include <gtest/gtest.h>
#include <tuple>

#include "formats/text/dialogue.hpp"
#include "formats/text/text.hpp"
#include "support/curling_builder.hpp"
#include "support/font_builder.hpp"
#include "support/vram_builder.hpp"

namespace kq::curling_draw {
namespace {

using namespace curling;

// A match for the tests here to start from, with sample tables and stones dealt by random_layout.
// State, timer, page and window keep their defaults, so a test must set the ones its result
// depends on.
CurlingMatch shown_match() {
    CurlingMatch m;
    m.tables = test::curling_tables();
    m.texts = test::curling_texts();
    m.sheet = test::curling_sheet_tables();
    // The fixed seed deals the same layout on every run, which the tests comparing whole list
    // entries and lengths rely on.
    std::uint32_t rng = 1;
    m.sides = random_layout(m.tables, 0, rng).sides;
    // Entity 2 reads text set 0 and shows the ordinary board pieces; a test about another entity
    // overrides this.
    m.opponent = 2;
    return m;
}

// ---------------------------------------------------------------------------
// Visibility

TEST(CurlingVisible, RacksAppearOneByOneAndTheOpponentWaitsForItsTurns) {
    // The rack rows fit one rule: slot n shows once the timer reaches 60 * (n + 1). Slot 1 is
    // hidden at 60 and shown at 120, and slot 4 is still hidden at 299.
    const struct {
        const char* what;
        std::uint8_t state;
        // Wide enough for the row with 0x10000 + 10: its low 16 bits are 10, below 60, so slot 0
        // stays hidden, while the full value would have shown it.
        std::int32_t timer;
        std::uint8_t page;
        std::uint32_t team, slot;
        // Written over the state the layout dealt. The row at -100 is shown and the one at kInPlay
        // + kBlink is not, so a state other than kInRack and kInPlay can still be drawn.
        std::int32_t stone_state;
        bool shown;
    } cases[] = {
        {"slot 0 before 60", kDemoRacks, 59, 0, 0, 0, kInRack, false},
        {"slot 0 at 60", kDemoRacks, 60, 0, 0, 0, kInRack, true},
        {"slot 1 at 60", kDemoRacks, 60, 0, 0, 1, kInRack, false},
        {"slot 1 at 120", kDemoRacks, 120, 0, 0, 1, kInRack, true},
        {"slot 4 at 299", kIntro, 299, 0, 0, 4, kInRack, false},
        {"the timer's low 16 bits", kIntro, 0x10000 + 10, 0, 0, 0, kInRack, false},
        {"obstacles too", kIntro, 30, 0, 2, 0, kInPlay, false},
        {"the opponent's rack in the intro", kIntro, 60, 0, 1, 0, kInRack, true},
        {"the opponent before its turns", kDemoSetup, 999, 0, 1, 0, kInRack, false},
        {"the opponent during a message", kChoose, 0, 1, 1, 0, kInRack, false},
        {"the opponent in play", kChoose, 0, 0, 1, 0, kInRack, true},
        {"the opponent in the last messages", kMessage, 0, 1, 1, 0, kInPlay, true},
        {"the tamer during a message", kChoose, 0, 1, 0, 0, kInRack, true},
        {"blinking", kTally, 0, 0, 0, 0, kInPlay + kBlink, false},
        {"at -100", kTally, 0, 0, 0, 0, -100, true},
        {"out of play", kTally, 0, 0, 2, 3, kOutOfPlay, false},
    };
    for (const auto& c : cases) {
        // A new match for each row keeps one row's stone state from leaking into the next.
        CurlingMatch m = shown_match();
        m.state = c.state;
        m.timer = c.timer;
        m.page = c.page;
        m.sides[c.team].stones[c.slot].state = c.stone_state;
        EXPECT_EQ(stone_visible(m, c.team, c.slot), c.shown) << c.what;
    }
}

// Stones are listed by side and then by slot, and a hidden stone leaves no gap, so an index into
// the list is not a slot number.
TEST(CurlingVisible, TheListOfDrawnStones) {
    CurlingMatch m = shown_match();
    m.state = kChoose;
    m.page = 1;  // the opponent's rack hidden
    m.sides[2].stones[0].state = kInPlay;
    m.sides[2].stones[0].pos = {-50, 0, -1200};
    m.sides[2].stones[1].state = kOutOfPlay;
    m.sides[0].stones[3].state = kInPlay + kBlink;
    const auto list = stone_list(m);
    // Four of the tamer's five rack stones, as slot 3 blinks, none of the opponent's, and the
    // single obstacle in play.
    ASSERT_EQ(list.size(), 4u + 1u);
    // Rack stones get a place worked out from their slot, starting at y -80 and 170 apart. With
    // slot 3 left out, list[3] is slot 4, at -80 + 680 = 600.
    EXPECT_EQ(list[0], (StoneEntry{m.sides[0].stones[0].model, 150, 0, 0, true, {-700, -80, 0}}));
    EXPECT_EQ(list[3].pos, (Vec3{-700, -80 + 170 * 4, 0})) << "slot 3 blinks and is left out";
    // A stone in play keeps its own position on the sheet, and its entry has 0 and false where a
    // rack stone's has 150 and true.
    EXPECT_EQ(list[4], (StoneEntry{m.sides[2].stones[0].model, 0, 0, 0, false, {-50, 0, -1200}}));
    // The list above is a copy taken before this change, so the comparison sets the old turn
    // against the new one.
    m.sides[0].stones[0].turn = 20;
    EXPECT_NE(stone_list(m), list) << "a turned stone changes the list";
}

// ---------------------------------------------------------------------------
// Ring lights

TEST(CurlingBoard, MovingStonesLightTheirRingsAndTheTallyItsNewRing) {
    CurlingMatch m = shown_match();
    m.state = kSliding;
    // Puts a stone in play and returns it, so that a call can go on to change a field such as the
    // state.
    const auto at = [&](std::uint32_t side, std::uint32_t slot, std::int32_t x, std::int32_t z, std::int16_t speed) {
        CurlingStone& s = m.sides[side].stones[slot];
        s.state = kInPlay;
        s.pos = {x, 0, z};
        s.speed = speed;
        return &s;
    };
    // The centre of the house is (0, -1700), so this stone is 100 away from it.
    at(0, 0, 100, -1700, 50);  // ring 2
    EXPECT_EQ(zone_flags(m), (std::array<bool, 4>{false, true, false, false}));
    at(1, 0, 0, -1700, 50);  // the centre: ring 1
    at(1, 1, 0, -1700, 50);  // the centre again: ring 1 is lit, so ring 2 (already lit), then 3
    EXPECT_EQ(zone_flags(m), (std::array<bool, 4>{true, true, true, false}));
    // This stone and the next each miss one condition for lighting a ring: this one is in play but
    // has no speed, the next has speed 9 but is in the hand.
    at(0, 1, 0, -1350, 0)->speed = 0;  // at rest in ring 4: not lit
    at(0, 2, 0, -1345, 9)->state = kInHand;
    EXPECT_FALSE(zone_flags(m)[3]);
    // Same spot as the stone in the hand, now in play with the lowest positive speed: ring 4
    // lights, so the position was not what kept it dark.
    at(0, 3, 0, -1345, 1);
    EXPECT_TRUE(zone_flags(m)[3]);

    CurlingMatch t = shown_match();
    t.state = kTally;
    // An entry packs side and slot as 5 * side + slot: 7 is 5 * 1 + 2. The 15 used further down
    // would be side 3, and the sides here run from 0 to 2.
    t.throw_order[3] = 7;  // the opponent's slot 2
    t.tally_cursor = 3;
    CurlingStone& s = t.sides[1].stones[2];
    s.state = kInPlay;
    // In the tally the light follows the stored zone, not the position: zone 19 lights the third
    // flag. It does so only while it differs from prev_zone, which is why equal values below light
    // nothing.
    s.zone = 19;
    s.prev_zone = 0;
    EXPECT_EQ(zone_flags(t), (std::array<bool, 4>{false, false, true, false}));
    s.prev_zone = 19;
    EXPECT_EQ(zone_flags(t), (std::array<bool, 4>{}));
    s.prev_zone = 0;
    s.state = kInPlay + kBlink;
    EXPECT_EQ(zone_flags(t), (std::array<bool, 4>{})) << "not while it blinks";
    t.throw_order[3] = 15;
    s.state = kInPlay;
    EXPECT_EQ(zone_flags(t), (std::array<bool, 4>{})) << "an entry that names no stone";
}

// ---------------------------------------------------------------------------
// Texts

TEST(CurlingMessage, RevealedLinesOfTheOpponentsSetWithTheLaidWords) {
    // The reveal counts lines from the message's start. A laid word appears only with the line it
    // covers: message 1 has its word on the seventh line, so reveal 7 draws P10 and reveal 6 does
    // not.
    const font::Font f = test::synthetic_font();
    const CurlingTexts texts = test::curling_texts();
    const struct {
        std::uint8_t opponent, message, reveal;
        std::vector<std::tuple<std::string, std::size_t, std::uint8_t>> drawn;  // text, row, colour
    } cases[] = {
        // Set 1 (not entity 2): message 1 starts at line 5 + 1 = 6.
        {3,
         1,
         7,
         {{"S1 line 6", 1, 7},
          {"S1 line 7", 14, 1},
          {"S1 line 8", 27, 1},
          {"S1 line 9", 40, 1},
          {"S1 line 10", 53, 7},
          {"S1 line 11", 66, 1},
          {"S1 line 12", 79, 1},
          {"P10", 79, 6}}},
        {3,
         1,
         6,
         {{"S1 line 6", 1, 7},
          {"S1 line 7", 14, 1},
          {"S1 line 8", 27, 1},
          {"S1 line 9", 40, 1},
          {"S1 line 10", 53, 7},
          {"S1 line 11", 66, 1}}},
        // Set 0 (entity 2): message 2 at line 10, its word over the second line.
        {2, 2, 2, {{"S0 line 10", 1, 7}, {"S0 line 11", 14, 1}, {"P01", 14, 6}}},
        {2, 2, 1, {{"S0 line 10", 1, 7}}},
        // Past the end of the list: line 60 is the last.
        {2, 12, 3, {{"S0 line 0", 1, 7}, {"S0 line 1", 14, 1}, {"S0 line 2", 27, 1}}},
    };
    // Drawing order matters in the expected layer: the word shares a row with its line and must
    // come after it to lie on top.
    for (const auto& c : cases) {
        font::TextLayer expected;
        for (const auto& [text, row, colour] : c.drawn)
            font::draw_string(f, expected, text::ascii_to_sjis(text), 0, row, colour);
        EXPECT_TRUE(compose_message(texts, f, c.opponent, c.message, c.reveal) == expected)
            << int(c.opponent) << " " << int(c.message) << " " << int(c.reveal);
    }
    CurlingTexts last = texts;
    last.codes[0][0] = 59;
    font::TextLayer two;
    font::draw_string(f, two, texts.lines[0][59], 0, 1, 7);
    font::draw_string(f, two, texts.lines[0][60], 0, 14, 1);
    EXPECT_TRUE(compose_message(last, f, 2, 0, 12) == two) << "no lines past the list's end";
}

// ---------------------------------------------------------------------------
// The message box

bool inked(const Bytes& rgba, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
           std::array<std::uint8_t, 3> colour) {
    // True as soon as one fully opaque pixel has exactly this colour. The right and bottom bounds
    // are excluded, and the area must lie within the 320-wide picture because nothing here checks
    // it.
    for (std::int32_t y = y0; y < y1; ++y) {
        for (std::int32_t x = x0; x < x1; ++x) {
            const std::uint8_t* p = &rgba[4 * (static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x))];
            if (p[3] == 255 && p[0] == colour[0] && p[1] == colour[1] && p[2] == colour[2]) return true;
        }
    }
    return false;
}

// Four bytes per pixel in rows of 320: (34, 164) starts at byte 4 * (164 * 320 + 34) = 210056. The
// point must lie within the picture.
std::array<std::uint8_t, 4> pixel(const Bytes& rgba, std::int32_t x, std::int32_t y) {
    const std::uint8_t* p = &rgba[4 * (static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x))];
    return {p[0], p[1], p[2], p[3]};
}

// Step 5 of an opening box is the point from which its contents are drawn; at step 4, or at step 5
// while closing, render_box gives no picture.
CurlingMatch open_box(std::uint8_t state, std::uint8_t page) {
    CurlingMatch m = shown_match();
    m.state = state;
    m.page = page;
    m.window = {.state = scene_view::kBoxAnimating, .from = {235, 115, 10, 10}, .to = kMessageBox, .step = 5};
    return m;
}

constexpr std::array<std::uint8_t, 3> kWhite = {255, 255, 255};  // palette colour 1
constexpr std::array<std::uint8_t, 3> kCyan = {0, 255, 255};     // palette colour 7 (0x7fe0)

TEST(CurlingBox, NothingWhileClosedOrEarlyTheOutlineWhileItMoves) {
    const font::Font f = test::synthetic_font();
    const vram::Vram vram;
    CurlingMatch m = open_box(kChoose, 1);
    // Having nothing to draw is not an error: the outer result succeeds and the optional inside it
    // is empty, so the two are checked separately.
    for (const auto& window :
         {scene_view::WindowBox{}, scene_view::WindowBox{.state = scene_view::kBoxAnimating, .step = 4},
          scene_view::WindowBox{.state = scene_view::kBoxAnimating, .closing = true, .step = 5}}) {
        m.window = window;
        const auto picture = render_box(m, f, vram);
        ASSERT_TRUE(picture) << picture.error().message;
        EXPECT_FALSE(*picture);
    }
    // The window is still the closing one from the loop's last pass, which drew nothing; setting
    // window_rect is enough to get an outline.
    m.window_rect = scene_view::BoxRect{40, 100, 200, 50};
    const auto outline = render_box(m, f, vram);
    ASSERT_TRUE(outline && *outline);
    const Bytes& o = **outline;
    // The far edges are drawn at x + width and y + height: 40 + 200 = 240 and 100 + 50 = 150. The
    // last two points lie midway along the top and left edges.
    for (const auto& [x, y] : {std::pair{40, 100}, {240, 100}, {240, 150}, {40, 150}, {140, 100}, {40, 125}}) {
        EXPECT_EQ(pixel(o, x, y), (std::array<std::uint8_t, 4>{128, 128, 128, 255})) << x << "," << y;
    }
    EXPECT_EQ(pixel(o, 140, 125)[3], 0) << "an outline alone";
}

TEST(CurlingBox, TheRulesQuestionWithItsBar) {
    const font::Font f = test::synthetic_font();
    const vram::Vram vram;
    for (const std::uint8_t page : {3, 4}) {
        const auto picture = render_box(open_box(kRulesQuestion, page), f, vram);
        ASSERT_TRUE(picture && *picture);
        const Bytes& p = **picture;
        // The box is at (30, 162); the bar at (36, 169 + 13 (page - 3)),
        // 128 x 13, its top edge light.
        const std::int32_t bar = 169 + 13 * (page - 3);
        const std::array<std::uint8_t, 4> light = {0xb0, 0xb0, 0xb0, 255};
        EXPECT_EQ(pixel(p, 150, bar), light) << int(page);
        // The bar's right edge, at 36 + 128 = 164, is dark where the top edge is light.
        EXPECT_EQ(pixel(p, 164, bar + 5), (std::array<std::uint8_t, 4>{0x12, 0x12, 0x12, 255})) << int(page);
        // The row of the bar that the other page would have: 182 for page 3 and 169 for page 4.
        EXPECT_NE(pixel(p, 150, 169 + 13 * (4 - page)), light) << "one bar only";
        // Both headings in colour 1: rows 221 and 234 of the text layer at y 168 and 181.
        EXPECT_TRUE(inked(p, 36, 168, 150, 180, kWhite)) << int(page);
        EXPECT_TRUE(inked(p, 36, 181, 150, 193, kWhite)) << int(page);
    }
}

TEST(CurlingBox, EachPageShowsFourLines) {
    const font::Font f = test::synthetic_font();
    const vram::Vram vram;
    for (const std::uint8_t reveal : {4, 8}) {
        for (const std::uint8_t page : {1, 2}) {
            CurlingMatch m = open_box(kChoose, page);
            m.message = 0;
            m.reveal = reveal;
            const auto picture = render_box(m, f, vram);
            ASSERT_TRUE(picture && *picture);
            // The page's first line (colour 7) at the box's top, (34, 164).
            const bool shown = page == 1 || reveal == 8;
            EXPECT_EQ(inked(**picture, 34, 164, 200, 176, kCyan), shown) << int(reveal) << " " << int(page);
            // The three lines under the first, 13 rows apart and in colour 1.
            EXPECT_EQ(inked(**picture, 34, 177, 200, 215, kWhite), shown) << int(reveal) << " " << int(page);
        }
    }
}

// ---------------------------------------------------------------------------
// The score display

// A VRAM whose page 10 (palette 31112) holds cells of one palette index
// each: digit d at (8 d, 32) in index d + 1 (the minus glyph: 11); the
// board pieces and the pointer at (0..112, 48) in index 12; entity 3's
// piece in 10; the gauge cell in 13 and its
// frame in 14; the guide's dot in 15.
vram::Vram score_vram() {
    // Every cell is one flat colour, so a single pixel of the finished picture tells which cell
    // was drawn there. The filled areas do not overlap, so their order does not matter.
    vram::Vram v;
    std::vector<std::uint16_t> palette(16);
    // Red is the low five bits of a palette word, so the index itself serves as the colour, and
    // comparing the red channel alone tells indices 1 to 14 apart.
    for (std::uint16_t i = 1; i < 16; ++i) palette[i] = static_cast<std::uint16_t>(i);  // red i (of 31)
    palette[15] = 0x7fff;
    test::put_clut(v, kGuideClut, palette);
    const auto fill = [&](std::uint32_t u, std::uint32_t vv, std::uint32_t w, std::uint32_t h, std::uint8_t index) {
        for (std::uint32_t y = vv; y < vv + h; ++y)
            test::put_texels4(v, kGuidePage, u, y, std::vector<std::uint8_t>(w, index));
    };
    for (std::uint8_t d = 0; d < 11; ++d) fill(8 * d, 32, 8, 12, static_cast<std::uint8_t>(d + 1));
    fill(0, 48, 112, 12, 12);
    fill(120, 48, 4, 8, 13);
    fill(128, 48, 36, 10, 14);
    fill(48, 64, 20, 10, 10);
    fill(0, 0, 16, 16, 15);
    return v;
}

// The red channel of palette index i as drawn (5 bits widened).
std::uint8_t red(std::uint8_t index) { return dialogue::expand5_replicate(index); }

// Scores, gauge, board pieces and pointer sit at fixed screen places, so their tests can pass a
// default projection.
ScreenProjection no_camera() { return {}; }

TEST(CurlingScore, DigitsOfBothScores) {
    const vram::Vram v = score_vram();
    // A leading zero is drawn, and a negative score puts the minus glyph, number 10, in the tens
    // place: -7 gives 10 and 7.
    const struct {
        std::int8_t tamer, opponent;
        std::array<std::uint8_t, 4> glyphs;  // tamer tens, ones, opponent tens, ones
    } cases[] = {{7, 12, {0, 7, 1, 2}}, {-1, 0, {10, 1, 0, 0}}, {0, -7, {0, 0, 10, 7}}, {99, 10, {9, 9, 1, 0}}};
    for (const auto& c : cases) {
        CurlingMatch m = shown_match();
        m.state = kTally;
        m.sides[0].score = c.tamer;
        m.sides[1].score = c.opponent;
        const auto picture = render_score(m, v, no_camera());
        ASSERT_TRUE(picture) << picture.error().message;
        // Tens at x - 16 and ones at x, x = 160 - 105 and 160 + 104, y = 120 - 62.
        const std::int32_t xs[] = {39, 55, 248, 264};
        // Three pixels right of the glyph's left edge and four below its top at 58, well inside
        // the 8 x 12 cell.
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(pixel(*picture, xs[k] + 3, 62)[0], red(static_cast<std::uint8_t>(c.glyphs[k] + 1)))
                << int(c.tamer) << " : " << int(c.opponent) << " glyph " << k;
        }
    }
}

TEST(CurlingScore, OneGaugeCellFor250OfPower) {
    const vram::Vram v = score_vram();
    // Cells are power / 250 rounded down and capped at ten: 2499 gives 9, and 2900 still gives 10.
    const struct {
        std::int16_t power;
        std::int32_t cells;
    } cases[] = {{0, 0}, {249, 0}, {250, 1}, {499, 1}, {500, 2}, {2499, 9}, {2500, 10}, {2900, 10}};
    for (const auto& c : cases) {
        for (const std::uint8_t thrower : {0, 1}) {
            CurlingMatch m = shown_match();
            m.state = kPower;
            m.thrower = thrower;
            m.power = c.power;
            const auto picture = render_score(m, v, no_camera());
            ASSERT_TRUE(picture) << picture.error().message;
            // Cell l 3 (l - 1) right of the base (160 - 50 or 160 + 50), over the frame.
            const std::int32_t base = thrower == 0 ? 110 : 210;
            for (std::int32_t l = 1; l <= 10; ++l) {
                const std::uint8_t want = l <= c.cells ? red(13) : red(14);
                // The gauge cell is painted 4 texels wide but the spacing is 3, so a cell's first
                // column may also be covered by the cell before it. One column further in belongs
                // to this cell alone.
                EXPECT_EQ(pixel(*picture, base + 3 * (l - 1) + 1, 222)[0], want)
                    << c.power << " thrower " << int(thrower) << " cell " << l;
            }
        }
    }
    // The power is left at its ten-cell value, so only the state can account for the missing
    // gauge.
    CurlingMatch still = shown_match();
    still.state = kAim;
    still.power = 2500;
    EXPECT_EQ(pixel(*render_score(still, v, no_camera()), 111, 222)[3], 0) << "no gauge outside the power state";
}

TEST(CurlingScore, BoardPiecesAndThePointer) {
    const vram::Vram v = score_vram();
    CurlingMatch m = shown_match();
    m.state = kChoose;
    m.slot = 3;
    auto picture = render_score(m, v, no_camera());
    ASSERT_TRUE(picture);
    // Offsets count from the screen centre (160, 120): (-150, 80) is (10, 200), and the probe goes
    // one pixel further in on both axes. The pointer works out likewise: (-120, 45) is (40, 165).
    EXPECT_EQ(pixel(*picture, 11, 201)[0], red(12)) << "board piece 0 at (-150, 80)";
    EXPECT_EQ(pixel(*picture, 291, 201)[0], red(12)) << "board piece 3 at (130, 80)";
    // The pointer at (-120, 30 * 3 - 45) from the centre, its texels at (96, 48).
    EXPECT_EQ(pixel(*picture, 41, 166)[0], red(12));
    m.opponent = 3;
    m.state = kTally;
    picture = render_score(m, v, no_camera());
    ASSERT_TRUE(picture);
    EXPECT_EQ(pixel(*picture, 291, 201)[0], red(10)) << "entity 3's own piece";
    EXPECT_EQ(pixel(*picture, 41, 166)[3], 0) << "no pointer";

    // Both bits of the page word's depth field are set, a value that stands for no texel format,
    // so the whole call returns an error and not a partial picture.
    m.sheet.group_a[1].page = 0x180;  // a reserved texel depth
    EXPECT_FALSE(render_score(m, v, no_camera()));
}

TEST(CurlingGuide, PointsPastASideWallAreMirrored) {
    const struct {
        std::int32_t x, folded;
    } cases[] = {{0, 0}, {750, 750}, {751, 749}, {900, 600}, {-751, -749}, {-2300, 700}, {2250, -750}, {3750, 750}};
    // The walls are at -750 and 750, and folding repeats until the point is between them: -2300
    // mirrors to 800, which is past the other wall and mirrors to 700. A point exactly on a wall
    // stays.
    for (const auto& c : cases) EXPECT_EQ(fold_x(c.x), c.folded) << c.x;

    CurlingMatch m = shown_match();
    m.thrower = 0;
    m.slot = 0;
    m.sides[0].stones[0].pos = {-400, 0, 1350};
    // A full turn is 4096, so 512 is an eighth, and both axes advance by about 0.707 of the
    // distance along the line.
    m.stance[0].heading = static_cast<std::uint16_t>(-512);  // turned toward +x by an eighth
    const auto points = guide_points(m);
    for (const Vec3& p : points) {
        EXPECT_GE(p[0], -750);
        EXPECT_LE(p[0], 750);
    }
    // 200 along: x -400 + 141; 1000 along: -400 + 707 = 307; 1600 along: 731;
    // 2000 along: -400 + 1414 = 1014, mirrored to 486.
    EXPECT_NEAR(points[0][0], -259, 1);
    // Points are 200 apart starting at 200, so index 4 is 1000 along and index 9 is 2000.
    EXPECT_NEAR(points[4][0], 307, 1);
    EXPECT_NEAR(points[9][0], 1500 - (-400 + 1414), 1);
    // Only x is mirrored at a side wall; z runs straight on to -64.
    EXPECT_NEAR(points[9][2], 1350 - 1414, 1);
}

TEST(CurlingGuide, DotsAtTheProjectedPointsWithAGap) {
    const vram::Vram v = score_vram();
    ScreenProjection view;
    view.camera = map::ViewCamera::look_at({0, -1500, 3000}, {0, 0, 500}, 600).value();
    // The camera must have the picture's size, or the projected point would not be the pixel
    // probed below.
    view.camera.width = 320;
    view.camera.height = 240;
    CurlingMatch m = shown_match();
    m.state = kAim;
    m.sides[0].stones[0].pos = {0, 0, 1200};
    m.timer = 0;
    const auto first = view.project(guide_points(m)[0]);
    ASSERT_TRUE(first);
    const auto x = static_cast<std::int32_t>(std::lround((*first)[0]));
    const auto y = static_cast<std::int32_t>(std::lround((*first)[1]));
    // pixel() does no range check, so a point off the screen has to stop the test here.
    ASSERT_TRUE(x >= 0 && x < 320 && y >= 0 && y < 240) << x << "," << y;
    // The gap in the row of dots depends on swing: with the timer at 0, swing 0 leaves out point 0
    // and swing 3 draws it.
    for (const std::int32_t swing : {0, 3}) {
        m.swing = swing;
        const auto picture = render_score(m, v, view);
        ASSERT_TRUE(picture) << picture.error().message;
        // Point 0 has brightness 64: white at half.
        const std::array<std::uint8_t, 4> dot = {127, 127, 127, 255};
        // A brightness of 128 leaves a colour unchanged, so 64 gives 255 * 64 / 128 = 127, rounded
        // down.
        EXPECT_EQ(pixel(*picture, x, y) == dot, swing != 0) << "swing " << swing;
    }
}

}  // namespace
}  // namespace kq::curling_draw
