/*
 * Paints the battle display from sprites in video memory onto a blank screen-sized canvas and
 * returns it as RGBA bytes. `draw` composes panels, charge bar and callouts, while `draw_numbers`
 * makes a separate picture of the numbers that `push_number` has queued in rows. Sprites of both
 * go through `blit_vram_rect`, which clips, stretches and tints. Panel, bar and callout positions
 * count from the screen centre, so 160 and, where y is relative too, 120 are added on drawing.
 * `blink_step` draws nothing and just advances a caller's blink state.
 */
#include "formats/battle/battle_hud.hpp"

#include <algorithm>
#include <limits>

namespace kq::battle_hud {

namespace {

using dialogue::Canvas;
using dialogue::PixelRect;

// The same byte in all three channels; anything above the low 8 bits is dropped.
constexpr std::uint32_t grey_word(std::uint32_t g) { return dialogue::colour_word(g & 0xff, g & 0xff, g & 0xff); }

// Positions are summed in 64 bits and held to the 32-bit range here, so an extreme one ends up off
// the canvas instead of wrapping back onto it.
std::int32_t clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

Canvas fresh_canvas() { return Canvas(dialogue::kScreenWidth, dialogue::kScreenHeight); }

// The 8 x 8 digit sprite of page 30.
Status draw_digit(Canvas& canvas, const vram::Vram& vram, std::uint8_t digit, std::int32_t x, std::int32_t y,
                  std::uint32_t tint) {
    // The digits stand side by side, 8 texels each: digit 3 starts at column 24.
    return blit_vram_rect(canvas, vram, kPage30, kDigitClut, {x, y, 8, 8}, source_word(digit * 8u, 183, 8, 8), tint);
}

// The meter's segments on texel row 157: (width, texel u).
struct Segment {
    std::int32_t width;
    std::uint32_t u;
};
// Each column is the one before plus its width, so the eight segments join without a gap and span
// 48 texels.
constexpr std::array<Segment, 8> kSegments = {{{6, 0}, {4, 6}, {8, 10}, {4, 18}, {8, 22}, {8, 30}, {5, 38}, {5, 43}}};

struct GaugeRow {
    std::int32_t x;         // gauge x, relative to the screen centre
    std::int32_t top;       // the frame's row
    std::uint32_t label_u;  // the label's texel column
    std::uint32_t bar_u;    // the bar block's texel column
    std::int32_t value;
    std::int32_t maximum;
};

// Draws one gauge from back to front: frame, label, bar, digits. A later piece covers an earlier
// one where they overlap.
Status draw_gauge_row(Canvas& canvas, const vram::Vram& vram, const GaugeRow& g) {
    KQ_CHECK(blit_vram_rect(canvas, vram, kPage30, kPanelClut, {g.x + 160, g.top, 104, 8},
                            source_word(128, 168, 104, 8), kNeutralTint));
    KQ_CHECK(blit_vram_rect(canvas, vram, kPage30, kLabelClut, {g.x + 163, g.top - 2, 11, 11},
                            source_word(g.label_u, 176, 11, 11), kNeutralTint));
    // A full bar is 50 pixels: 300 of 400 gives 37. A maximum below 1 gives an empty bar and keeps
    // the division from failing.
    const std::int32_t width = g.maximum < 1 ? 0 : clamp32(std::int64_t{g.value} * 50 / g.maximum);
    KQ_CHECK(blit_vram_rect(canvas, vram, kPage30, kLabelClut, {g.x + 178, g.top + 3, width, 2},
                            source_word(g.bar_u, 176, 2, 2), kNeutralTint));
    // The digits come units first, so each further one is placed 7 pixels more to the left.
    // Leading zeros are drawn: 57 shows as 0057.
    const std::vector<std::uint8_t> digits = decimal_digits(g.value, 4);
    for (std::size_t k = 0; k < digits.size(); ++k) {
        KQ_CHECK(blit_vram_rect(canvas, vram, kPage30, kPanelClut,
                                {g.x - 7 * static_cast<std::int32_t>(k) + 254, g.top - 3, 7, 11},
                                source_word(digits[k] * 7u, 172, 7, 11), kNeutralTint));
    }
    return {};
}

Status draw_charge_bar(Canvas& canvas, const vram::Vram& vram, const ChargeBar& bar) {
    KQ_CHECK(blit_vram_rect(canvas, vram, kPage31, kChargeClut, {bar.x + 160, bar.y + 120, 46, 12},
                            source_word(88, 224, 46, 12), kNeutralTint));
    // One segment of 4 pixels stands for 8 units of charge, and a remainder is not shown: a charge
    // of 20 draws two. A negative charge counts as none.
    const std::int64_t segments = std::max(bar.charge, 0) / 8;
    for (std::int64_t i = 0; i < segments; ++i) {
        const std::int64_t x = std::int64_t{bar.x} + 163 + 4 * i;
        if (x >= dialogue::kScreenWidth) break;  // the rest lies off the canvas
        KQ_CHECK(blit_vram_rect(canvas, vram, kPage31, kChargeClut, {static_cast<std::int32_t>(x), bar.y + 123, 4, 6},
                                source_word(136, 224, 4, 6), kNeutralTint));
    }
    return {};
}

Status draw_callout(Canvas& canvas, const vram::Vram& vram, const Callout& c) {
    // Points far off the canvas are brought near it first, so that no sum below can wrap.
    const std::int32_t fx = std::clamp(c.x, -100000, 100000);
    const std::int32_t fy = std::clamp(c.y, -100000, 100000);
    // The label follows the fighter but stops at 65 across and -74 up, so its units digit starts
    // no further right than 299 and its digits no higher than row 11. The leader still starts at
    // the fighter's own point.
    const std::int32_t x0 = std::min(fx, 65);
    const std::int32_t y0 = std::max(fy, -74);
    const std::vector<std::uint8_t> digits = decimal_digits(c.value, 4);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        KQ_CHECK(
            draw_digit(canvas, vram, digits[i], x0 + 234 - 7 * static_cast<std::int32_t>(i), y0 + 85, kNeutralTint));
    }
    // The width serves for both target and source, so the bar is cut to length, not stretched. The
    // `max` keeps a negative width from turning into a huge unsigned one.
    const std::int32_t w = value_bar_width(c.value, c.maximum);
    KQ_CHECK(blit_vram_rect(canvas, vram, kPage31, kValueBarClut, {x0 + 182, y0 + 96, w, 3},
                            source_word(88, 236, static_cast<std::uint32_t>(std::max(w, 0)), 3), value_bar_tint(w)));
    // The leader from the fighter to the label, the label's tick and its rule.
    dialogue::draw_line(canvas, {fx + 160, fy + 120}, {x0 + 180, y0 + 100}, kCalloutColour);
    // Tick and rule meet at the point where the leader ends, which joins the three into one
    // figure.
    dialogue::fill_rect(canvas, {x0 + 180, y0 + 95, 1, 6}, kCalloutColour, false);
    dialogue::fill_rect(canvas, {x0 + 180, y0 + 100, 54, 2}, kCalloutColour, false);
    return {};
}

}  // namespace

