/*
 * Advances fades and the landing screen by one frame a call, and builds and paints pages of
 * sprites. The landing timer owns a ramp: it starts the darkening, steps it through step_fade and
 * reads the ramp's counter on a later call to learn that it is over. Time is counted in calls, so
 * a second call in the same frame would shorten everything. A sprite page takes two passes:
 * placing applies the selection to the entries, and drawing paints them without knowing it.
 */
#include "formats/menus/title.hpp"

#include <algorithm>

#include "base/bytes.hpp"

namespace kq::title {

FadeStep step_fade(FadeRamp& ramp, std::uint8_t idle_level) {
    if (ramp.in_counter != 0) {
        // A ramp with no steps has nothing to divide by: it jumps to black.
        const auto step = static_cast<std::uint8_t>(ramp.in_steps == 0 ? 255 : 160 / ramp.in_steps);
        // Darkening adds to the stored level, so it can start from a half-finished fade; with 41
        // steps it adds 160 / 41 = 3 a frame.
        const unsigned sum = unsigned{ramp.level} + step;
        ramp.level = static_cast<std::uint8_t>(std::min(std::min(sum, 255u), unsigned{FadeRamp::kDark}));
        // The phase stays on until its owner stops it, so the count stops at
        // its top instead of wrapping to "off".
        if (ramp.in_counter != 0xffff) ++ramp.in_counter;
        return {true, ramp.level};
    }
    if (ramp.out_counter != 0) {
        if (ramp.out_counter < ramp.out_steps) {
            // Brightening is worked out from the counter alone, so the stored level does not
            // matter: with 41 steps it gives 157, 154, ... and 40 at count 40.
            auto product = static_cast<std::int16_t>((160 / ramp.out_steps) * ramp.out_counter);
            // More than 160 steps make the quotient 0; the counter itself then lowers the level by
            // one a frame.
            if (product <= 0) product = static_cast<std::int16_t>(ramp.out_counter);
            const auto level = static_cast<std::int16_t>(160 - product);
            ramp.level = level <= 0 ? 0 : static_cast<std::uint8_t>(level);
            ++ramp.out_counter;
            return {true, ramp.level};
        }
        // Only the counter is cleared. The level keeps its last value, 40 after 41 steps, and a
        // later darken() climbs from there.
        ramp.out_counter = 0;
    }
    return {false, idle_level};
}

LandingTimer new_landing_timer(std::int32_t countdown) {
    LandingTimer t;
    t.countdown = countdown;
    t.fade = FadeRamp::brightening();
    return t;
}

std::uint8_t step_landing_timer(LandingTimer& t, std::uint16_t pads) {
    constexpr std::uint16_t kStart = 0x800;
    // Checked before anything moves, so further calls repeat the same answer. darken() sets the
    // counter to 1 and the same call raises it to 2; it reads 40 after 39 calls, and the 40th ends
    // the screen.
    if (t.ending && t.fade.in_counter > 39) return t.start_pressed ? kLandingStart : kLandingTimeout;
    if (!t.ending) {
        const std::int32_t before = t.countdown;
        // Decrementing INT32_MIN would be signed overflow, so it stays put.
        t.countdown = before == INT32_MIN ? before : before - 1;
        // A countdown of n ends on call n, and 0 or less on the first. It takes precedence over
        // Start in the same frame and may cut the brightening short. On a new timer Start first
        // counts on call 42, because call 41 is the one that turns the brightening off.
        if (before <= 1) {
            t.ending = true;
            t.fade.darken();
        } else if ((pads & kStart) != 0 && t.fade.in_counter == 0 && t.fade.out_counter == 0) {
            t.start_pressed = true;
            t.cues.push_back(3);
            t.ending = true;
            t.fade.darken();
        }
    }
    // After Start the phase jumps half a cycle, so the prompt flips every frame: 10, 40, 10.
    t.blink_phase = static_cast<std::uint16_t>((t.blink_phase + (t.start_pressed ? 30 : 1)) % 60);
    t.prompt_visible = t.blink_phase < 30;
    // With no phase running, fade_level receives the blink phase rather than a darkness, so
    // fade_active has to be read with it.
    const FadeStep r = step_fade(t.fade, static_cast<std::uint8_t>(t.blink_phase));
    t.fade_active = r.active;
    t.fade_level = r.level;
    return kLandingRunning;
}

void place_page_sprites(std::span<const std::uint8_t> sprites, std::size_t first_index, std::uint8_t mode,
                        std::uint8_t submode, std::uint8_t selection, std::vector<TitleSpriteEntry>& out) {
    const std::size_t count = sprites.size() / kPageSpriteSize;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t* s = sprites.data() + kPageSpriteSize * k;
        // Entries are appended and numbered from first_index, so several source lists can make up
        // one page.
        const std::size_t e = first_index + k;
        TitleSpriteEntry entry{
            .x = s[6] + 70,
            .y = s[7] + 50,
            .width = s[4],
            .height = s[5],
            .clut_row = static_cast<std::int16_t>(bytes::le16(s)),
            .u = s[2],
            .v = s[3],
            .brightness = 128,
        };
        // Items 1 to 3 and 4 to 6 are two groups sharing one selection: selection 1 picks items 2
        // and 5. Item 0 and those past 7 stay as read.
        const bool selected_top = e == std::size_t{selection} + 1;
        const bool selected_bottom = e == std::size_t{selection} + 4;
        if (e >= 1 && e <= 3) {
            if (submode == 1) {
                if (!selected_top) {
                    entry.clut_row = 499;
                    entry.u = static_cast<std::uint8_t>(entry.u + 40);
                }
            } else if (selected_top) {
                entry.u = static_cast<std::uint8_t>(entry.u + 40 * mode);
                if (e == 3 && mode == 1) entry.clut_row = 495;
            } else {
                entry.brightness = 64;
            }
        } else if (e >= 4 && e <= 6) {
            if (!selected_bottom) entry.clut_row = submode == 1 ? 492 : 501;
        } else if (e == 7) {
            // Item 7 moves with the selection, 56 pixels a step: selection 2 puts it 112 to the
            // right.
            entry.x += 56 * selection;
        }
        out.push_back(entry);
    }
}

