#pragma once
// The battle effects' models on the field: each frame the last frame's
// props go, and every model draw of the effects' lists becomes one prop of
// the TMD object of its model slot's model, untinted.
//
// Screen-anchored draws (natives 3, 77, 79) add the slot's UV offset of the
// object to the UVs of every textured triangle (wrapping at 256); those with
// the screen-anchor flag are in camera space, moved by the background's
// offset from the screen, (scroll x + 160 - width / 2, scroll y + 120 -
// height / 2), and carried into the world along the map camera's rows. The
// drawing pass's model items are in the world; while a battle runs, object 5
// of model slot 3 takes the CLUT of the scene's palette choice (0x7acc for
// scene index 0, 0x7b0c for 1).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "engine/world.hpp"
#include "formats/effects/efe_output.hpp"
#include "formats/psx/model.hpp"
#include "game/scene_view/effect_screen.hpp"

namespace kq::scene_view {

// The marker of the props the system spawns (with SceneEntity).
struct EffectModel {};

// The model of slot `slot`; none for an empty or out-of-range slot.
const model::TmdModel* effect_model(std::span<const std::optional<model::TmdModel>> models, std::uint64_t slot);

// The background's offset from the screen that anchored models move by.
std::array<std::int32_t, 2> anchor_offset(const MapScene& map);

// A screen-anchored draw's triangles (game space); `uv_offsets` the slot's
// table (an object past its end moves by 0).
Result<std::vector<model::MeshTriangle>> screen_model_triangles(const efe_engine::ScreenModel& draw,
                                                                const model::TmdModel& model,
                                                                std::span<const std::uint16_t> uv_offsets,
                                                                const MapScene& map);
// A model item's triangles; `battle` whether the palette choice applies.
Result<std::vector<model::MeshTriangle>> model_item_triangles(const efe_engine::ModelItem& item,
                                                              const model::TmdModel& model, bool battle,
                                                              std::uint8_t scene_index);

struct EffectModelState : EffectOutputCache {};

// Each frame: despawns the last frame's props; with no battle or no effect
// engine it clears the cache and stops; a change of the effect images'
// generation clears the cache; then one prop a screen-anchored draw and one
// a model item, skipping draws of an empty slot. A builder's failure ends
// the frame with its error (the props built so far stay).
Status effect_model_system(engine::World& world);

struct EffectModelPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::scene_view
