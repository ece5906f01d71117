#include "game/story/title_view.hpp"

#include <utility>

#include "engine/transform.hpp"
#include "game/props/puppet.hpp"

namespace kq::title_view {

Result<engine::Entity> spawn_model(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                                   engine::Assets<engine::Material>& materials, engine::Assets<engine::Image>& images,
                                   zendrak::CreatureModel model, bool animate, std::uint8_t animation,
                                   std::optional<engine::RenderLayers> layers) {
    KQ_TRY(const model::PosedMesh posed, zendrak::posed_mesh(model));
    const engine::Entity root = commands.spawn();
    auto parts = puppet::build_puppet(commands, meshes, materials, images, posed.triangles, model.vram, root, layers);
    if (!parts) {
        commands.despawn(root);
        return std::unexpected(std::move(parts.error()));
    }
    puppet::Puppet puppet(std::move(model));
    puppet.parts = std::move(*parts);
    puppet.posed = true;
    if (animate) puppet.looped_animation = animation;
    commands.insert(root, engine::Transform{}, engine::Visibility::Inherited, std::move(puppet),
                    ModelAnimation{animate ? std::optional<std::uint8_t>(animation) : std::nullopt});
    return root;
}

}  // namespace kq::title_view
