// Message windows, text boxes, the frame rectangle and the result box, with
// golden images drawn from a synthetic font and VRAM.
#include <gtest/gtest.h>
#include <set>

#include "formats/text/dialogue.hpp"
#include "formats/text/text.hpp"
#include "support/font_builder.hpp"
#include "support/golden_image.hpp"
#include "support/vram_builder.hpp"

namespace kq {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Rgba = std::array<std::uint8_t, 4>;
using dialogue::Canvas;
using dialogue::PixelRect;

Bytes sj(const char* s) { return text::ascii_to_sjis(s); }

// Rows are stored top to bottom with four bytes per pixel. The width is widened before multiplying
// so that the index is computed in size_t. An x at or beyond width would read from the next row
// without notice, so callers pass the width of the picture they rendered.
Rgba pixel(const Bytes& rgba, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = 4 * (static_cast<std::size_t>(width) * y + x);
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// The lowest byte is red and the third is blue, so 0xBBGGRR is the way to read the constants in
// these tests: 0x0000ff is pure red, and 0x965A00 is red 0, green 0x5A, blue 0x96.
constexpr Rgba opaque_rgb(std::uint32_t c) {
    return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16), 255};
}

// Alpha 0 marks a pixel nothing was drawn on. A window's untouched interior is different: black
// with alpha 128.
constexpr Rgba kClear = {0, 0, 0, 0};

// The VRAM the start-up captures read: window corners, the three message
// icons, and the result box's gain arrow.
vram::Vram synthetic_vram() {
    vram::Vram v = vram::new_vram();
    // The digits in the rows below are indexes into the colour table put here, so the table and
    // the picture have to change together.
    test::put_clut(v, 31494, {0, 0x0421, 0x6b5a, 0x5294, 0x7fff});
    // Two adjacent literals join into one row of 8 texels, holding a left and a right corner side
    // by side; the comma after the second literal ends the row. Eight rows thus give four corners
    // of 4x4.
    test::put_texel_rows4(v, 5, 120, 144,
                          {"..11"
                           "11..",
                           ".122"
                           "221.",
                           "1233"
                           "3321",
                           "1233"
                           "3321",
                           "1233"
                           "3321",
                           "1233"
                           "3321",
                           ".122"
                           "221.",
                           "..11"
                           "11.."});
    test::put_clut(v, 32006, {0, 0x7fff, 0x03ff, 0x0010});
    const std::vector<const char*> more = {"................", "..111111111111..", "..122222222221..",
                                           "...1222222221...", "....12222221....", ".....122221.....",
                                           "......1221......", ".......11.......", "................",
                                           "..333333333333..", "................", "................"};
    // The three icons get the same picture, 16 texels apart, because the reader fetches all of
    // them even though the tests use only the first.
    for (const std::uint32_t u : {76u, 92u, 108u}) test::put_texel_rows4(v, 5, u, 183, more);
    // Index 1 is 0x03e0, the colour that the gain tests look for to tell whether the arrow was
    // drawn.
    test::put_clut(v, 31440, {0, 0x03e0, 0x0200});
    test::put_texel_rows4(
        v, 30, 96, 180,
        {".....11.....", "....1111....", "...111111...", "..11111111..", ".1111111111.", "....1221....", "....1221....",
         "....1221....", "....1221....", "....1221....", "....1111....", "............"});
    return v;
}

// EXPECT_TRUE stands here because ASSERT_TRUE returns without a value and so does not compile in a
// function that returns one.
dialogue::WindowCorners corners_of(const vram::Vram& v) {
    const auto c = vram::read_icons_4x4(v);
    EXPECT_TRUE(c);
    return *c;
}

// The icons come back as one run of texels, first icon first, so copying kIconTexels of them (16 x
// 12 = 192) takes exactly that icon.
std::array<std::uint16_t, dialogue::kIconTexels> first_icon(const vram::Vram& v) {
    const auto icons = vram::read_icons_16x12(v);
    EXPECT_TRUE(icons);
    std::array<std::uint16_t, dialogue::kIconTexels> out{};
    std::copy_n(icons->begin(), out.size(), out.begin());
    return out;
}

