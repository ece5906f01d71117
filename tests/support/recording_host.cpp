/*
 * Serves a script machine in tests: each command is written to `calls`, and its effect is kept in
 * plain members that a test can read or set. Two switches choose where some answers come from.
 * With `box_rules` the text box follows the scene's own functions, and with `motion_rules` so does
 * the check for busy actors; otherwise preset fields answer. Commands that move things raise flags
 * in `motion`, which that check reads, and clear_script_requests lowers them. Outcomes of the
 * scene functions go to `lines`, or to the log when nothing could be placed.
 */
#include "support/recording_host.hpp"

#include <fmt/format.h>

namespace kq::test {

RecordingHost::RecordingHost(Bytes maphead_script, std::vector<Bytes> dg_scripts)
    : maphead(std::move(maphead_script)), dg(std::move(dg_scripts)) {}

// Returns copies in the order of the calls; an empty prefix matches every line.
std::vector<std::string> RecordingHost::calls_starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& c : calls)
        if (c.starts_with(prefix)) out.push_back(c);
    return out;
}

vm::ScriptTable RecordingHost::scripts() const { return {maphead, dg}; }

// Without `box_rules` the preset `box_done` is the answer and the box is left alone. With them,
// the scene function decides from the box, or null if there is none, and from the pad words.
bool RecordingHost::text_box_done(std::uint8_t box_mode, bool timer_out) {
    calls.push_back(fmt::format("text_box_done {} {}", box_mode, timer_out));
    if (!box_rules) return box_done;
    const scene::BoxDone done = scene::text_box_done(box ? &*box : nullptr, box_mode, timer_out, pressed, held);
    // This sound joins the same list as those of queue_sound, but without a "queue_sound" line in
    // `calls`.
    if (done.sound) sounds.push_back(*done.sound);
    // Dropping the box makes text_box_open false from here on, under the same rules.
    if (done.close) box.reset();
    return done.done;
}

// Works like text_box_done, from the same box and pad words, but does not close the box; that is
// left to text_box_done or clear_dialogue.
vm::TextBoxAnswer RecordingHost::text_box_answer(std::uint8_t choices) {
    calls.push_back(fmt::format("text_box_answer {}", choices));
    if (!box_rules) return answer;
    const scene::BoxAnswer got = scene::text_box_answer(box ? &*box : nullptr, choices, pressed, held);
    if (got.sound) sounds.push_back(*got.sound);
    return got.answer;
}

// With `motion_rules` the answer follows from the commands and movements recorded so far;
// otherwise an actor is busy exactly when its code is in `busy_actors`.
bool RecordingHost::actor_busy(std::uint8_t code) {
    calls.push_back(fmt::format("actor_busy {}", code));
    if (motion_rules) return scene::actor_busy(motion, code, actor_slot(code));
    return busy_actors.contains(code);
}

void RecordingHost::show_text(std::uint16_t script, std::uint64_t offset, std::uint8_t speaker, const vm::Pstats&) {
    calls.push_back(fmt::format("show_text {} 0x{:x} {}", script, offset, speaker));
    if (!box_rules) return;
    // Text without an open box gets one at the current origin, tied to no actor. Its `open_frames`
    // is set straight to the full count instead of being counted up.
    if (!box) {
        box = scene::open_text_box(0, box_origin, std::nullopt);
        box->open_frames = scene::kBoxOpenFrames;
    }
    // No script text is read: the single page holds just the low byte of the offset, so 0x1234
    // gives a page with the byte 0x34. A test can tell by it which text is showing.
    box->pages = {Bytes{static_cast<std::uint8_t>(offset)}};
    box->page = 0;
}

// The line is written before any check, so `calls` also shows commands that are then dropped. Its
// form depends on the kind, since each kind uses other fields of the command.
void RecordingHost::command_actor(std::uint8_t actor, const vm::ActorCommand& command) {
    if (command.kind == vm::ActorCommandKind::LookAt)
        calls.push_back(fmt::format("command_actor {} look_at {}", actor, command.target));
    else if (command.kind == vm::ActorCommandKind::MoveAlongAxis)
        calls.push_back(fmt::format("command_actor {} kind 4 at {} axis {} {} speed {} camera {}", actor, command.x,
                                    command.axis[0], command.axis[1], command.speed, command.camera));
    else
        calls.push_back(fmt::format("command_actor {} kind {} target {} speed {} to ({}, {}) camera {}", actor,
                                    static_cast<int>(command.kind), command.target, command.speed, command.x, command.z,
                                    command.camera));
    // An actor without a slot cannot hold a command, and a look at a target without a slot is
    // dropped too. Otherwise the command replaces the slot's earlier one and its flag in `motion`
    // is raised.
    const auto slot = actor_slot(actor);
    if (!slot || *slot >= commands.size()) return;
    if (command.kind == vm::ActorCommandKind::LookAt && !actor_slot(command.target)) return;
    commands[*slot] = command;
    motion.commands[*slot] = true;
}

void RecordingHost::release_actors() { calls.push_back("release_actors"); }

