#pragma once
// The scene's side of the script machine (`vm::GameHost`), built afresh for
// each use over the data set and the current map. In its present form it
// serves the scripts of the data set, prints the machine's log lines as
// "script: {}", checks the map that SET_SCRIPT names and raises the map's
// curling request for CALL_ZENDRAK_ROUTINE 1; with the data set
// it also takes the scripts' sounds (PLAY_SOUND into the sound requests) and
// music (SET_BGM and STOP_BGM into the map's cue and the hold). Every other
// operation answers as the host of the set-up scripts does (text boxes done
// at once, first choices, nothing busy, nothing recorded).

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
    // Routine 1 raises the curling request (true: the script waits for the
    // match's end); the other routines are not taken here.
    bool call_zendrak_routine(std::uint8_t routine) override;

private:
    MapScene& map_;
    main::GameData* data_;
};

}  // namespace kq::scene_view
