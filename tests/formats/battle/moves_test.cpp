/*
 * Builds small synthetic executables, loads the move tables from them and checks the decoded
 * result. One builder lays out entries, name pointers, the specialty matrix and type records at
 * their fixed addresses, with bytes chosen so that a wrong offset shows up as a wrong value. Other
 * builders cut the image short or plant bad name pointers, and `load` has to report the address at
 * fault. The specialty factor is tested on a table filled by hand, without an executable.
 */
#include "formats/battle/moves.hpp"

#include <gtest/gtest.h>
#include <string>

#include "support/exe_builder.hpp"

namespace kq::moves {
namespace {

using test::Bytes;
using test::ExeBuilder;

// Entries are 16 bytes apart, so the sixteen bytes given must fill one entry exactly; more would
// spill into the next id.
void put_entry(ExeBuilder& exe, std::uint8_t id, const Bytes& sixteen) { exe.put(kMovesAddress + 16u * id, sixteen); }

Bytes as_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A table with recognisable entries, names and type records.
ExeBuilder move_exe() {
    ExeBuilder exe;
    // Words are little-endian: 0x10, 0x27, 0, 0 is 0x2710 = 10000 for the reach, and 0xf6, 0xff is
    // 0xfff6, read as the signed power -10.
    put_entry(exe, 0, {0x10, 0x27, 0, 0, 0xf6, 0xff, 3, 12, 1, 2, 3, 55, 25, 3, 0x34, 0x12});
    put_entry(exe, 121, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    // Clears every name pointer first. Run after the two pointers set below, this loop would wipe
    // them.
    for (std::uint8_t id = 0; id < kMoveCount; ++id) exe.put_u32(kNamesAddress + 4u * id, 0);
    exe.put_u32(kNamesAddress + 4 * 1, exe.put_pooled("Kick"));
    // Forty bytes with no zero among them, followed by more text.
    exe.put(0x8013d000, std::string(40, 'A') + "BC");
    exe.put_u32(kNamesAddress + 4 * 2, 0x8013d000);
    // The 49 bytes form 7 rows of 7 and hold their own index, so row r, column c reads 7 * r + c;
    // row 2, column 5 is 19.
    for (std::uint8_t i = 0; i < 49; ++i) exe.put_u8(kSpecialtyAddress + i, i);
    // Type 3: record bytes 0..31 are 100 + byte index.
    for (std::uint8_t b = 0; b < 32; ++b)
        exe.put_u8(kTypeRecordsAddress + 3 * 32 + b, static_cast<std::uint8_t>(100 + b));
    // The raw copy begins 46 bytes before the type records, so this marker lies outside the record
    // of type 0 and proves where the copy starts.
    exe.put_u8(kTypeMovesRawAddress, 0xee);
    return exe;
}

TEST(MoveTable, LoadsEntriesNamesSpecialtiesAndTypeRows) {
    const Bytes file = move_exe().build();
    auto table = load(file);
    ASSERT_TRUE(table) << table.error().message;
    ASSERT_EQ(table->moves.size(), kMoveCount);

    const MoveEntry first{.reach = 10000,
                          .power = -10,
                          .mp_cost = 3,
                          .hit_effect = 12,
                          .kind = 1,
                          .specialty = 2,
                          .status_effect = 3,
                          .evasion_base = 55,
                          .status_chance = 25,
                          .move_flags = 3,
                          .tail = 0x1234};
    EXPECT_EQ(get(*table, 0), first);
    const MoveEntry last{.reach = 0x04030201,
                         .power = 0x0605,
                         .mp_cost = 7,
                         .hit_effect = 8,
                         .kind = 9,
                         .specialty = 10,
                         .status_effect = 11,
                         .evasion_base = 12,
                         .status_chance = 13,
                         .move_flags = 14,
                         .tail = 0x100f};
    EXPECT_EQ(get(*table, 121), last);
    // An id past the last entry, 121, gives a default entry instead of an error.
    EXPECT_EQ(get(*table, 122), MoveEntry{});
    EXPECT_EQ(get(*table, 255), MoveEntry{});

    EXPECT_TRUE(name(*table, 0).empty()) << "a zero pointer is an empty name";
    EXPECT_EQ(Bytes(name(*table, 1).begin(), name(*table, 1).end()), as_bytes("Kick"));
    // Name 2 has no terminator in its first forty bytes, so it is cut there and the "BC" behind it
    // is left out.
    EXPECT_EQ(Bytes(name(*table, 2).begin(), name(*table, 2).end()), as_bytes(std::string(40, 'A')));
    EXPECT_TRUE(name(*table, 200).empty());

    EXPECT_EQ(table->specialty_table[0][0], 0);
    EXPECT_EQ(table->specialty_table[2][5], 19);
    EXPECT_EQ(table->specialty_table[6][6], 48);

    ASSERT_EQ(table->type_moves.size(), kTypeCount);
    const TypeRow& row = table->type_moves[3];
    // Codes 46 to 61 come from record bytes 15 to 30. For code 46 the row holds 100 + 15 = 115,
    // and the raw index is 96 + 46 + 15 = 157.
    for (std::size_t code = 46; code <= 61; ++code) {
        EXPECT_EQ(row[code - 46], 100 + code - 31) << "code " << code;
        // The raw copy indexes the same id by type * 32 + code + 15.
        EXPECT_EQ(table->type_moves_raw[3 * 32 + code + 15], row[code - 46]) << "code " << code;
    }
    // From row byte 16 on, the source is record byte b - 8, so row byte 16 holds 108.
    for (std::size_t b = 16; b < kTypeRowSize; ++b) EXPECT_EQ(row[b], 100 + b - 8) << "type byte " << b;
    ASSERT_EQ(table->type_moves_raw.size(), kTypeMovesRawSize);
    EXPECT_EQ(table->type_moves_raw[0], 0xee);
}

// In the second case the image ends at 0x80138b60, four bytes into the 5760 of the type records.
// In the last one the pointer itself is inside, but the full 40 bytes of a name must fit as well.
TEST(MoveTable, RangesAndNamePointersAreChecked) {
    struct Case {
        const char* what;
        ExeBuilder exe;
        const char* message;
    } cases[] = {
        {"text starts after the move entries", ExeBuilder(0x80130000, 0x10000), "0x8012fcb8 is outside the executable"},
        {"file ends inside the type records", ExeBuilder(0x80100000, 0x38b60),
         "0x80138b5c+5760 runs past the executable"},
        {"a name pointer before the text",
         [] {
             ExeBuilder e;
             e.put_u32(kNamesAddress + 4 * 5, 0x800fffff);
             return e;
         }(),
         "0x800fffff is outside the executable"},
        {"a name that would run past the file",
         [] {
             ExeBuilder e;
             e.put_u32(kNamesAddress + 4 * 7, 0x8013ffe0);
             return e;
         }(),
         "0x8013ffe0+40 runs past the executable"},
    };
    for (auto& c : cases) {
        auto table = load(c.exe.build());
        ASSERT_FALSE(table) << c.what;
        EXPECT_EQ(table.error().message, c.message) << c.what;
    }
}

// The factor is the sum of three entries of the move's specialty row, picked by the target's
// bytes. For move 0 and target {1, 2, 3} that is 20 + 5 + 15 = 40. Specialties 7 and 255 have no
// row, so each byte counts 10 and the sum is 30. Id 200 uses specialty 0: 1 + 2 + 7 = 10.
TEST(MoveTable, SpecialtyFactor) {
    MoveTable table;
    table.moves.resize(3);
    table.moves[0].specialty = 1;
    table.moves[1].specialty = 7;
    table.moves[2].specialty = 255;
    table.specialty_table[1] = {10, 20, 5, 15, 10, 10, 10};
    table.specialty_table[0] = {1, 2, 3, 4, 5, 6, 7};
    struct Case {
        std::uint8_t id;
        std::array<std::uint8_t, 3> target;
        std::int32_t factor;
    } cases[] = {
        {0, {1, 2, 3}, 40}, {0, {255, 7, 0}, 30},  // out-of-range target bytes count 10 each
        {1, {1, 2, 3}, 30},                        // a move of specialty 7 is neutral
        {2, {0, 0, 0}, 30}, {200, {0, 1, 6}, 10},  // an id past the table reads row 0
    };
    for (const auto& c : cases) EXPECT_EQ(specialty_factor(table, c.id, c.target), c.factor) << int(c.id);
}

}  // namespace
}  // namespace kq::moves
