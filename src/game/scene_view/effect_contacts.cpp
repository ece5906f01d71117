/*
 * Queues hit events in pending and hands them out through current, at most one per fighter and
 * frame. Call started before take for the same run, since contact_of looks up the use number when
 * the event is taken, not when the contact is read.
 */
#include "game/scene_view/effect_contacts.hpp"

#include <algorithm>

namespace kq::scene_view {

void EffectContacts::started(std::uint32_t slot, std::span<const std::uint32_t> instances) {
    if (slot >= uses.size()) return;
    // The third use of slot 5 gets number 2; if it starts instance 7, hits of that instance report
    // 2.
    const std::uint32_t use = uses[slot]++;
    for (const std::uint32_t instance : instances) instance_use[{slot, instance}] = use;
}

battle_hits::Contact EffectContacts::contact_of(const efe_engine::HitEvent& event) const {
    const auto slot = static_cast<std::int32_t>(std::min<std::uint64_t>(event.slot, efe_engine::kDropHitSlot));
    std::uint32_t instance = event.instance;
    if (const auto it = instance_use.find({static_cast<std::uint32_t>(slot), event.instance});
        it != instance_use.end()) {
        instance = it->second & 0xffu;
    }
    return {static_cast<std::uint32_t>(std::min<std::uint64_t>(event.source, 0xffffffffu)), slot,
            static_cast<std::int32_t>(instance), slot};
}

void EffectContacts::take(std::span<const efe_engine::HitEvent> events) {
    for (const efe_engine::HitEvent& event : events) {
        if (event.target > 0xffffffffu) continue;
        pending.emplace_back(static_cast<std::uint32_t>(event.target), contact_of(event));
    }
}

std::optional<battle_hits::Contact> EffectContacts::contact(std::uint32_t entity) const {
    const auto it = current.find(entity);
    if (it == current.end()) return std::nullopt;
    return it->second;
}

void EffectContacts::end_frame() {
    current.clear();
    // With A1, B1 and A2 waiting, current takes A1 and B1, and A2 stays in pending.
    std::erase_if(pending, [&](const std::pair<std::uint32_t, battle_hits::Contact>& p) {
        if (current.contains(p.first)) return false;
        current[p.first] = p.second;
        return true;
    });
}

}  // namespace kq::scene_view
