/*
 * Carries out, once per field frame, what scripts have recorded in the map scene's
 * `ScriptRequests`. One-shot requests are taken out with `std::exchange` as they are served, while
 * object visibility and the timers are lasting state that is compared or counted down. Partner
 * routines and scene events other than the mist release the waiting script here. The toilet walk
 * and the mist are only started, and their waits end elsewhere.
 */
#include "game/scene_view/script_requests.hpp"

#include <fmt/format.h>
#include <utility>

#include "engine/transform.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/actors.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::scene_view {

namespace {

// NPCs loaded by a script get their models; unloaded ones lose theirs.
Status serve_npcs(engine::World& world, MapScene& map) {
    ScriptRequests& r = map.script_requests;
    if (r.loads.empty() && r.unloads.empty()) return {};
    const Actors actors = find_actors(world);
    engine::Commands commands = world.commands();
    // The range test has to come before the lookup in `puppets`; a slot without a puppet is
    // skipped.
    for (const std::uint8_t slot : std::exchange(r.unloads, {})) {
        if (slot < kActorSlots && actors.puppets[slot]) commands.despawn(actors.entities[slot]);
    }
    // The list is emptied before the first spawn, so when one spawn fails the slots after it are
    // dropped too and not tried again next frame.
    for (const std::uint8_t slot : std::exchange(r.loads, {})) {
        if (slot >= kActorSlots || !map.models[slot]) continue;
        if (actors.puppets[slot]) commands.despawn(actors.entities[slot]);
        // The model is moved out and its place reset, so a slot listed twice spawns once: the
        // second pass finds no model and goes on before it would despawn anything.
        SceneModel model = std::move(*map.models[slot]);
        map.models[slot].reset();
        KQ_TRY(const engine::Entity spawned, spawn_scene_model(world, slot, std::move(model.model), model.heading,
                                                               static_cast<std::int16_t>(model.kind_row.index)));
        (void)spawned;
    }
    return {};
}

// The objects whose visibility byte changed take it: 0 hides them.
void serve_visibility(engine::World& world, ScriptRequests& r) {
    if (r.object_visibility == r.shown_visibility) return;
    std::vector<std::pair<engine::Entity, bool>> changed;
    for (auto [entity, quad] : world.query<engine::Entity, const MapObjectQuad>()) {
        const std::size_t o = quad.object;
        if (o >= r.object_visibility.size()) continue;
        // An object past the end of the shown list counts as changed. With nothing shown yet and
        // the bytes {1, 0}, object 0 becomes Inherited and object 1 Hidden.
        if (o < r.shown_visibility.size() && r.shown_visibility[o] == r.object_visibility[o]) continue;
        changed.emplace_back(entity, r.object_visibility[o] != 0);
    }
    engine::Commands commands = world.commands();
    for (const auto& [entity, visible] : changed) {
        commands.insert(entity, visible ? engine::Visibility::Inherited : engine::Visibility::Hidden);
    }
    // Taking over the whole list lets the comparison at the top end the next frames early, until a
    // script changes a byte.
    r.shown_visibility = r.object_visibility;
}

// The toilet walk asked for starts the partner's toilet step (care.cpp),
// which walks it and lets the waiting script go on.
void serve_toilet(Overworld& scene, ScriptRequests& r) {
    if (!r.toilet) return;
    const scene::ToiletRecord t = *std::exchange(r.toilet, std::nullopt);
    print_out(fmt::format("Toilet: the partner goes ({}, {}, {}, {})\n", t.x1, t.z1, t.x2, t.z2));
    scene.toilet_step = 0;
    scene.toilet_target = ToiletTarget{{t.x2, 0, t.z2, 0}, 0};
    r.toilet_walk = t;
}

void serve_partner_routine(Overworld& scene, const MapScene& map, ScriptRequests& r) {
    if (!r.partner_routine) return;
    const PartnerRoutine asked = *std::exchange(r.partner_routine, std::nullopt);
    print_out(fmt::format("Partner routine: {} {} on map {}; the partner's routines are not built yet\n",
                          asked.event ? "event" : "routine", asked.value, map.map_id));
    scene.script_machine.routine_done = true;
}

void serve_scene_event(Overworld& scene, MapScene& map, ScriptRequests& r) {
    if (!r.scene_event) return;
    const SceneEvent event = *std::exchange(r.scene_event, std::nullopt);
    if (event.routine == kMistRoutine) {
        // The mist system fades the mist in and ends the wait once it settles.
        map.mist_fade_in = 1;
        return;
    }
    print_out(fmt::format("Scene event {} on map {}; no scene system plays it yet\n", event.routine, map.map_id));
    vm::ScriptMachine& m = scene.script_machine;
    // Only a script waiting for this very routine is released; another kind of wait, or a wait for
    // another routine number, is left as it is.
    if (m.wait == vm::WaitState::HostRoutine && m.wait_arg == event.routine) m.wait = vm::WaitState::Running;
}

void serve_sprites(ScriptRequests& r) {
    for (const ActorSprite& s : std::exchange(r.sprites, {})) {
        print_out(fmt::format("Sprite {} at node {} of actor {}: the scene's sprites are not built yet\n", s.sprite,
                              s.node, s.slot));
    }
}

// Neither timer goes below 0. A bubble with timer 3 goes off on the third frame counted; one that
// is on with timer 0 is not counted and stays on.
void count_down(ScriptRequests& r) {
    if (r.event_timer > 0) --r.event_timer;
    if (r.mood_bubble.on && r.mood_bubble.timer > 0 && --r.mood_bubble.timer == 0) r.mood_bubble.on = false;
}

}  // namespace

Status script_request_system(engine::World& world) {
    auto map = world.resource_mut<MapScene>();
    auto scene = world.resource_mut<Overworld>();
    // A held scene returns before anything is taken, so the requests stay recorded and the timers
    // stand still until it runs again.
    if (!map || !scene || !world.resource<main::GameData>() || scene_held(world)) return {};
    ScriptRequests& r = map->script_requests;
    // An error here ends the frame before the other requests are taken, so they are still there on
    // the next one.
    KQ_CHECK(serve_npcs(world, *map));
    serve_visibility(world, r);
    serve_toilet(*scene, r);
    serve_partner_routine(*scene, *map, r);
    serve_scene_event(*scene, *map, r);
    serve_sprites(r);
    count_down(r);
    return {};
}

}  // namespace kq::scene_view
