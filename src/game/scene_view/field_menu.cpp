/*
 * Keeps one overlay layer in step with the open game menu. A key is built from the menu and the
 * clock and compared with the key stored in the layer on screen; the picture is drawn again when
 * they differ, and the layer is removed when the scene, game data, map or menu is absent.
 */
#include "game/scene_view/field_menu.hpp"

#include <fmt/format.h>

#include "formats/menus/game_menu.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overlay_layer.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::scene_view {

// Frames 0 to 4 of each ten give blink_on true and 5 to 9 false, so a still menu is redrawn twice
// in ten frames.
GameMenuKey game_menu_key(const game_menu::GameMenu& menu, const game_state::Clock& clock) {
    return GameMenuKey{menu.anim,  menu.closing, menu.step,  menu.locked,         menu.cursor,
                       menu.count, clock.day,    clock.year, clock.frame % 10 < 5};
}

Status game_menu_layer(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    const auto map = world.resource<MapScene>();
    if (!scene || !data || !map || !scene->game_menu) {
        remove_layers<GameMenuLayer>(world);
        return {};
    }
    const game_state::Clock& clock = scene->script_machine.state.game.clock;
    GameMenuKey key = game_menu_key(*scene->game_menu, clock);
    std::size_t count = 0;
    bool same = false;
    for (auto [shown] : world.query<const GameMenuLayer>()) {
        ++count;
        same = shown.key == key;
    }
    if (count == 1 && same) return {};
    KQ_TRY(dialogue::Bytes picture, game_menu::draw(*scene->game_menu, data->game_menu_tables, map->vram, data->font,
                                                    data->icons_4x4, clock.day, clock.year, clock.frame));
    return show_layer(world, std::move(picture), kGameMenuDepth, GameMenuLayer{std::move(key)});
}

}  // namespace kq::scene_view
