// The game menu: its tables, the pad step with the cursor moves, the mouse,
// the window animation and the drawn frame.
#include "formats/menus/game_menu.hpp"

#include <gtest/gtest.h>

#include "formats/text/text.hpp"
#include "support/exe_builder.hpp"
#include "support/font_builder.hpp"
#include "support/vram_builder.hpp"

namespace kq::game_menu {
namespace {

using test::ExeBuilder;

TEST(GameMenuTables, DecodesTheRecords) {
    ExeBuilder b;
    // Icon 7: x -3, y 40, locked, palette row 2, 24 x 16 at (128, 64).
    const std::uint32_t icon = kIconsAddress + 12 * 7;
    b.put_i16(icon, -3).put_i16(icon + 2, 40).put_u8(icon + 4, 0xff).put_u8(icon + 5, 0xff);
    b.put_u8(icon + 6, 0x03).put_u8(icon + 7, 2).put_u8(icon + 8, 24).put_u8(icon + 9, 16);
    b.put_u8(icon + 10, 128).put_u8(icon + 11, 64);
    b.put_u8(kIconsAddress + 12 * 1 + 6, 0x02);  // bit 0 clear: not locked
    const std::uint32_t label = kLabelsAddress + 8 * 3;
    b.put_i16(label, 12).put_i16(label + 2, -1).put_u8(label + 4, 48).put_u8(label + 5, 12);
    b.put_u8(label + 6, 200).put_u8(label + 7, 100);
    const std::uint32_t line = kLinesAddress + 10 * 2;
    b.put_i16(line, -60).put_i16(line + 2, -20).put_i16(line + 4, 60).put_i16(line + 6, 20).put_u8(line + 8, 5);
    // The pointer is stored as eight arrays of eight: piece 6 takes byte 6 of each.
    for (std::uint32_t a = 0; a < 8; ++a)
        b.put_u8(kPointerAddress + 8 * a + 6, static_cast<std::uint8_t>(a == 4 ? 0xfe : 10 + a));
    b.put(kTitleAddress, std::string("Year Day\0junk", 13));
    const auto t = load_tables(b.build());
    ASSERT_TRUE(t) << t.error().message;

    EXPECT_EQ(
        t->icons[7],
        (MenuIcon{.x = -3, .y = 40, .palette_row = 2, .width = 24, .height = 16, .u = 128, .v = 64, .locked = true}));
    EXPECT_FALSE(t->icons[1].locked);
    EXPECT_EQ(t->labels[3], (MenuLabel{.x = 12, .y = -1, .width = 48, .height = 12, .u = 200, .v = 100}));
    EXPECT_EQ(t->lines[2], (MenuLine{.x0 = -60, .y0 = -20, .x1 = 60, .y1 = 20, .bright = true}));
    EXPECT_FALSE(t->lines[0].bright);
    EXPECT_EQ(t->pointer[6],
              (PointerPiece{
                  .left = 10, .right = 11, .top = 12, .bottom = 13, .dx = -2, .dy = 15, .width = 16, .height = 17}));
    EXPECT_EQ(std::string(t->title.begin(), t->title.end()), "Year Day");
}

TEST(GameMenuTables, TitleWithoutZeroKeepsSeventeenBytes) {
    ExeBuilder b;
    b.put(kTitleAddress, std::string("ABCDEFGHIJKLMNOPQRSTU"));
    const auto t = load_tables(b.build());
    ASSERT_TRUE(t) << t.error().message;
    EXPECT_EQ(std::string(t->title.begin(), t->title.end()), "ABCDEFGHIJKLMNOPQ");
}

TEST(GameMenuTables, ReadsInOrderAndStopsAtTheFirstFailure) {
    // The text ends at 0x8012bb84: icons and labels read, the lines do not.
    const auto t = load_tables(ExeBuilder(0x80100000, 0x2bb84).build());
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().message, "0x8012bb84 is outside the executable");
}

// ---------------------------------------------------------------------------
// The open menu

using Rgba = std::array<std::uint8_t, 4>;

constexpr std::uint16_t kPadTriangle = 0x10, kPadCross = 0x40, kPadUp = 0x1000, kPadRight = 0x2000, kPadDown = 0x4000,
                        kPadLeft = 0x8000;

const font::Font& font() {
    static const font::Font f = test::synthetic_font();
    return f;
}

// Icons 16 x 16 in rows of three from (106, 60), texels from
// (0, 0) of the page (v 64 in the record); labels 24 x 8 below them from
// texel row 100 (v 165). Entry 2 is locked by its icon. The title reads
// "Year Day".
GameMenuTables menu_tables() {
    GameMenuTables t;
    for (std::size_t k = 0; k < 8; ++k) {
        const auto col = static_cast<std::int16_t>((k + 2) % 3);
        const auto row = static_cast<std::int16_t>((k - 1) / 3);
        t.icons[k] = {.x = static_cast<std::int16_t>(12 + 40 * col),
                      .y = static_cast<std::int16_t>(60 + 30 * row),
                      .palette_row = 0,
                      .width = 16,
                      .height = 16,
                      .u = 0,
                      .v = 64,
                      .locked = k == 2};
        t.labels[k] = {.x = t.icons[k].x,
                       .y = static_cast<std::int16_t>(t.icons[k].y + 17),
                       .width = 24,
                       .height = 8,
                       .u = 0,
                       .v = 165};
    }
    t.title = text::ascii_to_sjis("YearDay");
    return t;
}

const GameMenuTables& tables() {
    static const GameMenuTables t = menu_tables();
    return t;
}

GameMenu open_menu(std::uint8_t fishing = 0, bool sleep = false) {
    return GameMenu::create(tables(), font(), fishing, sleep, std::nullopt);
}

TEST(GameMenuInput, CursorMoves) {
    // Entries are 1-3, 4-6 and 7 in rows of three; fishing 2 gives the eighth.
    const struct {
        std::uint8_t fishing, from;
        std::uint16_t pad;
        std::uint8_t to;
    } cases[] = {
        {0, 2, kPadUp, 5},
        {0, 1, kPadUp, 4},
        {0, 3, kPadUp, 6},
        {0, 5, kPadUp, 2},
        {0, 4, kPadDown, 1},
        {0, 1, kPadDown, 4},
        {0, 6, kPadDown, 3},
        {0, 1, kPadLeft, 6},
        {0, 4, kPadLeft, 3},
        {0, 6, kPadRight, 1},
        {0, 3, kPadRight, 4},
        {2, 2, kPadUp, 5},
        {2, 1, kPadUp, 7},
        {2, 3, kPadUp, 6},
        {2, 7, kPadUp, 4},
        {2, 5, kPadDown, 2},
        {2, 7, kPadDown, 1},
        {2, 4, kPadDown, 7},
        {2, 6, kPadDown, 3},
        {2, 1, kPadLeft, 7},
        {2, 7, kPadRight, 1},
        {2, 7, kPadLeft, 6},
        {0, 2, kPadUp | kPadDown, 5},  // Up comes first
        {0, 2, 0, 2},
    };
    for (const auto& c : cases) {
        GameMenu m = open_menu(c.fishing);
        m.cues.clear();
        m.cursor = c.from;
        EXPECT_EQ(m.handle_input(c.pad, false), kResultNone);
        EXPECT_EQ(m.cursor, c.to) << int(c.fishing) << " from " << int(c.from) << " pad " << c.pad;
        EXPECT_EQ(m.cues, c.from == c.to ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>{kCueMoved});
    }
}

TEST(GameMenuInput, AcceptRefuseAndCancel) {
    const struct {
        std::uint8_t fishing;
        bool sleep_at_open, sleep_now;
        std::uint8_t cursor;
        std::uint16_t pad;
        std::uint8_t result;
        std::vector<std::uint8_t> cues;
    } cases[] = {
        {0, false, false, 1, kPadCross, 0, {kCueAccepted}},
        {0, false, false, 2, kPadCross, 255, {kCueRefused}},                         // locked by its icon
        {0, false, false, 6, kPadCross, 255, {kCueRefused}},                         // no sleeping
        {0, true, false, 6, kPadCross, 5, {kCueAccepted}},                           // sleeping allowed at the start
        {0, false, true, 6, kPadCross, 5, {kCueAccepted}},                           // ... or now
        {2, false, false, 7, kPadCross, 6, {kCueAccepted}},                          // the fishing entry
        {1, false, false, 7, kPadCross, 255, {kCueRefused}},                         // fishing 1 locks it
        {0, false, false, 3, kPadTriangle, 7, {kCueRefused}},                        // cancel
        {0, false, false, 3, kPadCross | kPadTriangle, 2, {kCueAccepted}},           // Cross wins
        {0, false, false, 1, kPadRight | kPadCross, 255, {kCueMoved, kCueRefused}},  // moved onto 2, then refused
        {0, false, false, 3, kPadRight | kPadCross, 3, {kCueMoved, kCueAccepted}},
    };
    for (const auto& c : cases) {
        GameMenu m = open_menu(c.fishing, c.sleep_at_open);
        m.cues.clear();
        m.cursor = c.cursor;
        EXPECT_EQ(m.handle_input(c.pad, c.sleep_now), c.result) << int(c.cursor) << " pad " << c.pad;
        EXPECT_EQ(m.cues, c.cues) << int(c.cursor) << " pad " << c.pad;
    }
}

TEST(GameMenuInput, ANewMenu) {
    const GameMenu seven = open_menu(0);
    EXPECT_EQ(seven.count, 7);
    EXPECT_EQ(seven.cursor, 1);
    EXPECT_EQ(seven.cues, std::vector<std::uint8_t>{kCueOpened});
    EXPECT_EQ(seven.locked, (std::array<bool, 8>{false, false, true, false, false, false, true, false}));
    const GameMenu fishing = open_menu(1, true);
    EXPECT_EQ(fishing.count, 8);
    EXPECT_EQ(fishing.cursor, 7);
    EXPECT_EQ(fishing.locked, (std::array<bool, 8>{false, false, true, false, false, false, false, true}));
    EXPECT_FALSE(open_menu(2).locked[7]);
    // The title sits on row 232 and nowhere above it.
    bool inked = false;
    for (std::size_t y = 0; y < 256; ++y) {
        for (std::size_t x = 0; x < 256; ++x) {
            if (seven.text.at(x, y) == 0) continue;
            EXPECT_GE(y, 232u);
            inked = true;
        }
    }
    EXPECT_TRUE(inked);
}

TEST(GameMenuInput, NothingWhileTheWindowGrowsOrCloses) {
    GameMenu m = GameMenu::create(tables(), font(), 0, false, dialogue::PixelRect{0, 0, 10, 10});
    m.cues.clear();
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_EQ(m.handle_input(kPadRight | kPadCross, false), kResultNone) << frame;
        EXPECT_FALSE(pick_at_cursor(m, tables(), 94 + 52, 60 + 8).hit) << frame;  // over entry 2
        ASSERT_TRUE(window_anim_step(m).has_value());
    }
    EXPECT_EQ(m.cursor, 1);
    EXPECT_TRUE(m.cues.empty());
    EXPECT_EQ(m.handle_input(kPadRight, false), kResultNone);
    EXPECT_EQ(m.cursor, 2);

