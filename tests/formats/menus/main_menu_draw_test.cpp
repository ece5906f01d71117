// The main menu's drawing: the bevelled windows with their gradient bodies,
// the text pieces in their tints, the cursor box, the sliding slot list and
// the two render entry points; the number labels; the title's sprite page.

#include <array>
#include <gtest/gtest.h>
#include <set>

#include "formats/menus/main_menu.hpp"
#include "formats/menus/title.hpp"
#include "formats/menus/vs_select.hpp"
#include "formats/psx/vram.hpp"
#include "formats/text/text.hpp"
#include "support/font_builder.hpp"
#include "support/golden_image.hpp"
#include "support/menu_builder.hpp"

namespace kq::main_menu {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

// Built on the first call and shared by the tests that follow, which is why it comes back const: a
// test that needs different data has to build its own.
const MainMenuTables& tables() {
    static const MainMenuTables t = test::main_menu_tables();
    return t;
}

const font::Font& font() {
    static const font::Font f = test::synthetic_font();
    return f;
}

// Rows are 320 pixels of four bytes, so (10, 20) starts at byte (20 * 320 + 10) * 4 = 25640.
// Nothing checks the range; x and y must lie inside a 320x240 image.
Rgba at(const Bytes& image, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)) * 4;
    return {image[i], image[i + 1], image[i + 2], image[i + 3]};
}

constexpr Rgba kDark{2, 2, 2, 255};
constexpr Rgba kLight{144, 216, 250, 255};
constexpr Rgba kMiddle{74, 159, 197, 255};
constexpr Rgba kCursor{0, 160, 160, 255};
// Alpha 0 tells a pixel nobody painted from one painted black, since render starts from an
// all-zero image.
constexpr Rgba kNothing{0, 0, 0, 0};

Rgba blue(int b) { return {0, 0, static_cast<std::uint8_t>(b), 255}; }

// Gives slot s texts that differ by number: slot 3 reads "Tam3" and "Year 1 Day 4". Slots not
// listed stay as create left them, which is how the tests get empty slots. The numbers index the
// arrays unchecked.
void fill(MainMenu& m, std::initializer_list<int> slots) {
    for (int s : slots) {
        const auto i = static_cast<std::size_t>(s);
        m.slot_info[i] = SlotText{text::ascii_to_sjis("Tam" + std::to_string(s)), text::ascii_to_sjis("Bolt")};
        m.slot_dates[i] = text::ascii_to_sjis("Year 1 Day " + std::to_string(s + 1));
        m.slot_rosters[i] = Roster{};
    }
}

// A menu stepped into `screen` with the given saves.
MainMenu on_screen(std::int16_t screen, std::initializer_list<int> slots = {}, std::uint8_t purpose = 0) {
    // The saves must be in place before the step below, because entering a screen is what draws
    // its texts into the layer; a later fill would leave the old texts there.
    MainMenu m = MainMenu::create(tables().cursor_lists);
    fill(m, slots);
    m.purpose = purpose;
    m.next_screen = screen;
    // The requested screen is entered by a step, here with no button held, so the cursor stays
    // where entry puts it.
    m.step(tables(), font(), 0);
    return m;
}

// Takes the bytes by value and moves them on, so a caller passing a temporary pays for no copy of
// the image.
test::RgbaPicture picture(Bytes rgba) { return {320, 240, std::move(rgba)}; }

