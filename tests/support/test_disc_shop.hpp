#pragma once
// The shop's and the item lists' sprites on the synthetic test disc, in its
// base VRAM file (/ETCDAT/ETCTIM_E.BIN) beside its other images: the header
// sprites of shop_sprites.hpp, the card icons of the five classes, the icons
// of the keeper's first item and of a second item, each on the shop's texture
// page with its palette, and the item box's multiplication sign and digits.

#include <cstdint>

#include "formats/psx/vram.hpp"
#include "support/disc_builder.hpp"

namespace kq::test {

// The item whose icon the disc holds (the keeper's first item), drawn in
// palette row 0 of the item icons, colour index 1.
inline constexpr std::uint8_t kTestDiscIconItem = 0x26;
inline constexpr std::uint16_t kTestDiscIconColour = 0x7fe0;
// The second item with an icon (the second bait), colour index 2 of palette
// row 0.
inline constexpr std::uint8_t kTestDiscSecondIconItem = 0x27;
inline constexpr std::uint16_t kTestDiscSecondIconColour = 0x001f;
// The item box's counts: digit d of the sprite page's digit strip is a bar
// d + 1 rows high over the 6 x 10 cell, so a picture tells the digits apart;
// the multiplication sign is an 8 x 8 diagonal cross. Both in colour index 1
// of their palette.
inline constexpr std::uint16_t kTestDiscCountColour = 0x7fff;
// The card icons' colours by class, 0..4 (index class + 1 of the card
// palette).
inline constexpr std::uint16_t kTestDiscCardColours[5] = {0x001f, 0x03e0, 0x7c00, 0x03ff, 0x7c1f};

// Writes the sprites and their three palettes into `vram`.
void put_test_disc_shop_sprites(vram::Vram& vram);
// The same as TIMs to append to the base VRAM file: the header and card rows
// of the page, the items' icon cells, the sign and digit strip and the four
// palettes.
Bytes test_disc_shop_sprites();

}  // namespace kq::test