test::RgbaPicture picture(std::uint32_t w, std::uint32_t h, Bytes rgba) { return {w, h, std::move(rgba)}; }

// ---------------------------------------------------------------------------
// Message box

TEST(MessageBox, GoldenTwoLinesWithCursorAndIcon) {
    // Covers the whole path from script bytes to pixels: decoding, layout, window, text, cursor
    // and icon.
    const font::Font f = test::synthetic_font();
    const vram::Vram v = synthetic_vram();
    const Bytes script = [] {
        Bytes s = sj("Hello there.");
        // 13 1 breaks the line, and 1 6 then switches the second line to colour 6.
        s.insert(s.end(), {13, 1, 1, 6});
        const Bytes second = sj("Feed me now?");
        s.insert(s.end(), second.begin(), second.end());
        s.insert(s.end(), {13, 0, 0, 0});
        return s;
    }();
    dialogue::TextContext context;
    context.font = &f;
    // Speaker 255 adds no header, so the two script lines are the only ones in the box.
    const auto text = dialogue::decode_script_text(script, script.size(), 0, 255, context);
    ASSERT_TRUE(text) << text.error().message;
    dialogue::MessageBoxLayout layout;
    layout.lines = text->lines;
    layout.line_count = text->lines.size();
    layout.width = 272;
    layout.height = 60;
    // The cursor sits on the second line and is 12 characters long, the length of "Feed me now?".
    layout.cursor = dialogue::ChoiceCursor{1, 0, 12};
    layout.icon = first_icon(v);
    layout.line_tints = std::vector<std::uint64_t>{0, 7};
    const Bytes rgba = dialogue::render_message_box(f, corners_of(v), layout);
    // The size has to be right before the picture is compared, since the golden check is told 272
    // x 60 regardless of what was returned.
    ASSERT_EQ(rgba.size(), 272u * 60 * 4);
    EXPECT_TRUE(test::matches_golden("message_window", picture(272, 60, rgba)));
}

TEST(MessageBox, NoLinesShowsOnlyTheWindow) {
    const font::Font f = test::synthetic_font();
    dialogue::MessageBoxLayout layout;
    layout.width = 40;
    layout.height = 30;
    // The text is there, but line_count is 0 and decides how much is shown. The result must equal
    // a window drawn alone.
    layout.lines = {sj("Hi")};
    layout.line_count = 0;
    Canvas window(40, 30);
    dialogue::draw_window(window, {0, 0, 40, 30}, std::nullopt, 0, true);
    EXPECT_EQ(dialogue::render_message_box(f, std::nullopt, layout), dialogue::canvas_to_rgba8(window));
}

