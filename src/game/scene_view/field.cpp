#include "game/scene_view/field.hpp"

#include "engine/input.hpp"
#include "game/minigames/fishing_view.hpp"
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
    // Fishing at the map's spot, while no map change runs and no script
    // holds the scene: with the rod out the frame is fishing's.
    if (scene->map_change == kMapIdle && scene->script_machine.stopped) fishing_view::field_step(world);
}

void PadsPlugin::build(engine::App& app) const {
    if (!app.world().has_resource<Pads>()) app.insert_resource(Pads{});
    app.add_system(engine::PreUpdate, read_gamepads);
}

void FieldPlugin::build(engine::App& app) const { app.add_system(engine::FixedUpdate, field_system).in_set(kFieldSet); }

}  // namespace kq::scene_view
