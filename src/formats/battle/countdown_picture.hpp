#pragma once
// The death countdown over a downed partner, drawn in software from the
// emulated VRAM: a ring turning with the countdown's frames and, over it,
// the countdown's glyph, both scaled by its pulse and lifted by its rise.

#include <array>
#include <cstdint>
#include <vector>

#include "base/error.hpp"
#include "formats/battle/driver_helpers.hpp"
#include "formats/psx/vram.hpp"

namespace kq::scene_view {

// A sprite's texel rectangle on kCountdownPage.
struct CountdownSprite {
    std::int32_t u = 0;
    std::int32_t v = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Where the sprites lie: the glyph's three frames (glyphs kPopupGlyph,
// + 1 and + 2) and the ring; to be checked on a real disc.
inline constexpr std::uint16_t kCountdownPage = 30;  // VRAM (896, 256), 4-bit texels
inline constexpr std::array<CountdownSprite, 3> kCountdownGlyphs = {
    {{0, 192, 32, 32}, {32, 192, 32, 32}, {64, 192, 32, 32}}};
inline constexpr CountdownSprite kCountdownRing{96, 192, 48, 48};
// The ring's turn a frame, 4096 a whole turn; the glyph stays upright.
inline constexpr std::int32_t kCountdownRingTurn = 64;

// The palettes: entry k for the glyph's frame k, entry 3 for the ring.
using CountdownCluts = std::array<std::uint16_t, 4>;
// The palette words the field passes in; to be checked on a real disc.
inline constexpr CountdownCluts kCountdownCluts = {31248, 31249, 31250, 31251};

// The countdown on a fresh 320 x 240 canvas as RGBA8: both sprites centred
// on (x, y - rise) from the screen's centre (the rise in 16.16), each
// scaled by scale / 4096 about its middle, the ring turned by the frame
// counter; texel 0 is transparent, pixels off the screen are dropped. A
// glyph outside its three frames leaves the glyph out. A failed texel read
// is returned.
Result<std::vector<std::uint8_t>> render_countdown(const Popup& countdown, const vram::Vram& vram,
                                                   const CountdownCluts& cluts);

}  // namespace kq::scene_view
