#pragma once
// The map-head script: the current map's section of MAPHEAD, run at once on
// the field's script machine when a map starts (start-up, a map change, the
// story screens' return to the field).

#include "formats/script/vm.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

struct MapScene;

inline constexpr std::uint32_t kHeadScriptSteps = 20000;

// Starts MAPHEAD section `map.map_id` (owner 1) and steps it until the
// thread stops or yields, at most 20000 steps. A missing section leaves the
// thread stopped and prints nothing; a failing step or a runaway prints
// "kq-game: map {id} head script: {error}". The script's sounds and music
// go to the data set's requests.
void run_map_head_script(main::GameData& data, MapScene& map, vm::ScriptMachine& thread);

}  // namespace kq::scene_view
