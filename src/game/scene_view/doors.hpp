#pragma once
// The map's doors on screen: each leaf of a door model is a prop built from
// the door's model under the leaf's pose, textured from the map's images;
// the door system carries out ROTATE_3D_OBJECT's door move one field frame
// at a time and rebuilds the moving door's leaves in their new pose.

#include <cstdint>

#include "base/error.hpp"
#include "engine/world.hpp"
#include "formats/psx/model.hpp"
#include "formats/psx/vram.hpp"
#include "formats/script/scene_helpers.hpp"
#include "game/props/puppet.hpp"

namespace kq::scene_view {

struct MapScene;

// The doors' page images (resource), shared by every leaf of the map.
struct DoorTextures {
    puppet::TextureCache cache;
};

// One leaf's prop: a root with the meshes of the door's model under the
// leaf's pose. The commands take effect when the running system ends.
Result<engine::Entity> spawn_door_leaf(engine::World& world, engine::Commands& commands, const model::TmdModel& model,
                                       const DoorLeaf& leaf, const vram::Vram& vram, puppet::TextureCache& textures);

// One field frame of the door move of MapScene: nothing without a request,
// or while `held`; else the door takes its step (the request is cleared when
// the move is done) and the result is the door whose leaves are to be
// rebuilt.
std::optional<std::size_t> step_door_move(MapScene& map, bool held);

// The door system (fixed step): the door move's step with the scene held
// while the game is paused or a field menu is open, and the moving door's
// leaves rebuilt. A mesh that does not build ends the run with its error.
Status door_system(engine::World& world);

}  // namespace kq::scene_view