TEST(MainMenuDraw, TheGradientBodyAndTheSixBorderColours) {
    // The field's save prompt: one window (86, 101) of 148 x 38.
    const Bytes image = on_screen(kScreenFieldSave).render(tables(), font());
    // Body: blue 112 at its top left, falling 64 down and 32 across.
    EXPECT_EQ(at(image, 89, 104), blue(112));
    EXPECT_EQ(at(image, 89, 135), blue(50));   // the last row: 112 - 31 * 64 / 32
    EXPECT_EQ(at(image, 230, 104), blue(81));  // the last column: 112 - 141 * 32 / 142
    // Both falls add up, each rounded down by itself: 112 - 62 - 31 = 19.
    EXPECT_EQ(at(image, 230, 135), blue(19));
    // An inner point, 71 across and 16 down from the body's corner: 112 - 16 * 64 / 32 - 71 * 32 /
    // 142 = 112 - 32 - 16 = 64.
    EXPECT_EQ(at(image, 160, 120), blue(64));
    // Border rows, from x + 4 to x + width - 4.
    for (const auto& [y, colour] : std::vector<std::pair<int, Rgba>>{
             {101, kDark}, {102, kLight}, {103, kDark}, {136, kDark}, {137, kLight}, {138, kDark}}) {
        EXPECT_EQ(at(image, 90, y), colour) << "row " << y;
        EXPECT_EQ(at(image, 230, y), colour) << "row " << y;
        // x 89 is one pixel before the rows begin. It belongs to the 4x4 corner, which stays empty
        // because render was given no corner texels.
        EXPECT_EQ(at(image, 89, y), kNothing) << "row " << y;
    }
    // Border columns, from y + 4 to y + height - 3.
    for (const auto& [x, colour] : std::vector<std::pair<int, Rgba>>{
             {86, kDark}, {87, kMiddle}, {88, kLight}, {231, kLight}, {232, kMiddle}, {233, kDark}}) {
        EXPECT_EQ(at(image, x, 105), colour) << "column " << x;
        EXPECT_EQ(at(image, x, 136), colour) << "column " << x;
        // The columns run from 101 + 4 = 105 to 101 + 38 - 3 = 136, so 104 and 137 are the first
        // pixels beyond their ends.
        EXPECT_EQ(at(image, x, 104), kNothing) << "column " << x;
        EXPECT_EQ(at(image, x, 137), kNothing) << "column " << x;
    }
    EXPECT_EQ(at(image, 86, 104), kNothing);
    EXPECT_EQ(at(image, 86, 137), kNothing);
    // The window covers x 86 to 86 + 148 - 1 = 233; 85 and 234 are its neighbours on either side
    // and must stay untouched.
    EXPECT_EQ(at(image, 85, 120), kNothing);
    EXPECT_EQ(at(image, 234, 120), kNothing);
}

// The body is the window less three pixels on each side, so it needs both sides to be at least 7.
// A 7 x 7 window has a body of one pixel, at (13, 13).
TEST(MainMenuDraw, SmallWindowsGetABorderButNoBody) {
    font::TextLayer layer;
    struct Case {
        int width;
        int height;
        bool body;
    } cases[] = {{6, 20, false}, {20, 6, false}, {7, 7, true}, {6, 6, false}, {7, 30, true}};
    for (const Case& c : cases) {
        // A fresh image for each case, so that a body drawn by one case cannot show up in the
        // next.
        Bytes image(320 * 240 * 4, 0);
        draw_menu_window(image, {10, 10, c.width, c.height, {}}, tables(), font(), layer, std::nullopt);
        // (13, 13) is the body's first pixel; tiny windows may put a border row there.
        if (c.body) {
            EXPECT_EQ(at(image, 13, 13), blue(112)) << c.width << " x " << c.height;
        } else {
            // Compares blue alone, because a border colour may lie here; their blues are 2, 197
            // and 250, so 112 can come only from the body.
            EXPECT_NE(at(image, 13, 13)[2], 112) << c.width << " x " << c.height;
        }
        EXPECT_EQ(at(image, 10, 14), kDark) << c.width << " x " << c.height;  // the left column
    }
}

TEST(MainMenuDraw, WindowCornersCopyTheirNonZeroTexels) {
    // The 64 texels are four 4x4 blocks one after another, so a texel sits at block * 16 + row * 4
    // + column. Colours are 15-bit with red in the low five bits, and a full 31 becomes 255.
    dialogue::WindowCorners corners{};
    corners[0] = 0x001f;        // top left block, (0, 0): red
    corners[16 + 15] = 0x7c00;  // top right block, (3, 3): blue
    corners[48 + 5] = 0x03e0;   // bottom right block, (1, 1): green
    font::TextLayer layer;
    Bytes image(320 * 240 * 4, 0);
    draw_menu_window(image, {10, 10, 40, 30, {}}, tables(), font(), layer, corners);
    EXPECT_EQ(at(image, 10, 10), (Rgba{255, 0, 0, 255}));
    // The right blocks start at x 10 + 40 - 4 = 46, so column 3, row 3 of the top one lands on
    // (49, 13).
    EXPECT_EQ(at(image, 49, 13), (Rgba{0, 0, 255, 255}));
    // The bottom right block starts at (46, 36); its texel (1, 1) is therefore (47, 37).
    EXPECT_EQ(at(image, 47, 37), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(at(image, 11, 10), kNothing);  // texel 0 leaves the pixel as it was
}

// The largest red of the pixels of a rectangle: text ink is the only red.
int max_red(const Bytes& image, int x0, int y0, int w, int h) {
    // Holds for rectangles inside a window's body, where the gradient and the cursor box have no
    // red. The light border has red 144 and would hide dimmed text, so keep the borders out. A
    // rectangle without ink gives 0.
    int best = 0;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) best = std::max(best, int{at(image, x, y)[0]});
    }
    return best;
}

