#include "game/world/world.hpp"

#include <algorithm>

#include "formats/battle/move_techniques.hpp"
#include "formats/psx/tim.hpp"
#include "formats/script/vm.hpp"
#include "formats/state/partner.hpp"
#include "game/main/game_data.hpp"

namespace kq::world {

void install_start_tables(save::State& state, const game_state::GameStateTables& tables) {
    state.game.kind_energy_bytes = tables.kind_energy_bytes;
    state.game.exe_byte_table = tables.exe_byte_table;
    state.game.exe_word_table = tables.exe_word_table;
}

void new_game_state(const main::GameData& data, save::State& state) {
    game_state::GameState fresh;
    fresh.kind_energy_bytes = std::move(state.game.kind_energy_bytes);
    fresh.exe_byte_table = std::move(state.game.exe_byte_table);
    fresh.exe_word_table = state.game.exe_word_table;
    fresh.raised_count = 1;
    state.game = std::move(fresh);

    const auto kind = static_cast<std::uint8_t>(data.partner_type);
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
    if (kind >= game_state::kKindRecords || kind >= data.creature_types.size()) {
        return invalid_data("no zendrak type {}", kind);
    }
    data.partner_type = kind;
    data.tamer_name = save.tamer_name;
    data.partner_name = save.partner_name;
    data.pending_placement = main::PendingPlacement{save.tamer, save.partner};
    data.pending_tamer_path = save.tamer_path;
    return {};
}

void install_save_state(save::State& play, const save::Save& save) {
    game_state::GameState running = std::move(play.game);
    play = save.state;
    play.game.kind_energy_bytes = std::move(running.kind_energy_bytes);
    play.game.exe_byte_table = std::move(running.exe_byte_table);
    play.game.exe_word_table = running.exe_word_table;
    play.game.clock.running = true;
}

std::vector<std::uint8_t> partner_kind_name(const main::GameData& data) {
    if (data.partner_type >= data.creature_types.size()) return {};
    const std::string& name = data.creature_types[data.partner_type].name;
    return std::vector<std::uint8_t>(name.begin(), name.end());
}

std::vector<std::uint8_t> partner_display_name(const main::GameData& data) {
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
    if (p.kind < data.font.creature_names.size()) info.kind_name = data.font.creature_names[p.kind];
    static const moves::MoveTable kNoTable;
    const moves::MoveTable& table = data.moves ? *data.moves : kNoTable;
    for (std::size_t i = 0; i < p.moves.size(); ++i) {
        const std::uint8_t id = moves::move_for_code(table, p.kind, p.moves[i]);
        if (id == moves::kNoMove) continue;
        const moves::MoveEntry e = moves::get(table, id);
        const auto name = moves::name(table, id);
        info.moves[i] =
            zendrak_view::MoveSlot{id, e.power, e.mp_cost, e.hit_effect, e.kind, {name.begin(), name.end()}};
    }
    info.learned = std::uint64_t{p.learned[0]} | (std::uint64_t{p.learned[1]} << 32);
    info.learnable.fill(moves::kNoMove);
    info.types = {zendrak_view::kNoType, zendrak_view::kNoType, zendrak_view::kNoType};
    if (p.kind < table.type_moves.size()) {
        const moves::TypeRow& row = table.type_moves[p.kind];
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
    if (!data.card_image) {
        KQ_TRY(auto bytes, main::read_disc_file(data, "/CARD/CARD.ALL"));
        data.card_image = std::move(bytes);
    }
    const std::vector<std::uint8_t>& file = *data.card_image;
    const std::uint64_t start = std::uint64_t{card} * kCardBlockSize;
    if (start + kCardBlockSize > file.size()) return invalid_data("card past CARD.ALL");
    const std::span<const std::uint8_t> block(file.data() + start, kCardBlockSize);
    KQ_TRY(const tim::Tim picture, tim::parse(block));
    KQ_TRY(const std::vector<std::uint8_t> rgba, tim::to_rgba(picture, 0));
    std::vector<std::uint8_t> out(std::size_t{kCardWidth} * kCardHeight * 4, 0);
    const std::uint32_t width = std::min(picture.pixel_width, kCardWidth);
    const std::uint32_t height = std::min<std::uint32_t>(picture.image.h, kCardHeight);
    for (std::uint32_t y = 0; y < height; ++y) {
        const auto* from = rgba.data() + std::size_t{y} * picture.pixel_width * 4;
        std::copy(from, from + std::size_t{width} * 4, out.begin() + static_cast<std::ptrdiff_t>(y * kCardWidth * 4));
    }
    return out;
}

Result<zendrak::CreatureType> copy_kind_row(const main::GameData& data, std::uint32_t type) {
    if (type >= data.creature_types.size()) return invalid_data("no zendrak type {}", type);
    return data.creature_types[type];
}

std::uint64_t pack_count_code(std::uint64_t n) {
    const std::uint64_t k = std::min<std::uint64_t>(n, 4);
    return (22 + k / 2) | ((0x7a02 + k) << 16) | (k << 47);
}

}  // namespace kq::world
