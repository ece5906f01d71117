#pragma once
// The scene's side of the script machine (`vm::GameHost`), built afresh for
// each use over the data set and the current map. It serves the scripts of
// the data set, prints the machine's log lines as "script: {}", checks the
// map that SET_SCRIPT names, and records what scripts ask of the actors and
// map objects in the map (motions, rotations, animations, object moves,
// walls, auto-talk), where the field's systems carry it out; whether an
// actor or object is still busy is read back from there. With the data set
// it also takes the scripts' sounds (PLAY_SOUND into the sound requests) and
// music (SET_BGM and STOP_BGM into the map's cue and the hold). It keeps the
// scripts' text box (MapScene::script_box), shown through the map's text-box
// state, which the text-box waits and selections read with the frame's pad
// words; it places items, chests and the boulder and asks for the camera's
// scripted moves, and asks for the naming
// screen (the scene event of routine 32). The other operations answer as the host of the set-up
// scripts does.

#include "formats/script/scene.hpp"
#include "formats/script/vm.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

struct MapScene;

// MAPHEAD as script 0 and the DG scripts of the data set.
vm::ScriptTable script_table(const main::GameData& data);

class SceneHost : public vm::NullHost {
public:
    // Over the scripts of the data set (script_table) and the current map;
    // with `data`, its sound requests and music take the scripts' sounds.
    SceneHost(vm::ScriptTable scripts, MapScene& map, main::GameData* data = nullptr);

    // "SET_SCRIPT names map {} in map {}" unless `map` is the current map.
    Status check_script_map(std::int16_t map) override;
    // Prints "script: {text}".
    void log(std::string_view text) override;
    // The effect joins the data set's sound requests.
    void queue_sound(vm::SoundRequest sound) override;
    // A song sets the map's cue, and the hold to the request's third flag
    // (cleared by SET_BGM); silence (SET_BGM 255, STOP_BGM) clears both.
    void request_music(const vm::MusicRequest& music) override;
    // ---- Requests for the scene's systems (scene_host_requests.cpp,
    // script_requests.hpp)
    // Routine 0 asks for the map's toilet walk ("CALL_ZENDRAK_ROUTINE 0: map
    // {} has no toilet" logged without one), 1 raises the curling request, 8
    // makes the partner's follower record, 3, 4, 7 and 9 ask for a plain
    // partner routine (true: the script may wait for the routine's end); 2,
    // 5, 6 and 10 log "CALL_ZENDRAK_ROUTINE {} not modelled".
    bool call_zendrak_routine(std::uint8_t routine) override;
    void request_partner_routine(std::uint8_t value) override;
    // Nothing while the data set's NPC lock holds; else the map's NPC of
    // that slot gets a model when its record has that type: "script: NPC
    // slot {} = type {}", else "script: NPC slot {} is not type {}; nothing
    // placed"; "kq-game: {}" on failure.
    void load_npc(std::uint8_t slot, std::uint8_t type, std::uint8_t flag) override;
    // An NPC leaves the scene with its pending motion; the tamer, the
    // partner and actors not in the scene log "UNLOAD_ENTITY {:#x} not
    // modelled".
    void unload_actor(std::uint8_t actor) override;
    void spawn_sprite_at_actor(std::uint8_t actor, std::uint8_t node, std::uint8_t sprite) override;
    void set_object_visibility(std::uint8_t object, std::uint8_t value) override;
    // The host's routines of CALL_ROUTINE and their trace lines.
    bool call_routine(std::uint8_t routine, const vm::Pstats& pstats) override;
    // The scene events a script waits for (wait state 5): 6, 7 (a training
    // order where the map has that gym; the training orders system releases
    // the thread), 29, 32 (the naming view's request
    // with pstat 254 as its flags; the view releases the thread), 37 where
    // the map has mist, 48, 50 while the event timer runs, 53, 54.
    bool start_scene_event(std::uint8_t routine, const vm::Pstats& pstats) override;
    // The jukebox's songs of the data set (none without it).
    std::vector<std::uint8_t> item_list() const override;
    std::optional<partner::TechniqueRecord> technique_record(std::uint8_t kind) const override;

