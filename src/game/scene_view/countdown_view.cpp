/*
 * Rebuilds the countdown sprite from scratch whenever Overworld changes: the old layer is removed
 * first, then a new picture is rendered from the map's VRAM if a battle with a countdown is on.
 */
#include "game/scene_view/countdown_view.hpp"

#include <fmt/format.h>

#include "formats/battle/countdown_picture.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overlay_layer.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::scene_view {

Status countdown_layer_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    if (!scene || !scene.is_changed()) return {};
    // Removed before the checks below, so the sprite also vanishes when the battle or its
    // countdown has ended.
    remove_layers<CountdownLayer>(world);
    const auto map = world.resource<MapScene>();
    if (!map || !scene->battle || scene->battle->battle_state == BattleState::None || !scene->battle->death_countdown) {
        return {};
    }
    KQ_TRY(std::vector<std::uint8_t> picture,
           render_countdown(*scene->battle->death_countdown, map->vram, kCountdownCluts));
    const Status shown = show_layer(world, std::move(picture), kCountdownDepth, CountdownLayer{});
    if (!shown) print_error(fmt::format("kq-game: countdown: {}\n", shown.error().message));
    return {};
}

}  // namespace kq::scene_view
