/*
 * Plays a partner's evolution from the map's view to the swapped model. start_evolution puts a
 * sequence, the target kind and the running step into Overworld; evolution_system then advances
 * that sequence once a fixed step, handing it a snapshot of the partner and the game's random
 * state. What comes back is applied in a set order: sounds, scale and flash, camera, palette,
 * model swap, clean-up. Here the saved partner changes kind in swap_model, not at the start. The
 * palette helpers keep the colours first read from the model's VRAM, because whitening overwrites
 * them there.
 */
#include "game/scene_view/evolution_scene.hpp"

#include <fmt/format.h>
#include <optional>
#include <string>
#include <vector>

#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "formats/audio/vab.hpp"
#include "formats/battle/move_techniques.hpp"
#include "formats/state/partner.hpp"
#include "game/main/game_data.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/creatures.hpp"
#include "game/scene_view/evolution.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/scene_picture.hpp"
#include "game/scene_view/sound_banks.hpp"
#include "game/scene_view/trace.hpp"
#include "game/world/map_entry.hpp"
#include "game/world/world.hpp"

namespace kq::scene_view {
namespace {

// The evolution's effect bank.
constexpr std::uint32_t kEvolutionBank = 18;
// The camera draws over the scene's view, under its overlay.
constexpr int kEvoCameraOrder = 15;

// Copies byte for byte, so a zero inside the span does not end the string.
std::string name_text(std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// Reduces the animation player to what the sequence reads. Pose 0 is the root; with no poses, root
// and heading are not written. The piece rate is rounded up so that 16 cycles cover the whole
// mesh: 100 pieces give 115 / 16 = 7 a cycle, and an empty mesh still gives 1.
evo_sequence::Snapshot snapshot_of(const puppet::Puppet& partner, std::uint32_t pieces) {
    const anim::AnimPlayer& player = partner.model.player;
    evo_sequence::Snapshot s;
    if (!player.poses.empty()) {
        const gte::Vec3& t = player.poses[0].translation;
        s.root = {t[0], t[1], t[2]};
        s.heading = player.poses[0].rotation.y();
    }
    s.posing = player.state != anim::kStateIdle;
    s.animation = player.animation;
    // A player still marked as playing counts as ready once its frame reaches the count, so frame
    // 30 of 30 is ready.
    s.ready = player.state != anim::kStatePlaying || player.frame >= player.frame_count;
    // The pieces fly off over the 16 cycles of the break-up before the swap.
    s.pieces_per_cycle = std::max<std::uint32_t>(1, (pieces + 15) / 16);
    return s;
}

// Brings the cut-scene's camera in line with the view: no view removes it, a first view spawns it,
// later views change it in place. The entity is only noted inside the query and despawned after
// the loop, so the world is not altered while it is being walked.
void set_camera(engine::World& world, const std::optional<evo_sequence::View>& view) {
    std::optional<engine::Entity> existing;
    for (auto [entity] : world.query<engine::Entity, engine::With<EvoCamera>>()) existing = entity;
    if (!view) {
        if (existing) world.despawn(*existing);
        return;
    }
    const EngineCameraSettings settings = engine_camera_from_view(*view);
    if (existing) {
        if (auto projection = world.get_mut<engine::Projection>(*existing)) {
            *projection = engine::Projection::perspective(settings.perspective);
        }
        if (auto camera = world.get_mut<engine::Camera>(*existing)) camera->sub_view = settings.sub_view;
        if (auto transform = world.get_mut<engine::Transform>(*existing)) *transform = settings.transform;
        return;
    }
    // Clears nothing, so the scene already drawn by the cameras of lower order stays visible
    // behind this layer.
    engine::Camera camera = picture_camera(world, kEvoCameraOrder, engine::ClearColorConfig::none());
    camera.sub_view = settings.sub_view;
    world.spawn(std::move(camera), engine::Projection::perspective(settings.perspective), settings.transform,
                engine::RenderLayers::layer(kEvoCameraLayer), EvoCamera{}, SceneEntity{});
}

// The partner's palette rows, whitened for the cut-scene's frame `frame`.
Status whiten_palette(engine::World& world, engine::Entity entity, std::int32_t frame) {
    // The cell is added before either component is looked up, so both lookups below see the entity
    // in its final make-up.
    if (!world.get<EvoPalette>(entity)) world.insert(entity, EvoPalette{});
    auto cell = world.get_mut<EvoPalette>(entity);
    auto partner = world.get_mut<puppet::Puppet>(entity);
    // Each frame whitens from the kept colours, not from what the last frame uploaded; otherwise
    // the whitening would pile up from frame to frame.
    KQ_TRY(const EvoPalette::Rows* rows, cached_value(*cell, partner->model));
    for (const auto& [clut, colours] : *rows) {
        const std::vector<std::uint16_t> white = evo_whitened_palette(colours, frame, kEvolutionWhite);
        KQ_CHECK(vram::upload_rect(partner->model.vram, static_cast<std::uint16_t>(vram::ClutWord(clut).x()),
                                   static_cast<std::uint16_t>(vram::ClutWord(clut).y()),
                                   static_cast<std::uint16_t>(white.size()), 1, white));
    }
    partner->textures_dirty = true;
    return {};
}

Status swap_model(engine::World& world, Overworld& scene, main::GameData& data, engine::Entity old_entity,
                  const puppet::Puppet& old) {
    // Both tables are checked before anything is changed, so an unknown type leaves the save and
    // the old model as they were.
    const std::uint8_t target = scene.evolution_kind;
    if (target >= data.creature_types.size() || target >= data.needs_tables.kinds.records.size()) {
        return invalid_data("evolution to {}: unknown type", target);
    }
    // Name, position and heading are copied now: the name before the partner's type changes, the
    // other two before the despawn below destroys the model they come from.
    const std::string old_name = name_text(world::partner_kind_name(data));
    const gte::Vec3 position = model_position(old);
    const auto& poses = old.model.player.poses;
    const std::int16_t heading = poses.empty() ? std::int16_t{0} : poses[0].rotation.y();

    save::State& state = scene.script_machine.state;
    const move_techniques::MoveTechniques techniques(data.moves);
    const std::uint8_t kind = partner::evolve_to(state, data.needs_tables, techniques, target, true);
    data.partner_type = kind;
    const game_state::Partner& p = state.game.partner;
    print_out(
        fmt::format("Evolution: {} -> {} (type {}; HP {}, MP {}, offense {}, defense {}, speed {}, brains {}, "
                    "moves [{:02}, {:02}, {:02}, {:02}])\n",
                    old_name, name_text(world::partner_kind_name(data)), kind, p.max_hp, p.max_mp, p.offense, p.defense,
                    p.speed, p.brains, p.moves[0], p.moves[1], p.moves[2], p.moves[3]));

    world.despawn(old_entity);
    KQ_TRY(zendrak::CreatureModel model, load_creature_model(data, kind, world::kPartnerPlacement));
    KQ_CHECK(zendrak::place_and_idle(model, position, heading));
    KQ_TRY(const model::PosedMesh mesh, zendrak::posed_mesh(model));
    // The new mesh may have another number of triangles, so the running sequence gets a fresh
    // list, numbered by triangle index. This must come before the model is moved into the spawned
    // entity.
    std::vector<evo_sequence::Piece> pieces(mesh.triangles.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) pieces[i].triangle = static_cast<std::uint32_t>(i);
    evo_set_pieces(*scene.evolution, std::move(pieces));
    KQ_TRY(const engine::Entity spawned, spawn_scene_model(world, kPartnerSlot, std::move(model), heading, kind));
    (void)spawned;
    return {};
}

}  // namespace

// The first call must come before the first whitening, since a filled cell is returned without
// looking at VRAM again. The pointer refers into the cell and lasts only as long as its rows do.
Result<const EvoPalette::Rows*> cached_value(EvoPalette& cell, const zendrak::CreatureModel& model) {
    if (!cell.rows) {
        KQ_TRY(const model::PosedMesh mesh, zendrak::posed_mesh(model));
        EvoPalette::Rows rows;
        for (const model::MeshTriangle& t : mesh.triangles) {
            // A CLUT shared by several triangles is read once, with the depth of the first
            // triangle that gets it stored.
            if ((t.colour & 1u) != 0 || rows.contains(t.clut)) continue;
            const vram::TexturePage page(t.texture_page);
            const std::uint32_t count = page.depth() == vram::TexelDepth::Clut4   ? 16
                                        : page.depth() == vram::TexelDepth::Clut8 ? 256
                                                                                  : 0;
            // Direct-colour pages have no palette to whiten.
            if (count == 0) continue;
            const vram::ClutWord clut(t.clut);
            std::vector<std::uint16_t> colours(count);
            for (std::uint32_t i = 0; i < count; ++i) colours[i] = model.vram.pixel(clut.x() + i, clut.y());
            rows.emplace(t.clut, std::move(colours));
        }
        // Stored only when complete: if posing the mesh fails, the cell stays empty and the next
        // call reads again.
        cell.rows = std::move(rows);
    }
    return &*cell.rows;
}

// The scene is written only in the last lines, so a failure leaves it without a half-started
// cut-scene.
Status start_evolution(Overworld& scene, const MapScene& map, const main::GameData& data, const puppet::Puppet& partner,
                       std::uint8_t target) {
    if (target >= data.creature_types.size()) return invalid_data("evolution to {}: unknown type", target);
    const map::MapCamera& camera = map.camera;
    evo_sequence::View view;
    // The projection centre moves against the scroll: a 640 wide map scrolled by 100 has cx = 320
    // - 100 = 220. A size of 0 falls back to the middle of the screen, with the scroll ignored.
    view.cx = camera.width / 2 - static_cast<std::int32_t>(map.scroll[0]);
    view.cy = camera.height / 2 - static_cast<std::int32_t>(map.scroll[1]);
    if (camera.width == 0) view.cx = map::kScreenWidth / 2;
    if (camera.height == 0) view.cy = map::kScreenHeight / 2;
    view.eye = {map::round_to_i32(camera.eye[0]), map::round_to_i32(camera.eye[1]), map::round_to_i32(camera.eye[2])};
    view.target = camera.reference;
    view.focal = map::round_to_i32(camera.focal);

    // A current type outside the table borrows the target's sizes instead of failing.
    const zendrak::CreatureType& old_type = data.partner_type < data.creature_types.size()
                                                ? data.creature_types[data.partner_type]
                                                : data.creature_types[target];
    const zendrak::CreatureType& new_type = data.creature_types[target];
    const evo_sequence::Sizes sizes{old_type.radius, old_type.second_size, new_type.radius, new_type.second_size};

    KQ_TRY(const model::PosedMesh mesh, zendrak::posed_mesh(partner.model));
    std::vector<evo_sequence::Piece> pieces(mesh.triangles.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        pieces[i].triangle = static_cast<std::uint32_t>(i);
        // Hidden triangles keep a piece, marked as not shown, so piece i still belongs to triangle
        // i.
        pieces[i].shown = puppet::triangle_hidden(partner, mesh.triangles[i]) ? 0 : 1;
    }
    scene.evolution = evo_sequence_new(view, sizes, std::move(pieces));
    scene.evolution_kind = target;
    scene.evolution_step = kEvolutionRunning;
    return {};
}

Status evolution_system(engine::World& world) {
    auto scene = world.resource_mut<Overworld>();
    auto data = world.resource_mut<main::GameData>();
    if (!scene || !data || scene->evolution_step != kEvolutionRunning || !scene->evolution || scene->frozen) return {};
    std::optional<engine::Entity> partner_entity;
    std::size_t partners = 0;
    for (auto [entity, tag] : world.query<engine::Entity, const SceneModelTag>()) {
        if (tag.slot != kPartnerSlot) continue;
        ++partners;
        partner_entity = entity;
    }
    // With no partner or two, the sequence is not stepped; it waits in its present state.
    if (partners != 1 || !world.get<puppet::Puppet>(*partner_entity)) return {};
    auto partner = world.get_mut<puppet::Puppet>(*partner_entity);

    evo_sequence::SequenceState& sequence = *scene->evolution;
    game_state::GameState& game = scene->script_machine.state.game;
    // The step works on a copy of the generators. The advanced values are written back after it
    // succeeds, so the game's later random draws carry on from them.
    evo_sequence::RandomState random{game.rng, game.custom_rng};
    KQ_TRY(const evo_sequence::StepOutput out,
           evo_sequence::step(sequence, random,
                              snapshot_of(*partner, static_cast<std::uint32_t>(sequence.pieces.size()))));
    game.rng = random.ps1;
    game.custom_rng = random.pair;

    // Sounds.
    if (out.sound_reset) {
        // The queue is emptied before this frame's own sounds are added further down, or they
        // would be lost with the old ones.
        data->sound_requests.clear();
        data->stop_sounds = true;
    }
    // A bank that fails to load is only reported; the cut-scene goes on.
    Status bank;
    if (out.sound_bank == evo_sequence::kBankEvolution) bank = load_map_sound_bank(*data, kEvolutionBank);
    if (out.sound_bank == evo_sequence::kBankMap) {
        if (auto map = world.resource<MapScene>()) bank = load_map_sound_bank_by_id(*data, map->map_id);
    }
    if (!bank) print_error(fmt::format("kq-game: evolution sounds: {}\n", bank.error().message));
    for (const auto& code : out.sounds) {
        if (code) data->sound_requests.push_back({vab::kMapBankSlot, *code});
    }

    // The partner's scale, the veil and the camera.
    if (!partner->model.player.poses.empty()) {
        partner->model.player.poses[0].scale = {out.scale[0], out.scale[1], out.scale[2]};
    }
    // Scales light by 128 / 255 in whole numbers: 255 gives 128, 128 gives 64, and 1 gives 0,
    // which also switches the flash off.
    scene->white_flash_level = static_cast<std::uint8_t>((std::uint32_t{out.light} * 32897) >> 16);
    scene->white_flash = scene->white_flash_level != 0 ? 1 : 0;
    set_camera(world, out.camera_wanted ? out.camera : std::nullopt);

    // Whitening comes before the swap, because the swap despawns the entity whose palette is
    // written here.
    if (out.palette_frame) KQ_CHECK(whiten_palette(world, *partner_entity, *out.palette_frame));
    if (out.swap) KQ_CHECK(swap_model(world, *scene, *data, *partner_entity, *partner));

    if (out.done) {
        print_out("Evolution: done\n");
        // Clearing the step as well as the sequence matters: the field's walking and tournament
        // checks wait for kNone. The camera is removed here even if this same step has just placed
        // it.
        scene->evolution.reset();
        scene->evolution_step = kNone;
        scene->white_flash = 0;
        scene->white_flash_level = 0;
        game.clock.running = true;
        set_camera(world, std::nullopt);
    }
    return {};
}

void EvolutionPlugin::build(engine::App& app) const {
    // On the fixed step, the cut-scene's length does not depend on the drawing rate.
    app.add_system(engine::FixedUpdate, evolution_system).in_set(kFieldSet);
}

}  // namespace kq::scene_view
