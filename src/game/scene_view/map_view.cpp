/*
 * Registers the systems that show the map and makes the scene's first entities. `map_view_setup`
 * runs at start-up and does its work only once a `MapScene` exists, so the same function serves an
 * app that begins without a map. After that the systems work from world resources rather than from
 * calls to each other. The fixed-step group advances state that is counted in field frames, and
 * the `Update` group turns the current state into what is drawn, with the overlays at the end.
 */
#include "game/scene_view/map_view.hpp"

#include "game/props/field_inputs.hpp"
#include "game/props/items_view.hpp"
#include "game/props/mist_view.hpp"
#include "game/props/puppet.hpp"
#include "game/props/shadow_view.hpp"
#include "game/scene_view/battle_overlays.hpp"
#include "game/scene_view/bubble_view.hpp"
#include "game/scene_view/cloud_view.hpp"
#include "game/scene_view/command_menu_view.hpp"
#include "game/scene_view/countdown_view.hpp"
#include "game/scene_view/doors.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overlay_views.hpp"
#include "game/scene_view/palette.hpp"
#include "game/scene_view/scene_lights.hpp"
#include "game/scene_view/scene_models.hpp"
#include "game/scene_view/scene_picture.hpp"
#include "game/scene_view/scroll.hpp"
#include "game/scene_view/text_box.hpp"

namespace kq::scene_view {

Status map_view_setup(engine::World& world) {
    // The title chain's app holds the scene's systems before it has a scene:
    // its hand-over calls this again once the map is there.
    if (!world.has_resource<MapScene>()) return {};
    // The picture comes before the map's entities, and a failure here ends the set-up before
    // `build_map_scene` has added anything.
    KQ_CHECK(spawn_scene_picture(world));
    return build_map_scene(world);
}

void MapViewPlugin::build(engine::App& app) const {
    app.add_system(engine::Startup, map_view_setup);

    // A system that counts field frames belongs in this group. In `Update` it would count display
    // frames, and its speed would follow the display rate.
    app.add_system(engine::FixedUpdate, scroll_system).in_set(kMapSet);
    app.add_system(engine::FixedUpdate, door_system).in_set(kMapSet);
    app.add_system(engine::FixedUpdate, palette_system).in_set(kMapSet);
    app.add_system(engine::FixedUpdate, anchor_system).in_set(kMapSet);
    app.add_system(engine::FixedUpdate, puppet::AnimatePuppets{}).in_set(kMapSet);
    app.add_system(engine::FixedUpdate, mist_view::MistSystem{}).in_set(kMapSet);

    app.add_system(engine::Update, light_system);
    app.add_system(engine::Update, shadow_view::ShadowSystem{});
    app.add_system(engine::Update, items_view::drop_system);
    // Runs only in frames where `ThrowState` has changed; the other systems here have no run
    // condition.
    app.add_system(engine::Update, items_view::thrown_item_system)
        .run_if(engine::resource_changed<props::ThrowState>());
    app.add_system(engine::Update, window_model_system);
    app.add_system(engine::Update, SceneSpriteSystem{});
    app.add_system(engine::Update, CloudSystem{});
    app.add_system(engine::Update, relight_system);
    // The overlays last, after the systems that change what they show.
    app.add_system(engine::Update, bubble_system);
    app.add_system(engine::Update, message_box_system);
    app.add_system(engine::Update, result_box_system);
    // The place in this list does not decide which overlay covers another; the sprite depth does.
    // The item box at -0.85 lies in front of the message window at -1.0.
    app.add_system(engine::Update, dialogue_box_system);
    app.add_system(engine::Update, item_box_layer_system);
    app.add_system(engine::Update, countdown_layer_system);
    app.add_system(engine::Update, battle_hud_layer_system);
    app.add_system(engine::Update, numbers_layer_system);
    app.add_system(engine::Update, shout_layer_system);
    app.add_system(engine::Update, start_text_layer_system);
    app.add_system(engine::Update, flee_bubble_layer_system);
    app.add_system(engine::Update, command_menu_layer_system);
}

}  // namespace kq::scene_view
