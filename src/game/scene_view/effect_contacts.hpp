#pragma once
// The contacts of the battle's moves, as the effect engine reports them: each
// hit event of a frame's effect run becomes the contact of the fighter it
// names, read by the battle rules in the next battle tick. Entities are actor
// keys (the fighters of the effect side). A contact names the engine slot of
// the effect that touched, which is also the number the battle keeps for the
// move's effect; a falling drop's hit names 377.
//
// The battle remembers the (slot, instance) pairs that hit a fighter, so that
// one use of an effect hits a fighter once. The engine reuses an instance
// once its object has ended, so a contact names the use instead: the
// instances a use of a slot starts are numbered by that use (the slot's
// uses counted from 0, the low byte kept); an instance started otherwise
// keeps its own number.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "formats/battle/battle_hits.hpp"
#include "formats/effects/efe_engine.hpp"
#include "formats/effects/efe_output.hpp"

namespace kq::scene_view {

struct EffectContacts {
    // Contacts not yet reported (target and contact), in the order the
    // engine made them.
    std::vector<std::pair<std::uint32_t, battle_hits::Contact>> pending;
    // This frame's contacts, by the entity touched.
    std::map<std::uint32_t, battle_hits::Contact> current;
    // Uses started of each slot, and the use that started each (slot,
    // instance) last.
    std::array<std::uint32_t, efe_engine::kSlotCount> uses{};
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> instance_use;

    // A use of `slot` started the instances `instances`.
    void started(std::uint32_t slot, std::span<const std::uint32_t> instances);
    // The contact a hit event reports: from the event's source, with its slot,
    // the instance's use number, and the slot (or 377) as the effect number.
    battle_hits::Contact contact_of(const efe_engine::HitEvent& event) const;
    // Takes the hit events of an effect run (they wait for the frame's end).
    void take(std::span<const efe_engine::HitEvent> events);
    // The contact of this frame on an entity.
    std::optional<battle_hits::Contact> contact(std::uint32_t entity) const;
    // Ends a battle frame: the first waiting contact of each fighter becomes
    // its contact of the next frame; a second one on the same fighter waits a
    // frame more, so that no hit is lost.
    void end_frame();

    bool operator==(const EffectContacts&) const = default;
};

}  // namespace kq::scene_view
