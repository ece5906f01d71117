#pragma once
// Where a field battle's move effects lie: the effect record a fighter's
// move slot code names, and the place in the battle's own VRAM copy that the
// n-th effect with a texture block takes for its image and its palette.

#include <cstdint>

#include "formats/battle/moves.hpp"

namespace kq::scene_view {

// The effect record of move code `move` for creature kind `kind`: 255 for no
// move, 112 for kind 60's move 60, 255 for a kind past the move table or a
// code outside 46..61, otherwise the kind's row entry for the code. No table
// gives 255.
std::uint8_t effect_number(const moves::MoveTable* table, std::uint16_t kind, std::uint8_t move);

// The n-th textured effect (counting from 0): its texture page 25 + n / 8,
// the image at ((page % 16) * 64, (page / 16) * 256 + (n * 32) % 256), the
// palette at (16 * ((n / 4 + 8) % 64), 488 + 6 * (n % 4)) whose CLUT word is
// 0x7a00 + 384 * (n % 4) + (n / 4 + 8) % 64, and the UV offset (0,
// (n * 32) % 256). From n = 56 on the image lies below the VRAM.
struct EffectTexturePlace {
    std::uint32_t page = 0;
    std::uint32_t image_x = 0;
    std::uint32_t image_y = 0;
    std::uint32_t clut_x = 0;
    std::uint32_t clut_y = 0;
    std::uint16_t clut_word = 0;
    std::uint8_t u = 0;
    std::uint8_t v = 0;

    bool operator==(const EffectTexturePlace&) const = default;
};
EffectTexturePlace effect_texture_place(std::uint32_t n);

}  // namespace kq::scene_view
