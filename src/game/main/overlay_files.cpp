/*
 * Reads program overlays from their fixed extents on the disc and turns TMD bytes, taken from
 * listed files or from inside an overlay, into models. A failed overlay read gets the overlay's
 * file name put before its message, while a battle model that does not parse just leaves its place
 * empty. The functions share no state; they work on what the caller passes and on the constant
 * tables of the header.
 */
#include "game/main/overlay_files.hpp"

#include <fmt/format.h>

#include "game/main/disc_files.hpp"

namespace kq::main {

namespace {

std::string prefixed(std::string_view name, const Error& read_error) {
    return fmt::format("{}: {}", name, read_error.message);
}

}  // namespace

std::string shop_rel_error(const Error& read_error) { return prefixed(kShopOverlay.name, read_error); }
std::string btl_rel_error(const Error& read_error) { return prefixed(kBattleOverlay.name, read_error); }
std::string evl_rel_error(const Error& read_error) { return prefixed(kEvolutionOverlay.name, read_error); }

Result<std::vector<std::uint8_t>> read_overlay(disc::DiscImage& image, OverlayFile file) {
    const OverlayPlace& place = overlay_place(file);
    auto bytes = disc::read_extent(image, place.lba, place.length);
    if (bytes) return std::move(*bytes);
    switch (file) {
        case OverlayFile::Shop: return with_message(bytes.error(), shop_rel_error(bytes.error()));
        case OverlayFile::Battle: return with_message(bytes.error(), btl_rel_error(bytes.error()));
        // Evolution takes the return after the switch, which gives the function a result on every
        // path.
        case OverlayFile::Evolution: break;
    }
    return with_message(bytes.error(), evl_rel_error(bytes.error()));
}

Result<model::TmdModel> load_listed_tmd(disc::DiscImage& image, const disc::DiscIndex& index, std::size_t row) {
    if (row >= kListedTmd.size()) return not_found("no listed model {} (0..{})", row, kListedTmd.size() - 1);
    KQ_TRY(const std::vector<std::uint8_t> bytes, read_disc_file(image, index, kListedTmd[row]));
    return model::parse_tmd(bytes);
}

std::array<std::optional<model::TmdModel>, 4> load_battle_models(std::span<const std::uint64_t, 4> offsets,
                                                                 std::span<const std::uint8_t> overlay) {
    std::array<std::optional<model::TmdModel>, 4> out;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        // An offset equal to the size passes and hands the parser an empty span; subspan needs an
        // offset no greater than the size.
        if (offsets[i] > overlay.size()) continue;
        auto model = model::parse_tmd(overlay.subspan(static_cast<std::size_t>(offsets[i])));
        if (model) out[i] = std::move(*model);
    }
    return out;
}

}  // namespace kq::main