TEST(MessageBox, ShowsAtMost21Lines) {
    const font::Font f = test::synthetic_font();
    dialogue::MessageBoxLayout layout;
    layout.width = 260;
    layout.height = 300;
    layout.line_count = 25;
    font::TextLayer full;
    // Colour 1 on every texel makes a shown line a solid band, so a missing or extra line can be
    // seen from a single pixel column.
    std::fill(full.bytes.begin(), full.bytes.end(), 1);  // white on every row
    layout.layer = full;
    const Bytes rgba = dialogue::render_message_box(f, std::nullopt, layout);
    const Rgba white = opaque_rgb(0xffffff);
    // Line k starts at 13 * k + 4 and is 12 rows high; the 13th row is left for the shadow. 21
    // lines use 21 * 12 = 252 of the layer's 256 rows, and one more would need 264.
    for (std::uint32_t k = 0; k < 21; ++k) EXPECT_EQ(pixel(rgba, 260, 100, 13 * k + 4), white) << k;
    // Line 20 ends at 13 * 20 + 15 = 275 and its shadow at 276; line 21 would start at 277.
    EXPECT_EQ(pixel(rgba, 260, 100, 276), (Rgba{0, 0, 0, 255}));
    for (std::uint32_t y = 277; y < 300; ++y) EXPECT_NE(pixel(rgba, 260, 100, y), white) << y;

    // Drawn from the lines: only as many lines as there are, and only up to line_count.
    dialogue::MessageBoxLayout from_lines;
    // No layer is set here, so the renderer draws the lines itself. A count of 2 hides "C"
    // although it is in the list, and a count of 9 stops at the three lines that exist.
    from_lines.width = 260;
    from_lines.height = 60;
    from_lines.lines = {sj("A"), sj("B"), sj("C")};
    from_lines.line_count = 2;
    const Bytes two = dialogue::render_message_box(f, std::nullopt, from_lines);
    from_lines.line_count = 9;
    const Bytes three = dialogue::render_message_box(f, std::nullopt, from_lines);
    // Text starts at x 5, and a capital has a lit corner in its frame, so this one pixel tells
    // whether a line was drawn.
    EXPECT_EQ(pixel(two, 260, 5, 4 + 13), opaque_rgb(0xffffff));  // B's frame corner
    EXPECT_NE(pixel(two, 260, 5, 4 + 26), opaque_rgb(0xffffff));
    EXPECT_EQ(pixel(three, 260, 5, 4 + 26), opaque_rgb(0xffffff));  // C
}

TEST(MessageBox, CursorPlace) {
    const font::Font f = test::synthetic_font();
    dialogue::MessageBoxLayout layout;
    layout.width = 120;
    layout.height = 60;
    // The cursor's top is 4 + 13 * (1 + 1) = 30, two line steps below the first line. Its right
    // edge follows from the length of 10: 6 + 8 * 10 = 86.
    layout.cursor = dialogue::ChoiceCursor{1, 1, 10};
    const Bytes rgba = dialogue::render_message_box(f, std::nullopt, layout);
    // Top edge at y 30 (light), right edge at x 86 (dark), bottom at y 43.
    for (std::uint32_t x = 4; x <= 85; ++x) EXPECT_EQ(pixel(rgba, 120, x, 30), opaque_rgb(0xB0B0B0)) << x;
    for (std::uint32_t y = 30; y <= 43; ++y) EXPECT_EQ(pixel(rgba, 120, 86, y), opaque_rgb(0x121212)) << y;
    for (std::uint32_t y = 31; y <= 42; ++y) EXPECT_EQ(pixel(rgba, 120, 4, y), opaque_rgb(0xB0B0B0)) << y;
    EXPECT_EQ(pixel(rgba, 120, 40, 43), opaque_rgb(0x121212));
    // Inside, the half-black interior is lightened by half of 0x808080.
    EXPECT_EQ(pixel(rgba, 120, 40, 35), (Rgba{85, 85, 85, 191}));
    // One pixel to the right of the cursor and one above it, the plain interior must be back.
    EXPECT_EQ(pixel(rgba, 120, 87, 35), (Rgba{0, 0, 0, 128}));
    EXPECT_EQ(pixel(rgba, 120, 40, 29), (Rgba{0, 0, 0, 128}));
}

