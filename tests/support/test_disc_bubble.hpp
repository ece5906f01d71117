#pragma once
// The test disc's mood bubble: the balloon's sprite record in the boot
// executable (the symbols' records stay zero and every frame list is a
// single entry without a symbol, so the balloon is all a bubble shows) and
// its texels in ETCTIM_E.BIN.

#include <cstdint>

#include "formats/psx/vram.hpp"
#include "support/disc_builder.hpp"
#include "support/exe_builder.hpp"

namespace kq::test {

// The balloon: 32 x 32 15-bit texels at VRAM (528, 448), on texture page
// 8 + 16 (x 512, y 256) at u 16..47, v 192..223, anchored at the middle of
// its bottom row. A disc of radius 15 in kTestDiscBalloonColour, its outer
// ring in kTestDiscBalloonEdgeColour, texel 0 (transparent) outside it.
inline constexpr std::uint16_t kTestDiscBalloonTexelX = 528;
inline constexpr std::uint16_t kTestDiscBalloonTexelY = 448;
inline constexpr std::uint16_t kTestDiscBalloonColour = 0x5294;      // light grey
inline constexpr std::uint16_t kTestDiscBalloonEdgeColour = 0x001f;  // red

Bytes test_disc_balloon_tim();
void put_test_disc_balloon_texels(vram::Vram& vram);
void put_test_disc_bubble(AddressImage& exe);

}  // namespace kq::test
