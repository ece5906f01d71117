#pragma once
// The title chain's pieces. For now the one the scene and the model viewer
// share: the spawn of a posed creature model.

#include <cstdint>
#include <optional>

#include "base/error.hpp"
#include "engine/assets.hpp"
#include "engine/render.hpp"
#include "engine/world.hpp"
#include "formats/psx/zendrak.hpp"

namespace kq::title_view {

// Whether a model's current animation is known, and its number.
struct ModelAnimation {
    std::optional<std::uint8_t> current;
};

// Spawns a creature model: a root with the identity transform (scale 1) and
// visibility, carrying the model's Puppet (whose animation system steps and
// redraws it; with `animate`, `animation` is its looped animation) and its
// ModelAnimation, and one child a material group of its posed mesh (on
// `layers` when given). The caller adds its markers to the root. On failure
// nothing stays behind.
Result<engine::Entity> spawn_model(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                                   engine::Assets<engine::Material>& materials, engine::Assets<engine::Image>& images,
                                   zendrak::CreatureModel model, bool animate, std::uint8_t animation,
                                   std::optional<engine::RenderLayers> layers = std::nullopt);

}  // namespace kq::title_view
