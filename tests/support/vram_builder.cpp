/*
 * Writes 4-bit texels and palette colours into the VRAM's pixel array, where four texels share one
 * 16-bit pixel. The block and row writers go through put_texels4, so its wrapping and masking hold
 * for them too.
 */
#include "support/vram_builder.hpp"

#include <cstring>

namespace kq::test {

void put_texels4(vram::Vram& vram, std::uint16_t tsb, std::uint32_t u, std::uint32_t v,
                 const std::vector<std::uint8_t>& indices) {
    const vram::TexturePage page(tsb);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // u wraps inside the 256-texel page: four indices from u 254 land on 254, 255, 0 and 1.
        const std::uint32_t uu = (u + static_cast<std::uint32_t>(i)) & 0xffu;
        const std::uint32_t x = (page.x() + uu / 4) % vram::kWidth;
        const std::uint32_t y = (page.y() + (v & 0xffu)) % vram::kHeight;
        std::uint16_t& px = vram.pixels()[y * vram::kWidth + x];
        const std::uint32_t shift = 4 * (uu & 3u);
        // Replaces one nibble and keeps the other three texels: u 6 is in the page's second pixel
        // at shift 8.
        px = static_cast<std::uint16_t>((px & ~(0xfu << shift)) | (indices[i] & 0xfu) << shift);
    }
}

void fill_texels4(vram::Vram& vram, std::uint16_t tsb, std::uint32_t u, std::uint32_t v, std::uint32_t w,
                  std::uint32_t h, std::uint8_t index) {
    for (std::uint32_t row = 0; row < h; ++row) put_texels4(vram, tsb, u, v + row, std::vector<std::uint8_t>(w, index));
}

void put_texel_rows4(vram::Vram& vram, std::uint16_t tsb, std::uint32_t u, std::uint32_t v,
                     const std::vector<const char*>& rows) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<std::uint8_t> indices;
        for (const char* c = rows[r]; *c; ++c) {
            // Characters outside the two ranges count as 0 and still take up a texel.
            std::uint8_t i = 0;
            if (*c >= '0' && *c <= '9') i = static_cast<std::uint8_t>(*c - '0');
            if (*c >= 'a' && *c <= 'f') i = static_cast<std::uint8_t>(*c - 'a' + 10);
            indices.push_back(i);
        }
        put_texels4(vram, tsb, u, v + static_cast<std::uint32_t>(r), indices);
    }
}

void put_clut(vram::Vram& vram, std::uint16_t clut, const std::vector<std::uint16_t>& colours) {
    const vram::ClutWord c(clut);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // x wraps at the VRAM's edge and stays on the same row.
        vram.pixels()[c.y() * vram::kWidth + (c.x() + i) % vram::kWidth] = colours[i];
    }
}

}  // namespace kq::test
