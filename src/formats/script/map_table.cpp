#include "formats/script/map_table.hpp"

#include <algorithm>

#include "formats/psx/exe.hpp"

namespace kq::map_table {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower(x) == lower(y);
           });
}

// The number a text of digits (after an optional "+") names, saturated so a
// long text stays out of range; nothing for any other text.
std::optional<std::uint64_t> type_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = std::min<std::uint64_t>(n * 10 + static_cast<std::uint64_t>(c - '0'), 1u << 31);
    }
    return n;
}

}  // namespace

Result<std::vector<zendrak::CreatureType>> load_named(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::ExeLayout layout, exe::identify_layout(exe_bytes));
    std::vector<zendrak::CreatureType> rows;
    rows.reserve(kCreatureTypeCount);
    for (std::uint32_t i = 0; i < kCreatureTypeCount; ++i) {
        KQ_TRY(zendrak::CreatureType row, zendrak::read_creature_type(exe_bytes, layout, i));
        rows.push_back(std::move(row));
    }
    return rows;
}

Result<zendrak::CreatureType> lookup_name(std::span<const zendrak::CreatureType> rows, std::string_view text) {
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
