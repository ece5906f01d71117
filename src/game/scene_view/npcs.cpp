/*
 * Steps the loaded NPCs by one field frame and lets at most one of them open a conversation.
 * `npc_system` gathers the actors and their collision circles, passes each NPC's record, state and
 * player to `npc::update`, and writes the new position back into the circles. The slot that asked
 * to talk is remembered during the loop, and its script section starts only after all the NPCs
 * have been stepped.
 */
#include "game/scene_view/npcs.hpp"

#include <fmt/format.h>

#include "formats/script/npc.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/actors.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/scene_host.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::scene_view {

Status npc_system(engine::World& world) {
    auto scene = world.resource_mut<Overworld>();
    auto map = world.resource_mut<MapScene>();
    auto data = world.resource_mut<main::GameData>();
    if (!scene || !map || !data || scene->frozen || scene->scene_mode != kSceneField || scene->map_change != kMapIdle)
        return {};
    const Actors actors = find_actors(world);
    Circles circles = npc_circles(actors, *data, *map);
    vm::ScriptMachine& machine = scene->script_machine;
    // The start below tests only the answer of `npc::update`, so this flag is how a script already
    // running reaches that decision.
    const bool idle = machine.stopped && scene->scene_mode == kSceneField;
    const overworld::StepWorld step_world{scene->map_field.collision, circles};

    std::optional<std::size_t> talker;
    for (std::size_t slot = kFirstNpcSlot; slot < kActorSlots; ++slot) {
        anim::AnimPlayer* player = actors.player(slot);
        // Records, slots and states are indexed from 0, actors and circles by actor slot: actor
        // slot 5 is NPC 3. Mixing the two reads another NPC's data.
        const std::size_t i = slot - kFirstNpcSlot;
        if (!player || i >= map->npc_records.size() || !map->npc_slots[i].loaded()) continue;
        const npc::NpcRecord record = map->npc_records[i];
        const bool scripted = map->motions.contains(slot) || map->scripted.contains(slot);
        const auto radius = static_cast<std::int16_t>(circles[slot].radius);
        // The top byte is the talk mode. A talk value of 0x01000501 is loaded (bit 0), has section
        // 5 and talks by itself.
        const bool autotalk = (map->npc_slots[i].talk >> 24) != 0;
        // The loop goes on after a hit, since the later NPCs still need their step. If slots 3 and
        // 6 both ask, 6 overwrites 3.
        if (npc::update(map->npc_states[i], record, *player, slot, radius, autotalk, step_world, scripted, idle)) {
            talker = slot;
        }
        // The circle follows the NPC before the next slot is stepped. One with radius 0 keeps the
        // place `npc_circles` gave it.
        if (radius != 0) {
            const gte::Vec3& at = actor_position(*player);
            circles[slot].x = at[0];
            circles[slot].y = at[1];
            circles[slot].z = at[2];
        }
    }
    if (!talker) return {};
    const std::uint16_t section = map->npc_slots[*talker - kFirstNpcSlot].section();
    const std::uint16_t script = current_script(machine);
    print_out(fmt::format("Autotalk: NPC script {} (script {})\n", section, script));
    // Holds the actor slot, not the NPC index, and is set before the section starts.
    scene->talk_slot = static_cast<std::uint8_t>(*talker);
    SceneHost host(script_table(*data), *map, &*data);
    vm::start_section(machine, host, script, section, 1);
    return {};
}

}  // namespace kq::scene_view
