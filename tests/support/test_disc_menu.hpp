#pragma once
// The battle command window's sprites on the synthetic test disc, in its
// base VRAM file (/ETCDAT/ETCTIM_E.BIN) beside the HUD's: the window's five
// frame pieces and its cursor on texture page 31 with the window's palette.

#include <cstdint>

#include "formats/psx/vram.hpp"
#include "support/disc_builder.hpp"

namespace kq::test {

// Every frame piece's 22 texel rows in colour index 1 of the window's
// palette, the 22 x 22 cursor in index 2.
inline constexpr std::uint16_t kTestDiscMenuFrameColour = 0x6554;   // violet (165, 82, 206)
inline constexpr std::uint16_t kTestDiscMenuCursorColour = 0x3388;  // mint (66, 231, 99)

// Writes the sprites and their palette into `vram`.
void put_test_disc_menu_sprites(vram::Vram& vram);
// The same as TIMs to append to the base VRAM file.
Bytes test_disc_menu_sprites();

}  // namespace kq::test