    m.closing = true;
    EXPECT_EQ(m.handle_input(kPadRight | kPadTriangle, false), kResultNone);
    EXPECT_FALSE(pick_at_cursor(m, tables(), 94 + 12, 60 + 8).hit);
    EXPECT_EQ(m.cursor, 2);
}

TEST(GameMenuAnimation, StepByStep) {
    // Growing from (100, 43, 40, 20) to (94, 40, 132, 110): each edge moves a
    // quarter of its way a step, truncated toward zero.
    GameMenu m = GameMenu::create(tables(), font(), 0, false, dialogue::PixelRect{100, 43, 40, 20});
    m.cues.clear();
    const WindowEdges opening[] = {
        {100, 43, 140, 63}, {99, 43, 161, 84}, {97, 42, 183, 106}, {96, 41, 204, 128}, {94, 40, 226, 150},
    };
    for (const WindowEdges& e : opening) EXPECT_EQ(window_anim_step(m), e);
    EXPECT_EQ(m.step, 5);
    EXPECT_EQ(window_anim_step(m), std::nullopt);
    EXPECT_TRUE(m.cues.empty());

    m.closing = true;
    EXPECT_EQ(window_anim_step(m), opening[4]);
    EXPECT_EQ(m.cues, std::vector<std::uint8_t>{kCueClosing});
    for (int s = 3; s >= 0; --s) EXPECT_EQ(window_anim_step(m), opening[s]) << s;
    EXPECT_EQ(window_anim_step(m), std::nullopt);
    EXPECT_EQ(m.cues, std::vector<std::uint8_t>{kCueClosing});

    // A closing begun before the opening finished never queues cue 1.
    GameMenu early = GameMenu::create(tables(), font(), 2, false, dialogue::PixelRect{100, 43, 40, 20});
    early.cues.clear();
    for (int i = 0; i < 4; ++i) window_anim_step(early);
    early.closing = true;
    while (window_anim_step(early)) {}
    EXPECT_EQ(early.step, 0);
    EXPECT_TRUE(early.cues.empty());

    // Without a start rectangle nothing animates.
    GameMenu still = open_menu();
    EXPECT_EQ(window_anim_step(still), std::nullopt);
}

