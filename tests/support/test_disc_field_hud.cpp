/*
 * Paints the field HUD's three single-colour sprites and their palettes into a VRAM, and produces
 * the same picture as TIMs by painting a new VRAM and cutting the painted rectangles back out. One
 * painter serves both, so colours and texels cannot differ between them. The cut-out rectangles
 * are written separately, though, and must follow any change to a sprite's place or size.
 */
#include "support/test_disc_field_hud.hpp"

#include "support/tim_builder.hpp"
#include "support/vram_builder.hpp"

namespace kq::test {

namespace {

constexpr std::uint16_t kPanelPage = 5;
constexpr std::uint16_t kDialPage = 30;
// A CLUT word holds x / 16 in its low six bits and y above them: 32006 = 500 * 64 + 6 is the
// palette at (96, 500).
constexpr std::uint16_t kPanelClut = 32006;
constexpr std::uint16_t kDialClut = 31760;
constexpr std::uint16_t kNeedleClut = 31952;

Bytes palette_tim(const vram::Vram& vram, std::uint16_t clut) {
    const vram::ClutWord c(clut);
    return vram_tim(vram, static_cast<std::uint16_t>(c.x()), static_cast<std::uint16_t>(c.y()), 16, 1);
}

}  // namespace

void put_test_disc_field_hud_sprites(vram::Vram& vram) {
    put_clut(vram, kPanelClut, {0, kTestDiscPanelColour});
    fill_texels4(vram, kPanelPage, 0, 236, 75, 8, 1);
    put_clut(vram, kDialClut, {0, kTestDiscDialColour});
    fill_texels4(vram, kDialPage, 208, 215, 48, 40, 1);
    put_clut(vram, kNeedleClut, {0, kTestDiscNeedleColour});
    fill_texels4(vram, kDialPage, 120, 192, 8, 16, 1);
}

Bytes test_disc_field_hud_sprites() {
    vram::Vram vram = vram::new_vram();
    put_test_disc_field_hud_sprites(vram);
    // Four 4-bit texels a VRAM pixel: the frame's 75 texels from u 0 (76),
    // the base's 48 from u 208, the needle's 8 from u 120.
    const vram::TexturePage p5(kPanelPage);
    const vram::TexturePage p30(kDialPage);
    return concat(
        {vram_tim(vram, static_cast<std::uint16_t>(p5.x()), static_cast<std::uint16_t>(p5.y() + 236), 19, 8),
         vram_tim(vram, static_cast<std::uint16_t>(p30.x() + 52), static_cast<std::uint16_t>(p30.y() + 215), 12, 40),
         vram_tim(vram, static_cast<std::uint16_t>(p30.x() + 30), static_cast<std::uint16_t>(p30.y() + 192), 2, 16),
         palette_tim(vram, kPanelClut), palette_tim(vram, kDialClut), palette_tim(vram, kNeedleClut)});
}

}  // namespace kq::test
