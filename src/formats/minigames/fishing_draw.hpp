#pragma once
// The pictures of fishing, drawn in software onto 320 x 240 canvases: the
// layer over the field view while fishing (fish shadows, the hooked fish,
// water rings, the marks over the fish, the lure, the line, the bait icon
// at the float, the reel gauge and the message panel) and the bait menu.
// Sprites come from the fishing data's sprite table and are read from the
// spot's copy of the VRAM; world points are projected through the map
// camera. Each renderer returns RGBA8 bytes or the texel reader's error.

#include <array>
#include <cstdint>
#include <optional>

#include "base/error.hpp"
#include "formats/minigames/fishing.hpp"

namespace kq::fishing {

// The four corners of a quad on the screen: top-left, top-right,
// bottom-left, bottom-right.
using Corners = std::array<Point2, 4>;

// Blend modes of a sprite.
inline constexpr std::uint8_t kBlendOpaque = 0;
inline constexpr std::uint8_t kBlendLight = 1;   // brightens by the texel's brightness (rings)
inline constexpr std::uint8_t kBlendShadow = 2;  // darkens by twice its brightness (fish shadows)

// The corners of the sprite around its anchor at the scale pair (4096 =
// 1.0): x0 = (-sx anchor_x) >> 12, x1 = (sx (width - anchor_x)) >> 12, and
// y likewise.
Corners sprite_corners(const FishingSprite& sprite, std::int32_t sx, std::int32_t sy);

// The sprite's texels stretched over the quad as two triangles, (P0, P1,
// P2) and (P1, P3, P2); a triangle of less than half a pixel, one wider than
// 640 or higher than 480, or one wholly off the canvas is skipped. Texel 0
// is clear; the colour is the texel's times the tint (0x80 = 1.0), written
// by the blend mode.
Status draw_quad(dialogue::Canvas& canvas, const vram::Vram& vram, const FishingSprite& sprite, const Corners& corners,
                 std::uint32_t tint, std::uint8_t mode);

// The sprite as a quad standing in the world at `pos`, turned by the angles
// (Ry Rx Rz), scaled (4096 = 1.0), projected into the picture and moved by
// the scroll. Nothing is drawn when a corner lies behind the eye.
Status draw_sprite_3d(dialogue::Canvas& canvas, const vram::Vram& vram, const FishingSprite& sprite, const Vec3& pos,
                      const Vec3& rotation, std::int32_t scale, std::uint32_t tint, std::uint8_t mode,
                      const map::MapCamera& camera, std::array<std::uint32_t, 2> scroll);

// The icon stretched over (x0, y0)-(x1, y1): nothing for a height outside
// 1..480 or a width outside 1..640; clear pixels stay clear, the others are
// written opaque; pixels off the canvas are skipped.
void draw_scaled_icon(dialogue::Canvas& canvas, const item_box::IconImage& icon, std::int32_t x0, std::int32_t y0,
                      std::int32_t x1, std::int32_t y1);

// The fishing layer. `size_factor` is the map camera's projection distance,
// rounded; the picture is empty when the spot has no record.
Result<Bytes> draw_picture(const FishingState& state, const FishingData& data, std::int16_t spot,
                           const vram::Vram& vram, const item_box::ItemBoxTables& items, const font::Font& font,
                           const std::optional<dialogue::WindowCorners>& corners, std::int32_t size_factor,
                           const map::MapCamera& camera, std::array<std::uint32_t, 2> scroll);

// The bait menu: the outline of its growing window while it opens, nothing
// while it closes, else the window with nine rows of icons, names, the
// multiplication sign and counts, the scroll bar above nine rows and the
// selection bar on the cursor. Icons and digits come from the VRAM of the
// fixed data set.
Result<Bytes> draw_bait_menu(const BaitMenu& menu, const item_box::ItemBoxTables& items,
                             const game_state::Inventory& bag, const vram::Vram& vram, const font::Font& font,
                             const std::optional<dialogue::WindowCorners>& corners);

}  // namespace kq::fishing
