/*
 * Carries the boss effects of the map scene from their state to the screen. In the fixed step the
 * sequence system advances the spawn record, steers the camera and leaves requests, sounds, lines
 * and sprites in `Overworld`, while the ring system rebuilds the ring props from the map's slots.
 * In Update the draw system turns the stored lines and sprites into quads. Lines and sprites are
 * made with the map's camera and scroll and drawn back through them, so the camera has to be set
 * before they are made.
 */
#include "game/props/boss_view.hpp"

#include <fmt/format.h>

#include "engine/transform.hpp"
#include "game/main/game_data.hpp"
#include "game/props/prop_gate.hpp"
#include "game/scene_view/camera_quads.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/scene_models.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::boss_view {
namespace {

using scene_view::print_out;

// The view depth is divided by 16 before the test, so raw depths from 528 to 65520 pass; a raw 500
// gives 31.25 and is too near.
bool in_depth_window(const map::MapCamera& camera, const map::Vec3d& p) {
    const double depth = camera.to_view_space(p)[2] / 16.0;
    return depth >= 33.0 && depth <= 4095.0;
}

// The scene model of script actor `actor`, if one is spawned.
const puppet::Puppet* find_actor(engine::World& world, std::uint64_t actor) {
    for (auto [puppet, tag] : world.query<const puppet::Puppet, const scene_view::SceneModelTag>()) {
        if (tag.slot == actor) return &puppet;
    }
    return nullptr;
}

// The place comes from the actor's first bone pose, so an actor that is not spawned or has no
// poses yet has none. The last value is 1 while the animation player is idle and 0 otherwise.
std::optional<boss::BossPosition> actor_place(engine::World& world, std::uint8_t actor) {
    const puppet::Puppet* puppet = find_actor(world, actor);
    if (!puppet || puppet->model.player.poses.empty()) return std::nullopt;
    const auto& player = puppet->model.player;
    const gte::Vec3& t = player.poses[0].translation;
    return boss::BossPosition{t[0],
                              t[1],
                              t[2],
                              player.poses[0].rotation.y(),
                              player.animation,
                              static_cast<std::uint8_t>(player.state == anim::kStateIdle ? 1 : 0)};
}

}  // namespace

model::BonePose ring_pose(const boss::WavePoint& point) {
    model::BonePose pose;
    pose.scale = {point.h, point.height, point.h2};
    pose.translation = {point.x, point.y, point.z};
    // `tail` packs two 16-bit angles, the first in the low half: 0x04000200 gives 0x200 and 0x400.
    // The unsigned cast keeps the shift from dragging the sign along, so -1 gives 0xffff twice.
    const auto tail = static_cast<std::uint32_t>(point.tail);
    pose.rotation =
        gte::AngleTriple::of(static_cast<std::int32_t>(tail & 0xffff), static_cast<std::int32_t>(tail >> 16), 0);
    return pose;
}

// Builds all rings anew whenever the map scene has changed, instead of moving the old ones.
Status boss_ring_system(engine::World& world) {
    const auto map = world.resource<scene_view::MapScene>();
    const auto data = world.resource<main::GameData>();
    if (!map || !data || !map.is_changed()) return {};

    // The old rings go before the checks below, so a check that fails leaves no ring on screen.
    std::vector<engine::Entity> old;
    for (auto [e, ring] : world.query<engine::Entity, const BossRing>()) old.push_back(e);
    for (const engine::Entity e : old) puppet::despawn_prop(world, e);

    if (!world.has_resource<RingState>()) world.insert_resource(RingState{});
    auto state = world.resource_mut<RingState>();
    for (std::size_t i = 0; i < map->boss_rings.size(); ++i) {
        // An emptied slot forgets that its missing actor was reported, so its next ring can report
        // again.
        if (map->boss_rings[i].kind == boss::kRingEmpty) state->told[i] = false;
    }
    if (!data->boss_effect_model || !map->boss_spawn) return {};
    const std::optional<props::PropGate> gate = props::prop_gate(world);
    if (!gate) return {};
    // Hidden props let the rings through without asking whether the scene is free. This is what
    // keeps the rings up during the camera shot, which sets `props_hidden` to 1.
    if (gate->props_hidden == 0 && !props::scene_free_for_props(*gate)) return {};

    engine::Commands commands = world.commands();
    const model::BoneLink bone{1, 0, 0, 0};
    for (std::size_t i = 0; i < map->boss_rings.size(); ++i) {
        const boss::RingSlot slot = map->boss_rings[i];
        if (slot.kind == boss::kRingEmpty) continue;
        // A ring of kind 0 follows the spawn's target actor; every other kind sits on the fixed
        // ring actor.
        const std::uint8_t target = slot.kind == 0 ? map->boss_spawn->target : boss::kRingActor;
        const std::optional<boss::BossPosition> place = actor_place(world, target);
        if (!place) {
            // An actor the rule cannot pose: this ring waits for it.
            if (!state->told[i]) {
                print_out(fmt::format("Boss: no ring for slot {}: actor {} has no bone pose\n", i, target));
                state->told[i] = true;
            }
            continue;
        }
        // Once the actor can be posed the message is armed again, so it prints once per wait and
        // not on each rebuild.
        state->told[i] = false;
        const boss::WavePoint point = boss::wave_point(slot.kind != 0, slot.parameter, *place, data->sine_table);
        const model::BonePose pose = ring_pose(point);
        KQ_TRY(const model::PosedMesh mesh,
               model::build_posed_mesh(*data->boss_effect_model, std::span(&bone, 1), std::span(&pose, 1)));
        KQ_TRY(const engine::Entity root,
               puppet::build_prop(commands, engine::assets<engine::Mesh>(world),
                                  engine::assets<engine::Material>(world), engine::assets<engine::Image>(world),
                                  mesh.triangles, map->vram, state->cache, glm::vec3(1.0f), std::nullopt));
        commands.insert(root, BossRing{}, scene_view::SceneEntity{});
    }
    return {};
}

