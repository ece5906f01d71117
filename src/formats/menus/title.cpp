#include "formats/menus/title.hpp"

#include "base/bytes.hpp"

namespace kq::title {

void place_page_sprites(std::span<const std::uint8_t> sprites, std::size_t first_index, std::uint8_t mode,
                        std::uint8_t submode, std::uint8_t selection, std::vector<TitleSpriteEntry>& out) {
    const std::size_t count = sprites.size() / kPageSpriteSize;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t* s = sprites.data() + kPageSpriteSize * k;
        const std::size_t e = first_index + k;
        TitleSpriteEntry entry{
            .x = s[6] + 70,
            .y = s[7] + 50,
            .width = s[4],
            .height = s[5],
            .clut_row = static_cast<std::int16_t>(bytes::le16(s)),
            .u = s[2],
            .v = s[3],
            .brightness = 128,
        };
        const bool selected_top = e == std::size_t{selection} + 1;
        const bool selected_bottom = e == std::size_t{selection} + 4;
        if (e >= 1 && e <= 3) {
            if (submode == 1) {
                if (!selected_top) {
                    entry.clut_row = 499;
                    entry.u = static_cast<std::uint8_t>(entry.u + 40);
                }
            } else if (selected_top) {
                entry.u = static_cast<std::uint8_t>(entry.u + 40 * mode);
                if (e == 3 && mode == 1) entry.clut_row = 495;
            } else {
                entry.brightness = 64;
            }
        } else if (e >= 4 && e <= 6) {
            if (!selected_bottom) entry.clut_row = submode == 1 ? 492 : 501;
        } else if (e == 7) {
            entry.x += 56 * selection;
        }
        out.push_back(entry);
    }
}

}  // namespace kq::title