TEST(GameMenuMouse, IconsAndLabels) {
    // Entry 2's icon is at (146, 60) 16 x 16, its label at (146, 77) 24 x 8;
    // the eight-entry menu lies 40 pixels lower.
    const struct {
        std::uint8_t fishing;
        std::int32_t x, y;
        MenuPick pick;
    } cases[] = {
        {0, 146, 60, {true, 2}}, {0, 161, 75, {true, 2}}, {0, 162, 70, {}},         {0, 146, 76, {}},
        {0, 169, 84, {true, 2}}, {0, 170, 80, {}},        {0, 106, 60, {true, 1}},  {0, 106, 120, {}},
        {0, 146, 120, {}},       {2, 146, 60, {}},        {2, 146, 100, {true, 2}}, {2, 106, 160, {true, 7}},
        {0, 145, 60, {}},
    };
    for (const auto& c : cases) {
        GameMenu m = open_menu(c.fishing);
        m.cursor = 1;
        m.cues.clear();
        EXPECT_EQ(pick_at_cursor(m, tables(), c.x, c.y), c.pick) << c.x << "," << c.y;
        const std::uint8_t now = c.pick.hit ? c.pick.entry : 1;
        EXPECT_EQ(m.cursor, now);
        EXPECT_EQ(m.cues, now == 1 ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>{kCueMoved});
    }
}