// Succeeds unless the test has set `script_map_error`, whose text then becomes the error message.
Status RecordingHost::check_script_map(std::int16_t map) {
    calls.push_back(fmt::format("check_script_map {}", map));
    if (script_map_error) return invalid_data("{}", *script_map_error);
    return {};
}

// Kept twice: in `calls` with a prefix, to show its place among the commands, and in `logs` as
// bare text.
void RecordingHost::log(std::string_view text) {
    calls.push_back(fmt::format("log: {}", text));
    logs.emplace_back(text);
}

void RecordingHost::clear_dialogue() {
    calls.push_back("clear_dialogue");
    box.reset();
}

void RecordingHost::mirror_text_values(const vm::TextValues& values) {
    calls.push_back(fmt::format("mirror_text_values {} {} {}", values.money, values.number, values.merit));
    mirrored = values;
}

void RecordingHost::clear_script_requests() {
    calls.push_back("clear_script_requests");
    commands = {};
    // Objects are only halted; their entries stay in `moving`. Commands and motion flags, by
    // contrast, are reset as a whole, including those of the camera and the door.
    for (auto& object : moving) object.moving = false;
    motion = {};
}

// Nothing is run: the result only says whether the test has listed the routine in `host_routines`.
// start_scene_event and call_zendrak_routine answer in the same way from their own sets.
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

// A type the test has not given yields an empty answer; the line in `calls` looks the same in both
// cases.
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

// The door's angle is not tracked. One flag stands for all doors, and it stays up until the motion
// state is reset.
void RecordingHost::rotate_door(std::uint8_t door, std::int8_t step) {
    calls.push_back(fmt::format("rotate_door {} {}", door, step));
    motion.door = true;
}

// Turns a script's actor code into a slot, empty if the code is unknown. It writes no line, so the
// lookups made by other methods here do not show up in `calls`.
std::optional<std::uint8_t> RecordingHost::actor_slot(std::uint8_t code) const {
    const auto it = actors.find(code);
    if (it == actors.end()) return std::nullopt;
    return it->second;
}

// Under `box_rules` an absent box counts as not open; otherwise the preset `box_open` answers.
bool RecordingHost::text_box_open() const {
    if (!box_rules) return box_open;
    return box && box->fully_open();
}

void RecordingHost::open_text_box(std::uint8_t speaker, std::uint32_t size_word) {
    calls.push_back(fmt::format("open_text_box {} 0x{:x}", speaker, size_word));
    if (!box_rules) return;
    // Replaces any box already there, with its pages. The nobody code gives a box without an
    // actor, and so does a speaker that has no slot.
    box = scene::open_text_box(size_word, box_origin, speaker == vm::kNobody ? std::nullopt : actor_slot(speaker));
    box->open_frames = scene::kBoxOpenFrames;
}

void RecordingHost::set_text_box_origin(std::uint16_t x, std::uint16_t y, std::uint16_t z) {
    calls.push_back(fmt::format("set_text_box_origin {} {} {}", x, y, z));
    // The words are taken as signed: 65436 becomes -100, while the line in `calls` shows 65436.
    // The origin is used for boxes opened later; one already open is not moved.
    box_origin = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)};
}

void RecordingHost::stop_npc_motion(std::uint8_t slot) { calls.push_back(fmt::format("stop_npc_motion {}", slot)); }

void RecordingHost::set_actor_rotation(std::uint8_t actor, std::uint16_t heading) {
    calls.push_back(fmt::format("set_actor_rotation {} {}", actor, heading));
}

void RecordingHost::play_actor_animation(std::uint8_t actor, std::uint8_t animation) {
    calls.push_back(fmt::format("play_actor_animation {} {}", actor, animation));
}

void RecordingHost::load_npc(std::uint8_t slot, std::uint8_t type, std::uint8_t flag) {
    calls.push_back(fmt::format("load_npc {} {} {}", slot, type, flag));
}

void RecordingHost::unload_actor(std::uint8_t actor) { calls.push_back(fmt::format("unload_actor {}", actor)); }

bool RecordingHost::call_zendrak_routine(std::uint8_t routine) {
    calls.push_back(fmt::format("call_zendrak_routine {}", routine));
    return zendrak_routines.contains(routine);
}

void RecordingHost::request_partner_routine(std::uint8_t value) {
    calls.push_back(fmt::format("request_partner_routine {}", value));
}

void RecordingHost::set_autotalk(std::uint8_t slot, std::uint8_t value) {
    calls.push_back(fmt::format("set_autotalk {} {}", slot, value));
}

// Shares its motion flag with follow_camera, so `motion` tells that the camera was asked to move,
// not by which request.
void RecordingHost::move_camera(std::uint16_t x, std::uint16_t z, std::uint8_t speed) {
    calls.push_back(fmt::format("move_camera {} {} {}", x, z, speed));
    motion.camera = true;
}

void RecordingHost::follow_camera(std::uint8_t slot, std::uint8_t speed) {
    calls.push_back(fmt::format("follow_camera {} {}", slot, speed));
    motion.camera = true;
}

std::size_t RecordingHost::object_count() const { return objects; }

void RecordingHost::set_object_visibility(std::uint8_t object, std::uint8_t value) {
    calls.push_back(fmt::format("set_object_visibility {} {}", object, value));
}

