#pragma once
// The 320 x 240 pictures of the tournament's screen layers drawn in
// software: the fight-intro panel (the mover's stat bars, values and its
// name drawn letter by letter with a top-to-bottom tint gradient), the
// time-up window and the match clock, from sprites of the arena's emulated
// VRAM.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/vram.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/text/font.hpp"

namespace kq::arena {

using Bytes = std::vector<std::uint8_t>;

// Where a glyph cell lies in the VRAM and how it is looked up.
struct GlyphCell {
    std::uint32_t u = 0;
    std::uint32_t v = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t page = 0;
    std::uint16_t clut = 0;
};

// Scales the cell onto (x, y, w, h), a rectangle relative to the screen
// centre, skipping texel 0; row r is tinted from `top` toward `bottom`
// (colour words, linear over the rows) and each channel is the texel's
// widened 5 bits times the tint / 128. Nothing for a size below 1; a failed
// texel read ends the blit.
Status blit_gradient_glyph(dialogue::Canvas& canvas, const vram::Vram& vram, dialogue::PixelRect dest,
                           const GlyphCell& cell, std::uint32_t top, std::uint32_t bottom);

// The glyph of a two-byte character code in the name font.
std::uint8_t name_glyph(std::uint16_t code);

// What the fight-intro panel shows.
struct FightIntroView {
    bool panel = false;  // the stat bars (phase 1)
    std::array<std::int32_t, 6> values{};
    std::array<std::int32_t, 6> targets{};
    std::array<std::int32_t, 6> maxima{};
    std::int32_t name_x = 0;  // relative to the screen centre
    std::int32_t name_y = 0;
    std::uint8_t shown = 0;
    std::uint8_t grow = 0;
    std::uint8_t tint = 0;
    std::span<const std::uint8_t> name;  // two-byte codes
};

inline constexpr std::uint32_t kBarColour = dialogue::colour_word(80, 200, 80);

// The panel: six bars at (110, 94 + 16 i) with their labels (rows 24 + 12 i
// of `labels`) and, once every value reached its target, the values; then
// the name's letters, the newest growing. A failed texel read is returned.
Result<Bytes> draw_fight_intro(const FightIntroView& view, const font::Font& font, const font::TextLayer& labels,
                               const vram::Vram& vram);

// What the time-up window shows: its outline while that is stepped open,
// then the window with its captions and the two fighters' values.
struct TimeUpView {
    bool outline = false;  // the outline is still stepping
    std::int32_t outline_x0 = 0;
    std::int32_t outline_y0 = 0;
    std::int32_t outline_x1 = 0;
    std::int32_t outline_y1 = 0;
    bool closing = false;
    bool animated = false;  // the window has an opening animation
    std::int32_t step = 0;  // its animation step
    dialogue::PixelRect window{};
    std::uint32_t fill = 0;  // the arena's first window colour, 0 without one
    std::optional<dialogue::WindowCorners> corners;
    const font::TextLayer* captions = nullptr;  // none draws no captions
    std::array<std::int32_t, 2> values{};       // left, right
};

// The window: the outline alone while it steps; nothing between the outline
// and the end of the opening steps (step 5) or while it closes; else the
// frame blended over, its three captions and the two values centred on
// x + 66 and x + 198 at y + 30. A failed texel read is returned.
Result<Bytes> draw_time_up(const TimeUpView& view, const font::Font& font, const vram::Vram& vram);

// The clock's three bytes: mode 0 normal, 1 the opening second, 2 hidden.
struct ClockFace {
    std::uint8_t mode = 2;
    std::uint8_t seconds = 0;
    std::uint8_t mark = 0;

    bool operator==(const ClockFace&) const = default;
};

// The clock's mode this frame.
struct ClockState {
    bool idle = false;                    // the scene is in its idle battle state
    bool hold = false;                    // the round's hold flag
    bool present = false;                 // the round's clock record exists
    std::uint32_t frame = 0;              // the round's frame counter
    std::optional<std::uint8_t> running;  // the round's running state
};
std::uint8_t clock_mode(const ClockState& state);

// What the clock layer does with a new face: nothing, draw it, or despawn.
enum class ClockUpdate { keep, draw, despawn };
ClockUpdate clock_update(const std::optional<ClockFace>& drawn, const ClockFace& next, bool assets_loaded);

// The clock: its frame, the seconds in up to two digits and the two marks,
// and in the opening second the start banner.
Result<Bytes> draw_clock(const ClockFace& face, const vram::Vram& vram);

// The result wipe while the match-over countdown is 20 or less: black bands
// closing in from both sides, 8 x (20 - countdown) pixels each (none above
// 20; the whole screen once they meet).
Bytes draw_wipe(std::int32_t countdown);

// How many objects of the arena's stage model make the stage: 3, 4 and 2
// for arenas 0, 1 and 2, never more than the model holds; none above arena 2.
std::optional<std::uint32_t> stage_objects(std::uint8_t arena, std::uint32_t model_objects);

}  // namespace kq::arena