TEST(GameMenuDigits, LowDigitsWithoutLeadingZeros) {
    const struct {
        std::uint32_t value, digits;
        std::vector<std::uint8_t> out;
    } cases[] = {
        {0, 2, {0}},         {7, 3, {7}},         {15, 2, {5, 1}}, {100, 2, {0}},
        {256, 3, {6, 5, 2}}, {105, 3, {5, 0, 1}}, {1000, 3, {0}},  {42, 0, {0}},
    };
    for (const auto& c : cases) EXPECT_EQ(decimal_digits(c.value, c.digits), c.out) << c.value;
}

// Page (896, 256): texel index 1 from u 0 and index 2 from u 20 (the blink)
// in rows 0..15, index 3 in the label rows from 100, the digit strip's
// texels index 1 except the "1" (u 97..103, v 232..243) in index 2, the
// pointer's first piece index 4 at (200, 0).
vram::Vram menu_vram() {
    vram::Vram v;
    constexpr std::uint16_t page = 0x1E;
    for (std::uint32_t row = 0; row < 16; ++row) {
        test::put_texels4(v, page, 0, row, std::vector<std::uint8_t>(20, 1));
        test::put_texels4(v, page, 20, row, std::vector<std::uint8_t>(20, 2));
    }
    for (std::uint32_t row = 100; row < 108; ++row)
        test::put_texels4(v, page, 0, row, std::vector<std::uint8_t>(24, 3));
    for (std::uint32_t row = 232; row < 256; ++row)
        test::put_texels4(v, page, 80, row, std::vector<std::uint8_t>(48, 1));
    for (std::uint32_t row = 232; row < 244; ++row)
        test::put_texels4(v, page, 97, row, std::vector<std::uint8_t>(7, 2));
    for (std::uint32_t row = 0; row < 4; ++row) test::put_texels4(v, page, 200, row, std::vector<std::uint8_t>(4, 4));
    const std::vector<std::uint16_t> colours = {0, 0x001f, 0x03e0, 0x7c00, 0x7fff};
    test::put_clut(v, 0x7C10, colours);
    test::put_clut(v, 0x7F50, colours);
    test::put_clut(v, 0x7F10, colours);
    return v;
}

