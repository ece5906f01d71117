/*
 * Draws the open save screen on each run and compares the bytes with the layer already up, so that
 * the image is replaced only when they differ.
 */
#include "game/scene_view/save_screen_view.hpp"

#include "formats/menus/main_menu.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/overlay_layer.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::scene_view {

Status save_screen_layer(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    if (!scene || !data || !scene->save_screen) {
        remove_layers<SaveScreenLayer>(world);
        return {};
    }
    std::vector<std::uint8_t> picture = scene->save_screen->render(data->main_menu_tables, data->font, data->icons_4x4);
    std::size_t shown = 0;
    bool same = false;
    const engine::Assets<engine::Image>& images = engine::assets<engine::Image>(world);
    for (auto [sprite] : world.query<const engine::Sprite, engine::With<SaveScreenLayer>>()) {
        ++shown;
        const engine::Image* image = images.get(sprite.image);
        same = image != nullptr && image->data == picture;
    }
    // Just one sprite with matching bytes lets the old layer stand. With none or several the
    // picture is shown afresh, since same holds only the last sprite's result.
    if (shown == 1 && same) return {};
    return show_layer(world, std::move(picture), kSaveScreenDepth, SaveScreenLayer{});
}

}  // namespace kq::scene_view
