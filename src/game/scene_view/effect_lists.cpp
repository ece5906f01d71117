#include "game/scene_view/effect_lists.hpp"

namespace kq::scene_view {

void EffectLists::copy_from(const efe_engine::EfeEngine& engine) {
    screen_models = engine.screen_models;
    model_items = engine.model_items;
    quads = engine.quads;
    primitives = engine.primitives;
    polygons = engine.polygons;
}

void EffectLists::clear() { *this = EffectLists{}; }

bool EffectLists::empty() const {
    return screen_models.empty() && model_items.empty() && quads.empty() && primitives.empty() && polygons.empty();
}

}  // namespace kq::scene_view
