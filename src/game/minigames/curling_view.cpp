/*
 * Runs a curling match on the field and draws it. Once a fixed step, curling_system answers the
 * map's request by setting a match up, puts the stone in the thrower's hand, steps the driver and
 * applies the motions and ring lights it returned. The match lives in Overworld::curling, and the
 * drawing systems go by its presence: box_layer, hud_layer and StoneSystem draw while it is there
 * and take their entities away once it is gone. The waiting script is released through
 * `routine_done`, set at the match's end or by a failed set-up.
 */
#include "game/minigames/curling_view.hpp"

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>
#include <string_view>
#include <utility>

#include "engine/transform.hpp"
#include "formats/minigames/curling_draw.hpp"
#include "formats/psx/anim.hpp"
#include "formats/psx/exe.hpp"
#include "formats/psx/model.hpp"
#include "game/main/game_data.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overlay_layer.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::curling_view {

using scene_view::MapScene;
using scene_view::Overworld;

namespace {

using scene_view::print_error;
using scene_view::print_out;

constexpr std::size_t kResultPstat = 0x79;
constexpr std::size_t kOpponentPstat = 0x7A;
// The sound bank of the rink's effects, and the kept sound of a throw.
constexpr std::uint8_t kStoneSoundSlot = 8;
constexpr std::uint8_t kMenuSoundSlot = 0;
constexpr std::uint64_t kThrowSound = 9;

}  // namespace

Status setup_match(Overworld& scene, main::GameData& data) {
    KQ_TRY(const curling::Bytes overlay, main::read_disc_file(data, curling::kOverlayPath));
    KQ_TRY(const curling::Bytes exe, main::read_disc_file(data, exe::kBootPath));
    KQ_TRY(const curling::Bytes ring, main::read_disc_file(data, curling::kRingModelPath));
    vm::State& state = scene.script_machine.state;
    // make_match works on a copy of the random state, written back only once it has succeeded, so
    // a failed set-up does not shift later random draws.
    std::uint32_t rng = state.game.rng;
    KQ_TRY(CurlingMatch match, make_match(overlay, exe, ring, state.pstats[kOpponentPstat], rng));
    state.game.rng = rng;
    print_out(setup_line(match) + "\n");
    scene.curling = std::move(match);
    return {};
}

void setup_failed(Overworld& scene, const Error& error) {
    print_error(setup_error_line(error) + "\n");
    scene.script_machine.routine_done = true;
}

std::optional<DriveResult> drive_match(Overworld& scene, MapScene& map, main::GameData& data) {
    if (!scene.curling) return std::nullopt;
    CurlingMatch& match = *scene.curling;
    const std::uint16_t held = scene.pad_held;
    // Buttons held in this step but not newly pressed: held 0x0003 with pressed 0x0001 gives
    // 0x0002.
    const auto held_twice = static_cast<std::uint16_t>(held & ~scene.pad_pressed);
    SceneCamera camera(map.camera, map.scroll, match.pan, match.eye_height);
    vm::State& state = scene.script_machine.state;
    const StepOutcome out =
        drive(match, data.math_tables, held, held_twice, camera, state.game.rng, scene.debug_curling_result);

    // Byte 0 marks the throw, whose sound is a kept one with its own queue and a matching stop
    // request; any other byte is a sound number in the stone slot.
    for (const std::uint8_t b : match.sound_queue) {
        if (b == 0) {
            data.kept_sound_requests.push_back({kThrowSound, 0});
        } else {
            data.sound_requests.push_back({kStoneSoundSlot, b});
        }
    }
    match.sound_queue.clear();
    if (match.throw_done != 0) {
        match.throw_done = 0;
        data.stop_kept_requests.push_back(kThrowSound);
    }
    for (const std::uint8_t b : match.ui_sound_queue) data.sound_requests.push_back({kMenuSoundSlot, b});
    match.ui_sound_queue.clear();
    // Taken out before the match can be freed below, since `match` refers into scene.curling and
    // is invalid after the reset.
    DriveResult result{out.board, std::move(match.motion_queue)};
    match.motion_queue.clear();

    if (out.state_line) print_out(*out.state_line + "\n");
    if (out.result) {
        state.pstats[kResultPstat] = *out.result;
        scene.script_machine.routine_done = true;
        print_out(finish_line(*out.result, out.by_option) + "\n");
        scene.curling.reset();
    }
    return result;
}