// Gives exactly `len` digits, units first: 57 with length 4 is 7, 5, 0, 0. Zero and negative
// numbers give all zeros, and digits beyond the length are lost.
std::vector<std::uint8_t> decimal_digits(std::int32_t n, std::size_t len) {
    std::vector<std::uint8_t> out;
    out.reserve(len);
    std::uint32_t v = n > 0 ? static_cast<std::uint32_t>(n) : 0;
    for (std::size_t i = 0; i < len; ++i) {
        out.push_back(static_cast<std::uint8_t>(v % 10));
        v /= 10;
    }
    return out;
}

// Queues a number in the first free slot of its row. A row index out of range or a full row drops
// the number without a report.
void push_number(NumberRows& rows, std::size_t row, dialogue::Point pos, std::uint8_t colour, std::int32_t value,
                 std::uint8_t sign) {
    if (row >= kNumberRows) return;
    NumberRow& r = rows[row];
    if (r.count >= kRowSlots) return;
    const auto free = std::find_if(r.slots.begin(), r.slots.end(), [](const NumberSlot& s) { return !s.in_use; });
    // The count and the `in_use` marks are kept separately, so the search can still fail if a
    // caller changes one without the other.
    if (free == r.slots.end()) return;
    const std::int32_t c = r.count;
    NumberSlot& s = *free;
    // The slot is reset first so that nothing of the number it held before remains.
    s = NumberSlot{};
    s.in_use = true;
    const std::vector<std::uint8_t> digits = decimal_digits(value, 4);
    std::copy(digits.begin(), digits.end(), s.digits.begin());
    // Numbers in one row are staggered by 4 pixels right and down so that they do not hide each
    // other: with two already there, the next lands at x + 8, y + 0.
    s.x = clamp32(std::int64_t{pos.x} + 4 * c);
    s.y = clamp32(std::int64_t{pos.y} + 4 * c - 8);
    s.value = value;
    s.colour = colour;
    s.sign = sign;
    // Slots are reused in any order, so the order of arrival is kept here as slot indices.
    r.order.push_back(static_cast<std::uint8_t>(free - r.slots.begin()));
    ++r.count;
}

