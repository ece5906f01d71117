#pragma once
// The program overlays that start-up reads by a fixed position rather than by
// path, and the two small model loaders of the start-up load.
//
// Every overlay file (SHOP_REL.BIN, BTL_REL.BIN, EVL_REL.BIN and the two read
// by path, STD_REL.BIN and TRN_REL.BIN) is the raw memory image of a program
// overlay with no header: a table at PlayStation address A lies at byte
// A - base of the file.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "disc/image.hpp"
#include "disc/index.hpp"
#include "formats/psx/model.hpp"

namespace kq::main {

enum class OverlayFile : std::uint8_t { Shop, Battle, Evolution };

struct OverlayPlace {
    std::string_view name;
    std::uint32_t lba = 0;     // first 2048-byte sector
    std::uint32_t length = 0;  // bytes
    std::uint32_t base = 0;    // PlayStation address of byte 0
};

inline constexpr OverlayPlace kShopOverlay = {"SHOP_REL.BIN", 502, 32364, 0x80080800};
inline constexpr OverlayPlace kBattleOverlay = {"BTL_REL.BIN", 24, 179124, 0x80052ae0};
inline constexpr OverlayPlace kEvolutionOverlay = {"EVL_REL.BIN", 169, 42352, 0x80060000};
// The overlays read by path.
inline constexpr std::uint32_t kStdRelBase = 0x80052ae0;  // the battle overlay's region
inline constexpr std::uint32_t kTrnRelBase = 0x80088800;

constexpr const OverlayPlace& overlay_place(OverlayFile file) {
    switch (file) {
        case OverlayFile::Shop: return kShopOverlay;
        case OverlayFile::Battle: return kBattleOverlay;
        case OverlayFile::Evolution: return kEvolutionOverlay;
    }
    return kShopOverlay;
}

// The messages of a failed read of each overlay: "SHOP_REL.BIN: {}",
// "BTL_REL.BIN: {}" and "EVL_REL.BIN: {}" with the read error's text.
std::string shop_rel_error(const Error& read_error);
std::string btl_rel_error(const Error& read_error);
std::string evl_rel_error(const Error& read_error);

// The overlay's bytes, read at its fixed position; a failed read keeps its
// kind and carries the overlay's message.
Result<std::vector<std::uint8_t>> read_overlay(disc::DiscImage& image, OverlayFile file);

// The three TMD files of the listed-model table, by index 0..2.
inline constexpr std::array<std::string_view, 3> kListedTmd = {"/ETCNA/DOSYA.TMD", "/ETCNA/HAKO.TMD",
                                                               "/ETCNA/T_YAMA.TMD"};

// Reads row `index` of the listed-model table with `read_disc_file` and parses
// it; read and parse failures pass unchanged.
Result<model::TmdModel> load_listed_tmd(disc::DiscImage& image, const disc::DiscIndex& index, std::size_t row);

// The offsets at which start-up looks for the battle overlay's four models.
inline constexpr std::array<std::uint64_t, 4> kBattleModelOffsets = {7512, 8736, 3360, 10312};

// For each offset in order: the TMD parsed from the bytes from that offset to
// the end of the overlay, or absent when the offset lies past the end or the
// parse fails (its message is dropped). Never fails.
std::array<std::optional<model::TmdModel>, 4> load_battle_models(std::span<const std::uint64_t, 4> offsets,
                                                                 std::span<const std::uint8_t> overlay);

}  // namespace kq::main