TEST(MainMenuDraw, WithNoSaveTheSecondAndThirdChoicesAreDimmed) {
    const Bytes none = on_screen(kScreenMain).render(tables(), font());
    // One save in any place should be enough to light the choices, so slot 3 is used rather than
    // the first.
    const Bytes one = on_screen(kScreenMain, {3}).render(tables(), font());
    // Text colour 1 is white; tint 1 halves it.
    EXPECT_EQ(max_red(none, 94, 55, 132, 12), 255);
    // 24 lines take in both the second and the third choice. The maximum being 127 means neither
    // has a pixel at full white.
    EXPECT_EQ(max_red(none, 94, 67, 132, 24), 127);
    // The fourth choice does not depend on a save and keeps its full colour.
    EXPECT_EQ(max_red(none, 94, 91, 132, 12), 255);
    EXPECT_EQ(max_red(one, 94, 67, 132, 24), 255);
}

TEST(MainMenuDraw, TintedChannelsClampAt255) {
    font::TextLayer layer;
    layer.at(0, 0) = 8;  // palette entry 8: 0x4210, each channel 16 of 31
    layer.at(1, 0) = 0;
    Bytes image(320 * 240 * 4, 0);
    // The piece copies 2 x 1 pixels from layer (0, 0) to image (150, 150). That position is
    // absolute, not relative to the window at (100, 100), so the tiny window's border stays clear
    // of the pixels checked. The last number picks the tint.
    draw_menu_window(image, {100, 100, 2, 2, {{0, 0, 150, 150, 2, 1, 3}}}, tables(), font(), layer, std::nullopt);
    // 131 times (255, 200, 128) / 128: red 260 clamps to 255.
    EXPECT_EQ(at(image, 150, 150), (Rgba{255, 204, 131, 255}));
    EXPECT_EQ(at(image, 151, 150), kNothing);  // layer byte 0 leaves the image alone
}

TEST(MainMenuDraw, TheCursorBox) {
    MainMenu m = on_screen(kScreenMain);
    // Set directly, without a step, so the box has to come from the list's cursor at the time of
    // drawing.
    m.cursor_lists[0].cursor = 2;
    const Bytes image = m.render(tables(), font());
    // List 0: x 94, width 132, rows of 12 from y 55, boxes 12 high.
    EXPECT_EQ(at(image, 93, 77), kCursor);
    EXPECT_EQ(at(image, 93, 91), kCursor);
    EXPECT_EQ(at(image, 226, 84), kCursor);
    EXPECT_EQ(at(image, 150, 77), kCursor);
    EXPECT_EQ(at(image, 150, 91), kCursor);
    EXPECT_NE(at(image, 150, 76), kCursor);
    EXPECT_NE(at(image, 150, 92), kCursor);
    // y 65 is where the top edge would be for row 1, twelve lines higher; the box must mark the
    // chosen row alone.
    EXPECT_NE(at(image, 93, 65), kCursor);
}

