#pragma once
// The effect engine's draw output of one frame, as the scene's drawing
// systems read it: the screen-anchored models, the drawing pass's model
// items, the world quads, the draw primitives and the textured polygons.
// The battle's effect run fills them each frame; they are empty while no
// effect runs.

#include <array>
#include <cstdint>
#include <vector>

#include "formats/effects/efe_engine.hpp"
#include "formats/effects/efe_output.hpp"

namespace kq::scene_view {

struct EffectLists {
    std::vector<efe_engine::ScreenModel> screen_models;
    std::vector<efe_engine::ModelItem> model_items;
    std::vector<efe_engine::WorldQuad> quads;
    std::vector<efe_engine::DrawPrimitive> primitives;
    std::vector<efe_engine::PolygonItem> polygons;
    // By model slot, the UV offset of each TMD object of the slot's model
    // (u low byte, v high byte); empty for an empty slot.
    std::array<std::vector<std::uint16_t>, efe_engine::kSlotCount> uv_offsets;
    // The scene's palette choice (0 or 1) for object 5 of model slot 3; kept
    // by `clear`.
    std::uint8_t scene_index = 0;

    // Replaces the lists by the engine's of its last drawing pass, and the
    // UV offsets by its slots' UV-animation states.
    void copy_from(const efe_engine::EfeEngine& engine);
    void clear();
    bool empty() const;

    bool operator==(const EffectLists&) const = default;
};

}  // namespace kq::scene_view
