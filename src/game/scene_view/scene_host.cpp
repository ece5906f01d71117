/*
 * Carries script operations over to the current map and, where there is one, the data set. Many
 * requests are only recorded in MapScene, such as a command in motions or an animation request,
 * for the field's systems to act on, and actor_busy reads such records back. Text runs through
 * script_box, which holds the box's state, and show_script_box, which redraws the map's text_box
 * from it. The host itself keeps just the two pad words, so whatever must outlast it belongs in
 * the map or the data set.
 */
#include "game/scene_view/scene_host.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <limits>

#include "formats/menus/shop.hpp"
#include "formats/script/scene.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/text/text.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::scene_view {

namespace {

// The scripts' box as the map's text box shows it: its window at the box's
// place and size, its lines drawn one under the other into the layer.
void show_script_box(MapScene& map, const font::Font* font) {
    SceneTextBox& shown = map.text_box;
    // Raised on closing too, so that each redraw has a new revision; step_script_box changes the
    // opening fields without raising it.
    ++shown.revision;
    if (!map.script_box) {
        shown.mode = kTextBoxNone;
        return;
    }
    const scene::TextBox& box = *map.script_box;
    shown.mode = 0;
    shown.entries.reset();
    shown.outline = false;
    shown.hidden = 0;
    shown.x = box.geometry.x;
    shown.y = box.geometry.y;
    shown.width = box.geometry.width;
    shown.height = box.geometry.height;
    shown.opening = !box.fully_open();
    shown.open_frames = box.open_frames;
    shown.layer = {};
    if (!font) return;
    std::uint8_t colour = 1;
    for (std::size_t k = 0; k < box.pages.size() && 12 * (k + 1) <= font::kLayerSize; ++k) {
        colour = dialogue::draw_text_line(*font, shown.layer, box.pages[k], 0, 12 * k, colour);
    }
}

}  // namespace

// Counts one frame while the box is opening and copies the count to the shown box, so opening
// turns false in the same step that completes it. The layer is left alone, since the lines were
// drawn when the text was set.
void step_script_box(MapScene& map) {
    if (!map.script_box || map.script_box->fully_open()) return;
    ++map.script_box->open_frames;
    map.text_box.open_frames = map.script_box->open_frames;
    map.text_box.opening = !map.script_box->fully_open();
}

vm::ScriptTable script_table(const main::GameData& data) { return vm::ScriptTable{data.map_script, data.dg_scripts}; }

SceneHost::SceneHost(vm::ScriptTable scripts, MapScene& map, main::GameData* data)
    : vm::NullHost(scripts), map_(map), data_(data) {}

Status SceneHost::check_script_map(std::int16_t map) {
    if (map == static_cast<std::int16_t>(map_.map_id)) return {};
    return invalid_data("SET_SCRIPT names map {} in map {}", map, map_.map_id);
}

void SceneHost::log(std::string_view text) { print_out(fmt::format("script: {}\n", text)); }

std::optional<std::uint8_t> SceneHost::actor_slot(std::uint8_t code) const { return actor_slot_for_code(map_, code); }

// Collects what is still moving and lets scene::actor_busy judge the code against it. A motion
// record counts as pending for as long as it stays in map_.motions, so an actor is busy until its
// record is erased.
bool SceneHost::actor_busy(std::uint8_t code) {
    scene::PendingMotion pending;
    pending.camera = map_.camera_move.pending || map_.camera_to_actor.pending;
    pending.door = map_.door_move.pending;
    for (std::size_t i = 0; i < scene::kMovingObjects; ++i) pending.objects[i] = map_.movers[i].moving;
    for (const auto& [slot, motion] : map_.motions) {
        if (slot < scene::kActorSlots) pending.commands[slot] = true;
    }
    return scene::actor_busy(pending, code, actor_slot(code));
}

void SceneHost::command_actor(std::uint8_t actor, const vm::ActorCommand& command) {
    const auto slot = actor_slot(actor);
    if (!slot) return;
    // The target is looked up only to see that it is there; the record keeps the command with the
    // target's code, not its slot.
    if (command.kind == vm::ActorCommandKind::LookAt && !actor_slot(command.target)) return;
    map_.motions[*slot] = MotionRecord{command};
}

void SceneHost::set_actor_rotation(std::uint8_t actor, std::uint16_t heading) {
    // The heading travels in x with its bits unchanged, so 0xFFFF is stored as -1.
    command_actor(actor, {.kind = vm::ActorCommandKind::SetRotation, .x = static_cast<std::int16_t>(heading)});
}

