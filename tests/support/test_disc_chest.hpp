#pragma once
// The test disc's chest: TAKA.TMD as a body and a lid hung on it, both
// textured with 15-bit texels of ETCTIM_E.BIN, and the MAPHEAD section that
// places a chest before the tamer on map 15.

#include <cstdint>

#include "formats/psx/vram.hpp"
#include "support/disc_builder.hpp"
#include "support/script_builder.hpp"

namespace kq::test {

// The chest's texels: a 16 x 16 picture at VRAM (512, 448), on texture page
// 8 + 16 (x 512, y 256) at u 0..15, v 192..207, in 15-bit colour. Its rows
// 0..7 are the body's colour, rows 8..15 the lid's.
inline constexpr std::uint16_t kTestDiscChestTexelX = 512;
inline constexpr std::uint16_t kTestDiscChestTexelY = 448;
inline constexpr std::uint16_t kTestDiscChestPage = 8 | (1 << 4) | (2 << 7);
inline constexpr std::uint16_t kTestDiscChestBodyColour = 0x4010;  // purple
inline constexpr std::uint16_t kTestDiscChestLidColour = 0x03f0;   // lime

// The chest's size: a box kTestDiscChestWidth wide along x and deep along z,
// kTestDiscChestHeight high, its lid a square kTestDiscChestLidRise above.
inline constexpr std::int16_t kTestDiscChestWidth = 200;
inline constexpr std::int16_t kTestDiscChestHeight = 120;
inline constexpr std::int16_t kTestDiscChestLidRise = 10;

// MAPHEAD section 71: SPAWN_CHEST of item kTestDiscChestItem at (x, z),
// facing 0 (its front tile four rows towards -z), trigger
// kTestDiscChestTrigger (set once its item is taken).
inline constexpr std::uint16_t kTestDiscChestSection = 71;
inline constexpr std::uint8_t kTestDiscChestItem = 0x26;
inline constexpr std::int16_t kTestDiscChestX = 0;
inline constexpr std::int16_t kTestDiscChestZ = 700;
inline constexpr std::uint16_t kTestDiscChestTrigger = 702;

// The two-object model; object 0's first vertex is (first_x, 0, 0).
Bytes test_disc_chest_tmd(std::int16_t first_x);
// The chest's texels as a TIM of ETCTIM_E.BIN, and put into a VRAM.
Bytes test_disc_chest_tim();
void put_test_disc_chest_texels(vram::Vram& vram);
void add_chest_section(ScriptBuilder& script);

}  // namespace kq::test