// Tint 0x80 leaves a channel as it is. White under {0x40, 0x80, 0xff} becomes 255 * 64 / 128 =
// 127, then 255, then about 508 held at 255.
TEST(MessageBox, LineTintsAndIcon) {
    font::Font f = test::synthetic_font();
    f.clut[1] = 0x7fff;
    f.tints[2] = {0x40, 0x80, 0xff};
    font::TextLayer full;
    std::fill(full.bytes.begin(), full.bytes.end(), 1);
    dialogue::MessageBoxLayout layout;
    layout.width = 260;
    layout.height = 60;
    layout.line_count = 3;
    layout.layer = full;
    layout.line_tints = std::vector<std::uint64_t>{2, 99};  // the third line has no entry
    std::array<std::uint16_t, dialogue::kIconTexels> icon{};
    // The first and last texel mark the icon's extent. Texel 191 is column 15 of row 11, so with
    // the icon at (239, 43) it shows at (254, 54). The value 0x8000 is black but still drawn,
    // whereas 0 lets the interior through.
    icon[0] = 0x001f;
    icon[191] = 0x8000;
    layout.icon = icon;
    const Bytes rgba = dialogue::render_message_box(f, std::nullopt, layout);
    EXPECT_EQ(pixel(rgba, 260, 50, 4), (Rgba{127, 255, 255, 255}));
    EXPECT_EQ(pixel(rgba, 260, 50, 17), opaque_rgb(0xffffff));  // out of range: 0x808080
    EXPECT_EQ(pixel(rgba, 260, 50, 30), opaque_rgb(0xffffff));  // no entry: tint 0
    // The icon lies under the text; where no text covers it, it shows.
    layout.line_count = 0;
    // The filled layer is still set, but with no lines to show it covers nothing, which leaves the
    // icon visible.
    const Bytes bare = dialogue::render_message_box(f, std::nullopt, layout);
    EXPECT_EQ(pixel(bare, 260, 239, 43), opaque_rgb(0x0000ff));
    EXPECT_EQ(pixel(bare, 260, 254, 54), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixel(bare, 260, 240, 43), (Rgba{0, 0, 0, 128}));  // texel 0: the interior
}

// ---------------------------------------------------------------------------
// Text boxes and the frame rectangle

TEST(TextBoxes, WindowAndTintedEntries) {
    font::Font f = test::synthetic_font();
    f.tints[1] = {0x40, 0x40, 0x40};
    dialogue::TextBoxes boxes;
    boxes.window = {10, 10, 100, 50};
    std::fill(boxes.layer.bytes.begin(), boxes.layer.bytes.end(), 1);
    // Both entries take their texels from the layer's corner, so they differ only in tint. Index 1
    // halves white to 0x7f, and index 50 lies outside the table and leaves it unchanged.
    boxes.entries = {{{20, 20, 10, 5}, {0, 0}, 1}, {{40, 20, 10, 5}, {0, 0}, 50}};
    const Bytes rgba = dialogue::render_text_boxes(f, std::nullopt, boxes);
    ASSERT_EQ(rgba.size(), 320u * 240 * 4);
    EXPECT_EQ(pixel(rgba, 320, 20, 20), opaque_rgb(0x7f7f7f));
    EXPECT_EQ(pixel(rgba, 320, 40, 20), opaque_rgb(0xffffff));
    // The entry covers y 20 to 24. Message text would leave a shadow on the next row; here that
    // row is plain interior.
    EXPECT_EQ(pixel(rgba, 320, 21, 25), (Rgba{0, 0, 0, 128}));  // no shadow
    EXPECT_EQ(pixel(rgba, 320, 13, 20), opaque_rgb(0x020202));
    EXPECT_EQ(pixel(rgba, 320, 5, 5), kClear);
}

TEST(FrameRect, GreyOutline) {
    // The four arguments are two corners, both included, not a corner and a size: x runs from 10
    // to 30, which is 21 pixels.
    const Bytes rgba = dialogue::render_frame_rect(10, 20, 30, 25);
    const Rgba grey = opaque_rgb(0x808080);
    std::size_t lit = 0;
    for (std::uint32_t y = 0; y < 240; ++y) {
        for (std::uint32_t x = 0; x < 320; ++x) {
            const bool edge =
                (x >= 10 && x <= 30 && (y == 20 || y == 25)) || (y >= 20 && y <= 25 && (x == 10 || x == 30));
            EXPECT_EQ(pixel(rgba, 320, x, y), edge ? grey : kClear);
            lit += edge;
        }
    }
    // Counts the expected outline: two rows of 21, and two sides of 6 rows less the corners
    // already counted, which leaves 4.
    EXPECT_EQ(lit, 2u * 21 + 2u * 4);
}

// ---------------------------------------------------------------------------
// Numbers and the result box

