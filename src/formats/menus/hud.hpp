#pragma once
// The field's heads-up display and the pause screen. The HUD is two gauge
// panels at the bottom of the screen and a dial cluster at the top, drawn
// from sprites of the emulated VRAM into a fresh 320 x 240 RGBA8 picture;
// the pause screen is a small window with a caption over the darkened
// scene. Positions of the HUD are relative to the screen centre (160, 120).

#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/vram.hpp"
#include "formats/text/font.hpp"

namespace kq::hud {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kWidth = 320;
inline constexpr std::uint32_t kHeight = 240;

// What the scene shows in the HUD this frame.
struct HudState {
    std::int16_t dial_x = 0;
    std::int16_t panel_x = 0;
    std::uint16_t frame = 0;        // picks the dial marker's place and the pose half
    std::int16_t dial_step = 0;     // the needle's turn in steps of 6 degrees
    std::int16_t first_gauge = 0;   // -100..100; below 0 the gauge turns
    std::int16_t second_gauge = 0;  // 0..99; from 50 on the gauge turns
    std::uint8_t pose = 0;          // its low two bits pick the pose

    bool operator==(const HudState&) const = default;
};

// Copies w x h texels from (u, v) of page `page` (u and v wrap at 256) so
// that texel (u + i, v + j) lands on pixel (x + 160 + i, y + 120 + j) of
// the 320 x 240 RGBA8 picture; pixels off the picture and texels of value
// 0 are skipped, nothing is drawn for a size of 0 or less. A failed texel
// read ends the copy and is returned.
Status blit_sprite_centred(Bytes& image, const vram::Vram& vram, std::int32_t x, std::int32_t y, std::int32_t w,
                           std::int32_t h, std::uint8_t u, std::uint8_t v, std::uint16_t page, std::uint16_t clut);

// The dial's needle: the 8 x 16 sprite at (120, 192) of page 30 turned by
// `step` x 6 degrees about (column + 160, 54), into the 32 x 33 area from
// (column + 144, 38).
Status draw_rotated_sprite(Bytes& image, const vram::Vram& vram, std::int32_t column, std::int32_t step);

// The HUD of `state` as a fresh picture, or the first failed texel read.
Result<Bytes> render(const vram::Vram& vram, const HudState& state);

// The pause screen: the whole screen darkened to half, a 52 x 24 window at
// (134, 106) and the caption (two-byte codes up to its first zero byte) at
// (140, 112) in the font's first tint.
Bytes draw_pause(const font::Font& font, std::span<const std::uint8_t> caption);

}  // namespace kq::hud