void RecordingHost::move_object(std::uint8_t slot, std::uint8_t object, std::int16_t x, std::int16_t z,
                                std::uint8_t frames) {
    calls.push_back(fmt::format("move_object {} {} {} {} {}", slot, object, x, z, frames));
    const scene::HostText moved = scene::move_object(moving, slot, object, x, z, frames);
    // Without a slot in the result, neither the motion flag nor `lines` changes, and the returned
    // text is dropped; only the entry in `calls` remains.
    if (!moved.slot) return;
    motion.objects[*moved.slot] = true;
    lines.push_back(moved.text);
}

void RecordingHost::block_tiles(std::int16_t x, std::int16_t y, std::int8_t width, std::int8_t height) {
    calls.push_back(fmt::format("block_tiles {} {} {} {}", x, y, width, height));
    scene::Walls walls = scene::block_tiles(x, y, width, height);
    lines.push_back(walls.text);
    // Cells are appended with no test for repeats, so blocking the same area twice lists its cells
    // twice.
    blocked.insert(blocked.end(), walls.cells.begin(), walls.cells.end());
}

void RecordingHost::spawn_item(std::uint8_t item, std::int16_t tile_x, std::int16_t tile_y) {
    calls.push_back(fmt::format("spawn_item {} {} {}", item, tile_x, tile_y));
    const scene::HostText placed = scene::spawn_item(items, item, tile_x, tile_y);
    // A result without a slot means that the item was not placed. Its text then goes through log,
    // so it appears in `logs` and as a second entry in `calls`, but not in `lines`.
    if (placed.slot)
        lines.push_back(placed.text);
    else
        log(placed.text);
}

void RecordingHost::spawn_chest(std::uint8_t item, std::uint64_t position, std::uint16_t facing, std::uint16_t trigger,
                                bool opened) {
    calls.push_back(fmt::format("spawn_chest {} 0x{:x} {} {} {}", item, position, facing, trigger, opened));
    const scene::HostText placed = scene::spawn_chest(chests, item, position, facing, trigger, opened);
    // The outcome is sorted as in spawn_item: `lines` for a chest that got a slot, the log for one
    // that did not.
    if (placed.slot)
        lines.push_back(placed.text);
    else
        log(placed.text);
}

void RecordingHost::spawn_boulder() {
    calls.push_back("spawn_boulder");
    boulder = scene::new_boulder();
}

void RecordingHost::move_boulder(std::int16_t step_x, std::int16_t step_z) {
    calls.push_back(fmt::format("move_boulder {} {}", step_x, step_z));
    // The scene function changes `boulder` itself and may return no text, in which case only the
    // entry in `calls` is added.
    if (const auto line = scene::move_boulder(boulder, step_x, step_z)) lines.push_back(*line);
}

void RecordingHost::despawn_boulder() {
    calls.push_back("despawn_boulder");
    // Only the presence flag is cleared; the other values stay readable until spawn_boulder puts a
    // new boulder in place.
    boulder.present = false;
}

void RecordingHost::spawn_sprite_at_actor(std::uint8_t actor, std::uint8_t node, std::uint8_t sprite) {
    calls.push_back(fmt::format("spawn_sprite_at_actor {} {} {}", actor, node, sprite));
}

void RecordingHost::queue_sound(vm::SoundRequest sound) {
    calls.push_back(fmt::format("queue_sound {} {}", sound[0], sound[1]));
    sounds.push_back(sound);
}

void RecordingHost::request_music(const vm::MusicRequest& request) {
    calls.push_back(fmt::format("request_music {} {} {}", request.playing, request.song, request.lost_or_fled));
    // Only the latest request is kept here, whereas request_counter_music keeps them all in order.
    music = request;
}

// The answer is set through `songs`. Like the other plain getters below, it adds nothing to
// `calls`.
std::vector<std::uint8_t> RecordingHost::item_list() const { return songs; }

std::vector<std::uint8_t> RecordingHost::price_list() const { return prices; }

std::vector<std::uint8_t> RecordingHost::goods_list() const { return goods; }

std::array<std::int32_t, 5> RecordingHost::card_prices() const { return class_prices; }

std::optional<std::uint16_t> RecordingHost::playing_song() const { return playing; }

void RecordingHost::request_counter_music(const audio::MusicRequest& request) {
    calls.push_back(
        fmt::format("request_counter_music {} {} {}", static_cast<int>(request.mode), request.font, request.track));
    counter_music.push_back(request);
}

std::optional<std::vector<std::uint8_t>> RecordingHost::cup_schedule() const { return cups; }

// The same word feeds the text box rules, so a test that sets `pressed` drives both; `held` works
// likewise.
std::uint16_t RecordingHost::pad_pressed() const { return pressed; }

std::uint16_t RecordingHost::pad_held() const { return held; }

// A kind that the test has not filled in gives an empty answer, not a blank record.
std::optional<partner::TechniqueRecord> RecordingHost::technique_record(std::uint8_t kind) const {
    const auto it = techniques.find(kind);
    if (it == techniques.end()) return std::nullopt;
    return it->second;
}

}  // namespace kq::test
