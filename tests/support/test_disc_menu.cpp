#include "support/test_disc_menu.hpp"

#include "formats/battle/command_menu.hpp"
#include "support/tim_builder.hpp"
#include "support/vram_builder.hpp"

namespace kq::test {

void put_test_disc_menu_sprites(vram::Vram& vram) {
    using namespace command_menu;
    put_clut(vram, kMenuClut, {0, kTestDiscMenuFrameColour, kTestDiscMenuCursorColour});
    for (const FramePiece& piece : kFramePieces) {
        fill_texels4(vram, kMenuPage, piece.u, kPieceRow, piece.width, kFrameHeight, 1);
    }
    fill_texels4(vram, kMenuPage, kCursorU, kCursorV, kCursorSize, kCursorSize, 2);
}

Bytes test_disc_menu_sprites() {
    vram::Vram vram = vram::new_vram();
    put_test_disc_menu_sprites(vram);
    // Four 4-bit texels a VRAM pixel: the pieces' 61 texels from u 0 and the
    // cursor's 22 from u 64 fit 22 VRAM pixels on the window's 22 rows.
    const vram::TexturePage page(command_menu::kMenuPage);
    const vram::ClutWord clut(command_menu::kMenuClut);
    return concat({vram_tim(vram, static_cast<std::uint16_t>(page.x()),
                            static_cast<std::uint16_t>(page.y() + command_menu::kPieceRow), 22,
                            static_cast<std::uint16_t>(command_menu::kFrameHeight)),
                   vram_tim(vram, static_cast<std::uint16_t>(clut.x()), static_cast<std::uint16_t>(clut.y()), 16, 1)});
}

}  // namespace kq::test
