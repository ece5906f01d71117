/*
 * Finds a creature type's fixed-size section in the battle archive, builds a bank from it and puts
 * that in the requested slot.
 */
#include "formats/audio/type_sound_bank.hpp"

#include "base/bytes.hpp"

namespace kq::scene_view {

Status load_type_sound_bank(vab::SoundData& data, std::uint8_t slot, std::uint8_t type) {
    // Masking the low two bits lets exactly 4, 5, 6 and 7 through; another slot counts as success.
    if ((slot & 0xFC) != 4) return {};
    if (type >= data.battle_section_table.size()) return invalid_data("no VBALL section for type {}", type);
    // Table entries count whole sections, so entry 3 starts at byte 43008.
    const std::uint64_t start = std::uint64_t{data.battle_section_table[type]} * kBattleSectionSize;
    if (!bytes::in_range(data.vb_all.size(), start, kBattleSectionSize)) {
        return invalid_data("VBALL section for type {} past the file", type);
    }
    KQ_TRY(vab::SoundBank bank, vab::build_bank(vab::View(data.vb_all).subspan(start, kBattleSectionSize)));
    vab::store_bank(data.bank_list, slot, std::move(bank));
    return {};
}

}  // namespace kq::scene_view