// Draws each trail point as the outline of a square that lies flat around it: the corners differ
// in x and z and share y.
std::vector<efe_engine::EfeItem> trail_lines(std::span<const boss::TrailPoint> trail, const map::MapCamera& camera) {
    std::vector<efe_engine::EfeItem> out;
    for (const boss::TrailPoint& p : trail) {
        // Half the side grows with age from 8 to 2500 and then starts over: age 0 gives 8, age 43
        // gives 1254, age 86 gives 2500 and age 87 gives 35. The product is taken in 64 bits so
        // that a large age does not overflow.
        const std::int32_t half = static_cast<std::int32_t>((std::int64_t{p.age} * 2492 / 86) % 2493) + 8;
        const std::array<std::array<std::int32_t, 2>, 4> corners{
            {{-half, -half}, {half, -half}, {half, half}, {-half, half}}};
        const auto corner = [&](std::size_t i) {
            return map::Vec3d{static_cast<double>(p.x) + corners[i][0], static_cast<double>(p.y),
                              static_cast<double>(p.z) + corners[i][1]};
        };
        // Only green fades, in a straight line down to 0 at `kTrailLife`: a green of 200 is 100 at
        // half the life. Older points stay at 0 instead of going negative.
        const auto green =
            static_cast<std::uint8_t>(std::int32_t{p.g} * std::max(0, boss::kTrailLife - p.age) / boss::kTrailLife);
        for (std::size_t i = 0; i < 4; ++i) {
            const map::Vec3d a = corner(i);
            const map::Vec3d b = corner((i + 1) % 4);
            // An edge with either end outside the depth window is dropped whole, not clipped; the
            // other edges of the square may still be drawn.
            if (!in_depth_window(camera, a) || !in_depth_window(camera, b)) continue;
            efe_engine::EfeItem item;
            item.type = 0;
            item.colour = {p.r, green, p.b};
            item.first = {static_cast<std::int16_t>(a[0]), static_cast<std::int16_t>(a[1]),
                          static_cast<std::int16_t>(a[2])};
            item.second = {static_cast<std::int16_t>(b[0]), static_cast<std::int16_t>(b[1]),
                           static_cast<std::int16_t>(b[2])};
            out.push_back(item);
        }
    }
    return out;
}

// Gives exactly one sprite for each spark, in the same order; a spark that cannot be projected
// leaves an undrawn entry in its place.
std::vector<efe_engine::EfeSprite> spark_sprites(std::span<const boss::Spark> sparks, const boss::BossPosition& boss,
                                                 const map::MapCamera& camera, std::array<std::uint32_t, 2> scroll,
                                                 std::span<const std::int16_t> sine) {
    std::vector<efe_engine::EfeSprite> out;
    for (const boss::Spark& s : sparks) {
        // Spark positions are offsets from the boss, and each sum wraps at 16 bits: 32000 + 1000
        // becomes -32536.
        const map::Vec3d at{static_cast<double>(std::int16_t(boss.x + s.x)),
                            static_cast<double>(std::int16_t(boss.y + s.y)),
                            static_cast<double>(std::int16_t(boss.z + s.z))};
        const auto image = map::project_to_image(camera, at);
        if (!image) {
            out.push_back(efe_engine::EfeSprite{});  // kind 2: not drawn
            continue;
        }
        // The projected point lies in the background picture. Taking off the scroll and half the
        // screen makes it relative to the screen's centre: on a screen 320 wide with a scroll of
        // 100, x 300 becomes 40.
        const efe_engine::CameraPoint point{
            map::round_to_i32((*image)[0] - static_cast<double>(scroll[0]) - map::kScreenWidth / 2),
            map::round_to_i32((*image)[1] - static_cast<double>(scroll[1]) - map::kScreenHeight / 2),
            map::round_to_i32(camera.to_view_space(at)[2])};
        // Red is in the lowest byte: 0x102030 gives red 0x30, green 0x20 and blue 0x10.
        const auto r = static_cast<std::uint8_t>(s.colour & 0xff);
        const auto g = static_cast<std::uint8_t>((s.colour >> 8) & 0xff);
        const auto b = static_cast<std::uint8_t>((s.colour >> 16) & 0xff);
        efe_engine::SpriteSource source;
        source.size = {s.look[0], s.look[1]};
        source.mode = s.look[2];
        source.colour_start = {r, g, b};
        source.colour_end = {r, g, b};
        source.age = s.age;
        source.life = s.lifetime;
        out.push_back(efe_engine::project_sprite(source, point, s.transform[2], sine));
    }
    return out;
}

