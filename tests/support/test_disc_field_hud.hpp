#pragma once
// The field HUD's sprites on the synthetic test disc, in its base VRAM file
// (/ETCDAT/ETCTIM_E.BIN) beside its other images: the gauge panel's frame
// on texture page 5, and the dial's base and its needle on page 30, each in
// colour index 1 of its own palette.

#include <cstdint>

#include "formats/psx/vram.hpp"
#include "support/disc_builder.hpp"

namespace kq::test {

// The panel frame (75 x 8 texels at (0, 236), CLUT 32006), the dial base
// (48 x 40 at (208, 215), CLUT 31760) and the needle (8 x 16 at (120, 192),
// CLUT 31952).
inline constexpr std::uint16_t kTestDiscPanelColour = 0x7fe0;   // cyan
inline constexpr std::uint16_t kTestDiscDialColour = 0x001f;    // red
inline constexpr std::uint16_t kTestDiscNeedleColour = 0x03ff;  // yellow

// Writes the three sprites and their palettes into `vram`.
void put_test_disc_field_hud_sprites(vram::Vram& vram);
// The same as TIMs to append to the base VRAM file.
Bytes test_disc_field_hud_sprites();

}  // namespace kq::test
