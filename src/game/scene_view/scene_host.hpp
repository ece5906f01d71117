#pragma once
// The scene's side of the script machine (`vm::GameHost`), built afresh for
// each use over the data set and the current map. It serves the scripts of
// the data set, prints the machine's log lines as "script: {}", checks the
// map that SET_SCRIPT names, and records what scripts ask of the actors and
// map objects in the map (motions, rotations, animations, object moves,
// walls, auto-talk), where the field's systems carry it out; whether an
// actor or object is still busy is read back from there. With the data set
// it also takes the scripts' sounds (PLAY_SOUND into the sound requests) and
// music (SET_BGM and STOP_BGM into the map's cue and the hold). Text boxes
// are done at once and selections take their first choice; the other
// operations answer as the host of the set-up scripts does.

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

private:
    MapScene& map_;
    main::GameData* data_;
};

}  // namespace kq::scene_view
