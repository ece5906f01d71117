/*
 * Chooses the light rig for the current scene and recolours models from it in software. The light
 * system collects the state of the battle and the map into one set of inputs, has a pure function
 * turn them into a rig, and stores the result as a world resource. The relight system reads that
 * resource and rewrites vertex colours, so it does nothing until a first rig is stored. The two
 * are tied by change tracking: writing an equal rig would recolour the lit models for nothing.
 */
#include "game/scene_view/scene_lights.hpp"

#include "engine/assets.hpp"
#include "engine/render.hpp"
#include "formats/script/scene_helpers.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/scene_models.hpp"

namespace kq::scene_view {

namespace {

constexpr std::int32_t kBattleAmbient = 1024;

// Channels are packed without a mask, so each must stay below 256: tint(10, 7, 7) is 10 + 1792 +
// 458752 = 460554.
constexpr std::uint32_t tint(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | (g << 8) | (b << 16); }

}  // namespace

lights::LightRig battle_rig_a() {
    return lights::light_rig({1000, 1000, 1000, 255, 255, 255}, {-1000, 1000, -1000, 160, 160, 160},
                             {-20, 20, 200, 96, 96, 96}, kBattleAmbient);
}

lights::LightRig battle_rig_b() {
    return lights::light_rig({1000, 1000, 1000, 255, 255, 255}, {-1000, 1000, -1000, 160, 160, 160}, {},
                             kBattleAmbient);
}

std::uint32_t time_of_day_tint(std::uint8_t index, std::uint8_t map_flags) {
    if ((map_flags & kNoTimeOfDay) != 0) return tint(10, 10, 10);
    switch (index & 3u) {
        case 0: return tint(10, 7, 7);
        case 1: return tint(5, 5, 5);
        case 2: return tint(10, 10, 10);
        default: return tint(0, 0, 0);
    }
}

lights::LightRig scene_rig(const RigInputs& inputs) {
    // The optional itself is tested, not its number, so a rig field of 0 still means a battle and
    // gives rig B.
    if (inputs.battle) return *inputs.battle == -1 ? battle_rig_a() : battle_rig_b();
    // Returns before the tint is worked out, so the time of day has no effect on a fixed rig.
    if (inputs.fixed_rig) return lights::fixed_map_rig();
    const std::uint32_t factor = time_of_day_tint(inputs.time_of_day, inputs.map_flags);
    const auto& l = inputs.lights;
    return lights::light_rig(lights::scale_colour(l[0], factor), lights::scale_colour(l[1], factor),
                             lights::scale_colour(l[2], factor), lights::kFixedMapAmbient);
}

void light_system(engine::World& world) {
    const auto map = world.resource<MapScene>();
    if (!map) return;
    RigInputs inputs;
    // A battle that is present but not running leaves the field empty, and the map's lights apply.
    if (const auto scene = world.resource<Overworld>(); scene && scene->battle && scene->battle->running)
        inputs.battle = scene->battle->rig;
    inputs.lights = map->lights.lights;
    inputs.fixed_rig = map->lights.fixed_rig;
    inputs.time_of_day = map->time_of_day.phase;
    inputs.map_flags = map->flags();
    lights::LightRig rig = scene_rig(inputs);
    if (auto current = world.resource_mut<lights::LightRig>()) {
        current.set_if_neq(std::move(rig));
    } else {
        world.insert_resource(std::move(rig));
    }
}

void relight_system(engine::World& world) {
    const auto rig = world.resource<lights::LightRig>();
    if (!rig) return;
    engine::Assets<engine::Mesh>& meshes = engine::assets<engine::Mesh>(world);
    for (auto [puppet] : world.query<engine::Ref<puppet::Puppet>, engine::Without<OwnLight>>()) {
        // Either change is enough: a re-posed puppet needs new colours under an old rig, and a new
        // rig reaches puppets that stand still.
        if (!puppet.is_changed() && !rig.is_changed()) continue;
        for (const puppet::PuppetPart& part : puppet->parts) {
            if (engine::Mesh* mesh = meshes.get_mut(part.mesh)) puppet::relight(*mesh, part.lighting, *rig);
        }
    }
    for (auto [mesh, lighting] : world.query<const engine::Mesh3d, engine::Ref<puppet::LightingVertices>>()) {
        if (!lighting.is_changed() && !rig.is_changed()) continue;
        if (engine::Mesh* m = meshes.get_mut(mesh.mesh)) puppet::relight(*m, *lighting, *rig);
    }
}

}  // namespace kq::scene_view
