/*
 * Collects the puppets tagged as scene models into a table by actor slot, and from that table
 * builds the collision circles. Type and radius depend on the slot and the map, not on a puppet
 * being present.
 */
#include "game/scene_view/actors.hpp"

#include "game/main/game_data.hpp"
#include "game/scene_view/map_build.hpp"

namespace kq::scene_view {

Actors find_actors(engine::World& world) {
    Actors out;
    for (auto [entity, tag, puppet] : world.query<engine::Entity, const SceneModelTag, engine::Mut<puppet::Puppet>>()) {
        // The range test has to come first, since the second one already indexes the table by
        // slot.
        if (tag.slot >= kActorSlots || out.puppets[tag.slot]) continue;
        out.puppets[tag.slot] = &*puppet;
        out.entities[tag.slot] = entity;
    }
    return out;
}

const zendrak::CreatureType* actor_kind_row(const main::GameData& data, const MapScene& map, std::size_t slot) {
    std::size_t type = 0;
    if (slot == kPartnerSlot) {
        type = data.partner_type;
    } else if (slot >= kFirstNpcSlot && slot < kActorSlots) {
        type = map.npc_slots[slot - kFirstNpcSlot].type;
    } else if (slot != kTamerSlot) {
        return nullptr;
    }
    // The tamer reaches this line with type 0; a type past the table gives null, which
    // actor_radius turns into 0.
    return type < data.creature_types.size() ? &data.creature_types[type] : nullptr;
}

std::uint16_t actor_radius(const main::GameData& data, const MapScene& map, std::size_t slot) {
    const zendrak::CreatureType* row = actor_kind_row(data, map, slot);
    return row ? row->radius : 0;
}

Circles npc_circles(const Actors& actors, const main::GameData& data, const MapScene& map) {
    // Zeroed, so a slot without a puppet keeps an all-zero entry.
    Circles out{};
    for (std::size_t slot = 0; slot < kActorSlots; ++slot) {
        const anim::AnimPlayer* player = actors.player(slot);
        if (!player) continue;
        const gte::Vec3& at = actor_position(*player);
        out[slot] = {overworld::kColliderActive, at[0], at[1], at[2],
                     static_cast<std::int16_t>(actor_radius(data, map, slot))};
    }
    return out;
}

}  // namespace kq::scene_view
