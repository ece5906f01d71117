/*
 * Draws two pieces in array order onto one canvas, so the second covers the first where both have
 * a non-zero texel. It walks the destination pixels and maps each back into the piece, which
 * leaves no holes when a piece is enlarged.
 */
#include "formats/text/rotated_sprite.hpp"

#include <cmath>
#include <numbers>

#include "formats/text/dialogue.hpp"

namespace kq::scene_view {

Result<std::vector<std::uint8_t>> render_rotated_sprite(const vram::Vram& vram,
                                                        const std::array<RotatedPiece, 2>& pieces) {
    dialogue::Canvas canvas(dialogue::kScreenWidth, dialogue::kScreenHeight);
    for (const RotatedPiece& piece : pieces) {
        if (piece.scale <= 0 || piece.width == 0 || piece.height == 0) continue;
        const double scale = piece.scale / 4096.0;
        // An angle of 368640 is 90 degrees; c is then 0 and s is 1, so a pixel below the centre
        // reads from the piece's right half and the piece appears turned clockwise.
        const double radians = piece.angle / 4096.0 * std::numbers::pi / 180.0;
        const double c = std::cos(radians);
        const double s = std::sin(radians);
        const double half = 1.5 * scale * piece.width;
        const std::int64_t cx = 160 + std::int64_t{piece.x_offset};
        const std::int64_t cy = 120 + std::int64_t{piece.y_offset};
        const auto reach = static_cast<std::int64_t>(std::ceil(half));
        for (std::int64_t dy = -reach; dy <= reach; ++dy) {
            for (std::int64_t dx = -reach; dx <= reach; ++dx) {
                // This test comes before the texel read, so a piece wholly off the canvas cannot
                // fail.
                if (!canvas.contains(cx + dx, cy + dy)) continue;
                // The pixel's centre back through the rotation and the scale into the piece.
                const double px = static_cast<double>(dx) + 0.5;
                // The half pixel keeps an unturned piece at its exact size: with width 32 and
                // scale 4096, dx -16 gives u 0, dx 15 gives 31 and dx 16 is rejected.
                const double py = static_cast<double>(dy) + 0.5;
                const double tx = (px * c + py * s) / scale;
                const double ty = (-px * s + py * c) / scale;
                const double u = std::floor(tx + piece.width / 2.0);
                const double v = std::floor(ty + piece.height / 2.0);
                if (u < 0 || v < 0 || u >= piece.width || v >= piece.height) continue;
                KQ_TRY(const std::uint16_t texel,
                       vram::sample_texel(vram, piece.page, piece.clut, piece.u + static_cast<std::uint32_t>(u),
                                          piece.v + static_cast<std::uint32_t>(v)));
                if (texel == 0) continue;
                canvas.at(static_cast<std::uint32_t>(cx + dx), static_cast<std::uint32_t>(cy + dy)) =
                    dialogue::opaque(dialogue::texel_colour(texel));
            }
        }
    }
    return dialogue::canvas_to_rgba8(canvas);
}

}  // namespace kq::scene_view
