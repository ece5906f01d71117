// The item icons: the cell, its palette row, the short cells at the sheet's
// right and bottom edges, and the crop.
#include "formats/menus/item_box.hpp"

#include <gtest/gtest.h>

#include "support/vram_builder.hpp"

namespace kq::item_box {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

Rgba at(const IconImage& icon, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * icon.width + x) * 4;
    return {icon.rgba[i], icon.rgba[i + 1], icon.rgba[i + 2], icon.rgba[i + 3]};
}

// Every texel of the sheet is index 1; palette row p gives index 1 the
// colour red 8 p.
vram::Vram sheet() {
    vram::Vram vram;
    for (std::uint32_t v = 0; v < 256; ++v) test::put_texels4(vram, kIconPage, 0, v, std::vector<std::uint8_t>(256, 1));
    for (std::uint16_t p = 0; p < 4; ++p) {
        test::put_clut(vram, static_cast<std::uint16_t>(kIconClut + 64 * p), {0, static_cast<std::uint16_t>(p + 1)});
    }
    return vram;
}

TEST(ItemIcon, CellsPalettesAndCrop) {
    const vram::Vram vram = sheet();
    const std::vector<std::uint8_t> rows = {0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
    const auto red = [](std::uint16_t five) {
        return Rgba{static_cast<std::uint8_t>(five << 3 | five >> 2), 0, 0, 255};
    };
    const Rgba clear = {0, 0, 0, 0};
    const struct {
        std::uint8_t item;
        std::uint32_t width, height;
        Rgba last_column, last_row, inside;
    } cases[] = {
        {1, 16, 16, red(2), red(2), red(2)},   // palette row 1
        {15, 16, 16, clear, red(3), red(3)},   // the sheet's last column is 15 wide
        {15, 15, 15, red(3), red(3), red(3)},  // ... and cropped to 15 x 15 shows no gap
        {240, 16, 16, red(1), clear, red(1)},  // the last row is 15 high; past the table: row 0
        {255, 16, 16, clear, clear, red(1)},  {3, 20, 99, red(4), red(4), red(4)},  // a crop is at most 16
    };
    for (const auto& c : cases) {
        const IconImage icon = icon_image(c.item, c.width, c.height, rows, vram).value();
        const std::uint32_t w = std::min(c.width, 16u), h = std::min(c.height, 16u);
        ASSERT_EQ(icon.width, w) << int(c.item);
        ASSERT_EQ(icon.height, h) << int(c.item);
        ASSERT_EQ(icon.rgba.size(), std::size_t{w} * h * 4) << int(c.item);
        EXPECT_EQ(at(icon, w - 1, 0), c.last_column) << int(c.item);
        EXPECT_EQ(at(icon, 0, h - 1), c.last_row) << int(c.item);
        EXPECT_EQ(at(icon, 5, 5), c.inside) << int(c.item);
    }
}

}  // namespace
}  // namespace kq::item_box