void SceneHost::play_actor_animation(std::uint8_t actor, std::uint8_t animation) {
    const auto slot = actor_slot(actor);
    if (!slot) return;
    // release_actors reads this set to know which slots need a release. The middle number of a
    // request tells the kinds apart: 0 plays, 1 stops, 2 releases.
    map_.scripted.insert(*slot);
    map_.animation_requests.push_back({*slot, 0, animation});
}

void SceneHost::stop_actor_animation(std::uint8_t actor) {
    // The slot stays in map_.scripted, so release_actors still queues its own request for it.
    if (const auto slot = actor_slot(actor)) map_.animation_requests.push_back({*slot, 1, 0});
}

void SceneHost::release_actors() {
    for (npc::NpcState& npc : map_.npc_states) npc.stopped = 0;
    for (const std::uint64_t slot : map_.scripted) map_.animation_requests.push_back({slot, 2, 0});
    map_.scripted.clear();
}

void SceneHost::stop_npc_motion(std::uint8_t slot) {
    // npc_states begins at the first NPC slot, so lower slots must be kept out before the
    // subtraction.
    if (slot >= kFirstNpcSlot && slot < kActorSlots) map_.npc_states[slot - kFirstNpcSlot].stopped = 1;
}

void SceneHost::clear_script_requests() { map_.clear_script_requests(); }

void SceneHost::set_autotalk(std::uint8_t slot, std::uint8_t value) {
    if (slot < kFirstNpcSlot || slot >= kActorSlots) return;
    NpcSlot& npc = map_.npc_slots[slot - kFirstNpcSlot];
    // Only the top byte changes: talk 0x12345678 with value 1 becomes 0x01345678. The value is
    // widened first so that the shift works on 32 unsigned bits.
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
    // Cells add up over the calls and are not checked for duplicates.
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
        // Only the flag goes down; the song stays in the cue, so a reader has to look at set
        // first.
        data_->bgm_cue.set = false;
        data_->hold_silence = false;
    }
}

std::optional<std::uint8_t> SceneHost::npc_type(std::uint8_t id) {
    for (const NpcSlot& npc : map_.npc_slots) {
        if (npc.loaded() && npc.code() == id) return npc.type;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> SceneHost::goods_list() const {
    return data_ ? shop::catalog_of(data_->item_box_tables.items) : std::vector<std::uint8_t>{};
}

std::vector<std::uint8_t> SceneHost::price_list() const {
    return data_ ? data_->card_table : std::vector<std::uint8_t>{};
}

std::array<std::int32_t, 5> SceneHost::card_prices() const {
    return data_ ? data_->card_class_prices : std::array<std::int32_t, 5>{};
}

std::optional<std::vector<std::uint8_t>> SceneHost::cup_schedule() const {
    if (!data_) return std::nullopt;
    const auto& cups = data_->start_tables.cup_schedule;
    return std::vector<std::uint8_t>(cups.begin(), cups.end());
}

void SceneHost::set_pads(std::uint16_t pressed, std::uint16_t held) {
    // Both words are zero in a new host, so this has to come before text_box_done and
    // text_box_answer, or they see no buttons.
    pressed_ = pressed;
    held_ = held;
}

// ---- The text box

bool SceneHost::text_box_open() const { return map_.script_box && map_.script_box->fully_open(); }

void SceneHost::open_text_box(std::uint8_t speaker, std::uint32_t size_word) {
    const auto slot = speaker == vm::kNobody ? std::nullopt : actor_slot(speaker);
    map_.script_box = scene::open_text_box(size_word, map_.box_origin, slot);
    show_script_box(map_, data_ ? &data_->font : nullptr);
}

void SceneHost::set_text_box_origin(std::uint16_t x, std::uint16_t y, std::uint16_t z) {
    map_.box_origin = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)};
}

