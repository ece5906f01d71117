#include "game/scene_view/scene_host.hpp"

#include <fmt/format.h>

#include "formats/script/scene.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::scene_view {

vm::ScriptTable script_table(const main::GameData& data) { return vm::ScriptTable{data.map_script, data.dg_scripts}; }

SceneHost::SceneHost(vm::ScriptTable scripts, MapScene& map, main::GameData* data)
    : vm::NullHost(scripts), map_(map), data_(data) {}

Status SceneHost::check_script_map(std::int16_t map) {
    if (map == static_cast<std::int16_t>(map_.map_id)) return {};
    return invalid_data("SET_SCRIPT names map {} in map {}", map, map_.map_id);
}

void SceneHost::log(std::string_view text) { print_out(fmt::format("script: {}\n", text)); }

std::optional<std::uint8_t> SceneHost::actor_slot(std::uint8_t code) const { return actor_slot_for_code(map_, code); }

bool SceneHost::actor_busy(std::uint8_t code) {
    scene::PendingMotion pending;
    for (std::size_t i = 0; i < scene::kMovingObjects; ++i) pending.objects[i] = map_.movers[i].moving;
    for (const auto& [slot, motion] : map_.motions) {
        if (slot < scene::kActorSlots) pending.commands[slot] = true;
    }
    return scene::actor_busy(pending, code, actor_slot(code));
}

void SceneHost::command_actor(std::uint8_t actor, const vm::ActorCommand& command) {
    const auto slot = actor_slot(actor);
    if (!slot) return;
    if (command.kind == vm::ActorCommandKind::LookAt && !actor_slot(command.target)) return;
    map_.motions[*slot] = MotionRecord{command};
}

void SceneHost::set_actor_rotation(std::uint8_t actor, std::uint16_t heading) {
    command_actor(actor, {.kind = vm::ActorCommandKind::SetRotation, .x = static_cast<std::int16_t>(heading)});
}

void SceneHost::play_actor_animation(std::uint8_t actor, std::uint8_t animation) {
    const auto slot = actor_slot(actor);
    if (!slot) return;
    map_.scripted.insert(*slot);
    map_.animation_requests.push_back({*slot, 0, animation});
}

void SceneHost::stop_actor_animation(std::uint8_t actor) {
    if (const auto slot = actor_slot(actor)) map_.animation_requests.push_back({*slot, 1, 0});
}

void SceneHost::release_actors() {
    for (npc::NpcState& npc : map_.npc_states) npc.stopped = 0;
    for (const std::uint64_t slot : map_.scripted) map_.animation_requests.push_back({slot, 2, 0});
    map_.scripted.clear();
}

void SceneHost::stop_npc_motion(std::uint8_t slot) {
    if (slot >= kFirstNpcSlot && slot < kActorSlots) map_.npc_states[slot - kFirstNpcSlot].stopped = 1;
}

void SceneHost::clear_script_requests() { map_.clear_script_requests(); }

void SceneHost::set_autotalk(std::uint8_t slot, std::uint8_t value) {
    if (slot < kFirstNpcSlot || slot >= kActorSlots) return;
    NpcSlot& npc = map_.npc_slots[slot - kFirstNpcSlot];
    npc.talk = (npc.talk & 0x00FFFFFFu) | (std::uint32_t{value} << 24);
}

std::size_t SceneHost::object_count() const { return map_.objects ? map_.objects->placements.size() : 0; }

void SceneHost::move_object(std::uint8_t slot, std::uint8_t object, std::int16_t x, std::int16_t z,
                            std::uint8_t frames) {
    const scene::HostText text = scene::move_object(map_.movers, slot, object, x, z, frames);
    if (text.slot) print_out(text.text + "\n");
}

void SceneHost::block_tiles(std::int16_t x, std::int16_t y, std::int8_t width, std::int8_t height) {
    const scene::Walls walls = scene::block_tiles(x, y, width, height);
    print_out(walls.text + "\n");
    map_.blocked_cells.insert(map_.blocked_cells.end(), walls.cells.begin(), walls.cells.end());
}

void SceneHost::queue_sound(vm::SoundRequest sound) {
    if (data_) data_->sound_requests.push_back(sound);
}

void SceneHost::request_music(const vm::MusicRequest& music) {
    if (!data_) return;
    if (music.playing) {
        data_->bgm_cue = {true, music.song};
        data_->hold_silence = music.lost_or_fled;
    } else {
        data_->bgm_cue.set = false;
        data_->hold_silence = false;
    }
}

}  // namespace kq::scene_view