namespace {

// The motion's actor plays the animation from its start.
void restart_animations(engine::World& world, const std::vector<curling::Motion>& motions) {
    if (motions.empty()) return;
    for (auto [puppet, tag] : world.query<engine::Mut<puppet::Puppet>, const scene_view::SceneModelTag>()) {
        // Motions are applied in queue order, so of two started for the same actor the later one
        // stands.
        for (const curling::Motion& motion : motions) {
            if (tag.slot != motion.entity) continue;
            const Result<bool> started = anim::start_animation(puppet->model.player, motion.animation);
            if (!started) print_error(fmt::format("kq-game: curling: {}\n", started.error().message));
        }
    }
}

// The thrower's hand point (the world position of its bone 6, else of its
// root) for the stone in the hand, and the height of its creature type (its
// second size) as the height the camera aims at; with no such actor on the
// map, the thrower's stance and the ice.
void place_stone_in_hand(engine::World& world, const main::GameData& data, CurlingMatch& match) {
    // Thrower 0 stands in actor slot 0; for any other value the slot is the match's opponent.
    const std::uint64_t entity = match.thrower == 0 ? 0 : match.opponent;
    const curling::Stance& stance = match.stance[std::min<std::uint8_t>(match.thrower, 1)];
    Vec3 point{stance.x, 0, stance.z};
    // Stays 0 without a matching actor or a known creature type, which aims the camera at the ice.
    // A height of 200 becomes -200, stored as the word 4294967096.
    std::uint32_t height = 0;
    for (auto [puppet, tag] : world.query<const puppet::Puppet, const scene_view::SceneModelTag>()) {
        if (tag.slot != entity) continue;
        const zendrak::CreatureModel& model = puppet.model;
        const Result<gte::FixedMatrix> hand = model::bone_matrix_fixed(model.skeleton, model.player.poses, 6);
        point = hand ? hand->t : scene_view::model_position(puppet);
        // Going through 16 bits turns a kind of -1 into 65535, which the size check then refuses
        // for any shorter table.
        const auto type = static_cast<std::size_t>(static_cast<std::uint16_t>(tag.kind));
        if (type < data.creature_types.size()) height = data.creature_types[type].second_size;
        break;
    }
    // The aimed points lie that high above the ice: y grows downwards, and
    // the camera reads the word as a signed y.
    match.eye_height = static_cast<std::uint32_t>(-static_cast<std::int32_t>(height));
    match.release_valid = true;
    match.release_x = point[0];
    match.release_z = point[2];
    curling_match::place_in_hand(match, point);
}

// Ring k's map objects are hidden while ring k is lit.
void write_board(engine::World& world, Overworld& scene, const std::array<bool, 4>& board) {
    // The lights kept in the scene are compared first, so the map's quads are searched only when a
    // light changes.
    if (board == scene.curling_board) return;
    scene.curling_board = board;
    std::vector<std::pair<engine::Entity, bool>> quads;
    for (auto [entity, quad] : world.query<engine::Entity, const scene_view::MapObjectQuad>()) {
        for (std::size_t k = 0; k < board.size(); ++k) {
            const curling_draw::BoardGroup group = curling_draw::kBoardObjects[k];
            if (quad.object >= group.first && quad.object <= group.last) quads.emplace_back(entity, board[k]);
        }
    }
    engine::Commands commands = world.commands();
    for (const auto& [entity, lit] : quads) {
        commands.insert(entity, lit ? engine::Visibility::Hidden : engine::Visibility::Inherited);
    }
}

}  // namespace

