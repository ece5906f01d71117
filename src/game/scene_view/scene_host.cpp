#include "game/scene_view/scene_host.hpp"

#include <cstdio>
#include <fmt/format.h>

#include "game/main/game_data.hpp"
#include "game/scene_view/map_scene.hpp"

namespace kq::scene_view {

vm::ScriptTable script_table(const main::GameData& data) { return vm::ScriptTable{data.map_script, data.dg_scripts}; }

SceneHost::SceneHost(vm::ScriptTable scripts, MapScene& map, main::GameData* data)
    : vm::NullHost(scripts), map_(map), data_(data) {}

Status SceneHost::check_script_map(std::int16_t map) {
    if (map == static_cast<std::int16_t>(map_.map_id)) return {};
    return invalid_data("SET_SCRIPT names map {} in map {}", map, map_.map_id);
}

bool SceneHost::call_zendrak_routine(std::uint8_t routine) {
    if (routine != 1) return false;
    map_.curling_request = 1;
    return true;
}

void SceneHost::log(std::string_view text) {
    const std::string line = fmt::format("script: {}\n", text);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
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
        data_->bgm_cue.set = false;
        data_->hold_silence = false;
    }
}

}  // namespace kq::scene_view
