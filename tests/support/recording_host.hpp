#pragma once
// A script host for tests: it owns the scripts, answers from settable fields
// and writes every call it receives as one line into `calls`. The props and
// requests that scripts place (items, chests, walls, objects, the boulder,
// actor commands) go through the scene's own rules into its records; the
// text box and the entity-done test follow the scene's rules when asked to
// (`box_rules`, `motion_rules`), else they answer from fixed fields.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "formats/script/scene.hpp"
#include "formats/script/vm.hpp"
#include "support/disc_builder.hpp"

namespace kq::test {

class RecordingHost : public vm::GameHost {
public:
    RecordingHost() = default;
    // MAPHEAD and the DG scripts (index 0 is DG script 0, which never runs).
    RecordingHost(Bytes maphead, std::vector<Bytes> dg);

    Bytes maphead;
    std::vector<Bytes> dg;

    // Answers.
    bool box_done = true;
    vm::TextBoxAnswer answer{vm::AnswerKind::Chosen, 0};
    std::set<std::uint8_t> busy_actors;
    std::optional<std::string> script_map_error;
    std::set<std::uint8_t> host_routines;            // call_routine answers true for these
    std::set<std::uint8_t> scene_events;             // start_scene_event answers true for these
    std::map<std::uint8_t, std::uint8_t> npc_types;  // script id -> creature type
    Bytes creature_bytes;
    std::size_t doors = 0;  // door_count answers this

    // Actor codes in the scene and their slots (the tamer and the partner
    // by default).
    std::map<std::uint8_t, std::uint8_t> actors{{vm::kTamer, 0}, {vm::kPartner, 1}};
    bool box_open = false;                                        // text_box_open without box rules
    std::set<std::uint8_t> zendrak_routines;                      // call_zendrak_routine starts these
    std::size_t objects = 0;                                      // object_count answers this
    Bytes goods;                                                  // goods_list answers this
    Bytes prices;                                                 // price_list answers this
    Bytes songs;                                                  // item_list answers this
    std::array<std::int32_t, 5> class_prices{};                   // card_prices answers this
    std::optional<std::uint16_t> playing;                         // playing_song answers this
    std::optional<Bytes> cups;                                    // cup_schedule answers this
    std::map<std::uint8_t, partner::TechniqueRecord> techniques;  // by kind
    std::uint16_t pressed = 0;                                    // the pad this frame
    std::uint16_t held = 0;

    // The scene's rules: with `box_rules` the text box of `box` answers the
    // waits from the pad words (a box the host opens is fully open at once),
    // with `motion_rules` the entity-done test reads `motion`.
    bool box_rules = false;
    bool motion_rules = false;
    std::optional<scene::TextBox> box;
    std::optional<std::array<std::int16_t, 3>> box_origin;
    scene::PendingMotion motion;
    std::array<std::optional<vm::ActorCommand>, scene::kActorSlots> commands;
    scene::PlacedItems items;
    scene::ChestSlots chests;
    scene::MovingObjects moving;
    scene::Boulder boulder;
    std::vector<scene::Cell> blocked;
    std::vector<vm::SoundRequest> sounds;
    std::optional<vm::MusicRequest> music;
    std::vector<audio::MusicRequest> counter_music;  // the jukebox's requests, in order
    // The trace lines the scene would print for the props (not the log).
    std::vector<std::string> lines;

    // One line a call, for example "log: ...", "show_text 0 0x1a 253",
    // "command_actor 5 look_at 253", "release_actors".
    std::vector<std::string> calls;
    // The texts given to log(), in order.
    std::vector<std::string> logs;
    vm::TextValues mirrored;

    // The calls that start with `prefix`.
    std::vector<std::string> calls_starting(const std::string& prefix) const;

