#include "game/scene_view/field.hpp"

#include "engine/input.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/pads.hpp"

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
}

void PadsPlugin::build(engine::App& app) const {
    if (!app.world().has_resource<Pads>()) app.insert_resource(Pads{});
    app.add_system(engine::PreUpdate, read_gamepads);
}

void FieldPlugin::build(engine::App& app) const { app.add_system(engine::FixedUpdate, field_system).in_set(kFieldSet); }

}  // namespace kq::scene_view
