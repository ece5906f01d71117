#include "game/scene_view/sound_banks.hpp"

#include <cstdio>
#include <fmt/format.h>

#include "formats/audio/vab.hpp"
#include "game/main/game_data.hpp"

namespace kq::scene_view {

Status load_map_sound_bank(main::GameData& data, std::uint32_t section) {
    if (data.map_bank.mode == 1 && data.map_bank.section == section) return {};
    data.map_bank = main::MapBankMarker{1, section};
    KQ_TRY(const vab::View block, vab::map_sound_bank(data.sound.es_all, section));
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

}  // namespace kq::scene_view
