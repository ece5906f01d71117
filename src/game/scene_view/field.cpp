#include "game/scene_view/field.hpp"

#include <cstdio>
#include <fmt/format.h>
#include <string>

#include "engine/assets.hpp"
#include "engine/input.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "game/main/game_data.hpp"
#include "game/minigames/fishing_view.hpp"
#include "game/scene_view/fade.hpp"
#include "game/scene_view/field_menu.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/pads.hpp"
#include "game/scene_view/scene_picture.hpp"

namespace kq::scene_view {

bool scene_held(const engine::World& world) {
    const auto scene = world.resource<Overworld>();
    return scene && scene->frozen;
}

void field_system(engine::World& world) {
    auto scene = world.resource_mut<Overworld>();
    if (!scene || scene->frozen) return;
    const auto keys = world.resource<engine::ButtonInput<engine::KeyCode>>();
    const auto pads = world.resource<Pads>();
    pad_step(*scene, read_pad_buttons(keys.ptr(), pads.ptr()));
    if (scene->map_change != kMapIdle || !scene->script_machine.stopped) return;
    // The game menu while it is open, then fishing at the map's spot (with
    // the rod out the frame is fishing's), then Circle opens the menu.
    const auto data = world.resource<main::GameData>();
    if (!data) return;
    const Result<bool> menu = game_menu_step(*scene);
    if (!menu) {
        const std::string line = fmt::format("kq-game: {}\n", menu.error().message);
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        return;
    }
    if (*menu || fishing_view::field_step(world)) return;
    open_game_menu(*scene, *data);
}

Status spawn_veil(engine::World& world) {
    if (!world.has_resource<MapScene>()) return {};
    KQ_TRY(engine::Image white, engine::Image::from_rgba8(1, 1, {255, 255, 255, 255}));
    const auto image = engine::assets<engine::Image>(world).add(std::move(white));
    const auto fade = world.resource<Fade>();
    world.spawn(engine::Sprite{image, engine::Color::linear(0.0f, 0.0f, 0.0f, veil_alpha(fade ? fade->level : 0)),
                               glm::vec2(kPictureWidth, kPictureHeight)},
                engine::Transform::from_xyz(0.0f, 0.0f, kVeilDepth), engine::RenderLayers::layer(kOverlayLayer),
                Veil{});
    return {};
}

void PadsPlugin::build(engine::App& app) const {
    if (!app.world().has_resource<Pads>()) app.insert_resource(Pads{});
    app.add_system(engine::PreUpdate, read_gamepads);
}

void FieldPlugin::build(engine::App& app) const {
    app.add_system(engine::FixedUpdate, field_system).in_set(kFieldSet);
    app.add_system(engine::Update, game_menu_layer);
    app.add_system(engine::FixedUpdate, fade_system).in_set(kFieldSet);
    app.add_system(engine::Startup, spawn_veil);
    app.add_system(engine::Update, veil_system);
}

}  // namespace kq::scene_view