Result<Bytes> draw_numbers(const vram::Vram& vram, std::span<const NumberRow> rows,
                           std::span<const font::Tint> colours) {
    Canvas canvas = fresh_canvas();
    for (const NumberRow& row : rows) {
        // Slots are painted by their place in the row, not by `order`, so where numbers overlap
        // the higher slot is on top.
        for (const NumberSlot& s : row.slots) {
            if (!s.in_use) continue;
            std::uint32_t tint = kNeutralTint;
            // A colour past the table is not an error; the number keeps the neutral tint.
            if (s.colour < colours.size()) {
                const font::Tint& t = colours[s.colour];
                tint = dialogue::colour_word(t[0], t[1], t[2]);
            }
            // Leading zeros are trimmed here, but one digit stays, so 0 is still drawn as a single
            // 0.
            std::size_t n = s.digits.size();
            while (n > 1 && s.digits[n - 1] == 0) --n;
            // The digits are stored units first and read backwards: for 57, n is 2 and the 5 goes
            // at `s.x`, the 7 seven pixels on.
            for (std::size_t k = 0; k < n; ++k) {
                const std::int64_t x = std::int64_t{s.x} + 7 * static_cast<std::int64_t>(k);
                KQ_CHECK(draw_digit(canvas, vram, s.digits[n - 1 - k], clamp32(x), s.y, tint));
            }
            // The sign's value is itself the texel column of its sprite, and 0 means there is
            // none.
            if (s.sign != 0) {
                KQ_CHECK(blit_vram_rect(canvas, vram, kPage30, kSignClut, {clamp32(std::int64_t{s.x} - 8), s.y, 8, 8},
                                        source_word(s.sign, 184, 8, 8), tint));
            }
        }
    }
    return dialogue::canvas_to_rgba8(canvas);
}

// Divides a period into six stages and walks the brightness table afresh in each. Outside the
// blink mode, or with period 0, it returns 0 and leaves the state as it was.
std::uint32_t blink_step(BlinkState& state, std::int32_t t, std::int32_t period) {
    if (state.mode != kBlinkMode || period == 0) return 0;
    // With period 120, t = 50 falls in stage 2. Stage 6 is reached once t equals the period.
    const auto stage = static_cast<std::uint32_t>(std::int64_t{t} * 6 / period);
    if (stage == state.stage) {
        // When a stage outlasts the table, the position stops at the last entry and its brightness
        // is held.
        state.brightness = kBlinkTable[std::min<std::size_t>(state.position, kBlinkTable.size() - 1)];
        if (state.position < kBlinkTable.size() - 1) ++state.position;
    } else {
        state.stage = stage;
        state.brightness = kBlinkTable[0];
        // Entry 0 has just been used, so the next call within this stage takes entry 1.
        state.position = 1;
    }
    if (stage != 6) return stage;
    // The last stage runs out over ten calls: 6, 6, 7, 7, then 8.
    const std::uint8_t before = state.counter;
    if (state.counter < 10) {
        ++state.counter;
        if (state.counter == 10) state.done = true;
    }
    // One term uses the count from before this call, the other the count after it. On the fifth
    // call those are 4 and 5, which gives 7 + 1 = 8. `done` is set on the tenth call, and later
    // ones still return 8.
    return (before < 2 ? 6u : 7u) + (state.counter > 4 ? 1u : 0u);
}

