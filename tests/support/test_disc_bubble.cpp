/*
 * Paints the balloon once in balloon_texels() and hands that picture out as a TIM and as texels in
 * a VRAM, while the sprite record takes its size and place from the same constants, so all three
 * agree.
 */
#include "support/test_disc_bubble.hpp"

#include <vector>

#include "formats/script/bubble.hpp"
#include "support/test_disc_chest.hpp"
#include "support/tim_builder.hpp"

namespace kq::test {

namespace {

constexpr std::uint16_t kSize = 32;

std::vector<std::uint16_t> balloon_texels() {
    std::vector<std::uint16_t> texels(kSize * kSize, 0);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // The centre of 32 texels falls between 15 and 16, so doubling keeps the offsets
            // whole: odd numbers from -31 to 31.
            const int dx = 2 * x + 1 - kSize, dy = 2 * y + 1 - kSize;  // doubled offsets from the centre
            const int d2 = dx * dx + dy * dy;
            // 30 and 26 are doubled radii. At x 15, row 0 gives 1 + 961 = 962 and stays 0, row 1
            // gives 842, the edge, and row 3 gives 626, the body.
            if (d2 > 30 * 30) continue;
            texels[static_cast<std::size_t>(y * kSize + x)] =
                d2 > 26 * 26 ? kTestDiscBalloonEdgeColour : kTestDiscBalloonColour;
        }
    }
    return texels;
}

}  // namespace

Bytes test_disc_balloon_tim() {
    return build_tim(tim16(kTestDiscBalloonTexelX, kTestDiscBalloonTexelY, kSize, kSize, balloon_texels()));
}

void put_test_disc_balloon_texels(vram::Vram& vram) {
    const std::vector<std::uint16_t> texels = balloon_texels();
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            vram.pixels()[(kTestDiscBalloonTexelY + y) * vram::kWidth + kTestDiscBalloonTexelX + x] =
                texels[y * kSize + x];
        }
    }
}

void put_test_disc_bubble(AddressImage& exe) {
    // Sprite record 11 (the balloon): width, height, texture page, u, v, the
    // CLUT's x and y (unused by 15-bit texels), the anchor.
    const std::uint32_t r = bubble::kSpritesAddress + 11 * bubble::kSpriteRecordSize;
    exe.put_u16(r + 8, kSize).put_u16(r + 10, kSize).put_u16(r + 12, kTestDiscChestPage);
    // u 16 in the low byte, v 192 in the high one: 0xc010.
    exe.put_u16(r + 14,
                static_cast<std::uint16_t>((kTestDiscBalloonTexelX - 512) | ((kTestDiscBalloonTexelY - 256) << 8)));
    exe.put_i16(r + 24, kSize / 2).put_i16(r + 26, kSize);
}

}  // namespace kq::test
