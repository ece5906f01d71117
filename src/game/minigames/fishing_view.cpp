/*
 * Runs fishing as a part of the field: a record on the scene holds the spot's data, picture,
 * models and progress, and the functions here build it, advance it and show it. field_step is the
 * entry for a field frame: it has fishing_step make or keep the record for the map's spot, then
 * update runs one frame of the fishing rules through a TamerHost. The three views read the same
 * record and take their entities away when it is gone, so resetting scene.fishing is enough to end
 * the display. take_rod_out and fishing_menu_mode serve the game menu and do nothing special until
 * a record exists.
 */
#include "game/minigames/fishing_view.hpp"

#include <cmath>
#include <cstdio>
#include <fmt/format.h>
#include <optional>
#include <utility>

#include "engine/assets.hpp"
#include "engine/render.hpp"
#include "formats/minigames/fishing_draw.hpp"
#include "formats/psx/exe.hpp"
#include "formats/psx/tim.hpp"
#include "formats/psx/vecmath.hpp"
#include "formats/script/overworld.hpp"
#include "formats/script/vm.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overlay_layer.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/trace.hpp"

namespace kq {

namespace {

using scene_view::print_error;
using scene_view::print_out;

}  // namespace

namespace scene_view {

namespace {

// The set-up builds a record at these two spots and no others; any other number leaves the scene
// without fishing.
constexpr std::int16_t kFirstSpot = 6;
constexpr std::int16_t kSecondSpot = 8;
// The trigger bits that choose the rod (the bits 0x40 and 0x20 of trigger
// byte 5).
constexpr std::uint32_t kBetterRodTrigger = 46;
constexpr std::uint32_t kFirstRodTrigger = 45;
// The float's picture of the better rod replaces the first rod's in the
// spot's VRAM copy.
constexpr vram::Position kBetterFloatFrom{448, 484};
// Eight rows from 484 end at 491, and eight rows from 476 end at 483, so the source and the
// destination touch without overlapping.
constexpr vram::Size kFloatSize{28, 8};
constexpr vram::Position kFloatTo{448, 476};

}  // namespace

// Nothing in a map's files names its fishing spot: the fishing data knows its
// spots by the numbers of the maps they lie on (6 and 8), so a map's spot is
// its id. To be checked on a real disc.
std::int16_t fishing_spot(std::uint16_t map_id) { return static_cast<std::int16_t>(map_id); }

// Reads and parses into locals first and gives the scene its record in the last step, so an error
// on the way cannot leave a half-built one behind. The comparison with the record's own spot makes
// later calls on the same map cheap enough for every field step.
Status fishing_step(Overworld& scene, std::int16_t spot, main::GameData& data) {
    if (scene.fishing && scene.fishing->spot == spot) return {};
    // The old record goes before the first read. If a load then fails, the fishing of the former
    // spot does not run on at the new one.
    scene.fishing.reset();
    if (spot != kFirstSpot && spot != kSecondSpot) return {};
    KQ_TRY(const fishing::Bytes overlay, main::read_disc_file(data, fishing::kOverlayPath));
    KQ_TRY(const fishing::Bytes exe, main::read_disc_file(data, exe::kBootPath));
    KQ_TRY(fishing::FishingData fishing_data, fishing::load(overlay, exe));
    const fishing::FishingSpot* record = fishing_data.find_entry(spot);
    KQ_TRY(const fishing::Bytes picture, main::read_disc_file(data, record ? record->picture_path : std::string()));
    // The picture is uploaded into a copy, and take_rod_out later moves a rectangle in that same
    // copy. The game's own VRAM keeps its contents, so nothing has to be restored when fishing
    // ends.
    vram::Vram copy = data.vram;
    KQ_TRY(const std::size_t uploaded, tim::upload_all(copy, picture));
    (void)uploaded;
    KQ_TRY(const fishing::Bytes rod_bytes, main::read_disc_file(data, fishing::kRodModelPath));
    KQ_TRY(model::TmdModel rod_model, model::parse_tmd(rod_bytes));
    KQ_TRY(const fishing::Bytes serpent_bytes, main::read_disc_file(data, fishing::kSerpentModelPath));
    KQ_TRY(model::TmdModel serpent_model, model::parse_tmd(serpent_bytes));

    // build_entry reads fishing_data, so it must come before the move on the next line, which
    // leaves that object emptied.
    fishing::FishingState state = fishing::build_entry(fishing_data, spot);
    state.data = std::move(fishing_data);
    state.picture = std::move(copy);
    state.rod_model = std::move(rod_model);
    state.serpent_model = std::move(serpent_model);
    state.bait_menu.reset();
    state.frame = 0;
    state.prev_held = 0;
    scene.fishing = std::move(state);
    return {};
}

Status take_rod_out(Overworld& scene) {
    if (!scene.fishing) return {};
    fishing::FishingState& state = *scene.fishing;
    const vm::State& game = scene.script_machine.state;
    // Trigger 46 is tested first: with both triggers set the rod is 2, with 45 alone it is 1, and
    // with neither it falls back to 2.
    const std::uint8_t rod = vm::trigger(game, kBetterRodTrigger) ? 2 : vm::trigger(game, kFirstRodTrigger) ? 1 : 2;
    fishing::rod_out(state, rod);
    state.bait_menu.reset();
    // Tests the kind that the state holds after rod_out, not the local number. The float's pixels
    // lie in the spot's own picture, so without one there is nothing to move.
    if (state.rod_kind == 2 && state.picture) {
        KQ_CHECK(vram::move_rect(*state.picture, kBetterFloatFrom, kFloatSize, kFloatTo));
    }
    print_out(fmt::format("Fishing: the rod out (rod {})\n", state.rod_kind));
    return {};
}

// Mode 1 stands for two cases, a busy partner and a bag without bait, and the caller cannot tell
// them apart. A death scene of -1 and an evolution step of kNone mean that neither is running. The
// bag is searched only when the partner is not busy.
std::uint8_t fishing_menu_mode(const Overworld& scene, const main::GameData& data) {
    if (!scene.fishing) return 0;
    const bool busy = scene.death_scene != -1 || scene.evolution_step != kNone;
    if (busy || !fishing::has_bait(scene.script_machine.state.game.inventory, data.item_box_tables)) return 1;
    return 2;
}

}  // namespace scene_view

namespace fishing_view {

using scene_view::MapScene;
using scene_view::Overworld;

// Passes the shared parts of the frame to the base class and keeps just the tamer itself. That is
// a plain pointer to a puppet in the world, so a host is built for one frame, as update does, and
// not kept.
TamerHost::TamerHost(game_state::GameState& game, std::vector<fishing::SoundRequest>& sounds, MapScene& map,
                     const main::GameData& data, Tamer tamer)
    : FishingHost(game, sounds, map.camera, map.scroll, data.math_tables, data.item_box_tables, data.font),
      tamer_(tamer) {}

// No puppet, an error from the player and an animation that did not start all give false, so the
// fishing rules see one kind of refusal.
bool TamerHost::start_anim(std::uint32_t n) {
    if (!tamer_.puppet) return false;
    const Result<bool> started = anim::start_animation(tamer_.puppet->model.player, n);
    return started && *started;
}

bool TamerHost::anim_playing() { return tamer_.puppet && tamer_.puppet->model.player.state == anim::kStatePlaying; }

// Without a puppet this is true while anim_playing is false, so a rule that waits for the end of
// an animation goes on instead of waiting for ever. The two are not opposites: a player in a state
// other than playing or idle answers false to both.
bool TamerHost::anim_finished() { return !tamer_.puppet || tamer_.puppet->model.player.state == anim::kStateIdle; }

void TamerHost::release_anim_hold() {
    if (tamer_.puppet) anim::release_loop(tamer_.puppet->model.player);
}

// Works out the bone's matrix from the player's current poses, then takes the place from its
// translation and the angles from its rotation. A missing puppet or a failed matrix gives the
// default pose, which the caller cannot tell from a real one at zero.
fishing::HandPose TamerHost::bone_pose(std::uint32_t bone) {
    if (!tamer_.puppet) return {};
    const zendrak::CreatureModel& model = tamer_.puppet->model;
    const Result<gte::FixedMatrix> matrix = model::bone_matrix_fixed(model.skeleton, model.player.poses, bone);
    if (!matrix) return {};
    return fishing::HandPose{matrix->t, vecmath::matrix_angles(math, *matrix)};
}

fishing::Vec3 TamerHost::tamer_position() {
    return tamer_.puppet ? scene_view::model_position(*tamer_.puppet) : fishing::Vec3{};
}

std::int32_t TamerHost::tamer_heading() {
    return tamer_.puppet ? overworld::heading_of(tamer_.puppet->model.player) : 0;
}

// The heading is kept in the animation player, so a pose is requested along with it; the change of
// heading alone does not set that flag here.
void TamerHost::set_tamer_heading(std::int32_t heading) {
    if (!tamer_.puppet) return;
    overworld::set_heading(tamer_.puppet->model.player, heading);
    tamer_.puppet->pose_requested = true;
}

void TamerHost::log(std::string_view line) { print_out(fmt::format("{}\n", line)); }

// The rules write their sounds to a local list through the host, and these join the scene's queue
// in the same order once the frame is over. pending_wavrusk is raised here but not lowered, so a
// later frame without a catch leaves it standing.
bool update(Overworld& scene, MapScene& map, const main::GameData& data, Tamer tamer) {
    if (!scene.fishing) return false;
    fishing::FishingState& state = *scene.fishing;
    std::vector<fishing::SoundRequest> sounds;
    TamerHost host(scene.script_machine.state.game, sounds, map, data, tamer);
    const fishing::FrameOutcome outcome = fishing::update(state, host, scene.pad_pressed, scene.pad_held);
    for (const fishing::SoundRequest& sound : sounds) scene.sound_queue.push_back({sound.kind, sound.code});
    if (outcome.serpent_caught) scene.pending_wavrusk = 1;
    return outcome.rod_was_out;
}

// Returns the first match, or a null puppet when there is none, which TamerHost accepts. The
// pointer leads into the world's storage, so field_step looks it up afresh for each frame.
Tamer find_tamer(engine::World& world) {
    for (auto [puppet] : world.query<engine::Mut<puppet::Puppet>, engine::With<scene_view::TamerModel>>()) {
        return Tamer{&*puppet};
    }
    return {};
}

// The set-up comes before the frame, so a change of map replaces the record before the rules can
// run on the old one. False lets the field carry on with its own frame.
bool field_step(engine::World& world) {
    auto scene = world.resource_mut<Overworld>();
    auto data = world.resource_mut<main::GameData>();
    auto map = world.resource_mut<MapScene>();
    if (!scene || !data || !map) return false;
    const std::int16_t spot = scene_view::fishing_spot(map->map_id);
    if (const Status set_up = scene_view::fishing_step(*scene, spot, *data); !set_up) {
        // A failure at spot 6 prints on the first step and stays silent while the spot is 6; a
        // failure at spot 8 after that prints again. The set-up itself is tried again on each
        // step.
        if (scene->fishing_failed_spot != spot) {
            print_error(fmt::format("kq-game: fishing: {}\n", set_up.error().message));
        }
        scene->fishing_failed_spot = spot;
        return false;
    }
    // A map without a fishing spot also counts as a success, so passing through one lets a later
    // failure be printed again.
    scene->fishing_failed_spot.reset();
    if (!scene->fishing) return false;
    return update(*scene, *map, *data, find_tamer(world));
}

namespace {

std::optional<dialogue::WindowCorners> corners_of(const main::GameData& data) { return data.icons_4x4; }

// A picture the engine cannot take ends the system with a "kq-game:" line;
// the layer keeps its last picture.
template <typename Marker>
Status show(engine::World& world, Result<fishing::Bytes> picture, float depth) {
    // A picture that could not be drawn goes back to the caller as an error, unlike one that the
    // layer refuses, which is printed below and counts as success.
    if (!picture) return std::unexpected(std::move(picture.error()));
    if (const Status shown = scene_view::show_layer(world, std::move(*picture), depth, Marker{}); !shown) {
        print_error(fmt::format("kq-game: fishing picture: {}\n", shown.error().message));
    }
    return {};
}

void despawn_props(engine::World& world) {
    std::vector<engine::Entity> roots;
    // The roots are gathered first, because despawning inside the loop would change the entities
    // that the query is walking over.
    for (auto [e] : world.query<engine::Entity, engine::With<RodModel>>()) roots.push_back(e);
    for (const engine::Entity root : roots) puppet::despawn_prop(world, root);
}

}  // namespace

// A closed menu, an ended record and a missing resource are treated alike: the layer is removed.
// That makes it harmless to run on frames without fishing.
Status bait_menu_layer(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    if (!scene || !data || !scene->fishing || !scene->fishing->bait_menu) {
        scene_view::remove_layers<BaitMenuLayer>(world);
        return {};
    }
    const fishing::FishingState& state = *scene->fishing;
    return show<BaitMenuLayer>(
        world,
        fishing::draw_bait_menu(*state.bait_menu, data->item_box_tables, scene->script_machine.state.game.inventory,
                                data->vram, data->font, corners_of(*data)),
        kBaitMenuDepth);
}

Status rod_layer(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    const auto map = world.resource<MapScene>();
    if (!scene || !data || !map || !scene->fishing || scene->fishing->finished) {
        scene_view::remove_layers<RodLayer>(world);
        return {};
    }
    const fishing::FishingState& state = *scene->fishing;
    // Returns without touching the layer, so whatever it showed before stays.
    if (!state.picture) return {};
    const std::int32_t size_factor = map::round_to_i32(map->camera.focal);
    return show<RodLayer>(world,
                          fishing::draw_picture(state, state.data, state.spot, *state.picture, data->item_box_tables,
                                                data->font, corners_of(*data), size_factor, map->camera, map->scroll),
                          kPictureDepth);
}

// Replaces the prop instead of moving it: the old one is despawned, the rod's and the serpent's
// triangles are collected in one list, and a new prop is built from that. The texture cache
// outlives the prop, so a rebuild can use pages made before.
Status RodModelSystem::operator()(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    // Only a scene that exists and is unchanged ends the run here. A missing scene has to go on,
    // so that the prop and the cached textures are cleared below.
    if (scene && !scene.is_changed()) return {};
    despawn_props(world);
    if (!scene || !scene->fishing) {
        textures.clear();
        return {};
    }
    const fishing::FishingState& state = *scene->fishing;
    if (!state.picture) return {};
    std::vector<model::MeshTriangle> triangles;
    // Poses one object of a model and appends its triangles to the shared list. An object that
    // fails adds nothing and its error ends the system.
    const auto add = [&triangles](const model::TmdModel& tmd, std::size_t object,
                                  const gte::FixedMatrix& pose) -> Status {
        KQ_TRY(model::PosedMesh mesh, model::object_mesh(tmd, object, pose.m, pose.t));
        triangles.insert(triangles.end(), mesh.triangles.begin(), mesh.triangles.end());
        return {};
    };
    // Objects 0 to 3 of the rod model pair with joints 0 to 3 of the state, so both must keep the
    // same order.
    if (state.rod_model && state.rod_state != fishing::kRodAway && state.rod_out && state.hand_float) {
        for (std::size_t k = 0; k < 4; ++k) KQ_CHECK(add(*state.rod_model, k, state.rod_joints[k]));
    }
    if (state.serpent_model && !state.finished) {
        // Each segment brings its own object number and pose. This does not depend on the rod's
        // state, so the serpent can be shown while the rod is not.
        for (const fishing::SerpentSegment& segment : fishing::serpent_segments(state, state.data)) {
            KQ_CHECK(add(*state.serpent_model, segment.object, segment.pose));
        }
    }
    if (triangles.empty()) return {};
    engine::Commands commands = world.commands();
    KQ_TRY(const engine::Entity root,
           puppet::build_prop(commands, engine::assets<engine::Mesh>(world), engine::assets<engine::Material>(world),
                              engine::assets<engine::Image>(world), triangles, *state.picture, textures,
                              glm::vec3(1.0f), std::nullopt));
    // despawn_props finds the prop by the RodModel marker; without it the old props would stay and
    // pile up with each rebuild.
    commands.insert(root, RodModel{}, scene_view::SceneEntity{});
    return {};
}

void FishingViewPlugin::build(engine::App& app) const {
    app.add_system(engine::Update, bait_menu_layer);
    app.add_system(engine::Update, rod_layer);
    // The app keeps this instance, and with it the texture cache, from one run to the next.
    app.add_system(engine::Update, RodModelSystem{});
}

}  // namespace fishing_view

}  // namespace kq
