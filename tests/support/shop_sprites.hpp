#pragma once
// The shop screens' header sprites for tests: each of the seven sources on
// the shop's texture page, seven rows high, filled with its own index of the
// header palette, written into an emulated VRAM with that palette.

#include <cstdint>

#include "formats/psx/vram.hpp"

namespace kq::test {

struct ShopSpriteSource {
    std::uint32_t u, v, width;
    std::uint8_t index;
};
inline constexpr ShopSpriteSource kShopHeaderSources[] = {{0, 162, 20, 1},  {20, 162, 20, 2}, {40, 162, 12, 3},
                                                          {52, 162, 20, 4}, {56, 176, 20, 5}, {80, 176, 20, 6},
                                                          {100, 176, 22, 7}};
// The header palette by index.
inline constexpr std::uint16_t kShopHeaderColours[] = {0, 0x001f, 0x03e0, 0x7c00, 0x03ff, 0x7c1f, 0x7fe0, 0x4210};

void put_shop_header_sprites(vram::Vram& vram);

}  // namespace kq::test