// Order matters here: the stone is placed before the driver step so that the step sees the current
// hand, and animations restart after it because the motions come out of it. A match set up in this
// call also gets its first step in it.
void curling_system(engine::World& world) {
    auto scene = world.resource_mut<Overworld>();
    auto data = world.resource_mut<main::GameData>();
    auto map = world.resource_mut<MapScene>();
    // A frozen scene leaves before the request is looked at, so the request stays raised until the
    // scene runs again.
    if (!scene || !data || !map || scene->frozen) return;
    if (map->curling_request != 0) {
        // Cleared before the set-up, so a failure is reported once and not tried again on each
        // step.
        map->curling_request = 0;
        if (const Status set_up = setup_match(*scene, *data); !set_up) setup_failed(*scene, set_up.error());
    }
    if (scene->curling) place_stone_in_hand(world, *data, *scene->curling);
    const std::optional<DriveResult> stepped = drive_match(*scene, *map, *data);
    if (!stepped) return;
    restart_animations(world, stepped->motions);
    write_board(world, *scene, stepped->board);
}

namespace {

// A picture that failed to render is returned as the system's error, while a failure to show a
// finished picture is only printed. Marker keeps the two layers apart, so that removing one leaves
// the other.
template <typename Marker>
Status show(engine::World& world, Result<curling::Bytes> picture, float depth) {
    if (!picture) return std::unexpected(std::move(picture.error()));
    if (const Status shown = scene_view::show_layer(world, std::move(*picture), depth, Marker{}); !shown) {
        print_error(fmt::format("kq-game: curling picture: {}\n", shown.error().message));
    }
    return {};
}

}  // namespace

Status box_layer(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    const auto map = world.resource<MapScene>();
    if (!scene || !data || !map || !scene->curling) {
        scene_view::remove_layers<BoxLayer>(world);
        return {};
    }
    KQ_TRY(std::optional<curling::Bytes> picture, curling_draw::render_box(*scene->curling, data->font, map->vram));
    if (!picture) {
        scene_view::remove_layers<BoxLayer>(world);
        return {};
    }
    return show<BoxLayer>(world, std::move(*picture), kBoxDepth);
}

Status hud_layer(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto map = world.resource<MapScene>();
    if (!scene || !map || !scene->curling) {
        scene_view::remove_layers<HudLayer>(world);
        return {};
    }
    return show<HudLayer>(world, curling_draw::render_score(*scene->curling, map->vram, {map->camera, map->scroll}),
                          kHudDepth);
}

