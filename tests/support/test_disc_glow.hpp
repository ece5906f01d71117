#pragma once
// The glow texels of the test disc's fixed images (ETCTIM_E.BIN): a 4-bit
// image on texture page 0x1c (VRAM x 768, y 256) covering u 0 to 95, v 160
// to 175, every texel index 1, with two palettes at (192, 489) and (192,
// 490): CLUT words 0x7a4c (the buff's particles and burst, the kind-1 glows)
// and 0x7a8c (the other glows). Index 1 is kTestDiscGlowTexel in the first
// and kTestDiscOtherGlowTexel in the second.

#include <cstdint>

#include "formats/psx/vram.hpp"
#include "support/disc_builder.hpp"

namespace kq::test {

inline constexpr std::uint16_t kTestDiscGlowTexel = 0x318c;       // grey 12
inline constexpr std::uint16_t kTestDiscOtherGlowTexel = 0x03ff;  // yellow: red and green 31
Bytes test_disc_glow_tim();
// Writes the image's texels and palettes into `vram` as an upload of it would.
void put_test_disc_glow_texels(vram::Vram& vram);

}  // namespace kq::test
