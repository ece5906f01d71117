/*
 * Loads a creature's sound banks and its model by type number, putting the disc path in front of a
 * model set-up error so that the failing file can be told.
 */
#include "game/scene_view/creatures.hpp"

#include <fmt/format.h>

#include "formats/audio/vab.hpp"
#include "game/main/game_data.hpp"
#include "game/world/world.hpp"

namespace kq::scene_view {

Status load_creature_sounds(main::GameData& data, std::uint32_t type) {
    // Checked before partner_type is written, so a refused type leaves the loaded creature as it
    // was; past this point partner_type stays set even if the bank fails to load.
    if (type >= data.creature_types.size()) return invalid_data("no zendrak type {}", type);
    data.partner_type = static_cast<std::uint16_t>(type);
    return vab::load_bank(data.sound, static_cast<std::uint8_t>(type));
}

Result<zendrak::CreatureModel> load_creature_model(main::GameData& data, std::uint32_t type,
                                                   zendrak::TexturePlacement slot) {
    KQ_TRY(const zendrak::CreatureType row, world::copy_kind_row(data, type));
    const std::string path = zendrak::mmd_path(row);
    KQ_TRY(const main::Bytes mmd, main::read_disc_file(data, path));
    auto model = zendrak::load_model(row, mmd, data.all_tim, slot);
    if (!model) return with_message(model.error(), fmt::format("{}: {}", path, model.error().message));
    return std::move(*model);
}

}  // namespace kq::scene_view
