#pragma once
// The characters of the field scene as its systems find them: the root
// entity of each actor's puppet carries its scene-model tag with the actor
// slot (0 the tamer, 1 the partner, 2..9 the NPCs), and its puppet's
// animation player is where the actor stands, faces and what it plays. The
// field's systems gather them once a frame; the collision circles of the
// step tests come from them.

#include <array>
#include <cstdint>

#include "engine/world.hpp"
#include "formats/script/overworld.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/map_scene.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

// The scene's actors of this frame, by slot; empty slots hold null.
struct Actors {
    std::array<puppet::Puppet*, kActorSlots> puppets{};
    std::array<engine::Entity, kActorSlots> entities{};

    anim::AnimPlayer* player(std::size_t slot) const {
        return slot < kActorSlots && puppets[slot] ? &puppets[slot]->model.player : nullptr;
    }
};

// The actors of the world (the first entity of a slot wins).
Actors find_actors(engine::World& world);

// The root position of an actor's model.
inline const gte::Vec3& actor_position(const anim::AnimPlayer& player) { return player.poses[0].translation; }

// An actor's collision radius: its creature type's radius (the tamer is
// creature type 0, the partner the data set's partner type, an NPC its
// slot's type); 0 for an empty slot or a type past the table.
std::uint16_t actor_radius(const main::GameData& data, const MapScene& map, std::size_t slot);
// The creature type row of an actor slot, or none.
const zendrak::CreatureType* actor_kind_row(const main::GameData& data, const MapScene& map, std::size_t slot);

using Circles = std::array<overworld::ColliderSlot, kActorSlots>;
// The collision circles of the actors, by slot: present for every actor,
// at its root position with its radius.
Circles npc_circles(const Actors& actors, const main::GameData& data, const MapScene& map);

}  // namespace kq::scene_view