TEST(MainMenuDraw, TheSlotWindowsSlideOneRowInFiveFrames) {
    MainMenu m = on_screen(kScreenSlots, {0, 1, 2, 3, 4, 5, 6}, kPurposeContinue);
    // Five rows are visible, so four presses take the cursor from row 0 to row 4 without
    // scrolling. The next press is the one that starts the slide.
    for (int i = 0; i < 4; ++i) m.step(tables(), font(), kPadDown);  // cursor to the last row
    // The top light row of the window showing slot 4, frame by frame, in the
    // column x 265 (slot windows only).
    const auto light_rows = [](const Bytes& image) {
        std::set<int> rows;
        for (int y = 0; y < 240; ++y) {
            if (at(image, 265, y) == kLight) rows.insert(y);
        }
        return rows;
    };
    // The window rises 36 lines in five frames, by 8 and then 7 four times; frame 0 is the picture
    // before the press.
    const int tops[] = {186, 178, 171, 164, 157, 150};
    for (int frame = 0; frame < 6; ++frame) {
        // Down is held for the first of the five steps only. The others pass no button, so the
        // slide must carry on by itself.
        if (frame > 0) m.step(tables(), font(), frame == 1 ? kPadDown : 0);
        const Bytes image = m.render(tables(), font());
        // Other slot windows have light rows in this column too, so the test looks for the
        // expected row among them.
        EXPECT_EQ(light_rows(image).count(tops[frame]), 1u) << "frame " << frame;
        for (int y = 0; y < 240; ++y) {
            // The list's view is y 41 to 220, five rows of 36. Windows entering or leaving during
            // the slide must be cut off there, so alpha outside stays 0.
            if (y >= 41 && y <= 220) continue;
            EXPECT_EQ(at(image, 265, y)[3], 0) << "frame " << frame << ", y " << y;
        }
    }
    EXPECT_EQ(m.scroll_anim, 10);
}

TEST(MainMenuDraw, RenderIntoNeedsABackdrop) {
    const MainMenu m = on_screen(kScreenMain);
    const Status none = m.render_into(tables(), font(), nullptr);
    // ASSERT rather than EXPECT, because reading error() makes sense only after a failure.
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message, "main menu: no backdrop to draw on");
    Bytes small(100, 7);
    const Status wrong = m.render_into(tables(), font(), &small);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().message, "main menu: a backdrop of 100 bytes is not a 320x240 RGBA image");
    // A refused backdrop must come back unchanged, with no partial drawing.
    EXPECT_EQ(small, Bytes(100, 7));
    Bytes backdrop(320 * 240 * 4, 9);
    ASSERT_TRUE(m.render_into(tables(), font(), &backdrop));
    // Pixels outside the windows keep the caller's bytes, alpha included; render_into does not
    // clear the backdrop first.
    EXPECT_EQ(at(backdrop, 10, 10), (Rgba{9, 9, 9, 9}));
    EXPECT_EQ(at(backdrop, 87, 53), blue(112));
}

TEST(MainMenuDraw, ClosedScreensAndListsWithoutALayoutDrawNothing) {
    const Bytes empty(320 * 240 * 4, 0);
    // Without a step no screen has been entered yet, so there is nothing to lay out.
    EXPECT_EQ(MainMenu::create(tables().cursor_lists).render(tables(), font()), empty);
    MainMenu message = MainMenu::new_clear_save(tables().cursor_lists, ClearRecord{.message_first = true});
    message.step(tables(), font(), 0);
    // Makes sure the step really reached the message screen; otherwise the empty picture below
    // could come from a menu that had not opened.
    ASSERT_EQ(message.screen, kScreenClearMessage);
    EXPECT_EQ(message.render(tables(), font()), empty);
    EXPECT_EQ(on_screen(kScreenClosing).render(tables(), font()), empty);
}

// Regression guards: the pictures were recorded from this code and checked
// by eye (windows, texts, tints and the cursor box where the layouts put
// them); they prove no rule by themselves.
TEST(MainMenuDraw, GoldenMainMenuOverABackdrop) {
    MainMenu m = on_screen(kScreenMain);
    m.step(tables(), font(), kPadDown);
    Bytes backdrop(320 * 240 * 4);
    for (std::size_t y = 0; y < 240; ++y) {
        for (std::size_t x = 0; x < 320; ++x) {
            std::uint8_t* p = backdrop.data() + (y * 320 + x) * 4;
            // Red grows across and green grows down, both reaching 255 at the far edge, so
            // backdrop pixels in the golden picture reveal it if they were shifted or overwritten.
            p[0] = static_cast<std::uint8_t>(x * 255 / 319);
            p[1] = static_cast<std::uint8_t>(y * 255 / 239);
            p[2] = 96;
            p[3] = 255;
        }
    }
    ASSERT_TRUE(m.render_into(tables(), font(), &backdrop));
    EXPECT_TRUE(test::matches_golden("main_menu", picture(backdrop)));
}