    vm::ScriptTable scripts() const override;
    bool text_box_done(std::uint8_t box_mode, bool timer_out) override;
    vm::TextBoxAnswer text_box_answer(std::uint8_t choices) override;
    bool actor_busy(std::uint8_t code) override;
    void show_text(std::uint16_t script, std::uint64_t offset, std::uint8_t speaker, const vm::Pstats& pstats) override;
    void command_actor(std::uint8_t actor, const vm::ActorCommand& command) override;
    void release_actors() override;
    Status check_script_map(std::int16_t map) override;
    void log(std::string_view text) override;
    void clear_dialogue() override;
    void mirror_text_values(const vm::TextValues& values) override;
    void clear_script_requests() override;
    bool call_routine(std::uint8_t routine, const vm::Pstats& pstats) override;
    bool start_scene_event(std::uint8_t routine, const vm::Pstats& pstats) override;
    void stop_actor_animation(std::uint8_t actor) override;
    std::optional<std::uint8_t> npc_type(std::uint8_t id) override;
    void add_journey(std::uint8_t map, std::uint8_t exit) override;
    bytes::View creature_values() const override;
    std::size_t door_count() const override;
    void rotate_door(std::uint8_t door, std::int8_t step) override;  // "rotate_door 1 -1"

    std::optional<std::uint8_t> actor_slot(std::uint8_t code) const override;
    bool text_box_open() const override;
    void open_text_box(std::uint8_t speaker, std::uint32_t size_word) override;  // "open_text_box 5 0x10a01"
    void set_text_box_origin(std::uint16_t x, std::uint16_t y, std::uint16_t z) override;
    void stop_npc_motion(std::uint8_t slot) override;
    void set_actor_rotation(std::uint8_t actor, std::uint16_t heading) override;
    void play_actor_animation(std::uint8_t actor, std::uint8_t animation) override;
    void load_npc(std::uint8_t slot, std::uint8_t type, std::uint8_t flag) override;
    void unload_actor(std::uint8_t actor) override;
    bool call_zendrak_routine(std::uint8_t routine) override;
    void request_partner_routine(std::uint8_t value) override;
    void set_autotalk(std::uint8_t slot, std::uint8_t value) override;
    void move_camera(std::uint16_t x, std::uint16_t z, std::uint8_t speed) override;
    void follow_camera(std::uint8_t slot, std::uint8_t speed) override;
    std::size_t object_count() const override;
    void set_object_visibility(std::uint8_t object, std::uint8_t value) override;
    void move_object(std::uint8_t slot, std::uint8_t object, std::int16_t x, std::int16_t z,
                     std::uint8_t frames) override;
    void block_tiles(std::int16_t x, std::int16_t y, std::int8_t width, std::int8_t height) override;
    void spawn_item(std::uint8_t item, std::int16_t tile_x, std::int16_t tile_y) override;
    void spawn_chest(std::uint8_t item, std::uint64_t position, std::uint16_t facing, std::uint16_t trigger,
                     bool opened) override;
    void spawn_boulder() override;
    void move_boulder(std::int16_t step_x, std::int16_t step_z) override;
    void despawn_boulder() override;
    void spawn_sprite_at_actor(std::uint8_t actor, std::uint8_t node, std::uint8_t sprite) override;
    void queue_sound(vm::SoundRequest sound) override;
    void request_music(const vm::MusicRequest& music) override;
    std::vector<std::uint8_t> item_list() const override;
    std::vector<std::uint8_t> price_list() const override;
    std::vector<std::uint8_t> goods_list() const override;
    std::array<std::int32_t, 5> card_prices() const override;
    std::optional<std::uint16_t> playing_song() const override;
    void request_counter_music(const audio::MusicRequest& music) override;  // "request_counter_music 1 29 3"
    std::optional<std::vector<std::uint8_t>> cup_schedule() const override;
    std::uint16_t pad_pressed() const override;
    std::uint16_t pad_held() const override;
    std::optional<partner::TechniqueRecord> technique_record(std::uint8_t kind) const override;
};

}  // namespace kq::test