    std::optional<std::uint8_t> actor_slot(std::uint8_t code) const override;
    // An actor or map object with a motion still recorded.
    bool actor_busy(std::uint8_t code) override;
    // The command replaces the actor's pending one; a command for an actor
    // not in the scene, and a look at one, is dropped.
    void command_actor(std::uint8_t actor, const vm::ActorCommand& command) override;
    void set_actor_rotation(std::uint8_t actor, std::uint16_t heading) override;
    void play_actor_animation(std::uint8_t actor, std::uint8_t animation) override;
    void stop_actor_animation(std::uint8_t actor) override;
    // The NPCs walk their own ways again; the scripted animations stand.
    void release_actors() override;
    void stop_npc_motion(std::uint8_t slot) override;
    void clear_script_requests() override;
    void set_autotalk(std::uint8_t slot, std::uint8_t value) override;
    std::size_t object_count() const override;
    // Prints the mover's line "Object move {}: object {} to ({}, {}) in {}".
    void move_object(std::uint8_t slot, std::uint8_t object, std::int16_t x, std::int16_t z,
                     std::uint8_t frames) override;
    // Prints the "Walls: ..." line; the cells stay blocked on this map.
    void block_tiles(std::int16_t x, std::int16_t y, std::int8_t width, std::int8_t height) override;
    std::optional<std::uint8_t> npc_type(std::uint8_t id) override;
    // The counters' tables of the data set (none without it): the item
    // table from the item box's records, the card table and the card
    // classes' prices.
    std::vector<std::uint8_t> goods_list() const override;
    std::vector<std::uint8_t> price_list() const override;
    std::array<std::int32_t, 5> card_prices() const override;
    // The data set's cup schedule (none without the data set).
    std::optional<std::vector<std::uint8_t>> cup_schedule() const override;

    // The pad words of the frame (PS1 bits: 0x40 Cross, 0x10 Triangle,
    // 0x1000 Up, 0x4000 Down), read by the text box and the selections.
    void set_pads(std::uint16_t pressed, std::uint16_t held);
    std::uint16_t pad_pressed() const override { return pressed_; }
    std::uint16_t pad_held() const override { return held_; }

    // ---- The text box
    // A box shown and open five frames.
    bool text_box_open() const override;
    // Opens the box afresh for the speaker, from the origin point when one
    // was set; its window shows at once, opening over five field frames.
    void open_text_box(std::uint8_t speaker, std::uint32_t size_word) override;
    void set_text_box_origin(std::uint16_t x, std::uint16_t y, std::uint16_t z) override;
    // Decodes the text with the loaded NPCs' names, the data set's names and
    // the text values, without the words "Memory Card ", prints "text: {}"
    // and shows all its lines in the box (a default box when none is open).
    // A decoding error prints "kq-game: text at {}/0x{:x}: {}" and leaves
    // the box as it was.
    void show_text(std::uint16_t script, std::uint64_t offset, std::uint8_t speaker, const vm::Pstats& pstats) override;
    // The box rules on the frame's pad words; a Cross that ends the wait
    // sounds, and a sized box without more text closes.
    bool text_box_done(std::uint8_t box_mode, bool timer_out) override;
    vm::TextBoxAnswer text_box_answer(std::uint8_t choices) override;
    void clear_dialogue() override;
    void mirror_text_values(const vm::TextValues& values) override;

    // ---- Props and the camera
    // Prints "Item 0x{:02x} lies at tile ({}, {}) (slot {})", or logs that no
    // slot is free.
    void spawn_item(std::uint8_t item, std::int16_t tile_x, std::int16_t tile_y) override;
    // Prints the chest's line, or logs that no slot is free.
    void spawn_chest(std::uint8_t item, std::uint64_t position, std::uint16_t facing, std::uint16_t trigger,
                     bool opened) override;
    void spawn_boulder() override;
    // Prints "Boulder: at ({}, {}, {}), roll {}" for a placed boulder.
    void move_boulder(std::int16_t step_x, std::int16_t step_z) override;
    void despawn_boulder() override;
    // The scroll's scripted moves (a new one starts afresh).
    void move_camera(std::uint16_t x, std::uint16_t z, std::uint8_t speed) override;
    void follow_camera(std::uint8_t slot, std::uint8_t speed) override;

private:
    // A text with a slot is printed as it is, any other logged.
    void say(const scene::HostText& text);
    void close_box();
    MapScene& map_;
    main::GameData* data_;
    std::uint16_t pressed_ = 0;
    std::uint16_t held_ = 0;
};

// The field frame's step of the scripts' text box: it opens over five
// frames.
void step_script_box(MapScene& map);

}  // namespace kq::scene_view
