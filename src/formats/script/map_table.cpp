/*
 * Decodes the executable's map records into entries, and turns a map id into a pair of disc paths
 * that are known to exist. The table from load is passed to the other map functions, which check
 * ids against its actual length. Creature rows take a separate path: load_named reads them, and
 * lookup_name searches whatever rows it is given. Failures come back as results, except in
 * map_name, which answers with an empty text.
 */
#include "formats/script/map_table.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "formats/psx/exe.hpp"

namespace kq::map_table {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The sizes are compared first because std::equal takes its length from a alone and would
// otherwise run past a shorter b.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// The number a text of digits (after an optional "+") names, saturated so a
// long text stays out of range; nothing for any other text.
std::optional<std::uint64_t> type_number(std::string_view text) {
    // A lone "+" leaves nothing behind and so counts as a name, not as 0.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // With n capped at 2147483648, the next n * 10 + 9 still fits in 64 bits, so no length of
        // digits can wrap round to a valid row.
        n = std::min<std::uint64_t>(n * 10 + static_cast<std::uint64_t>(c - '0'), 1u << 31);
    }
    return n;
}

}  // namespace

// All or nothing: a single record whose name is refused fails the whole load, so a returned table
// has an entry at each index up to kMapCount, equal to its map_id.
Result<MapTable> load(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    KQ_TRY(const exe::ExeLayout layout, exe::identify_layout(exe_bytes));
    KQ_TRY(const auto bytes, exe::map_table_window(exe, layout.map_table_address));
    MapTable table;
    table.entries.reserve(kMapCount);
    for (std::uint16_t id = 0; id < kMapCount; ++id) {
        // Record 17 starts at byte 272; the window must hold all kMapCount records, since subspan
        // does not check its range.
        const auto record = bytes.subspan(std::size_t{id} * kMapRecordSize, kMapRecordSize);
        KQ_TRY(std::string name, exe::map_record_name(record, id));
        table.entries.push_back(MapEntry{.name = std::move(name),
                                         .map_id = id,
                                         .image_count_a = record[10],
                                         .image_count_b = record[11],
                                         .sound_bank = record[12],
                                         .door_id = record[13],
                                         .toilet = record[14],
                                         .name_text = record[15]});
    }
    return table;
}

Result<MapEntry> entry(const MapTable& table, std::uint16_t map_id) {
    if (map_id >= table.entries.size()) {
        return not_found("map ID {} outside the {}-entry table", map_id, table.entries.size());
    }
    return table.entries[map_id];
}

std::string map_stem_path(std::uint16_t map_id, std::string_view stem) {
    // Integer division picks the folder: id 14 gives MAP1, id 15 gives MAP2.
    return fmt::format("/MAP/MAP{}/{}", map_id / kMapsPerFolder + 1, stem);
}

Result<MapFiles> resolve(const MapTable& table, std::uint16_t map_id, const disc::DiscIndex& index) {
    KQ_TRY(MapEntry found, entry(table, map_id));
    if (!found.assigned()) return not_found("map ID {} is unassigned in the table", map_id);
    // The stem has to be built before found is moved into files, which empties its name.
    const std::string stem = map_stem_path(map_id, found.name);
    MapFiles files{.entry = std::move(found), .map_path = stem + ".MAP", .tfs_path = stem + ".TFS"};
    if (!disc::find_file(index, files.map_path) || !disc::find_file(index, files.tfs_path)) {
        return not_found("map ID {} names {}, but its .MAP/.TFS pair is absent from this disc", map_id,
                         files.entry.name);
    }
    return files;
}

std::vector<std::uint8_t> map_name(const MapTable& table, std::span<const std::vector<std::uint8_t>> names,
                                   std::uint8_t map_id) {
    // An empty result stands for a missing entry, a missing text and a text that is itself empty
    // alike.
    if (map_id >= table.entries.size()) return {};
    const std::uint8_t text = table.entries[map_id].name_text;
    if (text >= names.size()) return {};
    return names[text];
}

Result<std::vector<zendrak::CreatureType>> load_named(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::ExeLayout layout, exe::identify_layout(exe_bytes));
    return zendrak::read_creature_types(exe_bytes, layout);
}

Result<zendrak::CreatureType> lookup_name(std::span<const zendrak::CreatureType> rows, std::string_view text) {
    // A text of digits is settled here as a number and does not fall back to the names when it is
    // out of range.
    if (const auto number = type_number(text)) {
        if (*number < rows.size()) return rows[static_cast<std::size_t>(*number)];
    } else {
        for (const zendrak::CreatureType& row : rows) {
            if (same_name(row.name, text)) return row;
        }
    }
    return not_found("no zendrak type {} (0..{} or a file name)", text, kCreatureTypeCount);
}

}  // namespace kq::map_table
