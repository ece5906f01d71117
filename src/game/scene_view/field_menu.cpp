#include "game/scene_view/field_menu.hpp"

#include <fmt/format.h>

#include "formats/menus/game_menu.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overlay_layer.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::scene_view {

Status game_menu_layer(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    const auto map = world.resource<MapScene>();
    if (!scene || !data || !map || !scene->game_menu) {
        remove_layers<GameMenuLayer>(world);
        return {};
    }
    const game_state::Clock& clock = scene->script_machine.state.game.clock;
    KQ_TRY(dialogue::Bytes picture, game_menu::draw(*scene->game_menu, data->game_menu_tables, map->vram, data->font,
                                                    data->icons_4x4, clock.day, clock.year, clock.frame));
    return show_layer(world, std::move(picture), kGameMenuDepth, GameMenuLayer{});
}

}  // namespace kq::scene_view
