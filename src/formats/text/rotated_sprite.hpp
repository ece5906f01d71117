#pragma once
// A sprite drawn turned and scaled about a screen point: two pieces cut from
// the VRAM, drawn into a fresh 320 x 240 picture.

#include <array>
#include <cstdint>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/vram.hpp"

namespace kq::scene_view {

struct RotatedPiece {
    std::uint16_t page = 0;  // texture-page word
    std::uint16_t clut = 0;  // palette word
    std::uint8_t u = 0;      // the piece's corner in its page
    std::uint8_t v = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::int16_t x_offset = 0;  // from the screen centre (160, 120)
    std::int16_t y_offset = 0;
    std::int32_t scale = 0;  // 4096 = 1; a piece with a scale of 0 or less is not drawn
    std::int32_t angle = 0;  // 4096 a degree
};

// The RGBA8 bytes of a 320 x 240 picture with both pieces: each destination
// pixel of the square of half-size 1.5 x scale x width around the piece's
// point is turned back by the angle and scaled into the piece; a texel
// inside it that is not 0 is drawn opaque (5-bit channels widened by bit
// replication). A failing texel read ends the drawing with its error.
Result<std::vector<std::uint8_t>> render_rotated_sprite(const vram::Vram& vram,
                                                        const std::array<RotatedPiece, 2>& pieces);

}  // namespace kq::scene_view
