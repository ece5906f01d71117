/*
 * Loads the header palette, then paints each source rectangle with one palette index, so a drawn
 * pixel's colour tells which source it came from.
 */
#include "support/shop_sprites.hpp"

#include <vector>

#include "formats/text/shop_screens.hpp"
#include "support/vram_builder.hpp"

namespace kq::test {

void put_shop_header_sprites(vram::Vram& vram) {
    put_clut(vram, dialogue::kShopHeaderClut, {std::begin(kShopHeaderColours), std::end(kShopHeaderColours)});
    for (const ShopSpriteSource& s : kShopHeaderSources) {
        fill_texels4(vram, dialogue::kShopSpritePage, s.u, s.v, s.width, 7, s.index);
    }
}

}  // namespace kq::test
