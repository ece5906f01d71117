#pragma once
// The field scene of `--scene MAP_ID` and `--load FILE`: the fixed data set,
// the first map, the scene and game state, and the debug presets of the
// command line in their fixed order, ready to go into the app. The presets
// call the same operations the game uses, so a preset is never a second copy
// of game logic.

#include <cstdint>
#include <span>
#include <string>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "formats/script/vm.hpp"
#include "formats/state/partner.hpp"
#include "game/main/game_data.hpp"
#include "game/main/launch.hpp"
#include "game/main/options.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::main {

// What the scene build hands to the app.
struct SceneBuild {
    GameData data;
    scene_view::Overworld scene;
    scene_view::MapScene map;
    std::string caption;  // "{map} (map {id}) exit {exit} • boy + {kind} at warp spawn • camera {camera} • ..."
};

// The build, in its twenty steps: the boot executable, the data set (the
// image opened again), a save's partner, the places and the hour, the map
// entry (and its sound bank), the walk queue, the scene and game state, a
// new game by script or the save's state, the presets before and after the
// "Partner: ..." line, and the map's head script. The first failure ends it
// with its message.
Result<SceneBuild> build_scene(const LaunchOptions& options, OpenedDisc& disc);

// The data set of a scene or of the title chain: the boot executable read,
// the image opened again (the data set keeps it) and the tables loaded with
// the `--partner` kind's banks.
Result<GameData> load_scene_data(const LaunchOptions& options, OpenedDisc& disc);

// The scene after its data set is loaded (steps 3 to 19).
Result<SceneBuild> build_scene_on(const LaunchOptions& options, GameData data);

// `--tamer-at X,Z` and `--partner-at PX,PY`.
Result<std::array<std::int32_t, 2>> parse_tamer_at(std::string_view text);
Result<map::Vec2d> parse_partner_at(std::string_view text);

// A new game's state by script: MAPHEAD section 238 step by step (at most
// 20000 steps), then section 55 of DG script 193 when there is one, for up
// to 5000 frames, both with the host of the set-up scripts on a copy of the
// state. The copy then replaces the state, which keeps one byte of its own:
// the clock's running flag.
Status prepare_new_game(save::State& state, const vm::ScriptTable& scripts);

// `--moves`: teaches each move to the partner by the learn rule of its
// kind's sixteen techniques and equips it: finishers (58..112) in slot 3,
// the others in slots 0..2 in order, at most three. Failures: "the partner
// cannot learn move {m}; its moves are {list}", "move {m} is a finisher: slot
// 3 holds it already (Square in battle)".
Status learn_moves(save::State& state, const partner::Techniques& techniques, std::span<const std::uint8_t> moves);

// The scene's resources and systems: the data set, the scene state, the map
// and the save slot as resources, the field plugin and the scene's set-up
// (its camera).
void insert_scene(engine::App& app, SceneBuild build, const LaunchOptions& options);

// The field scene's plugins, from the pause toggle to the ending, in their
// order; a scene run and the title chain's game both add them (the save
// writer, which runs after them all, is the caller's).
void add_scene_plugins(engine::App& app);

}  // namespace kq::main
