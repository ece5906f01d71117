/*
 * Carries the partner and the game state between saves, the fixed data set and the loaded map. New
 * games and loaded saves both replace the game state but carry over the start-up tables, so
 * install_start_tables has to come first. The partner's kind lives both in the data set and in the
 * game state, and the operations here have to keep the two in step. apply_save_partner and
 * rebirth_partner do whatever can fail before they change the partner, so an error leaves the old
 * one in place.
 */
#include "game/world/world.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fmt/format.h>

#include "formats/battle/move_techniques.hpp"
#include "formats/psx/tim.hpp"
#include "formats/script/vm.hpp"
#include "formats/state/partner.hpp"
#include "game/main/disc_files.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/trace.hpp"
#include "game/world/map_entry.hpp"

namespace kq::world {

namespace {

// NPC types whose place the partner cannot take: both go to the exit instead.
bool npc_keeps_its_place(std::uint8_t type, std::uint16_t map) {
    switch (type) {
        case 1:
        case 2:
        case 15:
        case 16:
        case 29:
        case 30:
        case 43:
        case 44:
        case 109: return true;
        default: break;
    }
    // Types 92 and 106 keep their place on one map each: type 92 stays on map 155 but gives way to
    // the partner on any other.
    return type > 116 || (type == 92 && map == 155) || (type == 106 && map == 85);
}

// Compares x and z only, so a difference in height does not keep two actors apart. Touching edges
// count as overlap: centres at 0 and 150 with radii 100 and 50 meet at 100. The 64-bit sums cannot
// overflow for 32-bit positions.
bool boxes_overlap(const gte::Vec3& a, std::int64_t ra, const gte::Vec3& b, std::int64_t rb) {
    const auto overlap = [](std::int64_t p, std::int64_t rp, std::int64_t q, std::int64_t rq) {
        return p - rp <= q + rq && q - rq <= p + rp;
    };
    return overlap(a[0], ra, b[0], rb) && overlap(a[2], ra, b[2], rb);
}

}  // namespace

// Must run before the first new_game_state or install_save_state, since both just hand on the
// tables they find in the state.
void install_start_tables(save::State& state, const game_state::GameStateTables& tables) {
    state.game.kind_energy_bytes = tables.kind_energy_bytes;
    state.game.exe_byte_table = tables.exe_byte_table;
    state.game.exe_word_table = tables.exe_word_table;
    // The executable's 78 bytes are the item types of the 78 recycled counts.
    state.game.recycle_kinds = tables.exe_byte_table;
}

void new_game_state(const main::GameData& data, save::State& state) {
    game_state::GameState fresh;
    // The tables are moved out of the old state because that state is overwritten as a whole a few
    // lines below; one missed here would be lost.
    fresh.kind_energy_bytes = std::move(state.game.kind_energy_bytes);
    fresh.exe_byte_table = std::move(state.game.exe_byte_table);
    fresh.exe_word_table = state.game.exe_word_table;
    fresh.recycle_kinds = std::move(state.game.recycle_kinds);
    fresh.raised_count = 1;
    state.game = std::move(fresh);

    const auto kind = static_cast<std::uint8_t>(data.partner_type);
    // Has to follow the replacement above, as it writes the partner into the new state. The move
    // codes and learned bits come from a separate lookup and are filled in after it.
    partner::set_kind(state.game, data.needs_tables, kind);
    const partner::KindCommands commands = partner::kind_commands(move_techniques::MoveTechniques(data.moves), kind);
    state.game.partner.moves = commands.moves;
    state.game.partner.learned = commands.learned;
    vm::set_trigger(state, partner::kRaisedTriggerBase + kind, true);
    // The daily values and counters start as each new day starts them.
    vm::refresh_pstats(state);
}

Status apply_save_partner(main::GameData& data, const save::Save& save) {
    const std::uint8_t kind = save.state.game.partner.kind;
    // The kind must be within both the state's per-kind records and the creature table. The test
    // stands before the first write, so a refused save leaves the data set untouched.
    if (kind >= game_state::kKindRecords || kind >= data.creature_types.size()) {
        return invalid_data("no zendrak type {}", kind);
    }
    data.partner_type = kind;
    data.tamer_name = save.tamer_name;
    data.partner_name = save.partner_name;
    // The actors are not moved here: their places wait in the data set until a map is entered.
    data.pending_placement = main::PendingPlacement{save.tamer, save.partner};
    data.pending_tamer_path = save.tamer_path;
    return {};
}

void install_save_state(save::State& play, const save::Save& save) {
    // The running state is set aside first, because the next line overwrites it with the save's
    // copy. Its tables then go back in, so whatever the save holds in those fields is not used.
    game_state::GameState running = std::move(play.game);
    play = save.state;
    play.game.kind_energy_bytes = std::move(running.kind_energy_bytes);
    play.game.exe_byte_table = std::move(running.exe_byte_table);
    play.game.exe_word_table = running.exe_word_table;
    play.game.recycle_kinds = std::move(running.recycle_kinds);
    // Set in any case, so a save made with the clock stopped does not resume with time standing
    // still.
    play.game.clock.running = true;
}

// Reads the name from the creature row, while partner_display_name takes its default from the
// font's name list; the two sources are separate.
std::vector<std::uint8_t> partner_kind_name(const main::GameData& data) {
    if (data.partner_type >= data.creature_types.size()) return {};
    const std::string& name = data.creature_types[data.partner_type].name;
    return std::vector<std::uint8_t>(name.begin(), name.end());
}

std::vector<std::uint8_t> partner_display_name(const main::GameData& data) {
    // A given name wins whenever one is set, even an empty one; only an unset name falls back to
    // the kind's.
    if (data.partner_name) return *data.partner_name;
    const auto& names = data.font.creature_names;
    return data.partner_type < names.size() ? names[data.partner_type] : std::vector<std::uint8_t>{};
}

std::uint16_t partner_kind_radius(const main::GameData& data) {
    return data.partner_type < data.creature_types.size() ? data.creature_types[data.partner_type].radius : 0;
}

std::uint16_t partner_kind_second_size(const main::GameData& data) {
    return data.partner_type < data.creature_types.size() ? data.creature_types[data.partner_type].second_size : 0;
}

zendrak_view::PartnerInfo partner_info(const save::State& state, const main::GameData& data) {
    const game_state::Partner& p = state.game.partner;
    zendrak_view::PartnerInfo info;
    info.name = partner_display_name(data);
    // The kind name follows the kind in the game state, but the display name above follows the
    // data set's partner type. The two agree only while both hold the same kind.
    if (p.kind < data.font.creature_names.size()) info.kind_name = data.font.creature_names[p.kind];
    static const moves::MoveTable kNoTable;
    const moves::MoveTable& table = data.moves ? *data.moves : kNoTable;
    for (std::size_t i = 0; i < p.moves.size(); ++i) {
        // The partner stores move codes that depend on its kind, so each is translated to a move
        // id before the table is read. A code without a move leaves its slot at the default.
        const std::uint8_t id = moves::move_for_code(table, p.kind, p.moves[i]);
        if (id == moves::kNoMove) continue;
        const moves::MoveEntry e = moves::get(table, id);
        const auto name = moves::name(table, id);
        info.moves[i] =
            zendrak_view::MoveSlot{id, e.power, e.mp_cost, e.hit_effect, e.kind, {name.begin(), name.end()}};
    }
    // Two 32-bit words become one set of 64 bits, the first word low: bit 3 of the second word is
    // bit 35 here. Widening before the shift keeps the upper word from being lost.
    info.learned = std::uint64_t{p.learned[0]} | (std::uint64_t{p.learned[1]} << 32);
    info.learnable.fill(moves::kNoMove);
    info.types = {zendrak_view::kNoType, zendrak_view::kNoType, zendrak_view::kNoType};
    if (p.kind < table.type_moves.size()) {
        const moves::TypeRow& row = table.type_moves[p.kind];
        // The row starts with the 16 learnable moves, and entries 18..20 hold the types; entries
        // 16 and 17 are not read here. Types 0..6 pass, and 7 or more become "no type".
        std::copy(row.begin(), row.begin() + 16, info.learnable.begin());
        for (std::size_t i = 0; i < 3; ++i) {
            const std::uint8_t t = row[18 + i];
            info.types[i] = t <= 6 ? t : zendrak_view::kNoType;
        }
    }
    info.condition = p.condition;
    info.hp = p.hp;
    info.max_hp = p.max_hp;
    info.mp = p.mp;
    info.max_mp = p.max_mp;
    info.offense = p.offense;
    info.defense = p.defense;
    info.speed = p.speed;
    info.brains = p.brains;
    info.weight = p.weight;
    info.age = p.age;
    info.happiness = p.happiness;
    info.discipline = p.discipline;
    info.virus = p.virus;
    info.stage = partner::kind_stage(data.needs_tables, p.kind);
    info.attribute = partner::kind_attribute(data.needs_tables, p.kind);
    info.lives = p.lives;
    return info;
}

Result<std::vector<std::uint8_t>> load_card_image(main::GameData& data, std::uint32_t card) {
    // The whole file stays in the data set after the first successful read, so later cards need no
    // disc access. A failed read stores nothing, and the next call tries again.
    if (!data.card_image) {
        KQ_TRY(auto bytes, main::read_disc_file(data, "/CARD/CARD.ALL"));
        data.card_image = std::move(bytes);
    }
    const std::vector<std::uint8_t>& file = *data.card_image;
    const std::uint64_t start = std::uint64_t{card} * kCardBlockSize;
    // The block must fit completely: card 2 covers bytes 57344..86015, so the file needs at least
    // 86016 bytes. The 64-bit product keeps a large card number from wrapping round to a valid
    // offset.
    if (start + kCardBlockSize > file.size()) return invalid_data("card past CARD.ALL");
    const std::span<const std::uint8_t> block(file.data() + start, kCardBlockSize);
    KQ_TRY(const tim::Tim picture, tim::parse(block));
    KQ_TRY(const std::vector<std::uint8_t> rgba, tim::to_rgba(picture, 0));
    // Filled with zeros, so a picture smaller than the card leaves transparent black at its right
    // and bottom.
    std::vector<std::uint8_t> out(std::size_t{kCardWidth} * kCardHeight * 4, 0);
    const std::uint32_t width = std::min(picture.pixel_width, kCardWidth);
    const std::uint32_t height = std::min<std::uint32_t>(picture.image.h, kCardHeight);
    for (std::uint32_t y = 0; y < height; ++y) {
        const auto* from = rgba.data() + std::size_t{y} * picture.pixel_width * 4;
        // Source and target rows differ in length, so each row is copied by itself. For a picture
        // 160 pixels wide, row 2 starts at byte 1280 in the source and at byte 1200 in the card,
        // and the last 40 bytes of each source row are dropped.
        std::copy(from, from + std::size_t{width} * 4, out.begin() + static_cast<std::ptrdiff_t>(y * kCardWidth * 4));
    }
    return out;
}

Result<zendrak::CreatureType> copy_kind_row(const main::GameData& data, std::uint32_t type) {
    if (type >= data.creature_types.size()) return invalid_data("no zendrak type {}", type);
    return data.creature_types[type];
}

Status place_on_continue(scene_view::MapScene& map, const scene_view::MapField& field, std::uint64_t exit) {
    using scene_view::kPartnerSlot;
    using scene_view::kTamerSlot;
    // 1. Both start their idle animation where they stand.
    for (const std::size_t slot : {std::size_t{kTamerSlot}, std::size_t{kPartnerSlot}}) {
        // An empty model slot is passed over; a model that fails to start ends the call with its
        // error.
        if (auto& m = map.models[slot]) KQ_CHECK(zendrak::place_and_idle(m->model, m->position, m->heading));
    }
    auto& partner = map.models[kPartnerSlot];
    if (!partner) return {};
    // 2, 3. The NPC the partner stands on, if any.
    for (std::size_t i = 0; i < scene_view::kNpcSlots; ++i) {
        const scene_view::NpcSlot& slot = map.npc_slots[i];
        auto& npc = map.models[scene_view::kFirstNpcSlot + i];
        if (!slot.loaded() || !npc) continue;
        // Only the first overlapping NPC in slot order is dealt with, since both outcomes below
        // return.
        if (!boxes_overlap(partner->position, partner->kind_row.radius, npc->position, npc->kind_row.radius)) continue;
        const std::uint8_t type = slot.type;
        if (!npc_keeps_its_place(type, map.map_id)) {
            scene_view::print_out(
                fmt::format("Continue: the partner stood on NPC type {:#x}; it leaves the map\n", type));
            // The slot and its model are cleared together; leaving either would keep half an NPC
            // on the map.
            map.npc_slots[i] = scene_view::NpcSlot{};
            npc.reset();
            return {};
        }
        // The exit is checked only when it is needed, so a bad number matters only if the partner
        // stands on an NPC that keeps its place.
        if (exit >= map::kExitCount) return invalid_data("exit must be 0..9");
        scene_view::print_out(
            fmt::format("Continue: the partner stood on NPC type {:#x}; both to exit {}\n", type, exit));
        const map::ExitPlacement places = map::exit_placement(field.exits[exit]);
        const std::pair<std::size_t, map::ExitPlace> moves[] = {{kTamerSlot, places.tamer},
                                                                {kPartnerSlot, places.partner}};
        for (const auto& [s, place] : moves) {
            auto& m = map.models[s];
            if (!m) continue;
            const auto heading = static_cast<std::int16_t>(place.heading);
            // Position and heading are recorded only once the model has taken the new place.
            // Otherwise the actor is set back to idle where it was, and a failure of that too is
            // returned.
            if (zendrak::place_and_idle(m->model, place.position, heading)) {
                m->position = place.position;
                m->heading = heading;
            } else {
                KQ_CHECK(zendrak::place_and_idle(m->model, m->position, m->heading));
            }
        }
        if (const auto& tamer = map.models[kTamerSlot]) {
            // Follows the moves, so the view centres on the tamer's new place. When no centre can
            // be computed, the scroll stays as it was.
            if (const auto centred = map::scroll_to_center(map.camera, tamer->position)) {
                map.scroll = map::clamp_scroll(
                    map.camera, {static_cast<std::uint32_t>((*centred)[0]), static_cast<std::uint32_t>((*centred)[1])});
            }
        }
        return {};
    }
    return {};
}

Result<scene_view::SceneModel> partner_model_of_kind(const scene_view::MapScene& map, main::GameData& data,
                                                     std::uint8_t kind) {
    KQ_TRY(zendrak::CreatureType row, copy_kind_row(data, kind));
    const auto& slot = map.models[scene_view::kPartnerSlot];
    // Copied from the current partner so the new model can take over its exact place; without one,
    // it stands at the origin with heading 0.
    const gte::Vec3 position = slot ? slot->position : gte::Vec3{};
    const std::int16_t heading = slot ? slot->heading : std::int16_t{0};
    const std::string path = zendrak::mmd_path(row);
    KQ_TRY(const main::Bytes mmd, main::read_disc_file(data, path));
    auto model = zendrak::load_model(row, mmd, data.all_tim, kPartnerPlacement);
    if (!model) return with_message(model.error(), fmt::format("{}: {}", path, model.error().message));
    KQ_CHECK(zendrak::place_and_idle(*model, position, heading));
    return scene_view::SceneModel{std::move(row), std::move(*model), position, heading};
}

Status rebirth_partner(scene_view::Overworld& scene, scene_view::MapScene& map, main::GameData& data,
                       std::uint8_t egg) {
    // Taken before the partner type changes, because the name is looked up through that type and
    // is needed for the closing message.
    const std::vector<std::uint8_t> old_name = partner_kind_name(data);
    // The state changes only when the whole rebirth succeeds.
    save::State state = scene.script_machine.state;
    const bool keep = scene.keep_stats != 0;
    const std::uint8_t kind = partner::rebirth_stats(state, data.needs_tables, egg, keep);
    game_state::Partner& p = state.game.partner;
    p.lifetime = 360;
    p.evo_timer = 0;
    p.sickness_timer = 0;
    p.injury_timer = 0;
    // The last step that can fail. Until here only the copied state has changed, so an error
    // leaves the scene, the partner type and the model as they were.
    KQ_TRY(scene_view::SceneModel model, partner_model_of_kind(map, data, kind));

    // From here on nothing can fail, and state, partner type and model change together. The
    // keep-stats flag is used up only now, so a failed attempt leaves it set for the next one.
    scene.keep_stats = 0;
    scene.script_machine.state = std::move(state);
    data.partner_type = kind;
    map.models[scene_view::kPartnerSlot] = std::move(model);
    scene.refresh_partner = 1;
    const std::vector<std::uint8_t> new_name = partner_kind_name(data);
    const game_state::Partner& q = scene.script_machine.state.game.partner;
    scene_view::print_out(
        fmt::format("Rebirth: {} -> {} (type {}, egg {}; HP {}, MP {}, offense {}, defense {}, speed {}, brains {})\n",
                    std::string(old_name.begin(), old_name.end()), std::string(new_name.begin(), new_name.end()), kind,
                    egg, q.max_hp, q.max_mp, q.offense, q.defense, q.speed, q.brains));
    return {};
}

TrainingSnapshot training_snapshot(const save::State& state, const training::KindTables& tables, std::int32_t value) {
    return TrainingSnapshot{training::make_stats(state, tables), value};
}

std::optional<ScreenBox> bone_screen_box(const map::ViewCamera& camera, const std::array<std::uint32_t, 2>& scroll,
                                         const zendrak::CreatureModel& partner) {
    const auto bone = zendrak::bone_position(partner, 0);
    if (!bone) return std::nullopt;
    const auto pixel = map::project_to_image(camera, *bone);
    if (!pixel) return std::nullopt;
    const auto at = [](double v, std::uint32_t s) {
        // The pixel is truncated first, then the scroll and half the box size come off: pixel
        // 100.7 with scroll 20 gives 75, so the box covers 75..84. The arithmetic is in doubles,
        // so a bone left of the view gives a negative value instead of wrapping.
        return static_cast<std::int32_t>(std::clamp<double>(std::trunc(v) - s - 5, INT32_MIN, INT32_MAX));
    };
    return ScreenBox{at((*pixel)[0], scroll[0]), at((*pixel)[1], scroll[1]), 10, 10};
}

std::uint64_t pack_count_code(std::uint64_t n) {
    const std::uint64_t k = std::min<std::uint64_t>(n, 4);
    // For n = 3 the page word is 22 + 1 = 23 and the CLUT word 0x7a05, so the low 32 bits are
    // 0x7a050017. For n = 7, k stops at 4, giving page 24 and CLUT 0x7a06.
    return (22 + k / 2) | ((0x7a02 + k) << 16) | (k << 47);
}

}  // namespace kq::world
