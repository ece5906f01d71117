#pragma once
// The title screen's pieces: the brightness ramp with which the title, the
// menus and the field fade to black and back, the landing screen's countdown,
// and the sprite pages with the current selection lit.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "formats/psx/vram.hpp"
#include "formats/text/dialogue.hpp"

namespace kq::title {

// A darkness ramp: level 0 is no veil, 160 full darkness; whoever draws the
// veil uses an opacity of min(level / 128, 1). At most one of the two phases
// runs; a counter of 0 means its phase is off.
struct FadeRamp {
    std::uint16_t in_counter = 0;  // darkening: frames counted from 1
    std::uint16_t in_steps = 0;
    std::uint16_t out_counter = 0;  // brightening: frames counted from 1
    std::uint16_t out_steps = 0;
    std::uint8_t level = 0;

    static constexpr std::uint16_t kSteps = 41;  // a 40-frame fade
    static constexpr std::uint8_t kDark = 160;

    // Starts the fade to black from the current level.
    void darken() {
        out_counter = 0;
        in_counter = 1;
        in_steps = kSteps;
    }
    // Starts the fade from black.
    void brighten() {
        in_counter = 0;
        out_counter = 1;
        out_steps = kSteps;
    }
    static FadeRamp darkening(std::uint8_t level = 0) {
        FadeRamp r;
        r.level = level;
        r.darken();
        return r;
    }
    static FadeRamp brightening(std::uint8_t level = 0) {
        FadeRamp r;
        r.level = level;
        r.brighten();
        return r;
    }

    bool operator==(const FadeRamp&) const = default;
};

struct FadeStep {
    bool active = false;
    std::uint8_t level = 0;

    bool operator==(const FadeStep&) const = default;
};

// One frame of the ramp. The darkening adds 160 / steps a frame up to 160 and
// stays active until its owner stops it; the brightening runs 160 - 3, 160 -
// 6, ... for steps - 1 frames and then turns idle. An idle ramp gives
// `idle_level` unchanged.
FadeStep step_fade(FadeRamp& ramp, std::uint8_t idle_level);

// The landing screen (waiting for Start): its countdown, blinking prompt and
// ramp.
struct LandingTimer {
    std::vector<std::uint8_t> cues;  // 3 = confirm; drained by the owner
    std::int32_t countdown = 0;      // frames before the opening movie
    bool fade_active = false;
    std::uint8_t fade_level = 0;
    std::uint16_t blink_phase = 0;  // 0..59
    FadeRamp fade;
    bool start_pressed = false;
    bool ending = false;  // the ramp to black has started
    bool prompt_visible = false;

    bool operator==(const LandingTimer&) const = default;
};

// A timer counting `countdown` frames, its ramp brightening.
LandingTimer new_landing_timer(std::int32_t countdown);

inline constexpr std::uint8_t kLandingRunning = 2;
inline constexpr std::uint8_t kLandingStart = 0;
inline constexpr std::uint8_t kLandingTimeout = 1;

// One frame of the landing screen with the frame's pad word: 2 while it runs;
// once the darkening that Start or the end of the countdown began has counted
// 40 frames (the first being the frame of Start), 0 after Start, 1 after the
// timeout. Start counts only while neither ramp phase runs.
std::uint8_t step_landing_timer(LandingTimer& timer, std::uint16_t pads);

// One sprite of a title page as the title renderer draws it.
struct TitleSpriteEntry {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int16_t clut_row = 0;
    std::uint8_t u = 0;
    std::uint8_t v = 0;
    std::uint8_t brightness = 128;  // 128 normal, 64 dimmed

    bool operator==(const TitleSpriteEntry&) const = default;
};

inline constexpr std::size_t kPageSpriteSize = 8;

// Appends one entry for each 8-byte source sprite {clut_row i16, u, v,
// width, height, x, y} (a short tail is ignored); sprite k of the list is
// item first_index + k of the page, and items 1-7 follow the selection.
void place_page_sprites(std::span<const std::uint8_t> sprites, std::size_t first_index, std::uint8_t mode,
                        std::uint8_t submode, std::uint8_t selection, std::vector<TitleSpriteEntry>& out);

// Where the title's sprites are read: texture page 7 and CLUT word
// clut_row * 64 + 3.
inline constexpr std::uint16_t kSpritePage = 7;

// The title's page of VRAM sprites as a 320 x 240 RGBA8 image: the canvas is
// filled opaque black; unless `hidden`, a window at (119, 28) of 70 x 50 in
// 0x40382D with the corner pieces; then the sprites, the last first, each
// non-zero texel in its colour times the entry's brightness / 128.
dialogue::Bytes draw_sprite_page(dialogue::Canvas& canvas, const vram::Vram& vram,
                                 std::span<const TitleSpriteEntry> page, bool hidden,
                                 const std::optional<dialogue::WindowCorners>& corners);

}  // namespace kq::title
