#pragma once
// Builders of field map files for tests: the map table rows of a boot
// executable, MAP files (offset table, set-up and tile grid, embedded TIMs,
// object section, entity section with exits and NPCs, collision grid), TFS
// tile-texture files, and the battle overlay's field texts.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/exe_builder.hpp"

namespace kq::test {

// ---------------------------------------------------------------------------
// Map table.

struct MapTableRow {
    std::uint16_t id = 0;
    Bytes name;  // bytes 0..9 as they stand (shorter: zero padded)
    std::uint8_t image_count_a = 0;
    std::uint8_t image_count_b = 0;
    std::uint8_t sound_bank = 0;
    std::uint8_t door_id = 0;
    std::uint8_t toilet = 0;
    std::uint8_t name_text = 0;
};

// A row with a stem name.
MapTableRow map_row(std::uint16_t id, const std::string& stem, std::uint8_t count_a = 0, std::uint8_t count_b = 0);

// Writes the rows into the 255-record table at the European layout's address;
// records without a row stay zero (unassigned).
void put_map_table(AddressImage& exe, const std::vector<MapTableRow>& rows);

// ---------------------------------------------------------------------------
// MAP files.

struct LightParts {
    std::array<std::int32_t, 3> direction{};
    std::array<std::uint32_t, 3> colour{};  // the low byte is the colour value
};

struct SetupParts {
    std::array<std::int32_t, 3> view_point{0, -500, -1000};  // as stored (half units)
    std::array<std::int32_t, 3> reference_point{0, 0, 0};
    std::array<LightParts, 3> lights{};
    std::int32_t projection_distance = 256;
    std::array<std::uint8_t, 16> block_a{};
    std::array<std::uint8_t, 16> block_b{};
    std::uint32_t grid_width = 1;
    std::uint32_t grid_height = 1;
    std::vector<std::uint32_t> grid = {0};  // written as it stands
};

// The 152-byte set-up block followed by the tile grid.
Bytes setup_block(const SetupParts& parts);

struct ObjectImageParts {
    std::uint8_t u = 0;
    std::int8_t page = 0;
    std::uint8_t v = 0;
    std::uint16_t width = 16;
    std::uint16_t height = 16;
    std::int16_t anchor_x = 0;
    std::int16_t anchor_y = 0;
    std::int16_t anchor_z = 0;
    std::int16_t palette = -1;
    std::uint16_t flags = 0;
};

struct PlacementParts {
    std::array<std::int16_t, 8> frames{0, -1, -1, -1, -1, -1, -1, -1};
    std::array<std::uint16_t, 8> animation{};
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t flags = 0;
};

// Count, image records, count, placement records; the counts default to the
// list sizes.
Bytes object_section(const std::vector<ObjectImageParts>& images, const std::vector<PlacementParts>& placements,
                     std::optional<std::int16_t> image_count = std::nullopt,
                     std::optional<std::int16_t> placement_count = std::nullopt);

struct ExitParts {
    std::int16_t x = 0, y = 0, z = 0, heading = 0, fifth = 0, sixth = 0;
};

struct NpcParts {
    std::array<std::int16_t, 42> words{};  // word 33 is set from the waypoints unless waypoint_count is given
    std::vector<std::array<std::int16_t, 3>> waypoints;
    std::optional<std::int16_t> waypoint_count;
};

// 120 bytes of exits (stored field by field), the NPC count (defaults to the
// list size) and the NPC records with their waypoints.
Bytes entity_section(const std::array<ExitParts, 10>& exits, const std::vector<NpcParts>& npcs = {},
                     std::optional<std::int16_t> npc_count = std::nullopt);

struct MapParts {
    SetupParts setup;
    std::vector<Bytes> images;               // A + B TIM files
    Bytes objects = object_section({}, {});  // written when there are images
    Bytes entities = entity_section({});
    Bytes collision = Bytes(10000, 0);
};

// The offset table (the set-up, the images, then objects, entities and
// collision when there are images; entities and collision otherwise) and
// the sections in that order.
Bytes build_map(const MapParts& parts);

// ---------------------------------------------------------------------------
// TFS files.

using TfsPalette = std::array<std::uint16_t, 256>;
using TfsCell = std::vector<std::uint8_t>;  // 128 x 128 indices, row by row

// A cell whose index at (x, y) is f(x, y).
template <typename F>
TfsCell tfs_cell(F&& f) {
    TfsCell cell(128 * 128);
    for (std::uint32_t y = 0; y < 128; ++y) {
        for (std::uint32_t x = 0; x < 128; ++x) cell[y * 128 + x] = static_cast<std::uint8_t>(f(x, y));
    }
    return cell;
}

// Header word, palette count (the list size unless given), palettes, then one
// 16388-byte block (4 zero bytes and the indices) a cell.
Bytes build_tfs(const std::vector<TfsPalette>& palettes, const std::vector<TfsCell>& cells,
                std::optional<std::uint32_t> palette_count = std::nullopt, std::uint32_t header = 0x54465330);

// ---------------------------------------------------------------------------
// The battle overlay.

inline constexpr std::uint32_t kBattleOverlayBase = 0x80052ae0;
// BTL_REL.BIN's image, long enough for every field text (up to 0x8007b800).
AddressImage battle_overlay(std::uint32_t size = 0x28d20);

}  // namespace kq::test
