#pragma once
// Items on the field: items the tamer drops lie in one of the field's eleven
// item slots and are shown as small squares of their icon in the 3D view,
// facing the camera and as large on screen as the game's item sprites; the
// item being thrown is shown the same way while it flies.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/error.hpp"
#include "engine/assets.hpp"
#include "engine/render.hpp"
#include "engine/world.hpp"
#include "formats/psx/vram.hpp"
#include "formats/script/map_camera.hpp"
#include "formats/script/scene.hpp"
#include "game/props/field_inputs.hpp"

namespace kq::items_view {

// The entity of the item lying in a slot.
struct ItemProp {
    std::size_t slot = 0;
    std::uint8_t item = 0;
};
// Marks the entity of the item in flight.
struct ThrownProp {};

// Puts an item into the first free slot (0..10): used, its tile column
// x / 100 + 49 (+1 for x >= 0) and row 50 - z / 100 (-1 for z > 0), x and z
// taken as 16-bit values and divided toward zero, y 0. None when all are
// taken.
std::optional<std::size_t> place_item(scene::PlacedItems& slots, std::uint8_t item,
                                      const std::array<std::int32_t, 3>& position);

// How an item at a world position shows through the camera: its depth
// (rounded, saturating), its size in pixels (focal length x 128 / the depth
// rounded down to a multiple of 4) and the icon's size (15 instead of 16
// columns for items in the sheet's last column, 15 rows for items above 239,
// 15 x 15 for sprites larger than 31 pixels). None when the depth is below
// 16, the size would be below 1 or the depth / 16 exceeds 4095.
struct ItemSprite {
    std::int32_t depth = 0;
    std::int64_t size = 0;
    std::uint32_t icon_width = 16;
    std::uint32_t icon_height = 16;
};
std::optional<ItemSprite> item_sprite(const map::MapCamera& camera, const std::array<std::int32_t, 3>& position,
                                      std::uint8_t item);

// Builds the item's square: the icon (linear RGBA) on an unlit, unculled,
// alpha-masked white material, its corners the on-screen square around the
// projected position taken back into the world at the item's depth. The new
// entity, or none when the item cannot be drawn from here; the icon cutter's
// error.
Result<std::optional<engine::Entity>> build_item_prop(engine::World& world, const std::array<std::int32_t, 3>& position,
                                                      const map::MapCamera& camera, const vram::Vram& vram,
                                                      std::span<const std::uint8_t> palettes, std::uint8_t item,
                                                      engine::RenderLayers layers);

// The drop system (every frame of the field): places the pending drops in
// MapScene's item slots with their trace lines, and while the field is shown
// keeps one ItemProp for every occupied slot ("Item slot {} drawn" after an empty line when one is
// made). An error of the icon cutter ends the run; the slots keep their
// state.
Status drop_system(engine::World& world);

// The thrown-item system (frames in which the throw changed): the item in
// flight, if any, made anew as a ThrownProp.
Status thrown_item_system(engine::World& world);

}  // namespace kq::items_view