// Stretches a texel rectangle over `dest`, taking the nearest texel. `source` packs column, row,
// width and height in a byte each, lowest first, so a source side cannot exceed 255.
Status blit_vram_rect(Canvas& canvas, const vram::Vram& vram, std::uint16_t page, std::uint16_t clut, PixelRect dest,
                      std::uint32_t source, std::uint32_t tint) {
    // An empty or negative size draws nothing; this must come first, because width and height are
    // made unsigned and divided by below.
    if (dest.width <= 0 || dest.height <= 0) return {};
    const std::uint64_t u = source & 0xffu;
    const std::uint64_t v = (source >> 8) & 0xffu;
    const std::uint64_t sw = (source >> 16) & 0xffu;
    const std::uint64_t sh = (source >> 24) & 0xffu;
    const auto w = static_cast<std::uint64_t>(dest.width);
    const auto h = static_cast<std::uint64_t>(dest.height);
    // Only the part of the rectangle on the canvas is fetched.
    const std::int64_t j0 = std::max<std::int64_t>(0, -std::int64_t{dest.y});
    const std::int64_t j1 = std::min<std::int64_t>(dest.height, std::int64_t{canvas.height} - dest.y);
    const std::int64_t i0 = std::max<std::int64_t>(0, -std::int64_t{dest.x});
    const std::int64_t i1 = std::min<std::int64_t>(dest.width, std::int64_t{canvas.width} - dest.x);
    for (std::int64_t j = j0; j < j1; ++j) {
        const auto tv = static_cast<std::uint32_t>((v + sh * static_cast<std::uint64_t>(j) / h) & 0xffu);
        for (std::int64_t i = i0; i < i1; ++i) {
            // A source 2 texels wide over 37 pixels shows the first texel in columns 0 to 18 and
            // the second from 19 on. The mask wraps the column within the 256 texels of a page.
            const auto tu = static_cast<std::uint32_t>((u + sw * static_cast<std::uint64_t>(i) / w) & 0xffu);
            KQ_TRY(const std::uint16_t texel, vram::sample_texel(vram, page, clut, tu, tv));
            // Texel value 0 is transparent: what was drawn there before stays.
            if (texel == 0) continue;
            const std::uint32_t c = dialogue::texel_colour(texel);
            const std::uint32_t tinted =
                dialogue::colour_word(dialogue::tint_channel(c & 0xff, tint & 0xff),
                                      dialogue::tint_channel((c >> 8) & 0xff, (tint >> 8) & 0xff),
                                      dialogue::tint_channel((c >> 16) & 0xff, (tint >> 16) & 0xff));
            canvas.at(static_cast<std::uint32_t>(dest.x + i), static_cast<std::uint32_t>(dest.y + j)) =
                dialogue::opaque(tinted);
        }
    }
    return {};
}

