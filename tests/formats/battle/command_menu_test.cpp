// The command window: its frame pieces, label and cursor at the slide-in
// edges, both players' windows, and the pointer's pick.
#include "formats/battle/command_menu.hpp"

#include <gtest/gtest.h>

#include "formats/text/text.hpp"
#include "support/font_builder.hpp"
#include "support/golden_image.hpp"
#include "support/picture_probe.hpp"
#include "support/vram_builder.hpp"

namespace kq::command_menu {
namespace {

using test::kClear;
using test::opaque15;
using test::Rgba;
using test::rgba_at;

// Frame piece k carries index k + 1 on every texel, the cursor index 7;
// palette entry i is (i, 31 - i, 16).
std::uint16_t colour(std::uint16_t i) { return static_cast<std::uint16_t>(i | (31 - i) << 5 | 16 << 10); }

vram::Vram menu_vram() {
    vram::Vram v;
    std::vector<std::uint16_t> colours(16, 0);
    for (std::uint16_t i = 1; i < 16; ++i) colours[i] = colour(i);
    test::put_clut(v, kMenuClut, colours);
    for (std::size_t k = 0; k < kFramePieces.size(); ++k) {
        test::fill_texels4(v, kMenuPage, kFramePieces[k].u, kPieceRow, kFramePieces[k].width, kFrameHeight,
                           static_cast<std::uint8_t>(k + 1));
    }
    test::fill_texels4(v, kMenuPage, kCursorU, kCursorV, kCursorSize, kCursorSize, 7);
    return v;
}

CommandMenu menu(std::uint8_t step, std::uint8_t pattern, std::uint32_t row, std::size_t entries) {
    CommandMenu m;
    m.x_step = m.y_step = step;
    m.pattern = pattern;
    m.row = row;
    m.rows = static_cast<std::uint32_t>(entries);
    const char* names[] = {"Finish", "Run", "Go", "Hit", "Wait", "Bite", "Claw", "Kick", "Stay"};
    for (std::size_t i = 0; i < entries; ++i)
        m.entries.push_back({static_cast<std::uint8_t>(i), 0, text::ascii_to_sjis(names[i])});
    return m;
}

std::size_t ink_in(const Bytes& p, std::int32_t x0, std::int32_t y0, std::int32_t w, std::int32_t h) {
    std::size_t n = 0;
    for (std::int32_t y = y0; y < y0 + h; ++y)
        for (std::int32_t x = x0; x < x0 + w; ++x)
            if (rgba_at(p, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) == Rgba{255, 255, 255, 255})
                ++n;
    return n;
}

TEST(CommandMenuDraw, PiecesCursorAndLabelAtTheOpenEdges) {
    const vram::Vram v = menu_vram();
    const font::Font font = test::synthetic_font();
    const auto picture = draw(menu(7, 2, 2, 5), v, font);
    ASSERT_TRUE(picture) << picture.error().message;
    const Bytes& p = *picture;
    // Pattern 2 is pieces 0, 1, 2, 1, 3 from (60, 52): widths 11, 14, 14, 14, 11.
    struct Probe {
        std::uint32_t x;
        std::uint16_t piece;
    } probes[] = {{60, 0}, {70, 0}, {71, 1}, {85, 2}, {99, 1}, {113, 3}, {123, 3}};
    for (const Probe& pr : probes) {
        EXPECT_EQ(rgba_at(p, pr.x, 52), opaque15(colour(static_cast<std::uint16_t>(pr.piece + 1)))) << pr.x;
        EXPECT_EQ(rgba_at(p, pr.x, 52 + kFrameHeight - 1), opaque15(colour(static_cast<std::uint16_t>(pr.piece + 1))));
    }
    EXPECT_EQ(rgba_at(p, 124, 52), kClear);
    EXPECT_EQ(rgba_at(p, 80, 51), kClear);
    // The cursor of row 2 at (-100 - 28 + 157, 52).
    EXPECT_EQ(rgba_at(p, 29, 52), opaque15(colour(7)));
    EXPECT_EQ(rgba_at(p, 50, 73), opaque15(colour(7)));
    EXPECT_EQ(rgba_at(p, 28, 60), kClear);
    EXPECT_EQ(rgba_at(p, 51, 60), kClear);
    // Only the highlighted name shows, under the frame.
    EXPECT_GT(ink_in(p, 62, 76, 160, 12), 0u);
    EXPECT_EQ(ink_in(p, 0, 88, 320, 152), 0u);

    // Another row moves the cursor 14 pixels a row and shows its own name.
    const auto row4 = draw(menu(7, 2, 4, 5), v, font);
    ASSERT_TRUE(row4);
    EXPECT_EQ(rgba_at(*row4, 1, 52), opaque15(colour(7)));
    EXPECT_NE(ink_in(*row4, 62, 76, 160, 12), ink_in(p, 62, 76, 160, 12));
}

TEST(CommandMenuDraw, ClosedEdgesAndRefusedSteps) {
    const vram::Vram v = menu_vram();
    const font::Font font = test::synthetic_font();
    const auto closed = draw(menu(0, 0, 3, 3), v, font);  // its cursor off the screen
    ASSERT_TRUE(closed);
    EXPECT_EQ(rgba_at(*closed, 8, 0), opaque15(colour(1)));  // (-152 + 160, -120 + 120)
    EXPECT_EQ(rgba_at(*closed, 7, 0), kClear);

    struct Case {
        std::uint8_t x_step, y_step, pattern;
        const char* message;
    } cases[] = {
        {8, 0, 0, "command menu steps (8, 0) past the edge tables"},
        {0, 9, 0, "command menu steps (0, 9) past the edge tables"},
        {7, 7, 6, "command menu pattern 6 past the patterns"},
    };
    for (const Case& c : cases) {
        CommandMenu m = menu(7, 0, 1, 3);
        m.x_step = c.x_step;
        m.y_step = c.y_step;
        m.pattern = c.pattern;
        const auto r = draw(m, v, font);
        ASSERT_FALSE(r) << c.message;
        EXPECT_EQ(r.error().message, c.message);
    }
}

TEST(CommandMenuDraw, TwoPlayerWindows) {
    struct Case {
        std::size_t entries;
        std::uint8_t pattern;
    } patterns[] = {{0, 0}, {2, 0}, {3, 1}, {4, 2}, {7, 5}, {9, 5}};
    for (const Case& c : patterns) EXPECT_EQ(two_player_pattern(c.entries), c.pattern) << c.entries;

    const vram::Vram v = menu_vram();
    const font::Font font = test::synthetic_font();
    // Player 1 with three entries (pattern 1), player 2 with four (pattern 2),
    // 166 pixels further right; the patterns given are ignored.
    const auto picture = draw_two_player(menu(7, 5, 1, 3), menu(7, 5, 1, 4), v, font);
    ASSERT_TRUE(picture) << picture.error().message;
    EXPECT_EQ(rgba_at(*picture, 60 + 39, 52), opaque15(colour(5)));  // player 1's piece 4
    EXPECT_EQ(rgba_at(*picture, 60 + 50, 52), kClear);
    EXPECT_EQ(rgba_at(*picture, 231, 52), opaque15(colour(1)));
    EXPECT_EQ(rgba_at(*picture, 226 + 53, 52), opaque15(colour(4)));  // player 2's piece 3
    // Each cursor keeps to its own window's offset: x 43 and 209.
    EXPECT_EQ(rgba_at(*picture, 43, 60), opaque15(colour(7)));
    EXPECT_EQ(rgba_at(*picture, 209, 60), opaque15(colour(7)));
}

TEST(CommandMenuPick, RowsBandAndPress) {
    // Four rows, fully open: the band is x 20..52; row u lies over y in
    // (68 - 14 u, 83 - 14 u).
    struct Case {
        std::uint32_t rows;
        std::uint8_t step;
        dialogue::Point pointer;
        bool pressed;
        std::uint32_t row_before;
        Hit hit;
        std::uint32_t row_after;
    } cases[] = {
        {1, 7, {30, 60}, false, 0, {2, 0}, 0},                                          // fewer than two rows
        {4, 7, {19, 60}, false, 3, {2, 3}, 3},                                          // left of the band
        {4, 7, {53, 60}, false, 3, {2, 3}, 3},                                          // right of it
        {4, 7, {20, 60}, false, 3, {1, 1}, 1},  {4, 7, {52, 60}, false, 1, {0, 1}, 1},  // the same row again
        {4, 7, {30, 60}, true, 3, {2, 3}, 3},                                           // pressed: row 1 is not tried
        {4, 7, {30, 54}, true, 3, {1, 2}, 2},   {4, 7, {30, 55}, false, 3, {1, 1}, 1},  // in (54, 69) before (40, 55)
        {4, 7, {30, 69}, false, 3, {2, 3}, 3},                                          // the intervals are open
        {4, 7, {30, 40}, false, 1, {1, 3}, 3},  {4, 7, {30, 26}, false, 1, {2, 1}, 1},
        {4, 0, {30, 60}, false, 1, {2, 1}, 1},  // closed: the band is x -32..0
        {4, 0, {-10, 60}, false, 3, {1, 1}, 1},
    };
    for (const Case& c : cases) {
        CommandMenu m = menu(c.step, 0, c.row_before, c.rows);
        EXPECT_EQ(hit_test(m, c.pointer, c.pressed), c.hit) << c.pointer.x << ", " << c.pointer.y;
        EXPECT_EQ(m.row, c.row_after) << c.pointer.x << ", " << c.pointer.y;
    }
}

// A regression guard recorded from the code (and looked at): the window
// fully open with the longest pattern and its third row highlighted.
TEST(CommandMenuDraw, Golden) {
    const auto picture = draw(menu(7, 5, 3, 9), menu_vram(), test::synthetic_font());
    ASSERT_TRUE(picture) << picture.error().message;
    EXPECT_TRUE(test::matches_golden("command_menu", {320, 240, *picture}));
}

// Slid in fully (steps 7): the band runs over x 20..52; with four rows, rows
// 1..3 are tried, row u holding y strictly between 54 - 14 (u - 1) and
// 69 - 14 (u - 1); a miss reports the highlighted row unchanged.
TEST(CommandHit, RowsFromTheBottomInsideTheBand) {
    const struct {
        dialogue::Point point;
        bool pressed;
        Hit hit;
    } cases[] = {
        {{30, 60}, false, {0, 1}},
        {{30, 55}, false, {0, 1}},
        {{30, 54}, false, {1, 2}},  // rows overlap by one
        {{30, 68}, false, {0, 1}},
        {{30, 69}, false, {2, 1}},
        {{30, 41}, false, {1, 2}},
        {{30, 27}, false, {1, 3}},
        {{30, 13}, false, {2, 1}},
        {{30, 12}, false, {2, 1}},
        {{20, 60}, false, {0, 1}},
        {{52, 60}, false, {0, 1}},
        {{19, 60}, false, {2, 1}},
        {{53, 60}, false, {2, 1}},
        {{30, 60}, true, {2, 1}},  // pressed: the test starts at
                                   // row 2
        {{30, 45}, true, {1, 2}},
    };
    for (const auto& c : cases) {
        CommandMenu menu{.x_step = 7, .y_step = 7, .rows = 4};
        menu.row = 1;
        EXPECT_EQ(hit_test(menu, c.point, c.pressed), c.hit) << c.point.x << ", " << c.point.y << " " << c.pressed;
        EXPECT_EQ(menu.row, c.hit.row);
    }
    CommandMenu one{.x_step = 7, .y_step = 7, .rows = 1};
    EXPECT_EQ(hit_test(one, {30, 40}, false), Hit{}) << "fewer than two rows";
    // Sliding in, the band moves with the edges: at steps 0 it is x -32..0.
    CommandMenu sliding{.rows = 4};
    EXPECT_EQ(hit_test(sliding, {-10, 60}, false), (Hit{1, 1}));
    EXPECT_EQ(hit_test(sliding, {1, 60}, false), (Hit{2, 1}));
}

}  // namespace
}  // namespace kq::command_menu