Status boss_sequence_system(engine::World& world) {
    auto scene = world.resource_mut<scene_view::Overworld>();
    auto map = world.resource_mut<scene_view::MapScene>();
    auto data = world.resource<main::GameData>();
    if (!scene || !map || !data) return {};

    // The request is used up here, so it is sent once, and it works without a spawn record too.
    if (map->boss_build_up != 0) {
        map->boss_build_up = 0;
        scene->scene_requests.push_back(kBuildUpRequest);
        print_out(
            fmt::format("Boss: the build-up starts on entity {}\n", map->boss_spawn ? map->boss_spawn->target : 0));
    }
    // The record is taken out of the map for the length of the step. Each return from here on ends
    // the spawn unless the record is put back, as the last lines do.
    std::optional<boss::SpawnRecord> record = std::exchange(map->boss_spawn, std::nullopt);
    if (!record) return {};
    // A fresh spawn is set up and then also stepped in this same frame, so the set-up commands
    // come ahead of the first step's.
    if (map->boss_spawn_flag != 0) {
        map->boss_spawn_flag = 0;
        const boss::SpawnFrame first = boss::init_spawn(record->state);
        scene->scene_requests.insert(scene->scene_requests.end(), first.commands.begin(), first.commands.end());
        print_out("Boss: the spawn starts\n");
    }

    // A missing actor does not hold up the sequence as it does a ring; the step then runs with a
    // default position.
    const boss::BossPosition place = actor_place(world, record->target).value_or(boss::BossPosition{});
    const boss::SpawnFrame frame = boss::step_spawn(record->state, place, data->sine_table);
    scene->scene_requests.insert(scene->scene_requests.end(), frame.commands.begin(), frame.commands.end());
    if (frame.sound != 0) scene->sound_cues.push_back(frame.sound);

    if (!world.has_resource<BossShot>()) world.insert_resource(BossShot{});
    auto shot = world.resource_mut<BossShot>();
    if (frame.camera_on) {
        const map::Vec3d eye{static_cast<double>(frame.eye[0]), static_cast<double>(frame.eye[1]),
                             static_cast<double>(frame.eye[2])};
        // From the second frame of the shot on, `map->camera` is the shot's own, so the field's
        // focal length is read from the saved camera.
        const double focal = shot->saved ? shot->saved->focal : map->camera.focal;
        // If no view can be made from eye and target, the camera stays as it was and nothing is
        // saved.
        if (auto look = map::ViewCamera::look_at(eye, frame.target, focal)) {
            // Saved only on the first frame of the shot; saving again would overwrite the field
            // camera with the shot's, and the end of the shot would restore the wrong one.
            if (!shot->saved) shot->saved = map->camera;
            look->width = map::kScreenWidth;
            look->height = map::kScreenHeight;
            map->camera = *look;
        }
    } else if (shot->saved) {
        map->camera = *shot->saved;
        // Emptied so that the next shot saves the field camera afresh.
        shot->saved.reset();
    }
    // While the shot runs the other scripted props hide; the rings stay.
    scene->props_hidden = frame.camera_on ? 1 : 0;
    scene->boss_view = frame.camera_on ? 1 : 0;

    // Made after the camera change above, because the lines are culled and the sparks projected
    // with this frame's camera.
    scene->boss_lines = trail_lines(record->state.trail, map->camera);
    scene->boss_sprites = spark_sprites(record->state.sparks, place, map->camera, map->scroll, data->sine_table);

    // At the end the script's routine is marked done and the stored lines and sprites are emptied,
    // otherwise the last ones would stay on screen. The record is not put back, so the next frame
    // finds no spawn.
    if (frame.finished) {
        print_out("Boss: the spawn is over\n");
        scene->script_machine.routine_done = true;
        scene->boss_lines.clear();
        scene->boss_sprites.clear();
        return {};
    }
    map->boss_spawn = std::move(record);
    return {};
}

