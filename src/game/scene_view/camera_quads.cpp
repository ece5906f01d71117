/*
 * Removes the entities of an old batch of quads together with their mesh and material, and reads
 * the scene camera's axes for laying out the next batch.
 */
#include "game/scene_view/camera_quads.hpp"

#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "game/scene_view/map_build.hpp"

namespace kq::scene_view {

void despawn_with_assets(engine::World& world, std::span<const engine::Entity> entities) {
    for (const engine::Entity e : entities) {
        // The handles are stored in the entity's components, so both assets go before the despawn.
        if (const auto* mesh = world.get<engine::Mesh3d>(e)) engine::assets<engine::Mesh>(world).remove(mesh->mesh);
        if (const auto* material = world.get<engine::MeshMaterial>(e)) {
            engine::assets<engine::Material>(world).remove(material->material);
        }
        world.despawn(e);
    }
}

std::array<glm::vec3, 2> camera_axes(engine::World& world) {
    std::array<glm::vec3, 2> axes = {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)};
    // With several scene cameras the last one visited decides the axes.
    for (auto [transform] : world.query<const engine::Transform, engine::With<SceneCamera>>()) {
        axes = {glm::normalize(transform.rotation * glm::vec3(1, 0, 0)),
                glm::normalize(transform.rotation * glm::vec3(0, 1, 0))};
    }
    return axes;
}

}  // namespace kq::scene_view
