#pragma once
// The move table: every move a creature can use in battle, the move names,
// the 7 x 7 specialty table and each creature type's learnable moves, read
// once from the boot executable and shared read-only afterwards.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"

namespace kq::moves {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kMovesAddress = 0x8012fcb8;
inline constexpr std::uint32_t kNamesAddress = 0x8012fad0;
inline constexpr std::uint32_t kTypeRecordsAddress = 0x80138b5c;
inline constexpr std::uint32_t kTypeMovesRawAddress = 0x80138b2e;  // 46 bytes before the records
inline constexpr std::uint32_t kSpecialtyAddress = 0x8012f9ec;

inline constexpr std::size_t kMoveCount = 122;
inline constexpr std::size_t kEntrySize = 16;
inline constexpr std::size_t kTypeCount = 180;
inline constexpr std::size_t kTypeRecordSize = 32;
inline constexpr std::size_t kTypeRowSize = 23;
inline constexpr std::size_t kTypeMovesRawSize = 6030;
inline constexpr std::size_t kSpecialties = 7;
inline constexpr std::size_t kNameLimit = 40;

// Move ids 58..112 are finishing moves; 255 is no move.
inline constexpr std::uint8_t kFirstFinisher = 58;
inline constexpr std::uint8_t kLastFinisher = 112;
inline constexpr std::uint8_t kNoMove = 255;
constexpr bool is_finisher(std::uint8_t id) { return id >= kFirstFinisher && id <= kLastFinisher; }

// One 16-byte record of the executable, field by field (little-endian).
struct MoveEntry {
    std::uint32_t reach = 0;  // squared-distance allowance beyond the touching distance
    std::int16_t power = 0;
    std::uint8_t mp_cost = 0;     // in units of 3 MP
    std::uint8_t hit_effect = 0;  // reaction frames of a landed hit; effect number - 16
    std::uint8_t kind = 0;
    std::uint8_t specialty = 0;      // 0..6: row of the specialty table; others neutral
    std::uint8_t status_effect = 0;  // 0 none, 1 poison, 2 confusion, 3 stun, 4 held
    std::uint8_t evasion_base = 0;   // byte 11: the hit chance before the speeds are weighed
    std::uint8_t status_chance = 0;  // percent
    std::uint8_t move_flags = 0;     // bit 0: needs a target; bit 1: cooldown mark
    std::int16_t tail = 0;           // bytes 14..15, not read by the game

    bool operator==(const MoveEntry&) const = default;
};

// A creature type's row: row byte (code - 46) is the move id of move code
// 46..61; bytes 16..22 are the type bytes (17: agility class, 18..20: the
// three specialties).
using TypeRow = std::array<std::uint8_t, kTypeRowSize>;
using SpecialtyTable = std::array<std::array<std::uint8_t, kSpecialties>, kSpecialties>;

struct MoveTable {
    std::vector<MoveEntry> moves;      // move id 0..121
    std::vector<Bytes> names;          // the name of each move id, in the game's text encoding
    std::vector<TypeRow> type_moves;   // per creature type
    Bytes type_moves_raw;              // the type records from 46 bytes before the first
    SpecialtyTable specialty_table{};  // move specialty (row) against target specialty (column), in tenths

    bool operator==(const MoveTable&) const = default;
};

// Reads the tables from the boot executable's bytes.
Result<MoveTable> load(std::span<const std::uint8_t> exe_bytes);

// A copy of entry `id`; an all-zero entry for an id past the table.
MoveEntry get(const MoveTable& table, std::uint8_t id);

// The name of move `id`; empty past the list.
std::span<const std::uint8_t> name(const MoveTable& table, std::uint8_t id);

// The move id of move slot code `code` of creature type `type`: codes 46..61
// through the type's row, and code 60 of type 60 is move 112. kNoMove for the
// empty slot (255), any other code, or a type past the table.
std::uint8_t move_for_code(const MoveTable& table, std::uint8_t type, std::uint8_t code);

// The specialty factor of move `id` against a target's three specialty
// bytes: the sum of the table's values (10 for a byte above 6); 30, the
// neutral factor, for a move whose specialty is above 6.
std::int32_t specialty_factor(const MoveTable& table, std::uint8_t id, std::array<std::uint8_t, 3> target);

}  // namespace kq::moves
