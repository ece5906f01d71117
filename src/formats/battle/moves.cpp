/*
 * Builds the move table from the boot executable in one pass and answers lookups on it. Each group
 * of data is read from a fixed address, and load returns either the whole table or the first
 * error, so no half-filled table reaches a caller. The lookups use that table alone and answer an
 * id, type or code out of range with a default value.
 */
#include "formats/battle/moves.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"

namespace kq::moves {

namespace {

MoveEntry parse_entry(const std::uint8_t* p) {
    MoveEntry e;
    e.reach = bytes::le32(p);
    e.power = static_cast<std::int16_t>(bytes::le16(p + 4));
    e.mp_cost = p[6];
    e.hit_effect = p[7];
    e.kind = p[8];
    e.specialty = p[9];
    e.status_effect = p[10];
    e.evasion_base = p[11];
    e.status_chance = p[12];
    e.move_flags = p[13];
    e.tail = static_cast<std::int16_t>(bytes::le16(p + 14));
    return e;
}

}  // namespace

Result<MoveTable> load(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    MoveTable table;

    KQ_TRY(const exe::View entries, exe::exe_address_range(exe, kMovesAddress, kMoveCount * kEntrySize));
    table.moves.reserve(kMoveCount);
    for (std::size_t i = 0; i < kMoveCount; ++i) table.moves.push_back(parse_entry(entries.data() + i * kEntrySize));

    KQ_TRY(const exe::View pointers, exe::exe_address_range(exe, kNamesAddress, kMoveCount * 4));
    table.names.reserve(kMoveCount);
    for (std::size_t i = 0; i < kMoveCount; ++i) {
        const std::uint32_t pointer = bytes::le32(pointers.data() + 4 * i);
        // A zero pointer still adds an empty name, so that the index into names stays the move id.
        if (pointer == 0) {
            table.names.emplace_back();
            continue;
        }
        // All 40 bytes must be readable even for a short name; a text with no 0 byte among them is
        // kept at its full 40.
        KQ_TRY(const exe::View text, exe::exe_address_range(exe, pointer, kNameLimit));
        table.names.emplace_back(text.begin(), std::find(text.begin(), text.end(), 0));
    }

    KQ_TRY(const exe::View specialty, exe::exe_address_range(exe, kSpecialtyAddress, kSpecialties * kSpecialties));
    for (std::size_t r = 0; r < kSpecialties; ++r) {
        for (std::size_t c = 0; c < kSpecialties; ++c) table.specialty_table[r][c] = specialty[r * kSpecialties + c];
    }

    KQ_TRY(const exe::View records, exe::exe_address_range(exe, kTypeRecordsAddress, kTypeCount * kTypeRecordSize));
    KQ_TRY(const exe::View raw, exe::exe_address_range(exe, kTypeMovesRawAddress, kTypeMovesRawSize));
    table.type_moves_raw.assign(raw.begin(), raw.end());
    table.type_moves.reserve(kTypeCount);
    for (std::size_t t = 0; t < kTypeCount; ++t) {
        const std::uint8_t* record = records.data() + t * kTypeRecordSize;
        TypeRow row{};
        // The row is not in record order: record bytes 15..30 become row bytes 0..15, and bytes
        // 8..14 become 16..22. Code 50 is thus row byte 4, taken from record byte 19.
        std::copy(record + 15, record + 31, row.begin());
        std::copy(record + 8, record + 15, row.begin() + 16);
        table.type_moves.push_back(row);
    }
    return table;
}

MoveEntry get(const MoveTable& table, std::uint8_t id) {
    if (id >= table.moves.size()) return MoveEntry{};
    return table.moves[id];
}

std::span<const std::uint8_t> name(const MoveTable& table, std::uint8_t id) {
    if (id >= table.names.size()) return {};
    return table.names[id];
}

std::uint8_t move_for_code(const MoveTable& table, std::uint8_t type, std::uint8_t code) {
    if (code == kNoMove || type >= table.type_moves.size()) return kNoMove;
    // Tested before the row is read, because code 60 also lies in 46..61 and would otherwise give
    // row byte 14.
    if (type == 60 && code == 60) return 112;
    if (code < 46 || code > 61) return kNoMove;
    return table.type_moves[type][code - 46u];
}

std::int32_t specialty_factor(const MoveTable& table, std::uint8_t id, std::array<std::uint8_t, 3> target) {
    // An id past the table has specialty 0 from the zero entry, so it is weighed by row 0 and does
    // not get the neutral 30.
    const std::uint8_t s = get(table, id).specialty;
    if (s >= kSpecialties) return 30;
    std::int32_t sum = 0;
    for (const std::uint8_t t : target) sum += t < kSpecialties ? table.specialty_table[s][t] : 10;
    return sum;
}

}  // namespace kq::moves