// A layer whose digit cell d is filled with colour index d + 2, so a drawn
// pixel tells which digit it came from.
font::TextLayer digit_layer() {
    font::TextLayer layer;
    // Numbers are drawn from the cells at row 240, 8 texels wide and 12 high, with digit d at x 8
    // * d. The offset of 2 keeps digit 0 away from index 0, which would draw nothing.
    for (std::size_t d = 0; d < 10; ++d) {
        for (std::size_t y = 240; y < 252; ++y) {
            for (std::size_t x = 8 * d; x < 8 * d + 8; ++x) layer.at(x, y) = static_cast<std::uint8_t>(d + 2);
        }
    }
    return layer;
}

font::Font digit_font() {
    font::Font f = test::synthetic_font();
    // With the colour table set to its own index, digit d from digit_layer comes out as red level
    // d + 2, with no green or blue. The values stay below 16 and so fit in the five red bits.
    for (std::uint16_t i = 0; i < 16; ++i) f.clut[i] = static_cast<std::uint16_t>(i);  // red = index
    return f;
}

// Negative values are drawn as 0. A value too long for its field keeps its last digits, and
// leading zeros are then dropped from what remains: 100 in two digits is "00", shown as a single 0
// in the right cell.
TEST(DrawNumber, RightAlignedWithoutLeadingZeros) {
    const font::Font f = digit_font();
    const font::TextLayer layer = digit_layer();
    struct Case {
        std::int32_t value;
        std::uint32_t digits;
        std::vector<int> cells;  // digit per 8-pixel cell from the left, -1 empty
    };
    const Case cases[] = {
        {7, 4, {-1, -1, -1, 7}},
        {0, 4, {-1, -1, -1, 0}},
        {-5, 3, {-1, -1, 0}},
        {1205, 4, {1, 2, 0, 5}},
        {123, 2, {2, 3}},  // the last `digits` digits
        {100, 2, {-1, 0}},
        {99999, 5, {9, 9, 9, 9, 9}},
        {42, 12, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 4, 2}},
    };
    for (const Case& c : cases) {
        // The widest case ends at 3 + 8 * 12 = 99, so 110 pixels leave room to look at the cell
        // after it.
        Canvas canvas(110, 20);
        dialogue::draw_number(canvas, f, layer, 0, {3, 4}, c.digits, c.value);
        const Bytes rgba = dialogue::canvas_to_rgba8(canvas);
        for (std::size_t k = 0; k < c.cells.size(); ++k) {
            const std::uint32_t x = 3 + 8 * static_cast<std::uint32_t>(k);
            const Rgba got = pixel(rgba, 110, x, 4);
            const Rgba want = c.cells[k] < 0 ? kClear : opaque_rgb(dialogue::expand5_divide(c.cells[k] + 2));
            EXPECT_EQ(got, want) << c.value << " cell " << k;
            // The opposite corner of the cell, 7 across and 11 down, shows that the full 8 x 12
            // cell was copied.
            EXPECT_EQ(pixel(rgba, 110, x + 7, 15), want) << c.value << " cell " << k;
        }
        EXPECT_EQ(pixel(rgba, 110, 3 + 8 * c.digits, 4), kClear) << c.value;
    }
}

// The layer's rows are a fixed agreement with the renderer: the six stat labels are 12 rows apart
// from the top, and the digits lie at row 240, where draw_number looks for them. "pt" starts at x
// 156, clear of the digits, which end at 80.
font::TextLayer result_layer(const font::Font& f) {
    font::TextLayer layer;
    const char* labels[] = {"HP", "MP", "Off", "Def", "Spd", "Brn"};
    for (std::size_t i = 0; i < 6; ++i) font::draw_string(f, layer, sj(labels[i]), 0, 12 * i, 1);
    font::draw_string(f, layer, sj("Score"), 0, 72, 1);
    font::draw_string(f, layer, sj("Gold"), 0, 84, 1);
    font::draw_string(f, layer, sj("Well done."), 0, 96, 3);
    font::draw_string(f, layer, sj("Rest now."), 0, 108, 1);
    for (std::uint16_t d = 0; d < 10; ++d)
        font::draw_glyph(f, layer, static_cast<std::uint16_t>(0x824f + d), 8 * d, 240, 1);
    font::draw_string(f, layer, sj("pt"), 156, 240, 4);
    return layer;
}

