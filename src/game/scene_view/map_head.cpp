/*
 * Runs a map's head script up to its first pause, within the call that starts the map, and prints
 * a failure to standard output instead of returning it, so a broken script does not keep the map
 * from starting.
 */
#include "game/scene_view/map_head.hpp"

#include <cstdio>
#include <fmt/format.h>

#include "game/main/game_data.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/scene_host.hpp"

namespace kq::scene_view {

namespace {

Status step_until_yield(vm::GameHost& host, vm::ScriptMachine& thread) {
    for (std::uint32_t i = 0; i < kHeadScriptSteps; ++i) {
        if (thread.stopped) return {};
        KQ_TRY(const vm::Yield y, vm::step(host, thread));
        if (y != vm::Yield::Next) return {};
    }
    // A thread that stops on the very last allowed step has ended properly and is not a runaway.
    if (thread.stopped) return {};
    return invalid_data("script {} section {} runs away at 0x{:x}", thread.script, thread.section, thread.pc);
}

}  // namespace

void run_map_head_script(main::GameData& data, MapScene& map, vm::ScriptMachine& thread) {
    SceneHost host(script_table(data), map, &data);
    vm::start_section(thread, host, 0, map.map_id, 1);
    if (const Status ran = step_until_yield(host, thread); !ran) {
        const std::string line = fmt::format("kq-game: map {} head script: {}\n", map.map_id, ran.error().message);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
}

}  // namespace kq::scene_view
