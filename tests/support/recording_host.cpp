#include "support/recording_host.hpp"

#include <fmt/format.h>

namespace kq::test {

RecordingHost::RecordingHost(Bytes maphead_script, std::vector<Bytes> dg_scripts)
    : maphead(std::move(maphead_script)), dg(std::move(dg_scripts)) {}

std::vector<std::string> RecordingHost::calls_starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& c : calls)
        if (c.starts_with(prefix)) out.push_back(c);
    return out;
}

vm::ScriptTable RecordingHost::scripts() const { return {maphead, dg}; }

bool RecordingHost::text_box_done(std::uint8_t box_mode, bool timer_out) {
    calls.push_back(fmt::format("text_box_done {} {}", box_mode, timer_out));
    return box_done;
}

vm::TextBoxAnswer RecordingHost::text_box_answer(std::uint8_t choices) {
    calls.push_back(fmt::format("text_box_answer {}", choices));
    return answer;
}

bool RecordingHost::actor_busy(std::uint8_t code) {
    calls.push_back(fmt::format("actor_busy {}", code));
    return busy_actors.contains(code);
}

void RecordingHost::show_text(std::uint16_t script, std::uint64_t offset, std::uint8_t speaker, const vm::Pstats&) {
    calls.push_back(fmt::format("show_text {} 0x{:x} {}", script, offset, speaker));
}

void RecordingHost::command_actor(std::uint8_t actor, const vm::ActorCommand& command) {
    if (command.kind == vm::ActorCommandKind::LookAt)
        calls.push_back(fmt::format("command_actor {} look_at {}", actor, command.target));
    else
        calls.push_back(fmt::format("command_actor {} kind {} target {} speed {} to ({}, {}) camera {}", actor,
                                    static_cast<int>(command.kind), command.target, command.speed, command.x, command.z,
                                    command.camera));
}

void RecordingHost::release_actors() { calls.push_back("release_actors"); }

Status RecordingHost::check_script_map(std::int16_t map) {
    calls.push_back(fmt::format("check_script_map {}", map));
    if (script_map_error) return invalid_data("{}", *script_map_error);
    return {};
}

void RecordingHost::log(std::string_view text) {
    calls.push_back(fmt::format("log: {}", text));
    logs.emplace_back(text);
}

void RecordingHost::clear_dialogue() { calls.push_back("clear_dialogue"); }

void RecordingHost::mirror_text_values(const vm::TextValues& values) {
    calls.push_back(fmt::format("mirror_text_values {} {} {}", values.money, values.number, values.merit));
    mirrored = values;
}

void RecordingHost::clear_script_requests() { calls.push_back("clear_script_requests"); }

bool RecordingHost::call_routine(std::uint8_t routine, const vm::Pstats&) {
    calls.push_back(fmt::format("call_routine {}", routine));
    return host_routines.contains(routine);
}

bool RecordingHost::start_scene_event(std::uint8_t routine, const vm::Pstats&) {
    calls.push_back(fmt::format("start_scene_event {}", routine));
    return scene_events.contains(routine);
}

void RecordingHost::stop_actor_animation(std::uint8_t actor) {
    calls.push_back(fmt::format("stop_actor_animation {}", actor));
}

std::optional<std::uint8_t> RecordingHost::npc_type(std::uint8_t id) {
    calls.push_back(fmt::format("npc_type {}", id));
    const auto it = npc_types.find(id);
    if (it == npc_types.end()) return std::nullopt;
    return it->second;
}

void RecordingHost::add_journey(std::uint8_t map, std::uint8_t exit) {
    calls.push_back(fmt::format("add_journey {} {}", map, exit));
}

bytes::View RecordingHost::creature_values() const { return creature_bytes; }

std::size_t RecordingHost::door_count() const { return doors; }

void RecordingHost::rotate_door(std::uint8_t door, std::int8_t step) {
    calls.push_back(fmt::format("rotate_door {} {}", door, step));
}

}  // namespace kq::test
