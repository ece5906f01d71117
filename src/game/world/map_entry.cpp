/*
 * Builds a field map into a new EnteredMap from the disc files, the data set and the request. The
 * steps of enter_map feed one another: the table entry gives the image counts used to read most
 * sections of the map file, the set-up gives the camera, and the exit or its replacements give the
 * places that the scroll, the two actors and the path start from. Any failed step returns at once,
 * before the pending save data is cleared at the end. NPC models come either from spawn_npcs for
 * the whole table or from load_npc_slot for one slot. Both share scene.npc_model_types, where a
 * type's index is its model slot.
 */
#include "game/world/map_entry.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fmt/format.h>

#include "formats/minigames/fishing.hpp"
#include "formats/psx/model.hpp"
#include "formats/script/collision.hpp"
#include "formats/script/door.hpp"
#include "formats/script/overworld.hpp"
#include "formats/script/scene_helpers.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/creatures.hpp"
#include "game/scene_view/trace.hpp"
#include "game/world/world.hpp"

namespace kq::world {

namespace {

using scene_view::MapScene;
using scene_view::SceneModel;

// The model placed and idle at a position with a heading.
Result<SceneModel> placed(zendrak::CreatureType row, zendrak::CreatureModel model, const gte::Vec3& position,
                          std::int16_t heading) {
    // The pose is applied to the local model before it is moved out; the same position and heading
    // are stored beside it, so the scene's record and the pose start out equal.
    KQ_CHECK(zendrak::place_and_idle(model, position, heading));
    return SceneModel{std::move(row), std::move(model), position, heading};
}

// The row is copied first, so a type whose row cannot be had fails before its model is read.
Result<SceneModel> load_actor(main::GameData& data, std::uint32_t type, zendrak::TexturePlacement placement,
                              const gte::Vec3& position, std::int16_t heading) {
    KQ_TRY(zendrak::CreatureType row, copy_kind_row(data, type));
    KQ_TRY(zendrak::CreatureModel model, scene_view::load_creature_model(data, type, placement));
    return placed(std::move(row), std::move(model), position, heading);
}

gte::Vec3 npc_position(const npc::NpcRecord& record) {
    const auto home = record.home();
    return {home[0], home[1], home[2]};
}

// Keyed by the model slot, not the NPC slot: two NPCs of one type share a texture placement.
zendrak::TexturePlacement npc_placement(std::size_t model_slot) { return {pack_count_code(model_slot)}; }

// The talk record of a placed NPC: loaded, its script code as its section,
// talking on Cross.
scene_view::NpcSlot loaded_slot(const npc::NpcRecord& record) {
    // The low bit is set and the script code starts at bit 8, so script 5 gives 1 | 0x500 = 0x501.
    return scene_view::NpcSlot{1u | (std::uint32_t{record.script()} << 8), static_cast<std::uint8_t>(record.type())};
}

Status load_doors(main::GameData& data, MapScene& scene) {
    const std::uint8_t id = scene.entry.door_id;
    // Door ids count from 1 and 0 means a map without doors, so id 1 reads record 0 and the
    // highest valid id equals kDoorRecordCount.
    if (id == 0) return {};
    if (id > main::kDoorRecordCount) {
        return invalid_data("map {} names door id {}, past the {} door records", scene.map_id, id,
                            main::kDoorRecordCount);
    }
    const door::DoorRecord& record = data.door_records[id - 1u];
    std::size_t slot = 0;
    // The loop does not advance slot itself: next_door carries the place in the record through it,
    // and an empty result ends the list.
    while (const auto found = door::next_door(record, slot)) {
        const std::string path = door::model_path(*found);
        KQ_TRY(const main::Bytes bytes, main::read_disc_file(data, path));
        auto model = model::parse_tmd(bytes);
        // The path is put in front of the parser's message, since a record can name several models
        // and the message should tell which one failed.
        if (!model) return with_message(model.error(), fmt::format("{}: {}", path, model.error().message));
        const scene_view::WidePlacement placement = scene_view::widen_placement(
            {found->x, found->y, found->z, static_cast<std::uint16_t>(found->rotation), found->model});
        scene.doors.push_back(scene_view::MapDoor{*found, placement, door::object_record(*found), std::move(*model)});
    }
    return {};
}

// The tamer's cell by the trail's rule, as a path cell.
save::Cell tamer_cell(const gte::Vec3& position) {
    // Only x and z choose the cell; the height plays no part.
    const collision::CellPos cell = collision::trail_cell(position[0], position[2]);
    return {static_cast<std::int16_t>(cell.col), static_cast<std::int16_t>(cell.row)};
}

}  // namespace

Result<EnteredMap> enter_map(main::GameData& data, const MapRequest& request) {
    EnteredMap entered;
    MapScene& scene = entered.scene;

    // 1. The map-table entry and the two files.
    KQ_TRY(const map_table::MapFiles files, map_table::resolve(data.map_table, request.map_id, data.index));
    scene.map_id = request.map_id;
    scene.entry = files.entry;
    scene.map_path = files.map_path;
    scene.tfs_path = files.tfs_path;
    KQ_TRY(const main::Bytes map_bytes, main::read_disc_file(data, files.map_path));
    KQ_TRY(const main::Bytes tfs_bytes, main::read_disc_file(data, files.tfs_path));
    // The counts come from the map table, not from the map file. Every reader of map_bytes below,
    // apart from read_setup, must be given the same pair.
    const std::uint8_t count_a = scene.entry.image_count_a;
    const std::uint8_t count_b = scene.entry.image_count_b;

    // 2. The map's sound bank is switched when the caller commits the entry.

    // 3, 4. Set-up, tile textures, VRAM, objects and the palettes.
    KQ_TRY(scene.setup, map::read_setup(map_bytes));
    KQ_TRY(scene.tfs, map::read_tfs(tfs_bytes, scene.setup));
    // One index per background cell; kept until step 14, where it sizes and fills the scene's
    // signed copy.
    const std::vector<std::uint16_t> cells = map::tfs_cell_index(scene.tfs);
    // The scene's VRAM is the data set's (the shadow, the icons and the
    // sprites) with the map's images over it.
    scene.vram = data.vram;
    KQ_TRY(scene.objects, map::read_objects(map_bytes, count_a, count_b));
    KQ_CHECK(map::load_images(scene.vram, map_bytes, count_a, count_b));
    scene.has_images = std::uint32_t{count_a} + count_b > 0;
    // Palettes are decoded in order, so a position in scene.palettes is the palette's number in
    // the tile file. Step 14 relies on this when it picks one by index.
    for (std::uint32_t p = 0; p < scene.tfs.palette_count; ++p) {
        KQ_TRY(const auto colours, map::tfs_palette_colours(scene.tfs, p));
        scene.palettes.push_back(colours);
    }

    // 5, 6. Doors and exits.
    KQ_CHECK(load_doors(data, scene));
    KQ_TRY(entered.field.exits, map::parse_entities(map_bytes, count_a, count_b));

    // 7. The places of the tamer and the partner.
    if (request.exit >= map::kExitCount) return invalid_data("exit must be 0..9");
    // The places start from the exit and can be replaced, the later source winning: the save's
    // placement, then tamer_at, then partner_pixel for the partner alone once the camera exists.
    // The exit number has to be valid even when its places are replaced.
    map::ExitPlacement places = map::exit_placement(entered.field.exits[request.exit]);
    // A saved placement replaces both places whole, with the saved w as the heading.
    if (data.pending_placement) {
        const auto place = [](const save::Place& p) {
            return map::ExitPlace{p.position, static_cast<std::uint16_t>(p.w)};
        };
        places.tamer = place(data.pending_placement->tamer);
        places.partner = place(data.pending_placement->partner);
    }
    // Only positions change here; the headings stay those of the exit or of the save.
    if (request.tamer_at) {
        const auto [x, z] = *request.tamer_at;
        places.tamer.position = {x, 0, z};
        // The sum is made in 64 bits and capped, because x + 200 can pass the 32-bit range: x =
        // 2147483600 gives 2147483800, stored as 2147483647.
        places.partner.position = {static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{x} + 200, INT32_MAX)),
                                   0, z};
    }

    for (std::uint32_t k = 0; k < 3; ++k) {
        const map::MapLight& light = scene.setup.lights[k];
        scene.lights.lights[k] = lights::LightSource{light.direction[0], light.direction[1], light.direction[2],
                                                     light.colour[0],    light.colour[1],    light.colour[2]};
    }

    // 8. The camera, the partner's pixel and the scroll.
    KQ_TRY(scene.camera, map::camera_from_tables(scene.setup));
    // This waits for the camera, which turns the pixel into a ground point, and must come before
    // the partner is loaded, because load_actor poses the model at the final place.
    if (request.partner_pixel) {
        const auto ground = fishing::project_point(scene.camera, *request.partner_pixel);
        if (!ground) return invalid_data("that pixel does not see the ground");
        places.partner.position = {map::round_to_i32((*ground)[0]), map::round_to_i32((*ground)[1]),
                                   map::round_to_i32((*ground)[2])};
    }
    // The view centres on the tamer alone, so the tamer's place must be final here; clamp_scroll
    // then adjusts the result.
    KQ_TRY(const auto centred, map::scroll_to_center(scene.camera, places.tamer.position));
    scene.scroll = map::clamp_scroll(scene.camera,
                                     {static_cast<std::uint32_t>(centred[0]), static_cast<std::uint32_t>(centred[1])});

    // 9. The two actors, the tamer first.
    KQ_TRY(SceneModel tamer, load_actor(data, 0, kTamerPlacement, places.tamer.position,
                                        static_cast<std::int16_t>(places.tamer.heading)));
    scene.models[scene_view::kTamerSlot] = std::move(tamer);
    // The type comes from the data set. An actor that cannot be loaded ends the entry, whereas
    // spawn_npcs skips an NPC in the same case.
    KQ_TRY(SceneModel partner, load_actor(data, data.partner_type, kPartnerPlacement, places.partner.position,
                                          static_cast<std::int16_t>(places.partner.heading)));
    scene.models[scene_view::kPartnerSlot] = std::move(partner);

    // 10. The NPC table, and its NPCs with the whole-table switch.
    KQ_TRY(scene.npc_records, npc::load_table(map_bytes, count_a, count_b, scene.flags()));
    // Without the switch the records still stay in the scene, and load_npc_slot can give them
    // models one at a time.
    if (data.whole_npc_table) KQ_CHECK(spawn_npcs(data, scene));

    // 11. Collision.
    KQ_TRY(entered.field.collision, map::parse_collision(map_bytes, count_a, count_b));

    // 12. The view heading: the heading that faces from the reference point
    // toward the view point, so that Up (this heading + 2048 in the tamer's
    // step) walks away from the camera.
    scene.view_heading = overworld::heading_between(map::view_point(scene.setup), map::reference_point(scene.setup));

    // 13. The tamer's path: the loaded save's, or a fresh one from the tamer's cell.
    if (data.pending_tamer_path) {
        scene.tamer_path = *data.pending_tamer_path;
    } else {
        scene.tamer_path = save::TamerPath{};
        // A fresh path has its start and its previous cell on the same cell, taken after all
        // replacements of the tamer's place.
        scene.tamer_path.start = scene.tamer_path.previous = tamer_cell(places.tamer.position);
    }

    // 14. The background in the hour's palette, the time of day, the objects' slots.
    scene.map_kind = scene_view::map_kind(static_cast<std::uint16_t>(request.hour));
    // The palette count is handed in because the result indexes scene.palettes just below, which
    // has exactly that many entries.
    scene.palette =
        scene_view::kind_limit(static_cast<std::uint16_t>(request.hour), scene.flags(), scene.tfs.palette_count);
    // The target is sized first, since transform writes through begin() and does not grow it. The
    // cast keeps the bits, so an index of 0xFFFF becomes -1.
    scene.background_indices.assign(cells.size(), 0);
    std::transform(cells.begin(), cells.end(), scene.background_indices.begin(),
                   [](std::uint16_t c) { return static_cast<std::int16_t>(c); });
    // This refers into scene.palettes, so that vector must not grow while colours is in use below.
    const std::array<std::uint16_t, 256>& colours = scene.palettes[scene.palette];  // read_tfs keeps at least one
    scene.background = scene_view::map_indices(scene.background_indices, colours);
    // The map objects drawn with the background's palette read it from VRAM
    // row 480; the palette system recolours everything from it again.
    KQ_CHECK(vram::upload_rect(scene.vram, 0, map::kReservedClutRow, 256, 1, std::span<const std::uint16_t>(colours)));
    scene.pending_palette = colours;
    // Both phases start equal, so the new scene begins with no change of phase between them.
    scene.time_of_day.phase = scene.time_of_day.last_phase = scene.map_kind;
    scene.objects_state = scene_view::ObjectsState{};

    // The pending placement is used up only by an entry that succeeded.
    data.pending_placement.reset();
    data.pending_tamer_path.reset();
    return entered;
}

