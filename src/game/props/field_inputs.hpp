#pragma once
// What the shadow and item systems read of the field scene, as small
// resources and components of their own until the scene state holds them:
// the map camera, the collision grid, the scene's VRAM, the eleven item
// slots with the pending drops, the throw, the field-shown flag, the icon
// palettes, the actors' shadow sizes, the death-and-rebirth phase and the
// scene's render layers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/render.hpp"
#include "formats/psx/vram.hpp"
#include "formats/script/map_camera.hpp"

namespace kq::props {

// The map's camera (resource).
struct FieldCamera {
    map::MapCamera camera;
};

// The map's 100 x 100 collision cells (resource).
struct CollisionGrid {
    std::vector<std::uint8_t> cells;
};

// The scene's video memory (resource).
struct SceneVram {
    vram::Vram vram;
};

// One place on the map where an item lies.
struct ItemSlot {
    std::uint32_t active = 0;  // 1 when an item lies here
    std::int16_t column = 0;   // tile column of the drop point
    std::int16_t row = 0;      // tile row
    std::int32_t x = 0;        // world position; y is 0 when placed
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::uint8_t item = 0;

    bool operator==(const ItemSlot&) const = default;
};

inline constexpr std::size_t kItemSlots = 11;

// The field's item slots (resource).
struct ItemSlots {
    std::array<ItemSlot, kItemSlots> slots{};
};

struct PendingDrop {
    std::uint8_t item = 0;
    std::array<std::int32_t, 3> position{};
};

// Items the field logic dropped this frame, placed and emptied by the drop
// system (resource).
struct PendingDrops {
    std::vector<PendingDrop> drops;
};

// The item in flight (resource): whether one is being thrown, which, and
// where it is now.
struct ThrowState {
    bool throwing = false;
    std::optional<std::uint8_t> item;
    std::array<std::int32_t, 3> position{};
};

// Whether the field is on screen (resource); item props are kept and made
// only then.
struct FieldShown {
    bool shown = true;
};

// The item icons' palette rows by item number (resource).
struct ItemIconPalettes {
    std::vector<std::uint8_t> rows;
};

// An actor that casts a ground shadow (component): its world position, its
// shadow size (the shadow's half side) and whether it is hidden this frame.
struct ShadowCaster {
    std::array<std::int32_t, 3> position{};
    std::uint16_t size = 0;
    bool hidden = false;
};

// The death-and-rebirth sequence's phase byte while one runs (resource).
struct PhaseGate {
    std::optional<std::uint8_t> sequence_phase;
};

// The scene's render layers (resource): the 3D view, and the 2D layer over
// the background in its pixels.
struct SceneLayers {
    engine::RenderLayers view_3d = engine::RenderLayers::layer(0);
    engine::RenderLayers view_2d = engine::RenderLayers::layer(1);
};

}  // namespace kq::props
