#pragma once
// The battle HUD's sprites on the synthetic test disc, in its base VRAM file
// (/ETCDAT/ETCTIM_E.BIN) beside its other images: the partner panel's gauge
// frames and digits on texture page 30 with the panel's palette, and the
// callouts' value bar on page 31 with its own palette.

#include <cstdint>

#include "formats/psx/vram.hpp"
#include "support/disc_builder.hpp"

namespace kq::test {

// The gauge frame (104 x 8 texels) in colour index 1 of the panel palette,
// each panel digit's 7 x 11 cell in index 2; the value bar (168 x 3) in
// index 1 of its palette, a mid grey that the bar's tint turns green at full
// HP.
inline constexpr std::uint16_t kTestDiscHudFrameColour = 0x7c1f;  // magenta
inline constexpr std::uint16_t kTestDiscHudDigitColour = 0x03ff;  // yellow
inline constexpr std::uint16_t kTestDiscHudBarColour = 0x4210;    // grey 16 of 31

// Writes the sprites and their two palettes into `vram`.
void put_test_disc_hud_sprites(vram::Vram& vram);
// The same as TIMs to append to the base VRAM file.
Bytes test_disc_hud_sprites();

}  // namespace kq::test