namespace {

// The rack camera: an orthographic view of the rack layer. The racks stand
// at x -700 and 700, their slots 170 apart from y -80 down, each stone 60
// high above its place: the view spans 1,647 x 1,360 units about (0, 111),
// so that the columns' middles fall 136 pixels either side of the picture's
// middle and slot i's stone in the row of the pointer at slot i (the
// pointer's 12 pixels about y 75 + 30 i).
constexpr float kRackWidth = 16.47f;  // engine units, 100 world units each
constexpr float kRackHeight = 13.6f;
// Slots 170 units apart falling 30 pixels apart make 1,360 units span 240 pixels. Slot 0's stone
// reaches from y -140 to -80, so its middle at -110 is 221 units, or 39 pixels, above the centre
// at 111, which is row 81. World y grows downwards and engine y upwards, hence the minus sign.
constexpr float kRackCentreY = -1.11f;

void spawn_rack_camera(engine::World& world) {
    engine::Orthographic view;
    view.scaling = engine::ScalingMode::Fixed;
    view.width = kRackWidth;
    view.height = kRackHeight;
    // Nothing is cleared, because the 3D view is already drawn when this camera's turn comes and
    // must show behind the racks.
    world.spawn(scene_view::picture_camera(world, kRackOrder, engine::ClearColorConfig::none()),
                engine::Projection::orthographic(view), engine::Transform::from_xyz(0.0f, kRackCentreY, 10.0f),
                engine::RenderLayers::layer(kRackLayer), RackCamera{}, scene_view::SceneEntity{});
}

template <typename Marker>
void despawn_all(engine::World& world) {
    // Entities are collected before the first one is despawned, so the query is not walked while
    // the world changes under it.
    std::vector<engine::Entity> found;
    for (auto [e] : world.query<engine::Entity, engine::With<Marker>>()) found.push_back(e);
    for (const engine::Entity e : found) puppet::despawn_prop(world, e);
}

// The triangles of the stones on the ice or in the racks.
std::vector<model::MeshTriangle> stone_triangles(const model::TmdModel& ring,
                                                 const std::vector<curling_draw::StoneEntry>& list, bool in_rack) {
    std::vector<model::MeshTriangle> triangles;
    for (const curling_draw::StoneEntry& stone : list) {
        if (stone.in_rack != in_rack) continue;
        if (stone.model < 0 || static_cast<std::size_t>(stone.model) >= ring.objects.size()) {
            print_error(
                fmt::format("kq-game: curling: no stone model {} in {}\n", stone.model, curling::kRingModelPath));
            continue;
        }
        const gte::FixedMatrix turn = gte::rot_matrix(gte::AngleTriple::of(0, stone.turn, 0));
        const Result<model::PosedMesh> mesh =
            model::object_mesh(ring, static_cast<std::size_t>(stone.model), turn.m, stone.pos);
        if (!mesh) {
            print_error(fmt::format("kq-game: curling: {}\n", mesh.error().message));
            continue;
        }
        triangles.insert(triangles.end(), mesh->triangles.begin(), mesh->triangles.end());
    }
    return triangles;
}

}  // namespace

Status StoneSystem::operator()(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto map = world.resource<MapScene>();
    if (!scene || !map || !scene->curling) {
        // `kept` doubles as the mark that something was built, so the clean-up runs once after a
        // match and not on each frame without one.
        if (kept) {
            despawn_all<StoneModels>(world);
            despawn_all<RackCamera>(world);
            kept.reset();
            textures.clear();
        }
        return {};
    }
    const CurlingMatch& match = *scene->curling;
    bool camera = false;
    for (auto [e] : world.query<engine::Entity, engine::With<RackCamera>>()) camera = camera || !e.is_null();
    if (!camera) spawn_rack_camera(world);
    std::vector<curling_draw::StoneEntry> list = curling_draw::stone_list(match);
    // The list holds stones on the ice and in the racks alike, so a change to either rebuilds both
    // props.
    if (kept && *kept == list) return {};
    despawn_all<StoneModels>(world);
    kept = std::move(list);
    engine::Commands commands = world.commands();
    // Ice and rack stones become separate props because the render layers are given per prop: none
    // for the ice, the rack layer for the racks.
    for (const bool in_rack : {false, true}) {
        const std::vector<model::MeshTriangle> triangles = stone_triangles(match.ring, *kept, in_rack);
        if (triangles.empty()) continue;
        std::optional<engine::RenderLayers> layers;
        if (in_rack) layers = engine::RenderLayers::layer(kRackLayer);
        KQ_TRY(const engine::Entity root,
               puppet::build_prop(commands, engine::assets<engine::Mesh>(world),
                                  engine::assets<engine::Material>(world), engine::assets<engine::Image>(world),
                                  triangles, map->vram, textures, glm::vec3(1.0f), layers));
        commands.insert(root, StoneModels{}, scene_view::SceneEntity{});
    }
    return {};
}

// The match advances in the fixed step, while the drawing systems run in Update and read whatever
// state the last step left. The StoneSystem object added here holds `kept` and `textures` between
// runs.
void CurlingViewPlugin::build(engine::App& app) const {
    app.add_system(engine::FixedUpdate, curling_system).in_set(scene_view::kFieldSet);
    app.add_system(engine::Update, box_layer);
    app.add_system(engine::Update, hud_layer);
    app.add_system(engine::Update, StoneSystem{});
}

}  // namespace kq::curling_view
