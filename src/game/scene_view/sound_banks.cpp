/*
 * Fills the one bank slot that the map and the battle share, and lists the enemies' sound types.
 * The marker `map_bank` ties the loaders together: mode 1 with a section means that section was
 * the last one asked for, and the battle loader sets mode 0, so the next map load cannot return
 * early.
 */
#include "game/scene_view/sound_banks.hpp"

#include <cstdio>
#include <fmt/format.h>

#include "formats/audio/vab.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/map_scene.hpp"

namespace kq::scene_view {

Status load_map_sound_bank(main::GameData& data, std::uint32_t section) {
    if (data.map_bank.mode == 1 && data.map_bank.section == section) return {};
    data.map_bank = main::MapBankMarker{1, section};
    KQ_TRY(const vab::View block, vab::map_sound_bank(data.sound.es_all, section));
    // Both steps that can fail come before `store_bank`, so an error leaves the old bank in its
    // slot.
    KQ_TRY(vab::SoundBank bank, vab::build_bank(block));
    vab::store_bank(data.sound.bank_list, vab::kMapBankSlot, std::move(bank));
    const std::string line = fmt::format("Map sounds: ESALL bank {}\n", section);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    return {};
}

Status load_map_sound_bank_by_id(main::GameData& data, std::uint16_t map_id) {
    KQ_TRY(const map_table::MapEntry entry, map_table::entry(data.map_table, map_id));
    return load_map_sound_bank(data, entry.sound_bank_number());
}

Status load_battle_map_bank(main::GameData& data) {
    data.map_bank.mode = 0;
    KQ_TRY(const std::vector<std::uint8_t> file, main::read_disc_file(data, "/SOUND/VHB/SB.VHB"));
    KQ_TRY(vab::SoundBank bank, vab::build_bank(file));
    vab::store_bank(data.sound.bank_list, vab::kMapBankSlot, std::move(bank));
    const std::string line = "Map sounds: SB\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    return {};
}

std::vector<std::uint8_t> enemy_sound_types(std::span<const std::uint8_t> fighter_list, const MapScene& map) {
    std::vector<std::uint8_t> out;
    // Entry 0 is skipped and each later one gives exactly one type, keeping the order. With two
    // NPC records, the list {0, 2, 4} gives the type of record 0, then 0, because slot 4 would
    // need record 2.
    for (std::size_t i = 1; i < fighter_list.size(); ++i) {
        const std::uint8_t slot = fighter_list[i];
        out.push_back(slot >= 2 && slot - 2u < map.npc_records.size()
                          ? static_cast<std::uint8_t>(map.npc_records[slot - 2u].type())
                          : std::uint8_t{0});
    }
    return out;
}

}  // namespace kq::scene_view