void SceneHost::show_text(std::uint16_t script, std::uint64_t offset, std::uint8_t speaker, const vm::Pstats& pstats) {
    const auto code = scripts().script(script);
    if (!code) return;
    dialogue::TextContext context;
    for (const NpcSlot& npc : map_.npc_slots) {
        if (npc.loaded()) context.speakers.push_back({npc.code(), npc.type});
    }
    context.values = pstats;
    context.money = map_.text_values.money;
    // The number is held wider than the context takes, so it is clamped: 3000000000 becomes
    // 2147483647 instead of wrapping to a negative.
    context.points = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        map_.text_values.number, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    context.merit = map_.text_values.merit;
    if (data_) {
        context.font = &data_->font;
        context.tamer_name = data_->tamer_name;
        context.partner_name = data_->partner_name;
        context.partner_kind = static_cast<std::uint8_t>(data_->partner_type);
    }
    auto decoded = dialogue::decode_script_text(*code, code->size(), offset, speaker, context);
    if (!decoded) {
        print_out(fmt::format("kq-game: text at {}/0x{:x}: {}\n", script, offset, decoded.error().message));
        return;
    }
    std::vector<Bytes> pages = std::move(decoded->lines);
    text::remove_all(pages, text::ascii_to_sjis("Memory Card "));
    print_out(fmt::format("text: {}\n", text::plain_list(pages)));
    if (!map_.script_box) {
        // An empty local origin is passed so that one set by the script plays no part in this
        // default box.
        std::optional<std::array<std::int16_t, 3>> no_origin;
        map_.script_box = scene::open_text_box(0, no_origin, std::nullopt);
    }
    scene::TextBox& box = *map_.script_box;
    box.pages = std::move(pages);
    // The typed reveal is not built: every line is delivered at once.
    box.page = box.pages.empty() ? std::nullopt : std::optional<std::size_t>(box.pages.size() - 1);
    box.next_offset = decoded->next_offset;
    // A byte 26 right after the decoded text is taken to mean that more follows. The bound comes
    // first because the text may end with the script: with 100 bytes and a next offset of 100,
    // nothing is read.
    box.more_text = decoded->next_offset < code->size() && (*code)[decoded->next_offset] == 26;
    show_script_box(map_, data_ ? &data_->font : nullptr);
}

bool SceneHost::text_box_done(std::uint8_t box_mode, bool timer_out) {
    scene::TextBox* box = map_.script_box ? &*map_.script_box : nullptr;
    const scene::BoxDone done = scene::text_box_done(box, box_mode, timer_out, pressed_, held_);
    if (done.sound) queue_sound(*done.sound);
    // This destroys the box, so the pointer above must not be used from here on.
    if (done.close) close_box();
    return done.done;
}

// Only the sound is acted on here; an answer leaves the box open, and closing it is left to
// text_box_done or clear_dialogue.
vm::TextBoxAnswer SceneHost::text_box_answer(std::uint8_t choices) {
    scene::TextBox* box = map_.script_box ? &*map_.script_box : nullptr;
    const scene::BoxAnswer answer = scene::text_box_answer(box, choices, pressed_, held_);
    if (answer.sound) queue_sound(*answer.sound);
    return answer.answer;
}

void SceneHost::clear_dialogue() {
    // With nothing shown the revision is left as it is.
    if (map_.script_box || map_.text_box.mode != kTextBoxNone) close_box();
}

void SceneHost::close_box() {
    // The reset comes first, because show_script_box takes the missing box as its sign to hide the
    // window; no font is needed for that.
    map_.script_box.reset();
    show_script_box(map_, nullptr);
}

void SceneHost::mirror_text_values(const vm::TextValues& values) { map_.text_values = values; }

// ---- Props and the camera

void SceneHost::say(const scene::HostText& text) {
    if (text.slot) {
        print_out(text.text + "\n");
    } else {
        log(text.text);
    }
}

void SceneHost::spawn_item(std::uint8_t item, std::int16_t tile_x, std::int16_t tile_y) {
    say(scene::spawn_item(map_.items, item, tile_x, tile_y));
}

void SceneHost::spawn_chest(std::uint8_t item, std::uint64_t position, std::uint16_t facing, std::uint16_t trigger,
                            bool opened) {
    say(scene::spawn_chest(map_.chests, item, position, facing, trigger, opened));
}

void SceneHost::spawn_boulder() { map_.boulder = scene::new_boulder(); }

void SceneHost::move_boulder(std::int16_t step_x, std::int16_t step_z) {
    if (const auto text = scene::move_boulder(map_.boulder, step_x, step_z)) print_out(*text + "\n");
}

void SceneHost::despawn_boulder() { map_.boulder = {}; }

void SceneHost::move_camera(std::uint16_t x, std::uint16_t z, std::uint8_t speed) {
    // The unsigned words are read as signed, so 0xFF9C asks for -100.
    map_.camera_move = {true, static_cast<std::int16_t>(x), static_cast<std::int16_t>(z), speed};
    // Emptied so that the new move does not go on from an earlier one's progress.
    map_.camera_run = {};
}

void SceneHost::follow_camera(std::uint8_t slot, std::uint8_t speed) {
    map_.camera_to_actor = {true, slot, speed};
    map_.camera_run = {};
}

}  // namespace kq::scene_view