TEST(MainMenuDraw, GoldenSlotListWithTwoSaves) {
    MainMenu m = on_screen(kScreenSlots, {1, 3}, kPurposeContinue);
    m.step(tables(), font(), kPadDown);
    dialogue::WindowCorners corners{};
    // Every fifth texel is white. As 5 does not divide 16, the four blocks get different patterns:
    // the first a diagonal (0, 5, 10, 15), the next offsets 4, 9 and 14. Swapped blocks would
    // change the picture.
    for (std::size_t k = 0; k < 64; ++k) corners[k] = (k % 5 == 0) ? 0x7fff : 0;
    EXPECT_TRUE(test::matches_golden("main_menu_slots", picture(m.render(tables(), font(), corners))));
}

// The width is fixed: missing digits become blanks, zero still shows one digit, a minus sign is
// dropped (-5 gives 5) and digits too many are cut from the left (123 in 2 gives 23).
TEST(FormatNumber, BlankGlyphsBeforeTheFirstDigit) {
    const std::uint16_t blank = text::kSpace;
    const auto digit = [](int d) { return static_cast<std::uint16_t>(text::kDigitZero + d); };
    struct Case {
        std::int64_t value;
        std::uint32_t digits;
        std::vector<std::uint16_t> codes;
    } cases[] = {
        {5, 2, {blank, digit(5)}},
        {0, 2, {blank, digit(0)}},
        {15, 2, {digit(1), digit(5)}},
        {7, 1, {digit(7)}},
        {105, 3, {digit(1), digit(0), digit(5)}},
        {42, 4, {blank, blank, digit(4), digit(2)}},
        {-5, 2, {blank, digit(5)}},
        {123, 2, {digit(2), digit(3)}},
    };
    for (const Case& c : cases) {
        Bytes want;
        for (const std::uint16_t code : c.codes) text::push_code(want, code);
        EXPECT_EQ(format_number(tables(), c.value, c.digits), want) << c.value << " in " << c.digits;
    }
    // The empty part in the middle must add neither bytes nor a separator.
    const Bytes parts[] = {{1, 2}, {}, {3}};
    EXPECT_EQ(concat_texts(parts), (Bytes{1, 2, 3}));
}

TEST(MainMenuTexts, ScrollingRedrawsTheBandOfTheSlotComingIntoView) {
    const MainMenu entered = on_screen(kScreenSlots, {7}, kPurposeContinue);
    const auto band = [](const MainMenu& menu, std::size_t b) {
        return std::vector<std::uint8_t>(menu.image.bytes.begin() + static_cast<std::ptrdiff_t>((24 + 24 * b) * 256),
                                         menu.image.bytes.begin() + static_cast<std::ptrdiff_t>((48 + 24 * b) * 256));
    };
    // Slot 7 shares band 0 with slot 0; entering draws slots 0..6.
    MainMenu seven = entered;
    // Draws slot 7 directly to get the expected band, independent of any scrolling.
    seven.draw_slot_row(tables(), font(), 7);
    // Slot 0 is empty and slot 7 is filled. If their bands looked the same, the comparisons below
    // would pass without proving anything.
    ASSERT_NE(band(entered, 0), band(seven, 0));
    MainMenu m = entered;
    for (int i = 0; i < 5; ++i) m.step(tables(), font(), kPadDown);  // cursor 0 -> 4, scroll 0 -> 1 (slot 6)
    EXPECT_EQ(band(m, 0), band(entered, 0));
    // Scrolling down draws slot scroll + 5, the one just below the five visible rows: at scroll 2
    // that is slot 7, which replaces slot 0 in band 0.
    m.step(tables(), font(), kPadDown);  // scroll 1 -> 2: slot 7
    EXPECT_EQ(band(m, 0), band(seven, 0));
    // Scrolling up draws slot scroll - 1, the one just above the view, so arriving at scroll 1
    // brings slot 0 back.
    for (int i = 0; i < 5; ++i) m.step(tables(), font(), kPadUp);  // cursor 4 -> 0, then scroll 2 -> 1: slot 0
    EXPECT_EQ(band(m, 0), band(entered, 0));
    // A copy, not a reference, so the comparison after the step can notice a change anywhere in
    // the layer.
    const font::TextLayer before = m.image;
    m.step(tables(), font(), kPadUp);  // scroll 1 -> 0: slot -1 draws nothing
    EXPECT_EQ(m.cursor_lists[7].scroll, 0);
    EXPECT_EQ(m.image, before);
}

}  // namespace
}  // namespace kq::main_menu

