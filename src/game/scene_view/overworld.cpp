/*
 * Starts the field state with idle defaults plus the given map and pad script, and looks up actor
 * slots and save slots for other systems. The lookups read what they are given and change nothing.
 */
#include "game/scene_view/overworld.hpp"

#include "formats/state/save_file.hpp"
#include "game/scene_view/map_scene.hpp"

namespace kq::scene_view {

Overworld Overworld::create(MapField map_field, std::optional<WalkQueue> walk_queue) {
    Overworld scene;
    scene.script_machine = vm::ScriptMachine{};
    scene.map_field = std::move(map_field);
    scene.walk_queue = std::move(walk_queue);
    reset_scene_substate(scene.substate);
    return scene;
}

bool Overworld::ready() const { return (!walk_queue || walk_queue->empty()) && map_change == kMapIdle; }

std::optional<std::uint8_t> actor_slot_for_code(const MapScene& map, std::uint8_t code) {
    if (code == vm::kPartner) return kPartnerSlot;
    if (code == vm::kTamer) return kTamerSlot;
    for (std::size_t k = 0; k < map.npc_slots.size(); ++k) {
        const NpcSlot& slot = map.npc_slots[k];
        if (slot.loaded() && slot.code() == code) return static_cast<std::uint8_t>(kFirstNpcSlot + k);
    }
    return std::nullopt;
}

std::uint64_t first_free_save_slot(const SaveSlot& slots) {
    // The slot number counts only while the cached flag is set, so the two become one optional and
    // a leftover 0 is not mistaken for a choice.
    const std::optional<unsigned> cached =
        slots.cached ? std::optional<unsigned>(static_cast<unsigned>(slots.slot)) : std::nullopt;
    return save_file::first_free_slot(slots.base, cached);
}

}  // namespace kq::scene_view
