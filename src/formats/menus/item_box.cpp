#include "formats/menus/item_box.hpp"

#include <algorithm>

#include "formats/text/dialogue.hpp"

namespace kq::item_box {

Result<IconImage> icon_image(std::uint8_t item, std::uint32_t width, std::uint32_t height,
                             std::span<const std::uint8_t> palette_rows, const vram::Vram& vram) {
    const std::uint32_t row = item < palette_rows.size() ? palette_rows[item] : 0;
    const auto clut = static_cast<std::uint16_t>(kIconClut + 64u * row);
    const std::int32_t drawn_width = (item & 15u) == 15u ? 15 : 16;
    const std::int32_t drawn_height = item >= 240 ? 15 : 16;
    const auto source = static_cast<std::uint16_t>(((item & 15u) * 16u) | ((item >> 4) * 16u) << 8);
    dialogue::Canvas canvas(kIconSide, kIconSide);
    KQ_CHECK(
        dialogue::blit_vram_sprite(canvas, vram, kIconPage, clut, {0, 0, drawn_width, drawn_height}, source, 0x808080));
    const std::vector<std::uint8_t> full = dialogue::canvas_to_rgba8(canvas);
    IconImage icon;
    icon.width = std::min(width, kIconSide);
    icon.height = std::min(height, kIconSide);
    icon.rgba.reserve(std::size_t{icon.width} * icon.height * 4);
    for (std::uint32_t y = 0; y < icon.height; ++y) {
        const auto start = full.begin() + static_cast<std::ptrdiff_t>(y * kIconSide * 4);
        icon.rgba.insert(icon.rgba.end(), start, start + static_cast<std::ptrdiff_t>(icon.width * 4));
    }
    return icon;
}

}  // namespace kq::item_box
