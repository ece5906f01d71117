#include "game/scene_view/scene_host.hpp"

#include <cstdio>
#include <fmt/format.h>

#include "game/main/game_data.hpp"
#include "game/scene_view/map_scene.hpp"

namespace kq::scene_view {

vm::ScriptTable script_table(const main::GameData& data) { return vm::ScriptTable{data.map_script, data.dg_scripts}; }

SceneHost::SceneHost(vm::ScriptTable scripts, const MapScene& map) : vm::NullHost(scripts), map_(map) {}

Status SceneHost::check_script_map(std::int16_t map) {
    if (map == static_cast<std::int16_t>(map_.map_id)) return {};
    return invalid_data("SET_SCRIPT names map {} in map {}", map, map_.map_id);
}

void SceneHost::log(std::string_view text) {
    const std::string line = fmt::format("script: {}\n", text);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace kq::scene_view
