#pragma once
// Fixtures of the two status views: a VRAM whose status pages (5 and 24) hold
// a known texel pattern and whose palette rows (480..511, left of page 24)
// hold known colours,
// so a test can say which texel through which palette a pixel shows; and the
// tables of both views in the shapes the boot executable stores them, laid
// out like a status screen, with plain texts in the game's character codes.

#include <cstdint>

#include "formats/menus/player_view.hpp"
#include "formats/menus/zendrak_view.hpp"
#include "formats/psx/vram.hpp"

namespace kq::test {

// The palette index at (u, v) of pages 5 and 24 (never 0).
std::uint32_t status_texel(std::uint32_t u, std::uint32_t v);
// Entry `index` of the palette at CLUT word `clut` (entry 0 is 0, clear).
std::uint16_t status_colour(std::uint16_t clut, std::uint32_t index);
// The opaque colour (0x00BBGGRR) that texel (u, v) shows through `clut`.
std::uint32_t status_sprite_colour(std::uint16_t clut, std::uint32_t u, std::uint32_t v);

vram::Vram status_view_vram();

// The window both views are shown in.
inline constexpr dialogue::PixelRect kStatusWindow{8, 8, 304, 224};

zendrak_view::ZendrakViewTables creature_view_tables();
player_view::PlayerViewTables tamer_view_tables();

}  // namespace kq::test
