#pragma once
// The item box's item icons: the 16 x 16 cells of the icon sheet on texture
// page 5 (4-bit texels at VRAM x 320, y 0), drawn in the item's own palette.
// The field's item props show the same pictures.

#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/vram.hpp"

namespace kq::item_box {

inline constexpr std::uint16_t kIconPage = 5;
// Palette row p of the icons is the palette word kIconClut + 64 p (VRAM x
// 224, row 488 + p).
inline constexpr std::uint16_t kIconClut = 31246;
inline constexpr std::uint32_t kIconSide = 16;

struct IconImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // rows top to bottom
};

// The icon of `item`: its cell (column item & 15, row item >> 4) drawn with
// its palette row (`palette_rows[item]`, the first palette for an item past
// the table) at neutral tint onto a 16 x 16 picture, 15 wide in the sheet's
// last column and 15 high for items 240 and up (texel 0 stays clear), then
// cropped to width x height (each at most 16). Fails with the texel
// reader's error.
Result<IconImage> icon_image(std::uint8_t item, std::uint32_t width, std::uint32_t height,
                             std::span<const std::uint8_t> palette_rows, const vram::Vram& vram);

}  // namespace kq::item_box
