/*
 * Moves a map's doors by replacing props: a moving door's leaves are built anew in each pose and
 * the old ones removed. door_system takes the pending request from MapScene, step_door_move
 * advances the door's object by one step, and door_parts turns that object into leaf poses for
 * spawn_door_leaf. DoorProp ties a prop to its door and leaf number, which is how the next step
 * finds what to replace.
 */
#include "game/scene_view/doors.hpp"

#include <vector>

#include "formats/script/door.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::scene_view {

using engine::Entity;

Result<Entity> spawn_door_leaf(engine::World& world, engine::Commands& commands, const model::TmdModel& model,
                               const DoorLeaf& leaf, const vram::Vram& vram, puppet::TextureCache& textures) {
    KQ_TRY(const model::PosedMesh mesh, model::build_static_mesh(model, leaf.position, leaf.angles));
    return puppet::build_prop(commands, engine::assets<engine::Mesh>(world), engine::assets<engine::Material>(world),
                              engine::assets<engine::Image>(world), mesh.triangles, vram, textures, glm::vec3(1.0f),
                              std::nullopt);
}

std::optional<std::size_t> step_door_move(MapScene& map, bool held) {
    DoorMove& move = map.door_move;
    // A held move stays pending and goes on from the same step once the hold ends.
    if (!move.pending || held) return std::nullopt;
    // ROTATE_3D_OBJECT refuses other doors; a request past them is dropped.
    if (move.door >= map.doors.size()) {
        move.pending = false;
        return std::nullopt;
    }
    MapDoor& door = map.doors[move.door];
    // The door is returned on the finishing step too, so its leaves are still rebuilt in the final
    // pose.
    if (door::animate_step(door.object, map.door_frame, move.step, map.map_id)) move.pending = false;
    return move.door;
}

namespace {}  // namespace

Status door_system(engine::World& world) {
    auto map = world.resource_mut<MapScene>();
    if (!map || !map.get().door_move.pending) return {};
    const auto scene = world.resource<Overworld>();
    const bool held = scene_held(world) || (scene && scene->menu_open != 0);
    const std::optional<std::size_t> moved = step_door_move(*map, held);
    if (!moved) return {};
    const MapScene& m = map.get();
    const MapDoor& door = m.doors[*moved];
    const std::vector<DoorLeaf> leaves = door_parts(door.object);
    // Gathered before anything is spawned or despawned, so the query is not walked while its
    // entities change.
    std::vector<std::pair<Entity, std::size_t>> props;
    for (auto [e, prop] : world.query<Entity, const DoorProp>()) {
        if (prop.door == *moved && prop.leaf < leaves.size()) props.emplace_back(e, prop.leaf);
    }
    auto textures = world.resource_mut<DoorTextures>();
    if (!textures) return {};
    engine::Commands commands = world.commands();
    for (const auto& [old, leaf] : props) {
        KQ_TRY(const Entity root, spawn_door_leaf(world, commands, door.model, leaves[leaf], m.vram, textures->cache));
        commands.insert(root, DoorProp{*moved, leaf}, SceneEntity{});
        // The old leaf goes only after its replacement was built; an error above leaves it
        // standing.
        puppet::despawn_prop(world, old);
    }
    return {};
}

}  // namespace kq::scene_view