dialogue::ResultBox result_record(const font::Font& f) {
    dialogue::ResultBox r;
    r.layer = result_layer(f);
    r.windows[0] = {dialogue::kWindowShown, {8, 8, 180, 96}, false, 0};
    // Five open frames are the fewest at which an opening window is drawn, so all three windows
    // appear.
    r.windows[1] = {dialogue::kWindowOpening, {66, 136, 188, 68}, false, 5};
    r.windows[2] = {dialogue::kWindowShown, {140, 206, 172, 30}, false, 0};
    r.stats = {9999, 500, 999, 500, 0, 37};
    r.gains = {12, 0, 3, 0, 0, 0};
    r.highlight = {true, false, true, false, false, false};
    r.counting = true;
    // Rows are counted from 0 here, so this is the fifth stat. Its gain is 0 and is shown only
    // because it is being counted.
    r.counting_row = 4;
    r.value = 4321;
    r.note = sj("Well done.");
    // Has to match the layer row that "Well done." is drawn on in result_layer.
    r.note_row = 96;
    return r;
}

// Windows 0 and 1 take the first colour and window 2 the second.
const std::vector<dialogue::Rgb> kWindowColours = {{0x20, 0x30, 0x60}, {0x40, 0x38, 0x2d}};

TEST(ResultBox, GoldenAllThreeWindows) {
    const font::Font f = test::synthetic_font();
    const vram::Vram v = synthetic_vram();
    const Bytes rgba = dialogue::render_result_box(result_record(f), f, kWindowColours, corners_of(v), &v, 98765);
    EXPECT_TRUE(test::matches_golden("result_box", picture(320, 240, rgba)));
}

// Only the stat window is left, moved to another place, to show that its contents follow the
// rectangle. The stats sit at the ends of their ranges or beyond them, and a gain of 250 needs the
// three-digit field.
TEST(ResultBox, GoldenGauges) {
    const font::Font f = test::synthetic_font();
    const vram::Vram v = synthetic_vram();
    dialogue::ResultBox r = result_record(f);
    r.windows[1].state = dialogue::kWindowClosed;
    r.windows[2].hidden = true;
    r.windows[0].rect = {70, 60, 180, 96};
    r.stats = {5000, 9999, 1, 998, 999, -4};
    r.gains = {-3, 250, 0, 1, 0, 7};
    r.highlight = {false, true, false, true, false, true};
    r.three_digit_gains = true;
    r.counting_row = 2;
    EXPECT_TRUE(test::matches_golden(
        "result_gauges", picture(320, 240, dialogue::render_result_box(r, f, kWindowColours, std::nullopt, &v, 0))));
}

// The length of the gauge of stat row i (1..6), counted in its colour.
std::int32_t gauge_length(const Bytes& rgba, const dialogue::ResultBox& r, std::int32_t i, Rgba colour) {
    const std::int32_t x = r.windows[0].rect.x;
    // Picks one pixel row through the gauge: for row 1 of a window at y 8 that is 8 + 13 + 5 = 26.
    const std::int32_t y = r.windows[0].rect.y + 13 * i + 5;
    std::int32_t n = 0;
    // A full gauge is 50 pixels long; scanning 60 also catches one that is drawn too long.
    for (std::int32_t c = 0; c < 60; ++c)
        n += pixel(rgba, 320, static_cast<std::uint32_t>(x + 66 + c), static_cast<std::uint32_t>(y)) == colour;
    return n;
}

