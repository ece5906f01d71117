#include "support/test_disc_shop.hpp"

#include <vector>

#include "formats/psx/vram.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/text/shop_screens.hpp"
#include "support/shop_sprites.hpp"
#include "support/tim_builder.hpp"
#include "support/vram_builder.hpp"

namespace kq::test {

namespace {

// The icon's cell on the item icons' page.
constexpr std::uint32_t kIconU = (kTestDiscIconItem & 15u) * 16u;
constexpr std::uint32_t kIconV = (kTestDiscIconItem >> 4) * 16u;

// A palette's 16 entries as a TIM.
Bytes palette_tim(const vram::Vram& vram, std::uint16_t clut) {
    const vram::ClutWord c(clut);
    return vram_tim(vram, static_cast<std::uint16_t>(c.x()), static_cast<std::uint16_t>(c.y()), 16, 1);
}

}  // namespace

void put_test_disc_shop_sprites(vram::Vram& vram) {
    put_shop_header_sprites(vram);
    put_clut(vram, dialogue::kShopCardClut,
             {0, kTestDiscCardColours[0], kTestDiscCardColours[1], kTestDiscCardColours[2], kTestDiscCardColours[3],
              kTestDiscCardColours[4]});
    for (std::uint8_t r = 0; r < 5; ++r) {
        fill_texels4(vram, dialogue::kShopSpritePage, 12u * r, 192, 12, 12, static_cast<std::uint8_t>(r + 1));
    }
    put_clut(vram, dialogue::kItemIconClut, {0, kTestDiscIconColour});
    fill_texels4(vram, dialogue::kItemIconPage, kIconU, kIconV, 16, 16, 1);
}

Bytes test_disc_shop_sprites() {
    vram::Vram vram = vram::new_vram();
    put_test_disc_shop_sprites(vram);
    // The page's rows 162..203 from u 0 to 127 (32 VRAM pixels), and the
    // icon's 16 x 16 cell (4 VRAM pixels).
    const vram::TexturePage shop(dialogue::kShopSpritePage);
    const vram::TexturePage icons(dialogue::kItemIconPage);
    return concat(
        {vram_tim(vram, static_cast<std::uint16_t>(shop.x()), static_cast<std::uint16_t>(shop.y() + 162), 32, 42),
         vram_tim(vram, static_cast<std::uint16_t>(icons.x() + kIconU / 4),
                  static_cast<std::uint16_t>(icons.y() + kIconV), 4, 16),
         palette_tim(vram, dialogue::kShopHeaderClut), palette_tim(vram, dialogue::kShopCardClut),
         palette_tim(vram, dialogue::kItemIconClut)});
}

}  // namespace kq::test
