/*
 * Puts an opponent into its NPC slot: settles who owns the slot's old model type, rewrites the NPC
 * record, loads the model and asks the scene for the actor. The order matters, since the old type
 * must be read before the record is overwritten and the load request is queued only after the
 * model is in.
 */
#include "game/tournament_view/opponent_slot.hpp"

#include <algorithm>

#include "game/main/game_data.hpp"
#include "game/world/map_entry.hpp"

namespace kq::tournament_view {

Status fill_opponent_slot(scene_view::MapScene& map, main::GameData& data, std::uint8_t kind,
                          const battle::NpcBattleStats& stats) {
    if (map.npc_records.size() <= kOpponentSlot) map.npc_records.resize(kOpponentSlot + 1);
    npc::NpcRecord& record = map.npc_records[kOpponentSlot];
    const auto old_type = static_cast<std::uint8_t>(record.type());
    const scene_view::NpcSlot& slot = map.npc_slots[kOpponentSlot];
    if (slot.loaded() && old_type != kind) {
        bool shared = false;
        // Looks for another loaded slot using the old type. If slots 7 and 3 both hold type 12,
        // its model entry stays for slot 3; if only slot 7 does, the entry is handed to `kind`.
        for (std::size_t i = 0; i < scene_view::kNpcSlots; ++i) {
            if (i != kOpponentSlot && map.npc_slots[i].loaded() && map.npc_records.size() > i &&
                map.npc_records[i].type() == old_type) {
                shared = true;
            }
        }
        auto at = std::ranges::find(map.npc_model_types, old_type);
        if (!shared && at != map.npc_model_types.end()) *at = kind;
    }
    record.words[0] = kind;
    // Words 2 to 4 are the place and word 5 the heading.
    record.words[2] = static_cast<std::int16_t>(kFighterStart);
    record.words[3] = 0;
    record.words[4] = 0;
    record.words[5] = 1024;
    battle::set_npc_battle_stats(record, stats);
    KQ_TRY(const bool loaded, world::load_npc_slot(data, map, kind, kOpponentSlot));
    // The record already holds the new opponent at this point; a failure does not bring the old
    // one back.
    if (!loaded) return invalid_data("NPC slot {} takes no type {}", kOpponentSlot, kind);
    // The scene puts the opponent's actor (key 9) on with its new model.
    map.script_requests.loads.push_back(static_cast<std::uint8_t>(scene_view::kFirstNpcSlot + kOpponentSlot));
    return {};
}

}  // namespace kq::tournament_view
