// The battle HUD: the floating numbers' rows, the panel blink, the scaled
// VRAM blit, the fighter panel and the whole HUD picture, probed on a
// synthetic VRAM in which every sprite has texels and a palette of its own.
#include "formats/battle/battle_hud.hpp"

#include <gtest/gtest.h>

#include "support/golden_image.hpp"
#include "support/picture_probe.hpp"
#include "support/vram_builder.hpp"

namespace kq::battle_hud {
namespace {

using test::kClear;
using test::opaque15;
using test::Rgba;
using test::rgba_at;

// Index i (1..15) of every palette is full red with green i, and the
// palette's own mark in blue; so a pixel tells the palette and the texel,
// and a grey tint of 64 turns the red of 255 into 127. Index 0 is colour 0,
// the transparent texel.
std::uint16_t colour(std::uint16_t clut, std::uint16_t i) {
    return static_cast<std::uint16_t>(31 | i << 5 | (clut % 29 + 1) << 10);
}
Rgba neutral(std::uint16_t clut, std::uint16_t i) { return opaque15(colour(clut, i)); }

void palette(vram::Vram& v, std::uint16_t clut) {
    std::vector<std::uint16_t> colours(16);
    for (std::uint16_t i = 1; i < 16; ++i) colours[i] = colour(clut, i);
    test::put_clut(v, clut, colours);
}

// The meter segment k carries index k + 1; the gauge frame 12, the labels
// 13 and 14, the bar blocks 10 (first) and 11 (second); panel digit d and
// sprite digit d carry d + 1; the cap 9; on page 31 the charge frame 4, its
// segment 5 and the value bar 6.
constexpr std::array<std::uint32_t, 8> kSegmentU = {0, 6, 10, 18, 22, 30, 38, 43};
constexpr std::array<std::uint32_t, 8> kSegmentW = {6, 4, 8, 4, 8, 8, 5, 5};

vram::Vram hud_vram() {
    vram::Vram v;
    for (const std::uint16_t c : {kDigitClut, kSignClut, kPanelClut, kLabelClut, kCapClut, kChargeClut, kValueBarClut})
        palette(v, c);
    for (std::size_t k = 0; k < 8; ++k)
        test::fill_texels4(v, kPage30, kSegmentU[k], 157, kSegmentW[k], 15, static_cast<std::uint8_t>(k + 1));
    test::fill_texels4(v, kPage30, 128, 168, 104, 8, 12);
    test::fill_texels4(v, kPage30, 155, 176, 11, 11, 13);
    test::fill_texels4(v, kPage30, 144, 176, 11, 11, 14);
    test::fill_texels4(v, kPage30, 132, 176, 2, 2, 10);
    test::fill_texels4(v, kPage30, 128, 176, 2, 2, 11);
    test::fill_texels4(v, kPage30, 128, 136, 37, 9, 9);
    for (std::uint8_t d = 0; d < 10; ++d) {
        test::fill_texels4(v, kPage30, d * 7u, 172, 7, 11, static_cast<std::uint8_t>(d + 1));
        test::fill_texels4(v, kPage30, d * 8u, 183, 8, 8, static_cast<std::uint8_t>(d + 1));
    }
    test::fill_texels4(v, kPage30, 200, 184, 8, 8, 15);  // the sign sprite of code 200
    test::fill_texels4(v, kPage31, 88, 224, 46, 12, 4);
    test::fill_texels4(v, kPage31, 136, 224, 4, 6, 5);
    test::fill_texels4(v, kPage31, 88, 236, 168, 3, 6);
    return v;
}

const vram::Vram& shared_vram() {
    static const vram::Vram v = hud_vram();
    return v;
}

Bytes panel_picture(std::uint8_t grey, std::uint32_t bits, std::uint32_t segments, PanelValues values = {}) {
    dialogue::Canvas canvas(320, 240);
    EXPECT_TRUE(draw_fighter_panel(canvas, shared_vram(), grey, bits, segments, true, kPartnerPanel, values));
    return dialogue::canvas_to_rgba8(canvas);
}

TEST(BattleHudNumbers, DecimalDigits) {
    struct Case {
        std::int32_t n;
        std::size_t len;
        std::vector<std::uint8_t> digits;
    } cases[] = {
        {1234, 4, {4, 3, 2, 1}}, {7, 4, {7, 0, 0, 0}}, {12345, 4, {5, 4, 3, 2}},
        {-5, 3, {0, 0, 0}},      {99, 0, {}},          {2147483647, 10, {7, 4, 6, 3, 8, 4, 7, 4, 1, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(decimal_digits(c.n, c.len), c.digits) << c.n;
}

TEST(BattleHudNumbers, PushFillsARowAndDropsTheRest) {
    NumberRows rows;
    for (int i = 0; i < 9; ++i) push_number(rows, 1, {100, 50}, 3, 100 + i, 11);
    const NumberRow& r = rows[1];
    EXPECT_EQ(r.count, 8);
    EXPECT_EQ(r.order, (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Each number sits 4 pixels right and down of the one before; the ninth is dropped.
    for (std::int32_t c = 0; c < 8; ++c) {
        const NumberSlot& s = r.slots[static_cast<std::size_t>(c)];
        EXPECT_TRUE(s.in_use);
        EXPECT_EQ(s.x, 100 + 4 * c) << c;
        EXPECT_EQ(s.y, 42 + 4 * c) << c;
        EXPECT_EQ(s.value, 100 + c);
    }
    EXPECT_EQ(r.slots[3].digits, (std::array<std::uint8_t, 4>{3, 0, 1, 0}));
    EXPECT_EQ(r.slots[3].colour, 3);
    EXPECT_EQ(r.slots[3].sign, 11);

    // A fifth row does not exist.
    const NumberRows before = rows;
    push_number(rows, 4, {0, 0}, 0, 5, 0);
    EXPECT_EQ(rows, before);
}

TEST(BattleHudNumbers, AFreedSlotIsReusedUntilTheRowHasTakenEight) {
    NumberRows rows;
    push_number(rows, 0, {10, 20}, 0, 1, 0);
    push_number(rows, 0, {10, 20}, 0, 2, 0);
    rows[0].slots[0].in_use = false;
    push_number(rows, 0, {10, 20}, 0, 3, 0);
    EXPECT_EQ(rows[0].slots[0].value, 3);
    EXPECT_EQ(rows[0].slots[0].x, 18);  // the count was 2
    EXPECT_EQ(rows[0].order, (std::vector<std::uint8_t>{0, 1, 0}));

    // With a count of 8 even a free slot takes nothing.
    rows[0].count = 8;
    rows[0].slots[5].in_use = false;
    push_number(rows, 0, {10, 20}, 0, 4, 0);
    EXPECT_FALSE(rows[0].slots[5].in_use);
}

TEST(BattleHudNumbers, DrawsSignificantDigitsSignAndTint) {
    NumberRows rows;
    push_number(rows, 0, {100, 50}, 0, 42, 200);  // at (100, 42)
    push_number(rows, 2, {20, 100}, 9, 7, 0);     // colour past the list: neutral; at (20, 92)
    const std::vector<font::Tint> colours = {{64, 64, 64}};
    const auto picture = draw_numbers(shared_vram(), rows, colours);
    ASSERT_TRUE(picture) << picture.error().message;
    const Rgba four = rgba_at(*picture, 100, 42);
    EXPECT_EQ(four[0], 127);  // red 255 at half strength
    EXPECT_EQ(four[1], opaque15(colour(kDigitClut, 5))[1] / 2);
    EXPECT_EQ(rgba_at(*picture, 107, 45)[1], opaque15(colour(kDigitClut, 3))[1] / 2);  // the 2
    EXPECT_EQ(rgba_at(*picture, 115, 45), kClear);                                     // no third digit
    EXPECT_EQ(rgba_at(*picture, 92, 42)[1], opaque15(colour(kSignClut, 15))[1] / 2);
    EXPECT_EQ(rgba_at(*picture, 20, 92), neutral(kDigitClut, 8));  // a single 7, untinted
    EXPECT_EQ(rgba_at(*picture, 12, 92), kClear);                  // no sign
    EXPECT_EQ(rgba_at(*picture, 28, 95), kClear);
}

TEST(BattleHudBlink, StagesAndBrightness) {
    BlinkState off;
    EXPECT_EQ(blink_step(off, 5, 10), 0u);
    EXPECT_EQ(off, BlinkState{});
    BlinkState idle{.mode = kBlinkMode};
    EXPECT_EQ(blink_step(idle, 5, 0), 0u);
    EXPECT_EQ(idle, BlinkState{.mode = kBlinkMode});

    // Period 60: stage = t / 10. A new stage always restarts at 32.
    BlinkState s{.mode = kBlinkMode};
    EXPECT_EQ(blink_step(s, 10, 60), 1u);
    EXPECT_EQ(s.brightness, 32);
    EXPECT_EQ(s.position, 1);
    const std::uint8_t climb[] = {64, 96, 128, 160, 192, 224, 255, 224, 192, 160, 128, 128};
    for (const std::uint8_t b : climb) {
        EXPECT_EQ(blink_step(s, 11, 60), 1u);
        EXPECT_EQ(s.brightness, b);
    }
    EXPECT_EQ(s.position, 11);
    EXPECT_EQ(blink_step(s, 25, 60), 2u);
    EXPECT_EQ(s.brightness, 32);
    EXPECT_EQ(blink_step(s, 25, 60), 2u);
    EXPECT_EQ(s.brightness, 64);

    // The last stage gives 6, 6, 7, 7, then 8, and is done on its tenth call.
    const std::uint32_t last[] = {6, 6, 7, 7, 8, 8, 8, 8, 8, 8, 8};
    for (std::size_t i = 0; i < std::size(last); ++i) {
        EXPECT_EQ(blink_step(s, 60, 60), last[i]) << i;
        EXPECT_EQ(s.done, i >= 9) << i;
    }
    EXPECT_EQ(s.counter, 10);
}

TEST(BattleHudBlit, ScalesTintsAndSkipsTexelZero) {
    vram::Vram v;
    palette(v, kPanelClut);
    test::put_texel_rows4(v, kPage30, 40, 10, {"12", "30"});
    test::put_texels4(v, kPage30, 255, 20, {7});
    test::put_texels4(v, kPage30, 0, 20, {8});
    dialogue::Canvas canvas(320, 240);
    canvas.at(3, 3) = dialogue::opaque(0x00ff00);
    ASSERT_TRUE(blit_vram_rect(canvas, v, kPage30, kPanelClut, {0, 0, 4, 4}, source_word(40, 10, 2, 2), kNeutralTint));
    // A 4 x 4 destination over 2 x 2 texels repeats each texel twice each way.
    const Bytes p = dialogue::canvas_to_rgba8(canvas);
    EXPECT_EQ(rgba_at(p, 0, 0), neutral(kPanelClut, 1));
    EXPECT_EQ(rgba_at(p, 1, 1), neutral(kPanelClut, 1));
    EXPECT_EQ(rgba_at(p, 2, 0), neutral(kPanelClut, 2));
    EXPECT_EQ(rgba_at(p, 1, 2), neutral(kPanelClut, 3));
    EXPECT_EQ(rgba_at(p, 3, 3), (Rgba{0, 255, 0, 255}));  // texel 0 leaves the pixel

    // Tints: 64 halves, 255 nearly doubles and stops at 255; the source
    // wraps at texel 256.
    dialogue::Canvas tinted(320, 240);
    ASSERT_TRUE(blit_vram_rect(tinted, v, kPage30, kPanelClut, {10, 10, 2, 1}, source_word(255, 20, 2, 1),
                               dialogue::colour_word(64, 255, 128)));
    const Bytes t = dialogue::canvas_to_rgba8(tinted);
    EXPECT_EQ(rgba_at(t, 10, 10)[0], 127);
    EXPECT_EQ(rgba_at(t, 10, 10)[1], 113);  // green 7 is 57 wide, times 255 / 128
    EXPECT_EQ(rgba_at(t, 11, 10)[1], 131);  // green 8 is 66 wide, times 255 / 128
    EXPECT_EQ(rgba_at(t, 11, 10)[2], opaque15(colour(kPanelClut, 8))[2]);

    // Nothing for an empty rectangle, and no pixel off the canvas.
    dialogue::Canvas edge(320, 240);
    ASSERT_TRUE(
        blit_vram_rect(edge, v, kPage30, kPanelClut, {318, 238, 0, 5}, source_word(40, 10, 2, 2), kNeutralTint));
    ASSERT_TRUE(
        blit_vram_rect(edge, v, kPage30, kPanelClut, {318, 238, 4, 4}, source_word(40, 10, 2, 2), kNeutralTint));
    const Bytes e = dialogue::canvas_to_rgba8(edge);
    EXPECT_EQ(rgba_at(e, 318, 238), neutral(kPanelClut, 1));
    EXPECT_EQ(rgba_at(e, 319, 239), neutral(kPanelClut, 1));

    // A page of the reserved depth fails at its first texel.
    const auto bad = blit_vram_rect(edge, v, static_cast<std::uint16_t>(kPage30 | 3 << 7), kPanelClut, {0, 0, 2, 2},
                                    source_word(40, 10, 2, 2), kNeutralTint);
    EXPECT_FALSE(bad);
}

TEST(BattleHudPanel, MeterSegmentsTintsStripAndCap) {
    constexpr std::uint32_t kMeterX = 55 + 160;
    struct Case {
        std::uint32_t segments;
        std::uint32_t bits;
        std::size_t drawn;
        int tinted;  // -1: every drawn segment
        bool strip;
    } cases[] = {
        {3, 0, 3, 2, false}, {9, 0, 8, 5, true},          {9, kGreyAll, 8, -1, true},
        {6, 0, 6, 5, false}, {0, kGreyAll, 0, -1, false},
    };
    for (const Case& c : cases) {
        const Bytes p = panel_picture(64, c.bits, c.segments);
        for (std::size_t k = 0; k < 8; ++k) {
            const Rgba px = rgba_at(p, kMeterX + kSegmentU[k], 48);
            if (k >= c.drawn) {
                EXPECT_EQ(px, kClear) << c.segments << " segment " << k;
                continue;
            }
            const bool tinted = c.tinted < 0 || static_cast<int>(k) == c.tinted;
            EXPECT_EQ(px[0], tinted ? 127 : 255) << c.segments << " segment " << k;
            if (!tinted) {
                EXPECT_EQ(px, neutral(kPanelClut, static_cast<std::uint16_t>(k + 1)));
            }
        }
        const std::uint8_t grey = c.bits & kGreyAll ? 64 : 128;
        EXPECT_EQ(rgba_at(p, 268, 44), c.strip ? (Rgba{grey, grey, grey, 255}) : kClear) << c.segments;
        EXPECT_EQ(rgba_at(p, 308, 54), c.strip ? (Rgba{grey, grey, grey, 255}) : kClear) << c.segments;
        EXPECT_EQ(rgba_at(p, 309, 50), kClear);
        const Rgba cap = rgba_at(p, 280, 49);
        if (!c.strip) {
            EXPECT_EQ(cap, kClear);
        } else {
            EXPECT_EQ(cap[0], c.bits & kGreyAll ? 127 : 255);
            EXPECT_EQ(cap[2], opaque15(colour(kCapClut, 9))[2] * (c.bits & kGreyAll ? 64 : 128) / 128);
        }
    }
}

TEST(BattleHudPanel, GaugeRows) {
    // First gauge 50 of 100 (a 25-pixel bar), second 1234 of 0 (no bar).
    const Bytes p = panel_picture(128, 0, 0, {50, 100, 1234, 0});
    const Rgba frame = neutral(kPanelClut, 12);
    const Rgba bar = neutral(kLabelClut, 10);
    EXPECT_EQ(rgba_at(p, 196, 32), frame);
    EXPECT_EQ(rgba_at(p, 199, 30), neutral(kLabelClut, 13));
    EXPECT_EQ(rgba_at(p, 214, 35), bar);
    EXPECT_EQ(rgba_at(p, 238, 36), bar);
    EXPECT_EQ(rgba_at(p, 239, 35), frame);
    // The digits 0050 from the right: units at x 290, thousands at 269.
    EXPECT_EQ(rgba_at(p, 290, 29), neutral(kPanelClut, 1));
    EXPECT_EQ(rgba_at(p, 283, 29), neutral(kPanelClut, 6));
    EXPECT_EQ(rgba_at(p, 269, 29), neutral(kPanelClut, 1));

    // A maximum of 0 keeps frame, label and digits, its bar empty.
    EXPECT_EQ(rgba_at(p, 196, 20), frame);
    EXPECT_EQ(rgba_at(p, 199, 18), neutral(kLabelClut, 14));
    EXPECT_EQ(rgba_at(p, 214, 23), frame);
    EXPECT_EQ(rgba_at(p, 290, 17), neutral(kPanelClut, 5));
    EXPECT_EQ(rgba_at(p, 269, 17), neutral(kPanelClut, 2));
}

TEST(BattleHudCallout, ValueBarWidthAndTint) {
    struct Width {
        std::int32_t value, maximum, width;
    } widths[] = {{0, 0, 0}, {500, 0, 0}, {30, 60, 25}, {60, 60, 50}, {9999, 1, 255}, {-10, 60, -8}};
    for (const Width& w : widths) EXPECT_EQ(value_bar_width(w.value, w.maximum), w.width) << w.value;
    struct Tint {
        std::int32_t width;
        std::uint32_t tint;
    } tints[] = {
        {0, dialogue::colour_word(255, 128, 128)},  {4, dialogue::colour_word(255, 128, 128)},
        {5, dialogue::colour_word(255, 128, 128)},  {6, dialogue::colour_word(255, 141, 128)},
        {14, dialogue::colour_word(255, 243, 128)}, {15, dialogue::colour_word(255, 255, 128)},
        {16, dialogue::colour_word(251, 255, 128)}, {50, dialogue::colour_word(128, 255, 128)},
        {255, dialogue::colour_word(0, 255, 128)},
    };
    for (const Tint& t : tints) EXPECT_EQ(value_bar_tint(t.width), t.tint) << t.width;
}

TEST(BattleHudDraw, CalloutLabelLineAndBar) {
    HudState hud;
    hud.panel_mode = kSinglePanel;
    hud.second_gauge_step = 0;  // off the screen's right edge
    hud.first_gauge_step = 0;
    // A 25-pixel bar, a 2-pixel one, and a clamped one of maximum 0.
    hud.callouts = {{0, 0, 36, 72}, {-100, 60, 4, 100}, {100, -100, 5, 0}};
    const auto picture = draw(shared_vram(), hud);
    ASSERT_TRUE(picture) << picture.error().message;
    const Bytes& p = *picture;
    const Rgba green{10, 180, 10, 255};
    // At (0, 0): digits 0036 from x 234 left, bar at (182, 96), tick and rule.
    EXPECT_EQ(rgba_at(p, 235, 85),
              neutral(kDigitClut, 7));  // each digit covers the first column of the one right of it
    EXPECT_EQ(rgba_at(p, 228, 85), neutral(kDigitClut, 4));
    EXPECT_EQ(rgba_at(p, 214, 85), neutral(kDigitClut, 1));
    // The bar's green 49 is nearly doubled at width 25 and kept at width 2;
    // its red stays at its cap either way.
    EXPECT_EQ(rgba_at(p, 182, 96), (Rgba{255, 97, opaque15(colour(kValueBarClut, 6))[2], 255}));
    EXPECT_EQ(rgba_at(p, 206, 98)[1], 97);
    EXPECT_EQ(rgba_at(p, 207, 98), kClear);
    EXPECT_EQ(rgba_at(p, 82, 156), (Rgba{255, 49, opaque15(colour(kValueBarClut, 6))[2], 255}));
    EXPECT_EQ(rgba_at(p, 84, 156), kClear);
    EXPECT_EQ(rgba_at(p, 180, 95), green);
    EXPECT_EQ(rgba_at(p, 233, 101), green);
    EXPECT_EQ(rgba_at(p, 234, 101), kClear);
    EXPECT_EQ(rgba_at(p, 160, 120), green);  // the leader starts at the fighter
    EXPECT_EQ(rgba_at(p, 170, 110), green);
    // At (100, -100): clamped to (65, -74); maximum 0 gives no bar.
    EXPECT_EQ(rgba_at(p, 300, 11), neutral(kDigitClut, 6));
    EXPECT_EQ(rgba_at(p, 247, 22), kClear);
    EXPECT_EQ(rgba_at(p, 245, 21), green);
    EXPECT_EQ(rgba_at(p, 260, 20), green);  // its leader starts at the fighter, off the clamp
}

TEST(BattleHudDraw, PanelsSlideAndChargeBar) {
    HudState hud;
    hud.panel_mode = kSinglePanel;
    hud.second_gauge_step = 0;  // x 160: off the screen
    hud.first_gauge_step = 7;   // x 46
    hud.charge = {true, -160, 80, 24};
    auto picture = draw(shared_vram(), hud);
    ASSERT_TRUE(picture) << picture.error().message;
    EXPECT_EQ(rgba_at(*picture, 206, 32), neutral(kPanelClut, 12));
    EXPECT_EQ(rgba_at(*picture, 205, 32), kClear);
    EXPECT_EQ(rgba_at(*picture, 206, 20), kClear);
    // The charge frame at (0, 200) with three segments from (3, 203).
    EXPECT_EQ(rgba_at(*picture, 0, 200), neutral(kChargeClut, 4));
    EXPECT_EQ(rgba_at(*picture, 3, 203), neutral(kChargeClut, 5));
    EXPECT_EQ(rgba_at(*picture, 14, 208), neutral(kChargeClut, 5));
    EXPECT_EQ(rgba_at(*picture, 15, 203), neutral(kChargeClut, 4));

    // Both panels outside the single-panel mode.
    hud.panel_mode = 0;
    hud.charge.shown = false;
    picture = draw(shared_vram(), hud);
    ASSERT_TRUE(picture);
    EXPECT_EQ(rgba_at(*picture, 196, 32), neutral(kPanelClut, 12));
    EXPECT_EQ(rgba_at(*picture, 20, 32), neutral(kPanelClut, 12));
    EXPECT_EQ(rgba_at(*picture, 0, 200), kClear);

    hud.panel_mode = kSinglePanel;
    hud.first_gauge_step = 8;
    picture = draw(shared_vram(), hud);
    ASSERT_FALSE(picture);
    EXPECT_EQ(picture.error().message, "HUD slide steps 0 and 8 past the slide table");
}

// A regression guard recorded from the code (and looked at): both panels
// with full meters, the charge bar and two callouts.
TEST(BattleHudDraw, Golden) {
    HudState hud;
    hud.partner = {64, 0, 9, true, {420, 500, 35, 80}};
    hud.opponent = {200, kGreyAll, 4, true, {9999, 9999, 0, 0}};
    hud.charge = {true, -40, 60, 40};
    hud.callouts = {{-60, 10, 120, 200}, {30, -20, 10, 200}};
    const auto picture = draw(shared_vram(), hud);
    ASSERT_TRUE(picture) << picture.error().message;
    EXPECT_TRUE(test::matches_golden("battle_hud", {320, 240, *picture}));
}

}  // namespace
}  // namespace kq::battle_hud
