#include "game/scene_view/care.hpp"

#include "game/main/game_data.hpp"
#include "game/scene_view/actors.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::scene_view {

namespace {

bool walking(const anim::AnimPlayer& p) {
    return p.state == anim::kStatePlaying &&
           (p.animation == partner::kAnimWalk || p.animation == 2 || p.animation == 3);
}

}  // namespace

Status care_system(engine::World& world) {
    auto scene = world.resource_mut<Overworld>();
    auto map = world.resource_mut<MapScene>();
    const auto data = world.resource<main::GameData>();
    if (!scene || !map || !data || scene->frozen || scene->death_scene != -1) return {};
    const Actors actors = find_actors(world);
    anim::AnimPlayer* partner = actors.player(kPartnerSlot);
    if (!partner || !actors.player(kTamerSlot)) return {};
    const vm::ScriptMachine& m = scene->script_machine;

    // A script holding the scene: the partner stands, unless the script moves it.
    if (!m.stopped && m.script_control) {
        if (!map->motions.contains(kPartnerSlot) && walking(*partner)) {
            KQ_TRY(const bool started, anim::start_animation(*partner, partner::kAnimIdle));
            (void)started;
        }
        return {};
    }
    // The care actions, menus and the field message are idle: the partner follows.
    if (!scene->field_message.empty()) return {};
    partner::FollowState& follow = scene->follow;
    if (const zendrak::CreatureType* row = actor_kind_row(*data, *map, kPartnerSlot)) {
        follow.radius = row->radius;
        follow.height = static_cast<std::int16_t>(row->second_size);
    }
    const Circles circles = npc_circles(actors, *data, *map);
    const partner::ScreenView view{
        &map->camera, {static_cast<std::int32_t>(map->scroll[0]), static_cast<std::int32_t>(map->scroll[1])}};
    KQ_TRY(const std::uint8_t band,
           partner::step_movement(follow, {scene->map_field.collision, circles}, *partner, view));
    (void)band;
    return {};
}

}  // namespace kq::scene_view