namespace kq::title {
namespace {

TEST(DrawSpritePage, WindowAndSpritesTheLastFirst) {
    vram::Vram vram = vram::new_vram();
    // Page 7 (x 448): 4-bit texels; row 0 holds indices 1, 2, 3, 4.
    const std::uint16_t packed = 0x4321;
    // One 16-bit word holds four 4-bit texels, the lowest four bits leftmost, so a rectangle one
    // word wide fills four texels.
    ASSERT_TRUE(vram::upload_rect(vram, 448, 0, 1, 1, std::span<const std::uint16_t>(&packed, 1)));
    // CLUT row 10, x 48: index 1 white, 2 red, 3 green, 4 blue.
    const std::uint16_t clut[5] = {0, 0x7fff, 0x001f, 0x03e0, 0x7c00};
    ASSERT_TRUE(vram::upload_rect(vram, 48, 10, 5, 1, clut));
    // The sprites overlap at x 11: the first covers 10 to 11, the second 11 to 14. Brightness 128
    // leaves colours unchanged and 64 halves them, so the pixel there tells which one was drawn
    // later.
    const TitleSpriteEntry sprites[] = {
        {.x = 10, .y = 20, .width = 2, .height = 1, .clut_row = 10, .u = 0, .v = 0, .brightness = 128},
        {.x = 11, .y = 20, .width = 4, .height = 1, .clut_row = 10, .u = 0, .v = 0, .brightness = 64},
    };
    dialogue::Canvas canvas(320, 240);
    const auto at = [](const dialogue::Bytes& image, int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)) * 4;
        return std::array<std::uint8_t, 4>{image[i], image[i + 1], image[i + 2], image[i + 3]};
    };
    const dialogue::Bytes shown = draw_sprite_page(canvas, vram, sprites, false, std::nullopt);
    EXPECT_EQ(at(shown, 0, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
    EXPECT_EQ(at(shown, 10, 20), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    // The first entry shows its second texel, full red. Had the second entry been on top, this
    // would be its first texel, white at half brightness.
    EXPECT_EQ(at(shown, 11, 20), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));  // the first entry on top
    EXPECT_EQ(at(shown, 12, 20), (std::array<std::uint8_t, 4>{127, 0, 0, 255}));  // half brightness
    EXPECT_EQ(at(shown, 13, 20), (std::array<std::uint8_t, 4>{0, 127, 0, 255}));
    EXPECT_EQ(at(shown, 14, 20), (std::array<std::uint8_t, 4>{0, 0, 127, 255}));
    EXPECT_EQ(at(shown, 15, 20), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
    EXPECT_EQ(at(shown, 150, 50), (std::array<std::uint8_t, 4>{0x2d, 0x38, 0x40, 255}));  // the window's fill
    // A new canvas, so the window drawn in the first picture cannot remain in the second.
    dialogue::Canvas again(320, 240);
    const dialogue::Bytes hidden = draw_sprite_page(again, vram, sprites, true, std::nullopt);
    // With the flag set the window's place shows the black background, while the sprites are still
    // drawn.
    EXPECT_EQ(at(hidden, 150, 50), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
    EXPECT_EQ(at(hidden, 10, 20), (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
}

}  // namespace
}  // namespace kq::title

namespace kq::vs_select {
namespace {

TEST(VsSelectCursor, LayoutByTheSmallerRoster) {
    // The smaller count decides: below 3 gives layout 0, 3 or 4 gives 1, and 5 or more gives 2. So
    // 9 and 4 give 1, and 40 and 6 give 2. The larger count may stand on either side.
    const std::array<std::uint32_t, 3> cases[] = {{0, 9, 0}, {2, 9, 0},  {3, 3, 1}, {9, 4, 1},
                                                  {5, 5, 2}, {40, 6, 2}, {4, 5, 1}};
    for (const auto& [a, b, layout] : cases) {
        const MenuCursor c = new_cursor(a, b);
        EXPECT_EQ(c.last, layout) << a << " and " << b;
        // Compares the whole cursor, so members not named here must keep their default values.
        EXPECT_EQ(c, (MenuCursor{.last = static_cast<std::uint8_t>(layout), .wait = 6})) << a << " and " << b;
    }
}

}  // namespace
}  // namespace kq::vs_select
