#pragma once
// Ground shadows of the field. The background is a picture seen through the
// map's camera, so a shadow is a flat mesh in the background's pixels: a
// square on the ground projected through the map camera, textured with the
// soft round shadow cut from the VRAM, on the scene's 2D layer. Actors with
// a shadow size get a DropShadow, items lying in the field's slots an
// ItemShadow.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/error.hpp"
#include "engine/assets.hpp"
#include "engine/render.hpp"
#include "engine/world.hpp"
#include "formats/psx/vram.hpp"
#include "formats/script/map_camera.hpp"

namespace kq::shadow_view {

// The shadow's texels: u 64.., v 128.. of page 0xDD (x 832, y 256, 8-bit)
// in the palette 0x79C0 (x 0, y 487).
inline constexpr std::uint16_t kShadowPage = 0xdd;
inline constexpr std::uint16_t kShadowClut = 0x79c0;
inline constexpr std::uint32_t kShadowSide = 63;
inline constexpr std::int32_t kItemShadowRadius = 100;

struct DropShadow {
    engine::Entity actor;
};
struct ItemShadow {
    std::size_t slot = 0;
    std::uint8_t item = 0;
};

// The alpha of a shadow texel: 0 for texel 0, else from its red field r:
// c = 8 r + r / 4, e = 3 c / 8, alpha = 255 e / 128 (at most 189).
std::uint8_t shadow_alpha(std::uint16_t texel);
// The 63 x 63 shadow picture, black with that alpha, sRGB-encoded.
Result<engine::Image> shadow_image(const vram::Vram& vram);

// The corners (x - r, y, z - r), (x + r, y, z - r), (x - r, y, z + r),
// (x + r, y, z + r) in the background's pixels, or none when one of them
// is at or behind the camera.
std::optional<std::array<map::Vec2d, 4>> project_square(const map::MapCamera& camera,
                                                        const std::array<std::int32_t, 3>& centre, std::int32_t radius);
// The 2D mesh of a projected square: positions (x, -y, 0), UVs (0, 0),
// (1, 0), (0, 1), (1, 1), triangles 0, 1, 2 and 2, 1, 3.
engine::Mesh shadow_mesh(const std::array<map::Vec2d, 4>& corners);

// The shadow system (every frame of the field): makes the picture once, then
// keeps one DropShadow under every shown actor that stands on the collision
// grid and one ItemShadow under every occupied item slot of MapScene, on the
// picture's background layer, and hides them all while the death-and-rebirth
// sequence is in an active phase. Does nothing without MapScene (the camera
// and VRAM) or the Overworld (the collision grid of its field block).
struct ShadowSystem {
    std::optional<engine::Handle<engine::Image>> image;
    std::optional<engine::Handle<engine::Material>> material;
    Status operator()(engine::World& world);
};

}  // namespace kq::shadow_view
