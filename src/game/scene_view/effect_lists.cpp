/*
 * Copies the effect engine's draw lists and packs its UV-animation offsets for drawing; both
 * copy_from and clear leave scene_index as it was.
 */
#include "game/scene_view/effect_lists.hpp"

namespace kq::scene_view {

void EffectLists::copy_from(const efe_engine::EfeEngine& engine) {
    screen_models = engine.screen_models;
    model_items = engine.model_items;
    quads = engine.quads;
    primitives = engine.primitives;
    polygons = engine.polygons;
    for (std::size_t slot = 0; slot < uv_offsets.size(); ++slot) {
        std::vector<std::uint16_t>& offsets = uv_offsets[slot];
        // Cleared before the slot check, so a slot that has emptied keeps no offsets from the last
        // copy.
        offsets.clear();
        if (!engine.slots[slot]) continue;
        for (const efe_engine::UvAnimState& u : engine.slots[slot]->uv_states) {
            // u 0x10 and v 0x02 pack to 0x0210.
            offsets.push_back(static_cast<std::uint16_t>(u.u_offset | (u.v_offset << 8)));
        }
    }
}

void EffectLists::clear() {
    const std::uint8_t index = scene_index;
    *this = EffectLists{};
    scene_index = index;
}

bool EffectLists::empty() const {
    return screen_models.empty() && model_items.empty() && quads.empty() && primitives.empty() && polygons.empty();
}

}  // namespace kq::scene_view
