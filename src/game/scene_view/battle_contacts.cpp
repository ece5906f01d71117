/*
 * Queues a contact for each move started on another entity and publishes it by target once its
 * delay has run out.
 */
#include "game/scene_view/battle_contacts.hpp"

namespace kq::scene_view {

void StandInContacts::started(std::uint32_t attacker, bool has_target, std::uint32_t target, std::int32_t effect) {
    const std::uint32_t instance = next_instance++ & 0xffu;
    if (!has_target || target == attacker) return;
    battle_hits::Contact c{attacker, effect & 0xff, static_cast<std::int32_t>(instance), effect};
    pending.push_back({clock + kDelay, target, c});
}

std::optional<battle_hits::Contact> StandInContacts::contact(std::uint32_t entity) const {
    const auto it = current.find(entity);
    if (it == current.end()) return std::nullopt;
    return it->second;
}

// A move started at clock 10 is due at 16, so the sixth call publishes it and the seventh clears
// it.
void StandInContacts::end_frame() {
    ++clock;
    current.clear();
    std::erase_if(pending, [&](const Pending& p) {
        if (p.due > clock) return false;
        current[p.target] = p.contact;
        return true;
    });
}

}  // namespace kq::scene_view
