#pragma once
// The shop's sprites on the synthetic test disc, in its base VRAM file
// (/ETCDAT/ETCTIM_E.BIN) beside its other images: the header sprites of
// shop_sprites.hpp, the card icons of the five classes and the icon of the
// keeper's first item, each on the shop's texture page with its palette.

#include <cstdint>

#include "formats/psx/vram.hpp"
#include "support/disc_builder.hpp"

namespace kq::test {

// The item whose icon the disc holds (the keeper's first item), drawn in
// palette row 0 of the item icons, colour index 1.
inline constexpr std::uint8_t kTestDiscIconItem = 0x26;
inline constexpr std::uint16_t kTestDiscIconColour = 0x7fe0;
// The card icons' colours by class, 0..4 (index class + 1 of the card
// palette).
inline constexpr std::uint16_t kTestDiscCardColours[5] = {0x001f, 0x03e0, 0x7c00, 0x03ff, 0x7c1f};

// Writes the sprites and their three palettes into `vram`.
void put_test_disc_shop_sprites(vram::Vram& vram);
// The same as TIMs to append to the base VRAM file: the header and card rows
// of the page, the item's icon cell and the three palettes.
Bytes test_disc_shop_sprites();

}  // namespace kq::test