Rgba at(const dialogue::Bytes& image, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)) * 4;
    return {image[i], image[i + 1], image[i + 2], image[i + 3]};
}

constexpr Rgba kFill{0x2D, 0x38, 0x40, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

TEST(GameMenuDraw, ProbesOfAFrame) {
    GameMenuTables t = tables();
    t.pointer[0] = {.left = 200, .right = 204, .top = 0, .bottom = 4, .dx = 6, .dy = 2, .width = 4, .height = 4};
    t.lines[0] = {.x0 = -60, .y0 = 20, .x1 = 60, .y1 = 20, .bright = true};
    t.lines[2] = {.x0 = -60, .y0 = 22, .x1 = 60, .y1 = 22, .bright = true};  // never drawn
    const vram::Vram vram = menu_vram();
    GameMenu m = open_menu();
    m.cursor = 4;

    const dialogue::Bytes frame = draw(m, t, vram, font(), std::nullopt, 14, 0, 0).value();
    ASSERT_EQ(frame.size(), 320u * 240 * 4);
    EXPECT_EQ(at(frame, 0, 0), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(at(frame, 200, 130), kFill);  // inside the window, clear of everything
    EXPECT_EQ(at(frame, 110, 64), kRed);    // entry 1's icon at (106, 60)
    EXPECT_EQ(at(frame, 110, 79), kBlue);   // ... and its label
    // Entry 2 is locked: dimmed to 50/128.
    EXPECT_EQ(at(frame, 150, 64), (Rgba{100, 0, 0, 255}));
    EXPECT_EQ(at(frame, 150, 79), (Rgba{0, 0, 100, 255}));
    // Entry 4 is under the cursor and its icon is taken 20 texels further
    // right on frames 0..4 of every ten.
    EXPECT_EQ(at(frame, 110, 94), kGreen);
    const dialogue::Bytes later = draw(m, t, vram, font(), std::nullopt, 14, 0, 15).value();
    EXPECT_EQ(at(later, 110, 94), kRed);
    EXPECT_EQ(at(later, 150, 64), (Rgba{100, 0, 0, 255}));
    // The line at y 140 in the bright colour; the third record is not drawn.
    EXPECT_EQ(at(frame, 160, 140), (Rgba{0x90, 0xD9, 0xFA, 255}));
    EXPECT_EQ(at(frame, 160, 142), kFill);
    // The pointer's piece at (icon x + 90 + dx, icon y - 3 + dy) of entry 4.
    EXPECT_EQ(at(frame, 108, 89), kWhite);
    EXPECT_EQ(at(frame, 107, 89), kFill);
    // Day 14 is shown as "15": the 5 ends at x 180 (its last digit at 173),
    // the "1" is 7 wide at 164; year 0 is a single 1 at 116.
    EXPECT_EQ(at(frame, 173, 50), kRed);
    EXPECT_EQ(at(frame, 180, 50), kRed);
    EXPECT_EQ(at(frame, 181, 50), kFill);
    EXPECT_EQ(at(frame, 164, 50), kGreen);
    EXPECT_EQ(at(frame, 170, 50), kGreen);
    EXPECT_EQ(at(frame, 171, 50), kFill);
    EXPECT_EQ(at(frame, 116, 50), kGreen);
    EXPECT_EQ(at(frame, 107, 50), kFill);
    // The title's two pieces of 32 columns at (127, 47) and (184, 47).
    for (const int left : {127, 184}) {
        int inked = 0;
        for (int y = 47; y < 60; ++y)
            for (int x = left; x < left + 33; ++x) inked += at(frame, x, y) != kFill;
        EXPECT_GT(inked, 10) << left;
    }
    // Day 99 shows 100, of which only two digits fit: a single 0.
    const dialogue::Bytes wrapped = draw(m, t, vram, font(), std::nullopt, 99, 0, 0).value();
    EXPECT_EQ(at(wrapped, 173, 50), kRed);
    EXPECT_EQ(at(wrapped, 164, 50), kFill);
    EXPECT_EQ(at(wrapped, 166, 50), kFill);
}

TEST(GameMenuDraw, TheEightEntryWindowAndItsRows) {
    const vram::Vram vram = menu_vram();
    const GameMenu m = open_menu(2);
    const dialogue::Bytes frame = draw(m, tables(), vram, font(), std::nullopt, 0, 0, 20).value();
    EXPECT_EQ(at(frame, 200, 185), kFill);  // the window reaches y 188
    EXPECT_EQ(at(frame, 110, 104), kRed);   // entry 1 forty pixels lower
    EXPECT_EQ(at(frame, 110, 64), kFill);
    EXPECT_EQ(at(frame, 110, 164), kGreen);  // entry 7 under the cursor, blinking
}

TEST(GameMenuDraw, ScaledAndMirroredRegions) {
    vram::Vram v;
    test::put_texel_rows4(v, 0x1E, 8, 0, {"1234", "5678"});
    test::put_clut(v, 0x7F10, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    const auto red_of = [](const dialogue::Canvas& c, int x, int y) {
        return static_cast<int>(c.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).r * 255.0f + 0.5f);
    };
    const auto red = [](int index) { return int{dialogue::expand5_replicate(static_cast<std::uint32_t>(index))}; };
    dialogue::Canvas c(16, 8);
    // Four by two texels onto eight by four pixels: each texel twice.
    blit_vram_region(c, v, {0, 0, 8, 4}, {8, 0, 12, 2}, 0x7F10, false);
    EXPECT_EQ(red_of(c, 0, 0), red(1));
    EXPECT_EQ(red_of(c, 1, 1), red(1));
    EXPECT_EQ(red_of(c, 2, 0), red(2));
    EXPECT_EQ(red_of(c, 7, 3), red(8));
    EXPECT_EQ(red_of(c, 0, 2), red(5));
    // Right of left: the columns are read from the right, rounding down.
    blit_vram_region(c, v, {8, 0, 4, 1}, {12, 0, 8, 1}, 0x7F10, false);
    EXPECT_EQ(red_of(c, 8, 0), red(4));
    EXPECT_EQ(red_of(c, 11, 0), red(1));
    // An empty destination draws nothing.
    dialogue::Canvas empty(4, 4);
    blit_vram_region(empty, v, {0, 0, 0, 4}, {8, 0, 12, 2}, 0x7F10, false);
    blit_vram_region(empty, v, {0, 0, 4, -1}, {8, 0, 12, 2}, 0x7F10, false);
    EXPECT_EQ(empty.pixels, dialogue::Canvas(4, 4).pixels);
}

}  // namespace
}  // namespace kq::game_menu
