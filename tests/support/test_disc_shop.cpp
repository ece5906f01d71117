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

// An item's cell on the item icons' page.
constexpr std::uint32_t icon_u(std::uint8_t item) { return (item & 15u) * 16u; }
constexpr std::uint32_t icon_v(std::uint8_t item) { return (item >> 4) * 16u; }

// The item box's counts: the multiplication sign at (128, 156) and the
// digits from (137, 156), 6 apart, on texture page 30 with the palette at
// word 30992 (as the item box draws them).
constexpr std::uint16_t kCountPage = 30;
constexpr std::uint16_t kCountClut = 30992;
constexpr std::uint32_t kSignU = 128;
constexpr std::uint32_t kCountV = 156;
constexpr std::uint32_t kDigitU = 137;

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
    put_clut(vram, dialogue::kItemIconClut, {0, kTestDiscIconColour, kTestDiscSecondIconColour});
    fill_texels4(vram, dialogue::kItemIconPage, icon_u(kTestDiscIconItem), icon_v(kTestDiscIconItem), 16, 16, 1);
    fill_texels4(vram, dialogue::kItemIconPage, icon_u(kTestDiscSecondIconItem), icon_v(kTestDiscSecondIconItem), 16,
                 16, 2);
    put_clut(vram, kCountClut, {0, kTestDiscCountColour});
    for (std::uint32_t i = 0; i < 8; ++i) {
        fill_texels4(vram, kCountPage, kSignU + i, kCountV + i, 1, 1, 1);
        fill_texels4(vram, kCountPage, kSignU + 7 - i, kCountV + i, 1, 1, 1);
    }
    for (std::uint32_t d = 0; d < 10; ++d) fill_texels4(vram, kCountPage, kDigitU + 6 * d, kCountV, 6, d + 1, 1);
}

Bytes test_disc_shop_sprites() {
    vram::Vram vram = vram::new_vram();
    put_test_disc_shop_sprites(vram);
    // The page's rows 162..203 from u 0 to 127 (32 VRAM pixels), the icons'
    // 16 x 16 cells (4 VRAM pixels each), and the count strip's 10 rows from
    // u 128 to 199 (18 VRAM pixels).
    const vram::TexturePage shop(dialogue::kShopSpritePage);
    const vram::TexturePage icons(dialogue::kItemIconPage);
    const vram::TexturePage counts(kCountPage);
    const auto icon_cell = [&](std::uint8_t item) {
        return vram_tim(vram, static_cast<std::uint16_t>(icons.x() + icon_u(item) / 4),
                        static_cast<std::uint16_t>(icons.y() + icon_v(item)), 4, 16);
    };
    return concat(
        {vram_tim(vram, static_cast<std::uint16_t>(shop.x()), static_cast<std::uint16_t>(shop.y() + 162), 32, 42),
         icon_cell(kTestDiscIconItem), icon_cell(kTestDiscSecondIconItem),
         vram_tim(vram, static_cast<std::uint16_t>(counts.x() + kSignU / 4),
                  static_cast<std::uint16_t>(counts.y() + kCountV), 18, 10),
         palette_tim(vram, dialogue::kShopHeaderClut), palette_tim(vram, dialogue::kShopCardClut),
         palette_tim(vram, dialogue::kItemIconClut), palette_tim(vram, kCountClut)});
}

}  // namespace kq::test
