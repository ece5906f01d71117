/*
 * Checks the tournament's 2D overlays by drawing them from a small hand-painted VRAM and reading
 * single pixels back. layer_vram gives the parts flat colours of their own, so one pixel tells
 * which digit, mark, frame or letter landed there, and a clear neighbour pins its edge. The
 * pictures are 320 x 240 RGBA, and inked reduces one to the box of its non-transparent pixels,
 * which shows that nothing else was drawn. The rules without pictures, such as clock modes, redraw
 * decisions and object counts, are checked as tables of cases. Each test builds its own VRAM and
 * views, so the tests may run in any order.
 */
#include "formats/tournament/layers.hpp"

#include <gtest/gtest.h>
#include <vector>

#include "support/picture_probe.hpp"

namespace kq::arena {
namespace {

using test::kClear;
using test::opaque15;
using test::Rgba;
using test::rgba_at;

// A 4-bit texel of the page at VRAM column `page_x`.
void put4(vram::Vram& v, std::uint32_t page_x, std::uint32_t u, std::uint32_t row, std::uint16_t index) {
    // A VRAM word holds four 4-bit texels with the leftmost in the lowest bits. For u = 5 this is
    // the second word of the page row, and the shift of 4 selects bits 4 to 7. The index is not
    // masked, so it must stay below 16 or it would spill into the neighbouring texels.
    std::uint16_t& p = v.pixels()[row * vram::kWidth + page_x + u / 4];
    const std::uint32_t shift = (u & 3u) * 4u;
    p = static_cast<std::uint16_t>((p & ~(0xfu << shift)) | (std::uint32_t{index} << shift));
}
void put8(vram::Vram& v, std::uint32_t page_x, std::uint32_t u, std::uint32_t row, std::uint16_t index) {
    // Two 8-bit texels share a word, the even u in the low byte and the odd u in the high byte.
    // Each write keeps the other half, so neighbours can be painted in either order; the index
    // must stay below 256.
    std::uint16_t& p = v.pixels()[row * vram::kWidth + page_x + u / 2];
    p = (u & 1u) ? static_cast<std::uint16_t>((p & 0x00ff) | index << 8)
                 : static_cast<std::uint16_t>((p & 0xff00) | index);
}
void put_clut(vram::Vram& v, std::uint16_t clut_word, std::uint32_t index, std::uint16_t colour) {
    // The palette's entries run along one VRAM row from the position the word encodes, so the
    // index is simply added to the column.
    const vram::ClutWord c{clut_word};
    v.pixels()[c.y() * vram::kWidth + c.x() + index] = colour;
}

// Pages are 64 words apart, which is 256 texels at 4 bits. The glyph cells in the tests name this
// one by its page number, 12.
constexpr std::uint32_t kNamePageX = 12 * 64;
constexpr std::uint32_t kDigitPageX = 13 * 64;
constexpr std::uint32_t kFramePageX = 11 * 64;  // page 139: 8-bit at column 704
// Colours have five bits a channel, red lowest and blue in bits 10 to 14.
constexpr std::uint16_t kWhite = 0x7fff;
constexpr std::uint16_t kRed = 0x001f;
constexpr std::uint16_t kBlue = 0x7c00;

// Digit d's 12 x 12 cell (u 12 d, v 32) and its 12 x 15 clock cell
// (u 12 d, v 48) hold palette entry d + 1, a colour of its own.
std::uint16_t digit_colour(std::uint32_t d) { return static_cast<std::uint16_t>((d + 1) * 3 | (d + 1) << 10); }

// Digits, clock marks and banner share palette 0x7801 with separate entries: 1 to 10, 11 to 13 and
// 14. Entry 0 stays unused because texel 0 is skipped when drawing, so a part painted with it
// would never show.
vram::Vram layer_vram() {
    vram::Vram v;
    for (std::uint32_t d = 0; d < 10; ++d) {
        put_clut(v, 0x7801, d + 1, digit_colour(d));
        // Rows 32 to 62 cover both digit cells in one run: the small one (32 to 43), the gap, and
        // the clock cell, which starts 16 rows lower and is 15 rows high.
        for (std::uint32_t row = 32; row < 32 + 15 + 16; ++row) {
            for (std::uint32_t u = 12 * d; u < 12 * d + 12; ++u)
                put4(v, kDigitPageX, u, row, static_cast<std::uint16_t>(d + 1));
        }
    }
    // The clock marks at u 120, 128 and 136 (v 48): entries 11, 12, 13.
    for (std::uint32_t m = 0; m < 3; ++m) {
        // Gives 0x0200, 0x0400 and 0x0600, the three values the clock test uses to tell which mark
        // was picked.
        put_clut(v, 0x7801, 11 + m, static_cast<std::uint16_t>(0x0200 * (m + 1)));
        for (std::uint32_t row = 48; row < 66; ++row) {
            // The digits end at u 119, so the marks can reuse the same rows without overwriting
            // them.
            for (std::uint32_t u = 120 + 8 * m; u < 128 + 8 * m; ++u)
                put4(v, kDigitPageX, u, row, static_cast<std::uint16_t>(11 + m));
        }
    }
    // The opening banner (u 0..143, v 8..31): entry 14.
    put_clut(v, 0x7801, 14, kRed);
    // The banner stops at row 31, directly above the first digit row. It is wider than the ten
    // digits together, so one more row would damage them.
    for (std::uint32_t row = 8; row < 32; ++row) {
        for (std::uint32_t u = 0; u < 144; ++u) put4(v, kDigitPageX, u, row, 14);
    }
    // The clock frame, 8-bit, u 0..65, v 120..148: entry 1 of its palette.
    put_clut(v, 0x3FE0, 1, kBlue);
    for (std::uint32_t row = 120; row < 149; ++row) {
        for (std::uint32_t u = 0; u < 66; ++u) put8(v, kFramePageX, u, row, 1);
    }
    // The name font: glyph 0 white, glyph 160 (the missing code's, cell
    // (0, 128)) red; other cells empty.
    put_clut(v, 0x7800, 1, kWhite);
    // A second colour lets a test tell the glyph for a missing code from a real letter.
    put_clut(v, 0x7800, 2, kRed);
    for (std::uint32_t row = 0; row < 32; ++row) {
        for (std::uint32_t u = 0; u < 32; ++u) {
            put4(v, kNamePageX, u, row, 1);
            put4(v, kNamePageX, u, 128 + row, 2);
        }
    }
    return v;
}

// Both corners are inclusive. The defaults are inside out, so a picture without ink leaves them
// untouched and compares equal to Box{}.
struct Box {
    std::int32_t x0 = 1000, y0 = 1000, x1 = -1, y1 = -1;
    bool operator==(const Box&) const = default;
};
Box inked(const Bytes& picture) {
    Box b;
    for (std::int32_t y = 0; y < 240; ++y) {
        for (std::int32_t x = 0; x < 320; ++x) {
            // Ink is judged by alpha alone, so an opaque black pixel counts too.
            if (rgba_at(picture, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))[3] == 0) continue;
            b.x0 = std::min(b.x0, x);
            b.y0 = std::min(b.y0, y);
            b.x1 = std::max(b.x1, x);
            b.y1 = std::max(b.y1, y);
        }
    }
    return b;
}

TEST(GradientGlyph, TintsFromTopToBottom) {
    const vram::Vram v = layer_vram();
    // The drawing origin is the middle of the canvas: position (-160, -120) is pixel (0, 0), and
    // (0, 0) is pixel (160, 120).
    dialogue::Canvas canvas(320, 240);
    const GlyphCell white{0, 0, 32, 32, 12, 0x7800};
    // Ten rows from 0x808080 (1.0) down to 12 / 128.
    ASSERT_TRUE(blit_gradient_glyph(canvas, v, {-160, -120, 4, 10}, white, 0x808080, 0x0c0c0c));
    const Bytes picture = dialogue::canvas_to_rgba8(canvas);
    // The tint is interpolated in whole numbers before it scales the colour. At row 4, (12 - 128)
    // x 4 / 9 truncates to -51, the tint is 77, and 255 x 77 / 128 gives 153.
    const struct {
        std::uint32_t row;
        std::uint8_t level;
    } rows[] = {{0, 255}, {4, 153}, {9, 23}};  // 255 x (128 + (12 - 128) r / 9) / 128
    for (const auto& r : rows) EXPECT_EQ(rgba_at(picture, 3, r.row), (Rgba{r.level, r.level, r.level, 255})) << r.row;
    EXPECT_EQ(rgba_at(picture, 4, 0), kClear);
    EXPECT_EQ(rgba_at(picture, 0, 10), kClear);

    // Channels apart: a red tint on white leaves green and blue at 0; twice
    // the neutral tint saturates.
    dialogue::Canvas second(320, 240);
    // Tints keep red in the low byte. With a height of 2 the first row takes exactly the top tint
    // and the second exactly the bottom one, with no blend between.
    ASSERT_TRUE(blit_gradient_glyph(second, v, {0, 0, 2, 2}, white, 0x0000ff, 0x000100));
    const Bytes p2 = dialogue::canvas_to_rgba8(second);
    EXPECT_EQ(rgba_at(p2, 160, 120), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(rgba_at(p2, 160, 121), (Rgba{0, 1, 0, 255}));  // 255 x 1 / 128

    // Texel 0 is skipped, a size below 1 draws nothing, off-canvas pixels are cut.
    dialogue::Canvas third(320, 240);
    // This cell lies right of the painted glyph, which ends at u 31, so all its texels are 0.
    const GlyphCell empty{64, 0, 32, 32, 12, 0x7800};
    ASSERT_TRUE(blit_gradient_glyph(third, v, {0, 0, 32, 32}, empty, 0x808080, 0x808080));
    ASSERT_TRUE(blit_gradient_glyph(third, v, {0, 0, 0, 32}, white, 0x808080, 0x808080));
    ASSERT_TRUE(blit_gradient_glyph(third, v, {150, 110, 32, 32}, white, 0x808080, 0x808080));
    // The three draws share one canvas, so the box also proves that the first two left nothing.
    // The last starts at 150 + 160 = 310 and 110 + 120 = 230, and only 10 of its 32 columns and
    // rows fit.
    EXPECT_EQ(inked(dialogue::canvas_to_rgba8(third)), (Box{310, 230, 319, 239}));
    // A reserved texel depth fails.
    EXPECT_FALSE(blit_gradient_glyph(third, v, {0, 0, 2, 2}, GlyphCell{0, 0, 32, 32, 0x180, 0x7800}, 0, 0));
}

TEST(GradientGlyph, NameGlyphs) {
    const struct {
        std::uint16_t code;
        std::uint8_t glyph;
    } cases[] = {{0x8260, 0}, {0x8261, 1}, {0x8279, 25}, {0x8281, 0}, {0x829a, 25}, {0x824f, 239}};
    // The codes are Shift-JIS full-width characters. Capitals and small letters share glyphs:
    // 0x8260 and 0x8281 both give 0, 0x8279 and 0x829a both give 25. The digit code 0x824f lies 17
    // below 0x8260, and -17 wrapped to a byte is 239.
    for (const auto& c : cases) EXPECT_EQ(name_glyph(c.code), c.glyph) << std::hex << c.code;
}

FightIntroView one_letter(std::uint8_t grow) {
    // Two letters of two bytes each, both glyph 0. Being static, the bytes outlive this call
    // however the view holds them.
    static const std::vector<std::uint8_t> name = {0x82, 0x60, 0x82, 0x60};
    FightIntroView view;
    view.name_x = -16;
    view.name_y = 36;
    view.shown = 1;
    view.grow = grow;
    view.tint = 200;  // past the font's tints: the neutral tint
    view.name = name;
    return view;
}

TEST(FightIntroPanel, TheNewestLetterGrows) {
    const vram::Vram v = layer_vram();
    const font::Font font;
    const font::TextLayer labels;
    const struct {
        std::uint8_t grow;
        std::int32_t size;
        std::int32_t raise;
    } cases[] = {{0, 64, 16}, {1, 44, 7}, {2, 38, 3}, {3, 32, 0}, {9, 32, 0}};
    for (const auto& c : cases) {
        const auto picture = draw_fight_intro(one_letter(c.grow), font, labels, v);
        ASSERT_TRUE(picture) << picture.error().message;
        // The left edge stays at 160 - 16 = 144 while the letter shrinks, and the top starts from
        // 120 + 36 = 156 less the raise. From grow 3 on the size rests at 32.
        EXPECT_EQ(inked(*picture), (Box{144, 156 - c.raise, 144 + c.size - 1, 156 - c.raise + c.size - 1}))
            << int{c.grow};
    }
    // A full letter runs from the tint at its top row to a tenth of it at its bottom.
    const auto full = draw_fight_intro(one_letter(3), font, labels, v);
    ASSERT_TRUE(full);
    EXPECT_EQ(rgba_at(*full, 150, 156), (Rgba{255, 255, 255, 255}));
    // A tenth of the neutral 128 truncates to 12, and row 187 is the last of the letter's 32 rows.
    EXPECT_EQ(rgba_at(*full, 150, 187), (Rgba{23, 23, 23, 255}));  // 255 x 12 / 128

    // Older letters stand 32 apart at full size; a letter past the name's
    // codes shows glyph 160.
    FightIntroView three = one_letter(0);
    // The name has only two codes, so the third letter is the one past its end and comes out red.
    three.shown = 3;
    const auto row = draw_fight_intro(three, font, labels, v);
    ASSERT_TRUE(row);
    EXPECT_EQ(rgba_at(*row, 144, 156)[0], 255);
    EXPECT_EQ(rgba_at(*row, 176, 156), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(rgba_at(*row, 208, 140), (Rgba{255, 0, 0, 255}));  // the newest, 64 wide, raised by 16
    EXPECT_EQ(inked(*row), (Box{144, 140, 208 + 63, 203}));
}

TEST(FightIntroPanel, BarsAndValues) {
    const vram::Vram v = layer_vram();
    const font::Font font;
    const font::TextLayer labels;
    FightIntroView view;
    view.panel = true;
    view.maxima = {0, 9999, 999, 999, 999, 999};
    view.values = {0, 4999, 345, -10, 999, 7};
    // Only row 3 differs from its value, 200 against -10.
    view.targets = {0, 4999, 345, 200, 999, 7};
    const auto counting = draw_fight_intro(view, font, labels, v);
    ASSERT_TRUE(counting) << counting.error().message;
    const Rgba bar{80, 200, 80, 255};
    // Value 0 of maximum 0: one pixel at (110, 94).
    EXPECT_EQ(rgba_at(*counting, 110, 94), bar);
    EXPECT_EQ(rgba_at(*counting, 111, 94), kClear);
    EXPECT_EQ(rgba_at(*counting, 110, 101), bar);
    EXPECT_EQ(rgba_at(*counting, 110, 102), kClear);
    // A bar is value x 100 / maximum pixels wide, rounded down, and never less than 1. So 4999 of
    // 9999 gives 49 and 345 of 999 gives 34, while 7 of 999 rounds to 0 and -10 is negative, and
    // both still show one pixel.
    const struct {
        std::uint32_t row;
        std::uint32_t width;
    } widths[] = {{1, 49}, {2, 34}, {3, 1}, {4, 100}, {5, 1}};
    for (const auto& w : widths) {
        EXPECT_EQ(rgba_at(*counting, 110 + w.width - 1, 94 + 16 * w.row), bar) << w.row;
        EXPECT_EQ(rgba_at(*counting, 110 + w.width, 94 + 16 * w.row), kClear) << w.row;
    }
    // One bar still counting: no values yet.
    EXPECT_EQ(rgba_at(*counting, 248, 92 + 32), kClear);

    view.values = view.targets;
    const auto reached = draw_fight_intro(view, font, labels, v);
    ASSERT_TRUE(reached);
    // 345: 5 at x 248, 4 at 236, 3 at 224, nothing at 212.
    EXPECT_EQ(rgba_at(*reached, 248, 92 + 32), opaque15(digit_colour(5)));
    EXPECT_EQ(rgba_at(*reached, 259, 103 + 32), opaque15(digit_colour(5)));
    EXPECT_EQ(rgba_at(*reached, 236, 92 + 32), opaque15(digit_colour(4)));
    EXPECT_EQ(rgba_at(*reached, 224, 92 + 32), opaque15(digit_colour(3)));
    EXPECT_EQ(rgba_at(*reached, 212, 92 + 32), kClear);
    // 4999 fills four places, 0 shows one digit.
    EXPECT_EQ(rgba_at(*reached, 212, 92 + 16), opaque15(digit_colour(4)));
    EXPECT_EQ(rgba_at(*reached, 248, 92), opaque15(digit_colour(0)));
    EXPECT_EQ(rgba_at(*reached, 236, 92), kClear);
    // Without the panel flag neither bars nor values.
    view.panel = false;
    const auto bare = draw_fight_intro(view, font, labels, v);
    ASSERT_TRUE(bare);
    EXPECT_EQ(inked(*bare), Box{});
}

TEST(MatchClock, ModesAndUpdates) {
    // Mode 1 takes both running 1 and a frame below 60; frame 60 or another running value gives 0.
    // Idle, hold and an absent clock give 2 even where the other fields would give 0 or 1.
    const struct {
        ClockState state;
        std::uint8_t mode;
    } modes[] = {
        {{.present = true, .frame = 60, .running = 1}, 0},
        {{.present = true, .frame = 59, .running = 1}, 1},
        {{.present = true, .frame = 10, .running = 2}, 0},
        {{.present = true, .frame = 10}, 0},
        {{.idle = true, .present = true, .frame = 10, .running = 1}, 2},
        {{.hold = true, .present = true, .frame = 100, .running = 1}, 2},
        {{.present = false, .frame = 100, .running = 1}, 2},
    };
    for (std::size_t i = 0; i < std::size(modes); ++i) EXPECT_EQ(clock_mode(modes[i].state), modes[i].mode) << i;

    const ClockFace hidden{2, 0, 0};
    const ClockFace at30{0, 30, 0};
    // An empty first field means no clock has been drawn yet. A change in any one of the three
    // fields asks for a redraw. A clock on screen is removed when the next face is hidden or the
    // assets are gone, even if the face itself is unchanged.
    const struct {
        std::optional<ClockFace> drawn;
        ClockFace next;
        bool assets;
        ClockUpdate update;
    } updates[] = {
        {std::nullopt, hidden, true, ClockUpdate::keep},
        {std::nullopt, at30, true, ClockUpdate::draw},
        {hidden, hidden, true, ClockUpdate::keep},
        {hidden, at30, true, ClockUpdate::draw},
        {at30, at30, true, ClockUpdate::keep},
        {at30, ClockFace{0, 29, 0}, true, ClockUpdate::draw},
        {at30, ClockFace{0, 30, 1}, true, ClockUpdate::draw},
        {at30, ClockFace{1, 30, 0}, true, ClockUpdate::draw},
        {at30, hidden, true, ClockUpdate::despawn},
        {at30, at30, false, ClockUpdate::despawn},
    };
    for (std::size_t i = 0; i < std::size(updates); ++i) {
        EXPECT_EQ(clock_update(updates[i].drawn, updates[i].next, updates[i].assets), updates[i].update) << i;
    }
}

TEST(MatchClock, FrameDigitsAndMarks) {
    const vram::Vram v = layer_vram();
    const auto clock = draw_clock(ClockFace{0, 42, 1}, v);
    ASSERT_TRUE(clock) << clock.error().message;
    // The frame at (127, 16), 66 x 29.
    EXPECT_EQ(rgba_at(*clock, 127, 16), opaque15(kBlue));
    EXPECT_EQ(rgba_at(*clock, 192, 44), opaque15(kBlue));
    EXPECT_EQ(rgba_at(*clock, 193, 44), kClear);
    EXPECT_EQ(rgba_at(*clock, 192, 45), kClear);
    // The units at (161, 23), the tens 14 to the left; 12 x 15 each.
    EXPECT_EQ(rgba_at(*clock, 161, 23), opaque15(digit_colour(2)));
    EXPECT_EQ(rgba_at(*clock, 172, 37), opaque15(digit_colour(2)));
    EXPECT_EQ(rgba_at(*clock, 147, 23), opaque15(digit_colour(4)));
    // The marks at y 21: x 180 from u 128 with the flag, x 132 from u 120.
    EXPECT_EQ(rgba_at(*clock, 180, 21), opaque15(0x0400));
    EXPECT_EQ(rgba_at(*clock, 132, 21), opaque15(0x0200));
    // No banner outside the opening second.
    EXPECT_EQ(rgba_at(*clock, 88, 108), kClear);

    const auto opening = draw_clock(ClockFace{1, 7, 0}, v);
    ASSERT_TRUE(opening);
    EXPECT_EQ(rgba_at(*opening, 88, 108), opaque15(kRed));
    // The far corner of the 144 x 24 banner: 88 + 143 and 108 + 23.
    EXPECT_EQ(rgba_at(*opening, 231, 131), opaque15(kRed));
    EXPECT_EQ(rgba_at(*opening, 161, 23), opaque15(digit_colour(7)));
    EXPECT_EQ(rgba_at(*opening, 147, 23), opaque15(kBlue));   // one digit: the frame shows through
    EXPECT_EQ(rgba_at(*opening, 180, 21), opaque15(0x0600));  // without the flag, from u 136
}

TEST(TimeUpWindow, OutlineThenWindowAndValues) {
    const vram::Vram v = layer_vram();
    const font::Font font;
    TimeUpView view;
    view.outline = true;
    view.outline_x0 = 100;
    view.outline_y0 = 80;
    view.outline_x1 = 140;
    view.outline_y1 = 90;
    // Position, then size: the window covers x 20 to 299 and y 60 to 119. It and the values are
    // set from the start, so the first picture also shows that the outline flag keeps them off.
    view.window = {20, 60, 280, 60};
    view.values = {1234, -5};
    const auto outline = draw_time_up(view, font, v);
    ASSERT_TRUE(outline) << outline.error().message;
    const Rgba grey{128, 128, 128, 255};
    EXPECT_EQ(rgba_at(*outline, 100, 80), grey);
    EXPECT_EQ(rgba_at(*outline, 140, 90), grey);
    EXPECT_EQ(rgba_at(*outline, 120, 85), kClear);
    EXPECT_EQ(inked(*outline), (Box{100, 80, 140, 90}));

    // Between the outline and the end of the opening steps, and while it
    // closes, the window shows nothing.
    view.outline = false;
    view.animated = true;
    // The first and last steps that are still blank; the window appears from step 5.
    for (const std::int32_t step : {0, 4}) {
        view.step = step;
        const auto blank = draw_time_up(view, font, v);
        ASSERT_TRUE(blank);
        EXPECT_EQ(inked(*blank), Box{}) << step;
    }
    view.step = 5;
    // Step 5 alone would show the window, so this isolates the closing flag.
    view.closing = true;
    const auto closing = draw_time_up(view, font, v);
    ASSERT_TRUE(closing);
    EXPECT_EQ(inked(*closing), Box{});

    view.closing = false;
    const auto open = draw_time_up(view, font, v);
    ASSERT_TRUE(open);
    EXPECT_EQ(inked(*open), (Box{20, 60, 299, 119}));
    // 1234 centred on x + 66: four digits from 62 to 109, the units rightmost.
    EXPECT_EQ(rgba_at(*open, 62, 90), opaque15(digit_colour(1)));
    EXPECT_EQ(rgba_at(*open, 74, 90), opaque15(digit_colour(2)));
    EXPECT_EQ(rgba_at(*open, 98, 90), opaque15(digit_colour(4)));
    EXPECT_EQ(rgba_at(*open, 109, 101), opaque15(digit_colour(4)));
    // The window's own background fills this pixel, so the check can only be that the digit has
    // ended, not that the pixel is clear.
    EXPECT_NE(rgba_at(*open, 110, 90), opaque15(digit_colour(4)));
    // A negative value shows 0, one digit centred on x + 198.
    EXPECT_EQ(rgba_at(*open, 212, 90), opaque15(digit_colour(0)));
    EXPECT_EQ(rgba_at(*open, 223, 101), opaque15(digit_colour(0)));
    EXPECT_NE(rgba_at(*open, 224, 90), opaque15(digit_colour(0)));
    EXPECT_NE(rgba_at(*open, 211, 90), opaque15(digit_colour(0)));
    // Without an opening animation the window shows at once.
    view.animated = false;
    // Step 0 is blank for an animated window, so equal pictures show that the step is ignored
    // here.
    view.step = 0;
    const auto at_once = draw_time_up(view, font, v);
    ASSERT_TRUE(at_once);
    EXPECT_EQ(*at_once, *open);
}

TEST(ResultWipe, BandsCloseFromBothSides) {
    // Each band is (20 - countdown) x 8 pixels wide, held between 0 and 160. Countdown 19 gives 8
    // and 10 gives 80, while -5 would give 200 and stays at 160, where the two bands meet.
    const struct {
        std::int32_t countdown;
        std::uint32_t band;
    } cases[] = {{21, 0}, {20, 0}, {19, 8}, {10, 80}, {0, 160}, {-5, 160}};
    for (const auto& c : cases) {
        const Bytes wipe = draw_wipe(c.countdown);
        ASSERT_EQ(wipe.size(), 320u * 240u * 4u);
        const Rgba black{0, 0, 0, 255};
        // The band is unsigned, so band - 1 would wrap round for an empty one.
        if (c.band > 0) {
            EXPECT_EQ(rgba_at(wipe, c.band - 1, 0), black) << c.countdown;
            EXPECT_EQ(rgba_at(wipe, 320 - c.band, 239), black) << c.countdown;
        }
        if (c.band < 160) {
            EXPECT_EQ(rgba_at(wipe, c.band, 120), kClear) << c.countdown;
            EXPECT_EQ(rgba_at(wipe, 319 - c.band, 120), kClear) << c.countdown;
        }
    }
}

TEST(ArenaStage, ObjectsByArena) {
    EXPECT_EQ(stage_objects(0, 10), std::optional<std::uint32_t>{3});
    EXPECT_EQ(stage_objects(1, 10), std::optional<std::uint32_t>{4});
    EXPECT_EQ(stage_objects(2, 10), std::optional<std::uint32_t>{2});
    // The second argument limits the count: arena 1 gives 4 objects with 10 available but 3 with
    // only 3.
    EXPECT_EQ(stage_objects(1, 3), std::optional<std::uint32_t>{3});
    // An arena outside the known ones gives no value, which callers can tell apart from a count of
    // 0.
    EXPECT_EQ(stage_objects(3, 10), std::nullopt);
}

}  // namespace
}  // namespace kq::arena
