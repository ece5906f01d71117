#include "formats/tournament/bracket.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

#include "formats/tournament/rounds.hpp"
#include "support/picture_probe.hpp"
#include "support/vram_builder.hpp"

namespace kq::bracket {
namespace {

using test::opaque15;
using test::Rgba;
using test::rgba_at;

// Lane words give the rows a winner rises to (0 the entrants', 1..3 the
// rounds'); lane p's record its columns at those rows and its colour.
BracketTables board(std::array<int, 4> rows) {
    BracketTables t;
    for (std::size_t i = 0; i < 4; ++i) t.lane_words[i] = static_cast<std::uint16_t>(rows[i]);
    for (std::size_t p = 0; p < 8; ++p) {
        for (std::size_t k = 0; k < 4; ++k) t.lanes[p][k] = static_cast<std::uint16_t>(-120 + 30 * p + 3 * k);
        t.lanes[p][11] = static_cast<std::uint16_t>((0x10 + p) << 8);
    }
    return t;
}

rounds::BracketDraw a_draw() {
    rounds::BracketDraw d;
    d.pair_winners = {1, 2, 5, 6};
    d.half_winners = {2, 5};
    d.partner_slot = 5;
    d.entrants = {1, 2, 3, 4, 5, 6, 7, 8};
    return d;
}

// A screen stepped until done (at most `limit` frames): the frames (from 1)
// that queued cue 5, each mark's y per frame, and the frame it was done.
struct ScreenRun {
    std::vector<int> cue_frames;
    std::vector<std::vector<std::int16_t>> ys;  // per match on the board, the moves of its mark
    std::vector<int> settle_frames;
    int done = -1;
    std::vector<int> blink_changes;  // frames lane 1's blink changed
};

ScreenRun run_screen(const BracketTables& t, std::uint8_t wins, int limit = 4000) {
    BracketProgress p = start(t, a_draw(), wins);
    ScreenRun r;
    std::uint8_t blink = 0;
    for (int f = 1; f <= limit; ++f) {
        std::vector<std::uint8_t> cues;
        const std::int16_t round = p.round;
        step(p, t, cues);
        for (const std::uint8_t c : cues) {
            EXPECT_EQ(c, kCueMark);
            r.cue_frames.push_back(f);
        }
        if (!p.moves.empty()) {
            if (r.ys.size() < static_cast<std::size_t>(round - start(t, a_draw(), wins).round + 1)) r.ys.emplace_back();
            r.ys.back().push_back(p.moves[0].y);
        }
        if (p.round != round) r.settle_frames.push_back(f);
        if (p.lanes[1].blink != blink) r.blink_changes.push_back(f);
        blink = p.lanes[1].blink;
        if (p.done != 0) {
            r.done = f;
            break;
        }
    }
    return r;
}

TEST(BracketProgress, StartPlacesTheLanesAndTheSettledWinners) {
    const BracketTables t = board({60, 20, -40, -80});
    const BracketProgress first = start(t, a_draw(), 0);
    for (std::size_t l = 0; l < 8; ++l) {
        EXPECT_EQ(first.lanes[l].x, static_cast<std::int16_t>(t.lanes[l][0]));
        EXPECT_EQ(first.lanes[l].y, 60);
        EXPECT_EQ(first.lanes[l].lit, 0);
        EXPECT_EQ(first.marks[l].active, 0);
    }
    EXPECT_EQ(first.round, 1);
    EXPECT_EQ(first.done, 0);
    EXPECT_EQ(first.entrants, a_draw().entrants);
    // After two wins the first-round winners stand lit on row 1 and the
    // halves are next.
    const BracketProgress third = start(t, a_draw(), 2);
    EXPECT_EQ(third.round, 5);
    for (const std::uint8_t w : {1, 2, 5, 6}) {
        EXPECT_EQ(third.lanes[w].y, 20) << int(w);
        EXPECT_EQ(third.lanes[w].x, static_cast<std::int16_t>(t.lanes[w][1])) << int(w);
        EXPECT_EQ(third.lanes[w].lit, 1);
    }
    for (const std::uint8_t l : {0, 3, 4, 7}) EXPECT_EQ(third.lanes[l].y, 60) << int(l);
}

TEST(BracketProgress, TheFirstRoundAfterTheFirstWin) {
    // Row 0 at 60, row 1 at 20: each winner's mark walks 40 units up, one a
    // frame, and settles 9 units short.
    const ScreenRun r = run_screen(board({60, 20, -40, -80}), 1);
    // Match 1: 40 frames of waiting, the count's fourth frame (44) queues cue
    // 5 and starts the mark; 31 moves; the next match waits from the settle.
    ASSERT_EQ(r.cue_frames.size(), 4u);
    EXPECT_EQ(r.cue_frames[0], 44);
    ASSERT_EQ(r.settle_frames.size(), 4u);
    EXPECT_EQ(r.settle_frames[0], 44 + 31);
    EXPECT_EQ(r.cue_frames[1], r.settle_frames[0] + 43);
    ASSERT_EQ(r.ys.size(), 4u);
    EXPECT_EQ(r.ys[0].front(), 59);
    EXPECT_EQ(r.ys[0].back(), 29);
    EXPECT_EQ(r.ys[0].size(), 31u);
    for (std::size_t i = 1; i < r.ys[0].size(); ++i) EXPECT_EQ(r.ys[0][i - 1] - r.ys[0][i], 1);
    // Done 40 frames after the last mark settled.
    EXPECT_EQ(r.done, r.settle_frames[3] + 40);
}

TEST(BracketProgress, MarksFromTheHalvesOnMoveThreeUnitsAFrame) {
    const ScreenRun r = run_screen(board({60, 20, -40, -80}), 2);
    ASSERT_EQ(r.ys.size(), 2u);
    // From row 1 (20) toward -40: 3 a frame, settled once 9 or less remain.
    EXPECT_EQ(r.ys[0].front(), 17);
    EXPECT_EQ(r.ys[0].back(), -31);
    for (std::size_t i = 1; i < r.ys[0].size(); ++i) EXPECT_EQ(r.ys[0][i - 1] - r.ys[0][i], 3);
    EXPECT_EQ(r.cue_frames.size(), 2u);
    EXPECT_EQ(r.done, r.settle_frames.back() + 40);
}

TEST(BracketProgress, GoingDownAMarkSettlesSeventeenShort) {
    const ScreenRun r = run_screen(board({20, 60, 100, 140}), 1);
    ASSERT_FALSE(r.ys.empty());
    EXPECT_EQ(r.ys[0].front(), 21);
    EXPECT_EQ(r.ys[0].back(), 43);  // 17 short of 60
    EXPECT_EQ(r.ys[0].size(), 23u);
}

TEST(BracketProgress, BlinkingStopsAfterFifteenToggles) {
    // A long walk (250 units) keeps the match on the board for 241 frames of
    // counting; the blink toggles every 10 of them, but only 16 times.
    const ScreenRun r = run_screen(board({250, 0, 0, 0}), 1);
    ASSERT_GE(r.settle_frames.size(), 1u);
    EXPECT_GT(r.settle_frames[0] - 40, 200);
    ASSERT_EQ(r.blink_changes.size(), 16u);
    EXPECT_EQ(r.blink_changes[0], 50);
    EXPECT_EQ(r.blink_changes[1], 60);
}

TEST(BracketProgress, DoneRule) {
    const BracketTables t = board({60, 20, -40, -80});
    // Nothing to animate before the first win: 60 frames.
    EXPECT_EQ(run_screen(t, 0).done, 60);
    // The final after the third win: one match, done 40 frames after it.
    const ScreenRun final_screen = run_screen(t, 3);
    ASSERT_EQ(final_screen.settle_frames.size(), 1u);
    EXPECT_EQ(final_screen.cue_frames.size(), 1u);
    EXPECT_EQ(final_screen.done, final_screen.settle_frames[0] + 40);
}

TEST(BracketProgress, ArrivalFlashesEveryFifthCount) {
    const BracketTables t = board({60, 20, -40, -80});
    BracketProgress p = start(t, a_draw(), 1);
    std::vector<int> flashes;
    for (int f = 1; f <= 60; ++f) {
        std::vector<std::uint8_t> cues;
        step(p, t, cues);
        for (const std::uint8_t l : p.arrived) {
            EXPECT_TRUE(l == 0 || l == 1) << int(l);
            if (l == 1) flashes.push_back(f);
        }
    }
    // The count reaches 4 on frame 44 and is listed on the next frame, then
    // at counts 9 and 14.
    EXPECT_EQ(flashes, (std::vector<int>{45, 50, 55, 60}));
}

// ---- Pictures ----

constexpr std::uint16_t kDirectPage = 0x100 | 5;  // 15-bit texels at x 320
constexpr std::uint16_t kRed = 0x001f;
constexpr std::uint16_t kGreen = 0x03e0;
constexpr std::uint16_t kBlue = 0x7c00;
constexpr std::uint16_t kTop = 0x8000;

void put_direct(vram::Vram& v, std::uint32_t u, std::uint32_t row, std::uint16_t texel) {
    v.pixels()[row * vram::kWidth + 320 + u] = texel;
}

std::uint32_t src(std::uint32_t u, std::uint32_t v, std::uint32_t w, std::uint32_t h) {
    return u | v << 8 | w << 16 | h << 24;
}

dialogue::Canvas grey_canvas(std::uint8_t g) {
    dialogue::Canvas c(320, 240);
    dialogue::fill_rect(c, {0, 0, 320, 240}, dialogue::colour_word(g, g, g), false);
    return c;
}

TEST(BracketDrawQuad, FlipTintBlendClipAndErrors) {
    vram::Vram v;
    put_direct(v, 0, 0, kRed);
    put_direct(v, 1, 0, kGreen);
    put_direct(v, 2, 0, 0);  // transparent
    put_direct(v, 3, 0, kBlue);
    // Row 1: a half-bright grey with and without the top bit.
    put_direct(v, 0, 1, 0x4210 | kTop);
    put_direct(v, 1, 1, 0x4210);

    auto canvas = grey_canvas(0x40);
    ASSERT_TRUE(draw_quad(canvas, v, kDirectPage, 0, -160, -120, 4, 1, src(0, 0, 4, 1), 0x808080, 0, false));
    ASSERT_TRUE(draw_quad(canvas, v, kDirectPage, 0, -160, -119, 4, 1, src(0, 0, 4, 1), 0x808080, 0, true));
    auto px = dialogue::canvas_to_rgba8(canvas);
    EXPECT_EQ(rgba_at(px, 0, 0), opaque15(kRed));
    EXPECT_EQ(rgba_at(px, 2, 0), (Rgba{0x40, 0x40, 0x40, 255}));  // texel 0 leaves the pixel
    EXPECT_EQ(rgba_at(px, 3, 0), opaque15(kBlue));
    EXPECT_EQ(rgba_at(px, 0, 1), opaque15(kBlue));  // flipped
    EXPECT_EQ(rgba_at(px, 2, 1), opaque15(kGreen));
    EXPECT_EQ(rgba_at(px, 3, 1), opaque15(kRed));

    // Tints: 128 leaves a channel, 255 doubles it up to 255; 0x10 of red
    // (132) with 255 is capped.
    struct Tint {
        std::uint16_t texel;
        std::uint32_t tint;
        Rgba out;
    };
    for (const Tint& c : {Tint{0x0010, 0x000080, {132, 0, 0, 255}}, Tint{0x0008, 0x0000ff, {131, 0, 0, 255}},
                          Tint{0x0010, 0x0000ff, {255, 0, 0, 255}}, Tint{0x0010, 0x000040, {66, 0, 0, 255}},
                          Tint{0x0210, 0x008040, {66, 132, 0, 255}}}) {
        vram::Vram t;
        put_direct(t, 0, 0, c.texel);
        auto one = grey_canvas(0);
        ASSERT_TRUE(draw_quad(one, t, kDirectPage, 0, -160, -120, 1, 1, src(0, 0, 1, 1), c.tint, 0, false));
        EXPECT_EQ(rgba_at(dialogue::canvas_to_rgba8(one), 0, 0), c.out) << std::hex << c.tint;
    }

    // Blend 1 adds, 2 subtracts a texel with its top bit; one without it is
    // opaque in both.
    for (const std::uint8_t mode : {1, 2}) {
        auto b = grey_canvas(0x40);
        ASSERT_TRUE(draw_quad(b, v, kDirectPage, 0, -160, -120, 2, 1, src(0, 1, 2, 1), 0x808080, mode, false));
        const auto out = dialogue::canvas_to_rgba8(b);
        const std::uint8_t half = 0x84;  // 16 widened
        const std::uint8_t blended = mode == 1 ? 0x40 + half : 0;
        EXPECT_EQ(rgba_at(out, 0, 0), (Rgba{blended, blended, blended, 255})) << int(mode);
        EXPECT_EQ(rgba_at(out, 1, 0), (Rgba{half, half, half, 255})) << int(mode);
    }
    // Blend 0 writes a top-bit texel opaque.
    auto o = grey_canvas(0x40);
    ASSERT_TRUE(draw_quad(o, v, kDirectPage, 0, -160, -120, 1, 1, src(0, 1, 1, 1), 0x808080, 0, false));
    EXPECT_EQ(rgba_at(dialogue::canvas_to_rgba8(o), 0, 0), (Rgba{0x84, 0x84, 0x84, 255}));

    // Scaled 1 texel to 3 x 2, clipped at the left and bottom edges.
    auto clip = grey_canvas(0);
    ASSERT_TRUE(draw_quad(clip, v, kDirectPage, 0, -162, 119, 3, 2, src(0, 0, 1, 1), 0x808080, 0, false));
    const auto cp = dialogue::canvas_to_rgba8(clip);
    EXPECT_EQ(rgba_at(cp, 0, 239), opaque15(kRed));
    EXPECT_EQ(rgba_at(cp, 1, 239), (Rgba{0, 0, 0, 255}));

    // A page of the reserved depth stops the drawing with the texel's error.
    auto bad = grey_canvas(0);
    const Status failed = draw_quad(bad, v, 0x180, 0, -160, -120, 2, 2, src(0, 0, 2, 2), 0x808080, 0, false);
    ASSERT_FALSE(failed);
    EXPECT_FALSE(failed.error().message.empty());
    EXPECT_EQ(rgba_at(dialogue::canvas_to_rgba8(bad), 0, 0), (Rgba{0, 0, 0, 255}));
}

// Page 13's board (CLUT 30722 at x 32, row 480), page 29's name cells (CLUT
// 30723 at x 48).
constexpr std::uint16_t kBoardPage = 13;
constexpr std::uint16_t kNamePage = 29;
constexpr std::uint16_t kBoardClut = 30722;
constexpr std::uint16_t kNameClut = 30723;

vram::Vram board_vram() {
    vram::Vram v;
    test::put_clut(v, kBoardClut, {0, kBlue, 0x4210 | kTop});
    test::put_clut(v, kNameClut, {0, kRed, kGreen, kBlue, 0x5294, 0x7fff});
    test::fill_texels4(v, kBoardPage, 0, 120, 255, 135, 1);
    test::fill_texels4(v, kBoardPage, 10, 130, 4, 4, 2);  // top-bit texels at board (10, 10)
    test::fill_texels4(v, kNamePage, 0, 160, 8, 8, 1);    // cell 160 red
    test::fill_texels4(v, kNamePage, 8, 160, 8, 8, 2);    // cell 161 green
    test::fill_texels4(v, kNamePage, 56, 8, 8, 8, 3);     // cell 15 blue
    for (std::uint32_t r = 0; r < 8; ++r)                 // cell 250, row by row
        test::fill_texels4(v, kNamePage, 16, 248 + r, 8, 1, static_cast<std::uint8_t>(r == 7 ? 5 : 4));
    return v;
}

std::vector<std::uint16_t> codes(std::size_t n, std::uint16_t code) { return std::vector<std::uint16_t>(n, code); }

std::vector<std::uint8_t> name(const std::vector<std::uint16_t>& cs) {
    std::vector<std::uint8_t> out;
    for (const std::uint16_t c : cs) {
        out.push_back(static_cast<std::uint8_t>(c >> 8));
        out.push_back(static_cast<std::uint8_t>(c));
    }
    out.push_back(0);
    return out;
}

TEST(BracketBoard, FillFadeAndNames) {
    const BracketTables t = board({-80, 20, -40, -80});
    const vram::Vram v = board_vram();
    std::vector<std::vector<std::uint8_t>> names(100);
    names[1] = name(codes(11, 0x8201));  // 11 glyphs of cell 161
    names[2] = name({0x8290, 0x825a});   // cells 15 and 250
    names[3] = {0x82};                   // one byte: no glyph
    names[60] = name(codes(3, 0x8201));  // 60 and 78 are never named
    const std::array<std::uint8_t, 8> entrants{1, 2, 3, 60, 78, 200, 0, 0};

    dialogue::Canvas canvas(320, 240);
    ASSERT_TRUE(draw_board(canvas, t, names, v, entrants, 0));
    const auto px = dialogue::canvas_to_rgba8(canvas);
    EXPECT_EQ(rgba_at(px, 0, 0), (Rgba{0x20, 0x20, 0x20, 255}));
    EXPECT_EQ(rgba_at(px, 32, 24), opaque15(kBlue));    // the board's corner
    EXPECT_EQ(rgba_at(px, 286, 158), opaque15(kBlue));  // its last texel
    EXPECT_EQ(rgba_at(px, 287, 158), (Rgba{0x20, 0x20, 0x20, 255}));
    EXPECT_EQ(rgba_at(px, 42, 34), (Rgba{0x84, 0x84, 0x84, 255}));

    const auto lane_x = [&](std::size_t p) { return static_cast<std::uint32_t>(std::int16_t(t.lanes[p][0]) + 160); };
    const std::uint32_t top = -80 + 18 + 120;
    // Entrant 1: glyphs 0..9 at x + 8, glyph 10 beside them at x.
    for (std::uint32_t i = 0; i < 10; ++i) EXPECT_EQ(rgba_at(px, lane_x(0) + 8, top + 8 * i), opaque15(kGreen)) << i;
    EXPECT_EQ(rgba_at(px, lane_x(0), top), opaque15(kGreen));
    EXPECT_EQ(rgba_at(px, lane_x(0), top + 8), opaque15(kBlue));  // the board under it
    // Entrant 2: a code from 0x8281 on has no +33; cell 250 is seven rows of
    // its source stretched to eight.
    EXPECT_EQ(rgba_at(px, lane_x(1) + 4, top), opaque15(kBlue));
    for (std::uint32_t r = 0; r < 8; ++r) EXPECT_EQ(rgba_at(px, lane_x(1) + 4, top + 8 + r), opaque15(0x5294)) << r;
    // Entrant 3 (a single byte) shows nothing; 60 and 78 ten unknown cells.
    EXPECT_EQ(rgba_at(px, lane_x(2) + 4, top), opaque15(kBlue));
    for (const std::size_t p : {3, 4}) {
        for (std::uint32_t i = 0; i < 10; ++i) EXPECT_EQ(rgba_at(px, lane_x(p) + 4, top + 8 * i), opaque15(kRed)) << i;
        EXPECT_EQ(rgba_at(px, lane_x(p) + 4, top + 80), opaque15(kBlue)) << p;
    }
    // An id past the names draws nothing.
    EXPECT_EQ(rgba_at(px, lane_x(5) + 4, top), opaque15(kBlue));

    // Fade 100: the grey tint 28 and blend 1.
    dialogue::Canvas faded(320, 240);
    ASSERT_TRUE(draw_board(faded, t, names, v, entrants, 100));
    const auto fx = dialogue::canvas_to_rgba8(faded);
    EXPECT_EQ(rgba_at(fx, 32, 24), (Rgba{0, 0, 255 * 28 / 128, 255}));
    const std::uint8_t added = 0x20 + 0x84 * 28 / 128;
    EXPECT_EQ(rgba_at(fx, 42, 34), (Rgba{added, added, added, 255}));
    EXPECT_EQ(rgba_at(fx, lane_x(3) + 4, top), (Rgba{255 * 28 / 128, 0, 0, 255}));
}

// Entrant g's portrait: page g / 64 + 14, CLUT word (block_112_a[g] x 64 +
// 30720) | (g / 64 + 18), at (32 (g - 1), 4 (g - 1) & 0xe0).
TEST(BracketRender, PortraitsMarksAndArrivals) {
    BracketTables t = board({60, 20, -40, -80});
    t.block_112_a[2] = 1;  // palette row 481
    t.block_112_b[2] = 3;  // mark cell 3 at u 16
    t.block_16[2] = 2;     // its palette two rows down
    vram::Vram v = board_vram();
    const std::uint16_t portrait_clut = (30720 + 64) | 18;
    test::put_clut(v, portrait_clut, {0, kRed, kGreen});
    test::put_texel_rows4(v, 14, 32, 0, std::vector<const char*>(16, "1111111122222222"));
    const std::uint16_t mark_clut = 0x7813 + 128;
    test::put_clut(v, mark_clut, {0, 0x7fff});
    test::fill_texels4(v, 15, 16, 192, 8, 8, 1);
    test::put_clut(v, 0x7813, {0, 0x3def});
    test::fill_texels4(v, 15, 0, 200, 16, 16, 1);

    BracketProgress p = start(t, a_draw(), 0);
    p.lanes[1].x = -100;
    p.lanes[1].y = -100;
    p.lanes[2].x = -60;
    p.lanes[2].y = -100;
    p.lanes[2].blink = 1;  // lane 2 holds entrant 3: no portrait texels
    p.entrants[2] = 2;
    p.moves.push_back({2, 2, 0, 0, 0, 1});
    p.arrived.push_back(0);
    const auto px = render(p, t, v, {}).value();
    // Lane 1 (entrant 2) as stored, lane 2 flipped.
    EXPECT_EQ(rgba_at(px, 60 + 15, 20 + 3), opaque15(kGreen));
    EXPECT_EQ(rgba_at(px, 100, 20), opaque15(kGreen));
    EXPECT_EQ(rgba_at(px, 100 + 15, 20), opaque15(kRed));
    // The arrival flash over lane 0 at its start (-120, 60).
    EXPECT_EQ(rgba_at(px, 40, 180), opaque15(0x3def));
    EXPECT_EQ(rgba_at(px, 55, 195), opaque15(0x3def));
    EXPECT_NE(rgba_at(px, 56, 195), opaque15(0x3def));
    // The mark two cells high at its move's point.
    EXPECT_EQ(rgba_at(px, 160, 120), opaque15(0x7fff));
    EXPECT_EQ(rgba_at(px, 167, 135), opaque15(0x7fff));
    EXPECT_NE(rgba_at(px, 160, 136), opaque15(0x7fff));

    p.moves[0].flag = 0;
    const auto single = render(p, t, v, {}).value();
    EXPECT_EQ(rgba_at(single, 167, 127), opaque15(0x7fff));
    EXPECT_NE(rgba_at(single, 167, 128), opaque15(0x7fff));
}

TEST(BracketRender, TitleDarkensTheBoardAndShowsTheTitle) {
    const BracketTables t = board({60, 20, -40, -80});
    vram::Vram v = board_vram();
    // The darkening texels (250, 253) of page 30, CLUT 32144; the title of
    // the 8-bit page 134, CLUT 31104.
    test::put_clut(v, 32144, {0, 0x2108 | kTop});
    test::fill_texels4(v, 30, 250, 253, 2, 2, 1);
    test::put_clut(v, 31104, {0, kRed});
    for (std::uint32_t row = 0; row < 128; ++row)
        for (std::uint32_t x = 0; x < 128; ++x) v.pixels()[row * vram::kWidth + 384 + x] = 0x0101;

    for (const bool odd : {false, true}) {
        SCOPED_TRACE(odd);
        const auto px = render_title({0, 128, 128}, t, v, {}, {}, odd).value();
        // The board's blue less 66 of each channel (0x42 widened, tint 128).
        EXPECT_EQ(rgba_at(px, 40, 30), (Rgba{0, 0, 255 - 66, 255}));
        EXPECT_EQ(rgba_at(px, 0, 0), (Rgba{0, 0, 0, 255}));  // 0x20 less 66
        const std::uint32_t last = odd ? 124 : 127;
        EXPECT_EQ(rgba_at(px, 32, 56 + last), opaque15(kRed));
        EXPECT_EQ(rgba_at(px, 32, 56 + last + 1), (Rgba{0, 0, 0, 255}));  // below the board
    }
    // A fade word of 128 draws the board black, tint a 0 leaves it, and the
    // title is opaque at tint b.
    const auto dark = render_title({128, 0, 64}, t, v, {}, {}, false).value();
    EXPECT_EQ(rgba_at(dark, 40, 30), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(rgba_at(dark, 0, 0), (Rgba{0x20, 0x20, 0x20, 255}));
    EXPECT_EQ(rgba_at(dark, 32, 56), (Rgba{127, 0, 0, 255}));
}

}  // namespace
}  // namespace kq::bracket