// Index i ties together the record, the scene model and the talk slot, so a skipped NPC leaves a
// gap and the later ones keep their numbers. If a placement fails, the NPCs placed before it stay
// in the scene.
Status spawn_npcs(main::GameData& data, MapScene& scene) {
    for (std::size_t i = 0; i < scene.npc_records.size() && i < scene_view::kNpcSlots; ++i) {
        const npc::NpcRecord& record = scene.npc_records[i];
        const std::int16_t type = record.type();
        auto known = std::ranges::find(scene.npc_model_types, static_cast<std::uint8_t>(type));
        if (known == scene.npc_model_types.end()) {
            if (scene.npc_model_types.size() >= scene_view::kNpcModelTypes) {
                scene_view::print_out(fmt::format("NPC {} ({}): no free model slot\n", i, type));
                continue;
            }
            // The type is entered before its model is read, so a type that then fails to load
            // still holds its model slot.
            scene.npc_model_types.push_back(static_cast<std::uint8_t>(type));
            // push_back invalidates the old end iterator, so known is taken again from the grown
            // list.
            known = scene.npc_model_types.end() - 1;
        }
        // Types 7, 12, 7 in table order give model slots 0, 1, 0.
        const auto model_slot = static_cast<std::size_t>(known - scene.npc_model_types.begin());
        // A negative type is refused before the unsigned cast, which would turn -1 into
        // 4294967295.
        auto row = type < 0 ? Result<zendrak::CreatureType>(invalid_data("no zendrak type {}", type))
                            : copy_kind_row(data, static_cast<std::uint32_t>(type));
        // A row error is passed on as the model's error, so the single check below covers both;
        // past it, row is known to hold a value.
        auto model =
            row ? scene_view::load_creature_model(data, static_cast<std::uint32_t>(type), npc_placement(model_slot))
                : Result<zendrak::CreatureModel>(std::unexpected(row.error()));
        if (!model) {
            scene_view::print_out(fmt::format("NPC {} ({}): {}\n", i, type, model.error().message));
            continue;
        }
        const gte::Vec3 position = npc_position(record);
        KQ_TRY(SceneModel placed_npc, placed(std::move(*row), std::move(*model), position, record.heading()));
        scene_view::print_out(fmt::format("NPC {}: {} at ({}, {}, {}), script {}, AI {}\n", i, type, position[0],
                                          position[1], position[2], record.script(), record.kind()));
        scene.models[scene_view::kFirstNpcSlot + i] = std::move(placed_npc);
        scene.npc_slots[i] = loaded_slot(record);
    }
    return {};
}