Status draw_fighter_panel(Canvas& canvas, const vram::Vram& vram, std::uint8_t grey, std::uint32_t mode_bits,
                          std::uint32_t segments, bool meter_shown, const PanelPositions& positions,
                          const PanelValues& values) {
    const bool grey_all = (mode_bits & kGreyAll) != 0;
    const std::uint32_t grey_tint = grey_word(grey);
    // The test for segments also protects the subtraction below, which on an unsigned 0 would
    // wrap.
    if (meter_shown && segments > 0) {
        const std::uint32_t shown = std::min<std::uint32_t>(segments, 8);
        // The grey tint falls on the last segment reached, up to the sixth: with 3 segments index
        // 2 has it, with 7 it is index 5 and the seventh stays neutral.
        const std::uint32_t tinted = std::min<std::uint32_t>(segments, 6) - 1;
        for (std::uint32_t k = shown; k-- > 0;) {
            const Segment& s = kSegments[k];
            const std::uint32_t tint = grey_all || k == tinted ? grey_tint : kNeutralTint;
            KQ_CHECK(blit_vram_rect(canvas, vram, kPage30, kPanelClut,
                                    {clamp32(std::int64_t{positions.meter_x} + s.u + 160), 41, s.width, 15},
                                    source_word(s.u, 157, static_cast<std::uint32_t>(s.width), 15), tint));
        }
    }
    // With 8 segments the strip and its cap appear, even when the meter itself is hidden. The
    // strip is filled first, as the cap is drawn on top of it.
    if (segments >= 8) {
        dialogue::fill_rect(canvas, {clamp32(std::int64_t{positions.strip_x} + 160), 44, 41, 11},
                            grey_word(grey_all ? grey : 128), false);
        KQ_CHECK(blit_vram_rect(canvas, vram, kPage30, kCapClut,
                                {clamp32(std::int64_t{positions.cap_x} + 160), 45, 37, 9}, source_word(128, 136, 37, 9),
                                grey_all ? grey_tint : kNeutralTint));
    }
    KQ_CHECK(
        draw_gauge_row(canvas, vram, {positions.first_gauge_x, 32, 155, 132, values.first_value, values.first_max}));
    KQ_CHECK(
        draw_gauge_row(canvas, vram, {positions.second_gauge_x, 20, 144, 128, values.second_value, values.second_max}));
    return {};
}

std::int32_t value_bar_width(std::int32_t value, std::int32_t maximum) {
    if (maximum < 1) return 0;
    // The width is later packed into one byte of a source word, hence the limit of 255.
    return static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{value} * 50 / maximum, 255));
}

// The colour fades with the width: red stays full up to 15 and green drops below that; from 15 up
// green stays full and red drops. Width 10 gives green 255 - 63 = 192, width 25 gives red 128 + 90
// = 218. Both ramps give 255 at 15, so there is no jump, and the clamp catches widths far above
// 50.
std::uint32_t value_bar_tint(std::int32_t width) {
    std::int32_t r = 255;
    std::int32_t g = 255;
    if (width < 5) {
        g = 128;
    } else if (width < 15) {
        g = 255 - (15 - width) * 127 / 10;
    } else {
        r = 128 + (50 - width) * 127 / 35;
    }
    return dialogue::colour_word(static_cast<std::uint8_t>(std::clamp(r, 0, 255)),
                                 static_cast<std::uint8_t>(std::clamp(g, 0, 255)), 128);
}

Result<Bytes> draw(const vram::Vram& vram, const HudState& hud) {
    Canvas canvas = fresh_canvas();
    const auto panel = [&](const FighterPanel& p, const PanelPositions& at) {
        return draw_fighter_panel(canvas, vram, p.grey, p.mode_bits, p.segments, p.meter_shown, at, p.values);
    };
    if (hud.panel_mode == kSinglePanel) {
        // Both steps index the slide table, so they are checked before anything is drawn.
        if (hud.second_gauge_step >= kSlideTable.size() || hud.first_gauge_step >= kSlideTable.size()) {
            return invalid_data("HUD slide steps {} and {} past the slide table", hud.second_gauge_step,
                                hud.first_gauge_step);
        }
        // Only the gauges slide; meter, strip and cap keep the partner panel's fixed places.
        const PanelPositions at = {kSlideTable[hud.second_gauge_step], kSlideTable[hud.first_gauge_step],
                                   kPartnerPanel.meter_x, kPartnerPanel.strip_x, kPartnerPanel.cap_x};
        KQ_CHECK(panel(hud.partner, at));
    } else {
        KQ_CHECK(panel(hud.partner, kPartnerPanel));
        KQ_CHECK(panel(hud.opponent, kOpponentPanel));
    }
    if (hud.charge.shown) KQ_CHECK(draw_charge_bar(canvas, vram, hud.charge));
    // Callouts are drawn from last to first, so the first in the list ends up on top.
    for (auto it = hud.callouts.rbegin(); it != hud.callouts.rend(); ++it) KQ_CHECK(draw_callout(canvas, vram, *it));
    return dialogue::canvas_to_rgba8(canvas);
}

}  // namespace kq::battle_hud
