/*
 * Looks up a move's effect record and computes where a textured effect's image and palette go,
 * keeping no state between calls.
 */
#include "formats/battle/effect_placement.hpp"

namespace kq::scene_view {

std::uint8_t effect_number(const moves::MoveTable* table, std::uint16_t kind, std::uint8_t move) {
    if (table == nullptr || kind > 0xff) return moves::kNoMove;
    return moves::move_for_code(*table, static_cast<std::uint8_t>(kind), move);
}

EffectTexturePlace effect_texture_place(std::uint32_t n) {
    EffectTexturePlace p;
    p.page = 25 + n / 8;
    p.image_x = (p.page % 16) * 64;
    // For n = 9 the page is 26, so the image lies at (640, 288) and v is 32.
    p.image_y = (p.page / 16) * 256 + (n * 32) % 256;
    const std::uint32_t column = (n / 4 + 8) % 64;
    p.clut_x = 16 * column;
    p.clut_y = 488 + 6 * (n % 4);
    p.clut_word = static_cast<std::uint16_t>(0x7a00 + 384 * (n % 4) + column);
    p.v = static_cast<std::uint8_t>((n * 32) % 256);
    return p;
}

}  // namespace kq::scene_view
