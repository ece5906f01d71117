#pragma once
// The camera-facing quads that a scene system rebuilds from the scene state:
// the old ones go with their meshes and materials, and the new ones are laid
// out along the scene camera's right and up axes.

#include <array>
#include <glm/glm.hpp>
#include <span>
#include <vector>

#include "engine/world.hpp"

namespace kq::scene_view {

// Despawns `entities`, releasing the mesh and the material each one holds.
void despawn_with_assets(engine::World& world, std::span<const engine::Entity> entities);

// The scene camera's right and up axes; the world's x and y without a camera.
std::array<glm::vec3, 2> camera_axes(engine::World& world);

// Despawns every entity tagged `Tag` (with its mesh and material) and gives
// the axes the new quads face the camera along.
template <class Tag>
std::array<glm::vec3, 2> clear_camera_quads(engine::World& world) {
    std::vector<engine::Entity> old;
    for (auto [e] : world.query<engine::Entity, engine::With<Tag>>()) old.push_back(e);
    despawn_with_assets(world, old);
    return camera_axes(world);
}

}  // namespace kq::scene_view