TEST(ResultBox, GaugeLengths) {
    const font::Font f = test::synthetic_font();
    dialogue::ResultBox r = result_record(f);
    r.highlight = {};
    struct Case {
        std::int32_t row;
        std::int16_t stat;
        std::int32_t length;
    };
    // The length is stat * 50 / limit, rounded down, with limit 9999 for rows 1 and 2 and 999 for
    // the others. So 19 on row 3 is 950 / 999 = 0, and 200 on row 1 is 10000 / 9999 = 1. Negative
    // stats give 0.
    const Case cases[] = {
        {1, 9999, 50}, {2, 5000, 25}, {3, 500, 25}, {4, 999, 50}, {5, 0, 0}, {6, -7, 0}, {3, 19, 0}, {1, 200, 1},
    };
    for (const Case& c : cases) {
        // Resetting the stats keeps the previous case's gauge from showing in another row.
        r.stats = {};
        r.stats[static_cast<std::size_t>(c.row - 1)] = c.stat;
        const Bytes rgba = dialogue::render_result_box(r, f, kWindowColours, std::nullopt, nullptr, 0);
        EXPECT_EQ(gauge_length(rgba, r, c.row, opaque_rgb(0x787878)), c.length) << c.row << " " << c.stat;
        // The unfilled part has its own colour, and both parts together must always make 50.
        EXPECT_EQ(gauge_length(rgba, r, c.row, opaque_rgb(0x282828)), 50 - c.length) << c.row << " " << c.stat;
    }
    r.stats = {500, 0, 0, 0, 0, 0};
    r.highlight[0] = true;
    const Bytes lit = dialogue::render_result_box(r, f, kWindowColours, std::nullopt, nullptr, 0);
    // Highlighting changes both colours but not the length: 500 * 50 / 9999 rounds down to 2,
    // which leaves 48.
    EXPECT_EQ(gauge_length(lit, r, 1, opaque_rgb(dialogue::colour_word(0x69, 0xc2, 0xff))), 2);
    EXPECT_EQ(gauge_length(lit, r, 1, opaque_rgb(0x965A00)), 48);
}

TEST(ResultBox, WindowStates) {
    const font::Font f = test::synthetic_font();
    const dialogue::ResultBox base = result_record(f);
    // A pixel of window 0's frame, one of window 2's, and one on window 1's outline.
    const auto frame0 = [&](const Bytes& rgba) { return pixel(rgba, 320, 8 + 3, 8 + 5) == opaque_rgb(0x020202); };
    struct Case {
        const char* what;
        std::uint32_t state;
        std::uint8_t open_frames;
        bool hidden;
        bool outline;
        bool frame_drawn;
    };
    // The frame count matters only while opening: 5 is enough and 4 is not, while a closed window
    // with 9 stays away. Hidden wins over shown, and an outline appears even though its window is
    // closed.
    const Case cases[] = {
        {"shown", dialogue::kWindowShown, 0, false, false, true},
        {"opening, 4 frames", dialogue::kWindowOpening, 4, false, false, false},
        {"opening, 5 frames", dialogue::kWindowOpening, 5, false, false, true},
        {"closed", dialogue::kWindowClosed, 9, false, false, false},
        {"hidden", dialogue::kWindowShown, 0, true, false, false},
        {"outline instead", dialogue::kWindowClosed, 0, false, true, false},
    };
    for (const Case& c : cases) {
        dialogue::ResultBox r = base;
        r.windows[0].state = c.state;
        r.windows[0].open_frames = c.open_frames;
        r.windows[0].hidden = c.hidden;
        // The numbers are two corners, (2, 3) and (50, 40), so the pixel (50, 30) checked below
        // lies on the right side.
        r.outlines[0] = {c.outline, 2, 3, 50, 40};
        const Bytes rgba = dialogue::render_result_box(r, f, kWindowColours, std::nullopt, nullptr, 0);
        EXPECT_EQ(frame0(rgba), c.frame_drawn) << c.what;
        EXPECT_EQ(pixel(rgba, 320, 50, 30) == opaque_rgb(0x808080), c.outline) << c.what;
        EXPECT_EQ(pixel(rgba, 320, 143, 209), opaque_rgb(0x020202)) << c.what;  // window 2 is not affected
    }
    // Fill colours: windows 0 and 1 take the first colour blended, window 2 the second opaque; none when
    // the list is short.
    const Bytes coloured = dialogue::render_result_box(base, f, kWindowColours, std::nullopt, nullptr, 0);
    // These two points lie in parts of the windows that no text or gauge reaches, so they show the
    // bare fill.
    EXPECT_EQ(pixel(coloured, 320, 8 + 170, 8 + 90), (Rgba{0x20, 0x30, 0x60, 128}));
    EXPECT_EQ(pixel(coloured, 320, 140 + 100, 206 + 20), opaque_rgb(0x2d3840));
    // With an empty colour list the fill falls back to black, but each of the two windows keeps
    // its own opacity.
    const Bytes plain = dialogue::render_result_box(base, f, {}, std::nullopt, nullptr, 0);
    EXPECT_EQ(pixel(plain, 320, 8 + 170, 8 + 90), (Rgba{0, 0, 0, 128}));
    EXPECT_EQ(pixel(plain, 320, 140 + 100, 206 + 20), opaque_rgb(0));
}

