/*
 * Makes the glow image twice, once as a TIM and once as direct writes into a VRAM. The two share
 * only the constants, so a changed texel or palette entry must be changed in both.
 */
#include "support/test_disc_glow.hpp"

#include <vector>

#include "support/tim_builder.hpp"

namespace kq::test {

namespace {

constexpr std::uint16_t kX = 768, kY = 256 + 160, kWidth = 96, kHeight = 16, kClutX = 192, kClutY = 489;

}  // namespace

Bytes test_disc_glow_tim() {
    // Two 16-entry palettes end to end: entry 17 is index 1 of the second, on VRAM row 490.
    std::vector<std::uint16_t> palettes(32, 0);
    palettes[1] = kTestDiscGlowTexel;
    palettes[16 + 1] = kTestDiscOtherGlowTexel;
    return build_tim(tim4(kX, kY, kWidth, kHeight, std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight, 1), kClutX,
                          kClutY, palettes));
}

void put_test_disc_glow_texels(vram::Vram& vram) {
    // Four 4-bit texels a VRAM word, every one index 1.
    for (std::uint32_t y = kY; y < kY + kHeight; ++y) {
        for (std::uint32_t x = kX; x < kX + kWidth / 4; ++x) vram.pixels()[y * vram::kWidth + x] = 0x1111;
    }
    vram.pixels()[kClutY * vram::kWidth + kClutX + 1] = kTestDiscGlowTexel;
    vram.pixels()[(kClutY + 1) * vram::kWidth + kClutX + 1] = kTestDiscOtherGlowTexel;
}

}  // namespace kq::test