dialogue::Bytes draw_sprite_page(dialogue::Canvas& canvas, const vram::Vram& vram,
                                 std::span<const TitleSpriteEntry> page, bool hidden,
                                 const std::optional<dialogue::WindowCorners>& corners) {
    dialogue::fill_rect(canvas,
                        {0, 0, static_cast<std::int32_t>(canvas.width), static_cast<std::int32_t>(canvas.height)},
                        0x000000, false);
    if (!hidden) dialogue::draw_window(canvas, {119, 28, 70, 50}, corners, 0x40382D, false);
    // Painting backwards leaves the earliest entry on top where sprites overlap.
    for (auto it = page.rbegin(); it != page.rend(); ++it) {
        const TitleSpriteEntry& e = *it;
        // A CLUT word holds the row from bit 6 up and the column in units of 16 pixels below, so 3
        // means x 48.
        const auto clut = static_cast<std::uint16_t>(static_cast<std::uint16_t>(e.clut_row) * 64u + 3u);
        // Repeats the brightness in all three channels: 128 gives the neutral 0x808080, 64 gives
        // 0x404040, half as bright.
        const std::uint32_t tint = e.brightness * 0x010101u;
        const dialogue::PixelRect dest{e.x, e.y, static_cast<std::int32_t>(std::min<std::uint32_t>(e.width, 256)),
                                       static_cast<std::int32_t>(std::min<std::uint32_t>(e.height, 256))};
        // Page 7 holds 4-bit texels, which every texel read can give.
        (void)dialogue::blit_vram_sprite(canvas, vram, kSpritePage, clut, dest,
                                         static_cast<std::uint16_t>(e.u | (e.v << 8)), tint);
    }
    return dialogue::canvas_to_rgba8(canvas);
}

}  // namespace kq::title