TEST(ResultBox, GainsShownWhenNonZeroOrCounting) {
    // The digit font and layer let a single pixel tell which digit was drawn, and the font's real
    // tints still apply.
    const font::Font f = digit_font();
    const vram::Vram v = synthetic_vram();
    dialogue::ResultBox r = result_record(f);
    r.layer = digit_layer();
    r.gains = {5, 0, 0, 0, 0, 0};
    r.counting = true;
    r.counting_row = 2;
    const Bytes rgba = dialogue::render_result_box(r, f, kWindowColours, std::nullopt, &v, 0);
    const std::uint32_t x = 8, y = 8;
    // Top of the digit cell in stat row i, counted from 1: with the window at y 8, row 1 is at 17
    // and row 3 at 43.
    const auto row_y = [&](std::uint32_t i) { return y + 9 + 13 * (i - 1); };
    // Row 1: gain 5 in the second cell of two, tint 5 of the font, and the arrow before it.
    const std::uint32_t tint5 = font::tint_colour(f, 5);
    // Digit 5 has colour index 7. Only red needs tinting, because digit_font leaves green and blue
    // at 0.
    const Rgba five =
        opaque_rgb(dialogue::colour_word(dialogue::tint_channel(dialogue::expand5_divide(7), tint5 & 0xff), 0, 0));
    EXPECT_EQ(pixel(rgba, 320, x + 150, row_y(1)), five);
    // Column 5 is the first lit texel in the arrow's top row.
    EXPECT_EQ(pixel(rgba, 320, x + 130 + 5, row_y(1)), opaque_rgb(dialogue::texel_colour(0x03e0)));
    // Row 3 is being counted: a 0 is drawn, without an arrow.
    const Rgba zero =
        opaque_rgb(dialogue::colour_word(dialogue::tint_channel(dialogue::expand5_divide(2), tint5 & 0xff), 0, 0));
    EXPECT_EQ(pixel(rgba, 320, x + 150, row_y(3)), zero);
    // The arrow depends on the gain and not on the counting, so a counted 0 stands without one.
    EXPECT_NE(pixel(rgba, 320, x + 130 + 5, row_y(3)), opaque_rgb(dialogue::texel_colour(0x03e0)));
    // Row 2 shows nothing.
    EXPECT_NE(pixel(rgba, 320, x + 150, row_y(2)), zero);
    // Without a VRAM the arrow is left out and nothing fails.
    const Bytes no_vram = dialogue::render_result_box(r, f, kWindowColours, std::nullopt, nullptr, 0);
    EXPECT_NE(pixel(no_vram, 320, x + 130 + 5, row_y(1)), opaque_rgb(dialogue::texel_colour(0x03e0)));
    EXPECT_EQ(pixel(no_vram, 320, x + 150, row_y(1)), five);
}

}  // namespace
}  // namespace kq
