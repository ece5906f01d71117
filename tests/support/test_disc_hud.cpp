/*
 * Paints the battle HUD's frame, digit strip and value bar with their palettes into a VRAM, then
 * cuts those areas out again as TIMs when the disc needs them as file data. The painter has to run
 * before the cutting, which only reads what is already in the VRAM.
 */
#include "support/test_disc_hud.hpp"

#include "formats/battle/battle_hud.hpp"
#include "support/tim_builder.hpp"
#include "support/vram_builder.hpp"

namespace kq::test {

namespace {

Bytes palette_tim(const vram::Vram& vram, std::uint16_t clut) {
    const vram::ClutWord c(clut);
    return vram_tim(vram, static_cast<std::uint16_t>(c.x()), static_cast<std::uint16_t>(c.y()), 16, 1);
}

}  // namespace

void put_test_disc_hud_sprites(vram::Vram& vram) {
    using namespace battle_hud;
    // Index 0 keeps the colour word 0, which the PlayStation does not draw in a textured sprite,
    // so unpainted texels stay see-through.
    put_clut(vram, kPanelClut, {0, kTestDiscHudFrameColour, kTestDiscHudDigitColour});
    fill_texels4(vram, kPage30, 128, 168, 104, 8, 1);
    // Ten digit cells of 7 texels side by side, painted as one block since they share a colour.
    fill_texels4(vram, kPage30, 0, 172, 70, 11, 2);
    put_clut(vram, kValueBarClut, {0, kTestDiscHudBarColour});
    fill_texels4(vram, kPage31, 88, 236, 168, 3, 1);
}

Bytes test_disc_hud_sprites() {
    vram::Vram vram = vram::new_vram();
    put_test_disc_hud_sprites(vram);
    // Four 4-bit texels a VRAM pixel: the frame's 104 texels from u 128, the
    // digit strip's 70 from u 0 (rounded up to 72), the bar's 168 from u 88.
    const vram::TexturePage p30(battle_hud::kPage30);
    const vram::TexturePage p31(battle_hud::kPage31);
    return concat(
        {vram_tim(vram, static_cast<std::uint16_t>(p30.x() + 32), static_cast<std::uint16_t>(p30.y() + 168), 26, 8),
         vram_tim(vram, static_cast<std::uint16_t>(p30.x()), static_cast<std::uint16_t>(p30.y() + 172), 18, 11),
         vram_tim(vram, static_cast<std::uint16_t>(p31.x() + 22), static_cast<std::uint16_t>(p31.y() + 236), 42, 3),
         palette_tim(vram, battle_hud::kPanelClut), palette_tim(vram, battle_hud::kValueBarClut)});
}

}  // namespace kq::test
