#pragma once
// Writes texels and palettes straight into an emulated VRAM for tests of
// sprite copies and the fixed captures.

#include <cstdint>
#include <vector>

#include "formats/psx/vram.hpp"

namespace kq::test {

// 4-bit palette indices at (u.., v) of the 4-bit page `tsb`, one row.
void put_texels4(vram::Vram& vram, std::uint16_t tsb, std::uint32_t u, std::uint32_t v,
                 const std::vector<std::uint8_t>& indices);
// A w x h block of one 4-bit index from (u, v) on.
void fill_texels4(vram::Vram& vram, std::uint16_t tsb, std::uint32_t u, std::uint32_t v, std::uint32_t w,
                  std::uint32_t h, std::uint8_t index);
// Rows of '0'..'9', 'a'..'f' indices ('.' is 0) from (u, v) on.
void put_texel_rows4(vram::Vram& vram, std::uint16_t tsb, std::uint32_t u, std::uint32_t v,
                     const std::vector<const char*>& rows);
// Palette colours from the CLUT word's position on.
void put_clut(vram::Vram& vram, std::uint16_t clut, const std::vector<std::uint16_t>& colours);

}  // namespace kq::test