// Redraws only when `Overworld` has changed. The old quads are cleared before the map is looked
// up, so without a map nothing stays on screen.
Status BossDrawSystem::operator()(engine::World& world) {
    const auto scene = world.resource<scene_view::Overworld>();
    if (!scene || !scene.is_changed()) return {};
    const std::array<glm::vec3, 2> axes = scene_view::clear_camera_quads<BossDrawn>(world);
    const auto map = world.resource<scene_view::MapScene>();
    if (!map) return {};
    const map::MapCamera& camera = map->camera;
    engine::Commands commands = world.commands();
    // Stands in for a focal length of zero or less, since the sizes below are divided by it.
    const double focal = camera.focal > 0 ? camera.focal : 1.0;

    std::vector<puppet::SpriteSegment> streaks;
    for (const efe_engine::EfeItem& line : scene->boss_lines) {
        if (line.type != 0) continue;
        const std::array<double, 3> from{double(line.first[0]), double(line.first[1]), double(line.first[2])};
        const std::array<double, 3> to{double(line.second[0]), double(line.second[1]), double(line.second[2])};
        const map::Vec3d middle{(from[0] + to[0]) / 2, (from[1] + to[1]) / 2, (from[2] + to[2]) / 2};
        const double depth = camera.to_view_space(middle)[2];
        // Depth over focal length is the world size of one picture pixel at the line's middle:
        // depth 2000 with focal length 500 gives 4. The lower bound of 1 keeps it positive for a
        // middle at or behind the eye.
        streaks.push_back({from, to, line.colour, static_cast<float>(std::max(depth, 1.0) / focal)});
    }
    // All lines share one mesh and one entity; without lines nothing is spawned.
    if (!streaks.empty()) {
        const puppet::SpriteMesh mesh =
            puppet::build_sprite_mesh(engine::assets<engine::Mesh>(world), engine::assets<engine::Material>(world),
                                      puppet::ViewAxes{axes[0], axes[1]}, streaks, true);
        commands.spawn(engine::Mesh3d{mesh.mesh}, engine::MeshMaterial{mesh.material}, engine::Transform{}, BossDrawn{},
                       scene_view::SceneEntity{});
    }

    for (const efe_engine::EfeSprite& spark : scene->boss_sprites) {
        if (spark.kind == efe_engine::kSpriteCulled || spark.depth <= 0) continue;
        // Undoes the centring in `spark_sprites`: with the same scroll of 100 and a screen 320
        // wide, x 40 is 300 again.
        const map::Vec2d screen{double(spark.x) + map->scroll[0] + map::kScreenWidth / 2,
                                double(spark.y) + map->scroll[1] + map::kScreenHeight / 2};
        const map::Vec3d at = camera.screen_to_world(screen, spark.depth);
        // Render space is a hundredth of the world's scale with y and z turned round: (200, -300,
        // 500) becomes (2, 3, -5).
        const glm::vec3 origin(static_cast<float>(at[0] / 100.0), static_cast<float>(-at[1] / 100.0),
                               static_cast<float>(-at[2] / 100.0));
        // Turns half the sprite's pixel width into a size at its depth: width 20 at depth 1000
        // with focal length 500 gives 20.
        const auto half = static_cast<float>(spark.width * 0.5 * spark.depth / focal);
        // A colour value of 128 is a factor of 1.0, so 64 halves the texture's brightness and
        // higher values raise it.
        const puppet::QuadTexture texture{
            scene_view::kGlowPage, scene_view::kGlowClut, static_cast<std::uint8_t>(spark.blend != 0 ? 2 : 0),
            glm::vec3(spark.colour[0] / 128.0f, spark.colour[1] / 128.0f, spark.colour[2] / 128.0f)};
        KQ_TRY(const engine::Entity quad,
               puppet::build_vram_quad(
                   commands, engine::assets<engine::Mesh>(world), engine::assets<engine::Material>(world),
                   engine::assets<engine::Image>(world), origin, axes,
                   {glm::vec2(-half, half), glm::vec2(half, half), glm::vec2(half, -half), glm::vec2(-half, -half)},
                   scene_view::kGlowCell, texture, map->vram, textures));
        commands.insert(quad, BossDrawn{}, scene_view::SceneEntity{});
    }
    return {};
}

// Drawing runs in Update and works from what the last fixed step stored, so it does not step the
// spawn itself.
void BossViewPlugin::build(engine::App& app) const {
    app.add_system(engine::Update, BossDrawSystem{});
    app.add_system(engine::FixedUpdate, boss_sequence_system).in_set(scene_view::kFieldSet);
    app.add_system(engine::FixedUpdate, boss_ring_system).in_set(scene_view::kFieldSet);
}

}  // namespace kq::boss_view
