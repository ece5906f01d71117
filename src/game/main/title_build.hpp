#pragma once
// The title chain of the default mode and `--title`: the boot executable,
// the title's images, the fixed data set, the scripted pad input and the
// save slots, ready to go into the app with the title's systems and the
// scene's, which take over at the game start.

#include <string>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "game/main/game_data.hpp"
#include "game/main/launch.hpp"
#include "game/main/options.hpp"
#include "game/story/title_view.hpp"

namespace kq::main {

struct TitleBuild {
    GameData data;
    title_view::TitleRun run;
    std::string caption;  // "{TIM path} boot chain to the game start • Enter: Start, ..."
};

// The build: the boot executable, the data set (the image opened again),
// then build_title_on.
Result<TitleBuild> build_title(const LaunchOptions& options, OpenedDisc& disc);

// The build on a loaded data set: the landing TIM (`--tim`, else
// /ETCNA/TITLE256.TIM), /ETCDAT/ETCTIM_E.BIN and /ETCNA/TITLE2.TIM read by
// path, `--walk`, the run on them with the save slots 0..14 of the save
// path scanned and the movies on unless `--no-movies`. The first failure
// ends it with its message.
Result<TitleBuild> build_title_on(const LaunchOptions& options, GameData data);

// The title's resources (the data set, the run, the save slot record) and
// systems, and the scene's systems that take over at the game start; the
// fixed step at 50 Hz.
void insert_title(engine::App& app, TitleBuild build, const LaunchOptions& options);

}  // namespace kq::main