// Loads on demand what spawn_npcs loads in bulk, but returns a failure to the caller instead of
// printing and skipping. The slot and type checks come before any change to the scene.
Result<bool> load_npc_slot(main::GameData& data, MapScene& scene, std::uint8_t type, std::uint8_t slot) {
    if (slot >= scene.npc_records.size() || slot >= scene_view::kNpcSlots) return false;
    const npc::NpcRecord& record = scene.npc_records[slot];
    // The record's type is signed and wider than the byte asked for, so a negative type or one
    // above 255 matches no request.
    if (record.type() != type) return false;
    auto known = std::ranges::find(scene.npc_model_types, type);
    if (known == scene.npc_model_types.end()) {
        if (scene.npc_model_types.size() >= scene_view::kNpcModelTypes) {
            return invalid_data("NPC slot {}: no free model slot", slot);
        }
        scene.npc_model_types.push_back(type);
        known = scene.npc_model_types.end() - 1;
    }
    const auto model_slot = static_cast<std::size_t>(known - scene.npc_model_types.begin());
    // The model is built completely before the slot is touched, so a failure here leaves the
    // slot's earlier model and talk record in place.
    KQ_TRY(SceneModel model, load_actor(data, type, npc_placement(model_slot), npc_position(record), record.heading()));
    scene.models[scene_view::kFirstNpcSlot + slot] = std::move(model);
    scene.npc_slots[slot] = loaded_slot(record);
    return true;
}

}  // namespace kq::world
