#include "game/world/world.hpp"

#include <algorithm>

#include "formats/battle/move_techniques.hpp"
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

Result<zendrak::CreatureType> copy_kind_row(const main::GameData& data, std::uint32_t type) {
    if (type >= data.creature_types.size()) return invalid_data("no zendrak type {}", type);
    return data.creature_types[type];
}

std::uint64_t pack_count_code(std::uint64_t n) {
    const std::uint64_t k = std::min<std::uint64_t>(n, 4);
    return (22 + k / 2) | ((0x7a02 + k) << 16) | (k << 47);
}

}  // namespace kq::world
