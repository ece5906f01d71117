#pragma once
// The executable's tables of maps and creature types: the map table (one
// entry a map id, with the stem of the map's two disc files), the resolution
// of a map id to those files, the 180 creature type rows of the known
// executable layout, and the lookup of a type by number or by name.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "disc/index.hpp"
#include "formats/psx/exe.hpp"
#include "formats/psx/zendrak.hpp"

namespace kq::map_table {

inline constexpr std::uint32_t kMapCount = exe::kMapTableRecords;
inline constexpr std::uint32_t kMapRecordSize = exe::kMapTableRecordSize;
inline constexpr std::uint32_t kMapTableSize = exe::kMapTableSize;  // 4080
// Maps lie in folders of fifteen: ids 0..14 in /MAP/MAP1, 15..29 in /MAP/MAP2.
inline constexpr std::uint32_t kMapsPerFolder = 15;

// One 16-byte record: the file stem (empty for an unassigned id) and the
// bytes the map loader needs, as they stand.
struct MapEntry {
    std::string name;
    std::uint16_t map_id = 0;
    std::uint8_t image_count_a = 0;  // embedded images of the first kind
    std::uint8_t image_count_b = 0;  // of the second kind
    std::uint8_t sound_bank = 0;     // the low 5 bits are the bank number
    std::uint8_t door_id = 0;        // 1..24: door record door_id - 1; 0: none
    std::uint8_t toilet = 0;         // 1..10, 0: none
    std::uint8_t name_text = 0;      // index into the map-name texts

    std::uint8_t sound_bank_number() const { return sound_bank & 0x1f; }
    bool assigned() const { return !name.empty(); }
    bool operator==(const MapEntry&) const = default;
};

// The 255 entries in id order.
struct MapTable {
    std::vector<MapEntry> entries;
};

// A map's entry and the paths of its two disc files.
struct MapFiles {
    MapEntry entry;
    std::string map_path;  // "/MAP/MAP{folder}/{stem}.MAP"
    std::string tfs_path;  // the same with ".TFS"
};

// Reads and checks all 255 records at the layout's map table address; the
// executable must have a known table layout.
Result<MapTable> load(std::span<const std::uint8_t> exe_bytes);

// The entry of a map id, or "map ID {} outside the {}-entry table".
Result<MapEntry> entry(const MapTable& table, std::uint16_t map_id);

// The folder path of a map's files without the extension: "/MAP/MAP{id / 15 + 1}/{stem}".
std::string map_stem_path(std::uint16_t map_id, std::string_view stem);

// The entry and both paths, which must be listed in the disc's index.
Result<MapFiles> resolve(const MapTable& table, std::uint16_t map_id, const disc::DiscIndex& index);

// The map's name: the text its entry's name_text byte indexes in `names`;
// empty for an id without an entry or an index beyond the list.
std::vector<std::uint8_t> map_name(const MapTable& table, std::span<const std::vector<std::uint8_t>> names,
                                   std::uint8_t map_id);

inline constexpr std::uint32_t kCreatureTypeCount = zendrak::kCreatureTypeCount;

// Every row in type order; the executable must have a known table layout.
Result<std::vector<zendrak::CreatureType>> load_named(std::span<const std::uint8_t> exe_bytes);

// A text of decimal digits (an optional leading "+") names a type number;
// any other text a row's name, compared without ASCII case, first match.
Result<zendrak::CreatureType> lookup_name(std::span<const zendrak::CreatureType> rows, std::string_view text);

}  // namespace kq::map_table
