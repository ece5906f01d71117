/*
 * Runs a map change as a small state machine that `map_change_step` moves on by one frame a call,
 * with its counters kept in `Overworld`. `start_map_change` sets the target and state 0, which
 * darkens the screen first; state 1 goes straight to the load. `load_target` enters the new map
 * before it gives up the old one, and a faded change then brightens again whether that worked or
 * not. The load also restarts the field's script machine on the new map's head script, and a
 * failure stops that machine.
 */
#include "game/scene_view/map_change.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/actors.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_head.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/scene_picture.hpp"
#include "game/scene_view/sound_banks.hpp"
#include "game/scene_view/trace.hpp"
#include "game/world/map_entry.hpp"

namespace kq::scene_view {

namespace {

constexpr std::uint8_t kFadeStep = 7;
constexpr std::uint8_t kTamerWalk = 2;

// A missing `Fade` resource counts as a clear screen.
std::uint8_t fade_level(const engine::World& world) {
    const auto fade = world.resource<Fade>();
    return fade ? fade->level : 0;
}

// Why the change cannot load, or none.
std::optional<std::string> unloadable(const Overworld& scene, const main::GameData* data) {
    if (!data) return std::string("no disc library");
    // The cast to unsigned turns a negative target into a huge number, so one comparison covers
    // both ends: map -1 fails like map 256, and exits run from 0 to 9.
    if (static_cast<std::uint32_t>(scene.target_map) >= 256 || static_cast<std::uint32_t>(scene.target_exit) >= 10) {
        return std::string("the warp has no target");
    }
    return std::nullopt;
}

// Enters the target map and, when the entry succeeded, puts it in place of
// the old one and builds it (`built` is the build's outcome).
Status load_target(engine::World& world, Overworld& scene, main::GameData& data, MapScene& map, Status& built) {
    vm::ScriptMachine& machine = scene.script_machine;
    world::MapRequest request;
    request.map_id = static_cast<std::uint16_t>(scene.target_map);
    request.exit = static_cast<std::uint64_t>(scene.target_exit);
    request.hour = machine.state.game.clock.hour;
    // The new map is entered into a separate object, so if this or the sound bank fails, the old
    // map's scene and entities are still in place.
    KQ_TRY(world::EnteredMap entered, world::enter_map(data, request));
    // The new map's head names its own script.
    machine.end_script = 0;
    run_map_head_script(data, entered.scene, machine);
    KQ_CHECK(load_map_sound_bank(data, entered.scene.entry.sound_bank_number()));

    // The old map's entities go; the new map takes its place and is built.
    std::vector<engine::Entity> old;
    // The entities are collected first, since despawning them during the query would change the
    // storage it walks.
    for (auto [e] : world.query<engine::Entity, engine::With<SceneEntity>>()) old.push_back(e);
    for (const engine::Entity e : old) world.despawn(e);
    // The text is made before the moves below empty `entered`.
    const std::string line = fmt::format("Map {} ({}) exit {}, camera {}\n", entered.scene.entry.name,
                                         entered.scene.map_id, request.exit, camera_text(entered.scene.camera));
    map = std::move(entered.scene);
    scene.map_field = std::move(entered.field);
    // The outcome goes out through `built` and not as the return value: the new map is already in
    // place, so a failed build must not count as a failed entry, which stops the script.
    built = build_map_scene(world);
    print_out(line);
    // Both numbers fit a byte because `unloadable` has held the map to 255 and the exit to 9.
    machine.state.game.trail.note_map_change(static_cast<std::uint8_t>(request.map_id),
                                             static_cast<std::uint8_t>(request.exit));
    // What followed the old map's ground starts afresh.
    scene.follow.oldest = 0;
    scene.follow.count = 0;
    scene.follow.ring = {};
    scene.stuck_frames = 0;
    scene.on_script_tile = 0;
    return {};
}

}  // namespace

void set_fade(engine::World& world, std::uint8_t level) {
    if (!world.has_resource<Fade>()) world.insert_resource(Fade{});
    auto fade = world.resource_mut<Fade>();
    if (fade->level != level) fade->level = level;
}

// A call during a running change starts over with the new target. `fade_in` has to be cleared, as
// the step tests it before the state.
void start_map_change(Overworld& scene, std::int32_t map, std::int32_t exit, bool keep_pose) {
    scene.target_map = map;
    scene.target_exit = exit;
    scene.map_change_frames = 0;
    scene.keep_tamer_pose = keep_pose ? 1 : 0;
    scene.fade_in = 0;
    scene.map_change = 0;
}

Status map_change_step(engine::World& world) {
    auto scene = world.resource_mut<Overworld>();
    if (!scene || scene->map_change == kMapIdle) return {};
    Overworld& s = *scene;

    if (s.fade_in) {
        // Here n counts from 0: the first frame gives 160 - 7 = 153 and the twentieth 160 - 140 =
        // 20, which is then replaced by 0 as the change ends.
        const std::uint16_t n = s.map_change_frames++;
        set_fade(world, static_cast<std::uint8_t>(kFadeBlack - kFadeStep * (n + 1)));
        if (s.map_change_frames > kFadeFrames - 1) {
            set_fade(world, 0);
            s.map_change = kMapIdle;
        }
        return {};
    }

    if (s.map_change == 0) {
        if (s.map_change_frames == 0) {
            if (!s.keep_tamer_pose) {
                if (anim::AnimPlayer* tamer = find_actors(world).player(kTamerSlot)) {
                    KQ_TRY(const bool started, anim::start_animation(*tamer, kTamerWalk));
                    (void)started;
                }
            }
            // A screen that is already at full black stays so; from any lower level the fade out
            // begins at 0.
            if (fade_level(world) <= kFadeBlack - 1) set_fade(world, 0);
        }
        s.map_change_frames += 1;
        set_fade(world, static_cast<std::uint8_t>(std::min<int>(fade_level(world) + kFadeStep, kFadeBlack)));
        // The twentieth frame falls through, so the load runs in the same call as the last fade
        // step.
        if (s.map_change_frames < kFadeFrames) return {};
    }

    // The load.
    auto data = world.resource_mut<main::GameData>();
    auto map = world.resource_mut<MapScene>();
    std::optional<std::string> failure = unloadable(s, data ? &*data : nullptr);
    if (!failure && !map) failure = std::string("no map is loaded");
    Status built;
    if (!failure) {
        if (const Status loaded = load_target(world, s, *data, *map, built); !loaded) failure = loaded.error().message;
    }
    // After a failure the step still goes on to set up the fade in, without which a darkened
    // screen would stay dark.
    if (failure) {
        print_error(fmt::format("kq-game: map change to {} exit {}: {}\n", s.target_map, s.target_exit, *failure));
        s.script_machine.stopped = true;
        s.script_machine.wait = vm::WaitState::Running;
    }
    s.map_change_frames = 0;
    s.fade_in = 1;
    // State 1 has not darkened the screen, so it ends here without a fade in.
    if (s.map_change == 1) s.map_change = kMapIdle;
    return built;
}

}  // namespace kq::scene_view
