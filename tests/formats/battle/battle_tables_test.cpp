/*
 * Builds small executables and overlays in memory, places known bytes at fixed addresses and
 * checks what the battle loaders read from them. The first tests cover the tables in the
 * executable: the values, and the message that names an address outside the text. The later ones
 * cover the command names, where a pointer table in the overlay leads to strings in the overlay or
 * in the executable. Every loader takes raw file bytes and returns either its data or an error, so
 * no game file is needed.
 */
#include <gtest/gtest.h>
#include <string>

#include "formats/battle/battle.hpp"
#include "formats/battle/battle_items.hpp"
#include "formats/battle/battle_loop.hpp"
#include "formats/battle/battle_result.hpp"
#include "formats/battle/combat.hpp"
#include "formats/battle/command_menu.hpp"
#include "formats/battle/flee_bubble.hpp"
#include "support/counting_bytes.hpp"
#include "support/exe_builder.hpp"

namespace kq::battle {
namespace {

using test::AddressImage;
using test::Bytes;
using test::counting;
using test::ExeBuilder;

// The ranges are filled with counting bytes from different starts, so a loader that reads a
// neighbouring or shifted range returns visibly wrong values.
TEST(BattleTables, EveryLoaderReadsItsRanges) {
    ExeBuilder exe;
    exe.put(0x80135968, counting(12, 1)).put(0x80135974, counting(18, 40)).put(0x8013b70c, counting(5, 90));
    for (std::uint32_t t = 0; t < 180; ++t)
        exe.put_u8(moves::kTypeRecordsAddress + 32 * t + 8, static_cast<std::uint8_t>(t));
    // The middle value has its top bit set and would show a sign or width error. The signed table
    // below it runs from -1000 to 1300 for the same reason.
    exe.put_u32(0x8013b718, 7).put_u32(0x8013b71c, 0xfffffffe).put_u32(0x8013b720, 0x12345678);
    for (std::uint32_t i = 0; i < 24; ++i) exe.put_i16(0x8013a4d4 + 2 * i, static_cast<std::int16_t>(i * 100 - 1000));
    // The 174 bytes are 58 rows of three learn chances, so row 57 starts at byte 171.
    exe.put(0x8013b704, counting(8, 200)).put(0x8013b6e4, counting(4, 60)).put(0x8012fa20, counting(174, 0));
    exe.put(0x8013592c, counting(10, 150));
    const Bytes file = exe.build();

    auto tables = load_tables(file);
    ASSERT_TRUE(tables) << tables.error().message;
    EXPECT_EQ(Bytes(tables->table_12.begin(), tables->table_12.end()), counting(12, 1));
    EXPECT_EQ(Bytes(tables->table_18.begin(), tables->table_18.end()), counting(18, 40));
    EXPECT_EQ(Bytes(tables->command_sets.begin(), tables->command_sets.end()), counting(5, 90));
    EXPECT_EQ(tables->type_bytes[0], 0);
    EXPECT_EQ(tables->type_bytes[179], 179);

    auto weights = combat::load_table(file);
    ASSERT_TRUE(weights);
    EXPECT_EQ(*weights, (std::array<std::uint32_t, 3>{7, 0xfffffffe, 0x12345678}));

    auto items = battle_items::load_table(file);
    ASSERT_TRUE(items);
    EXPECT_EQ((*items)[0], -1000);
    EXPECT_EQ((*items)[23], 1300);

    auto loop = battle_loop::load_table(file);
    ASSERT_TRUE(loop);
    EXPECT_EQ(Bytes(loop->begin(), loop->end()), counting(8, 200));

    auto result = battle_result::load_tables(file);
    ASSERT_TRUE(result);
    EXPECT_EQ(Bytes(result->opponent_factors.begin(), result->opponent_factors.end()), counting(4, 60));
    EXPECT_EQ(result->learn_chances[0], (std::array<std::uint8_t, 3>{0, 1, 2}));
    EXPECT_EQ(result->learn_chances[57], (std::array<std::uint8_t, 3>{171, 172, 173}));

    auto bubble = flee_bubble::load(file);
    ASSERT_TRUE(bubble);
    EXPECT_EQ(Bytes(bubble->begin(), bubble->end()), counting(10, 150));
}

TEST(BattleTables, FailuresCarryTheExecutableMessages) {
    // Text 0x80100000..0x8013b000: the second range of the battle tables is
    // the first that lies outside, so the ranges are read in their order.
    const Bytes short_text = ExeBuilder(0x80100000, 0x3b000).build();
    // This text covers 0x80136000..0x80137000. The flee bubble's range lies below it and the
    // battle items above it, so both sides of the address check are used; the longer text contains
    // both ranges.
    const Bytes late_text = ExeBuilder(0x80136000, 0x1000).build();
    struct Case {
        const char* what;
        std::string message;
        std::string expected;
    } cases[] = {
        {"battle tables", load_tables(short_text).error().message, "0x8013b70c is outside the executable"},
        {"combat weights", combat::load_table(short_text).error().message, "0x8013b718 is outside the executable"},
        {"battle items", battle_items::load_table(late_text).error().message, "0x8013a4d4 is outside the executable"},
        {"battle loop", battle_loop::load_table(short_text).error().message, "0x8013b704 is outside the executable"},
        {"battle result", battle_result::load_tables(short_text).error().message,
         "0x8013b6e4 is outside the executable"},
        {"flee bubble", flee_bubble::load(late_text).error().message, "0x8013592c is outside the executable"},
        {"not an executable", combat::load_table(Bytes(100, 0)).error().message, "not a PS-X EXE"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.message, c.expected) << c.what;
}

// ---- Command names of the battle overlay ----

constexpr std::uint32_t kBase = command_menu::kBattleOverlayAddress;
constexpr std::uint32_t kTable = command_menu::kNamesTable;

// An overlay that reaches a little past its name table, and an executable
// whose text covers the addresses below the overlay.
struct NameFixture {
    // The extra 0x200 bytes hold the pointers and leave room for strings behind them.
    AddressImage overlay{kBase, kTable - kBase + 0x200};
    ExeBuilder exe{0x80010000, 0x130000, 0x80020000};

    // Entries are 32-bit addresses, four bytes apart, not offsets into the file.
    void pointer(std::uint32_t i, std::uint32_t p) { overlay.put_u32(kTable + 4 * i, p); }
};

std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A pointer inside the overlay's range is read there up to a zero or the end of the file; the
// others are read from the executable, at most 32 bytes. The names keep the order of the table.
TEST(CommandNames, PointersIntoTheOverlayAndTheExecutable) {
    NameFixture f;
    const std::string long_name(50, 'L');
    f.overlay.put(kBase, "Base");  // exactly at the load address: the overlay
    f.pointer(0, kBase);
    f.overlay.put(kBase + 0x100, long_name);  // no 32-byte limit inside the overlay
    f.pointer(1, kBase + 0x100);
    // The string has 41 characters, so the limit shows: the E and 31 of the 40 x remain. It runs
    // on across the overlay's load address, but its start alone decides which file is read.
    f.exe.put(kBase - 1, std::string("E") + std::string(40, 'x'));  // one below: the executable, 32 bytes
    f.pointer(2, kBase - 1);
    f.pointer(3, f.exe.put_pooled("Stay"));
    f.pointer(4, f.overlay.put_pooled("Go"));
    f.pointer(5, f.exe.put_pooled(""));
    const std::uint32_t end = kBase + f.overlay.size();
    f.overlay.put(end - 3, "End");  // runs to the end of the file without a zero
    f.pointer(6, end - 3);

    const Bytes exe = f.exe.build();
    auto names = command_menu::load_names(f.overlay.image(), exe);
    ASSERT_TRUE(names) << names.error().message;
    // The size is checked before the entries are indexed; the table has seven.
    ASSERT_EQ(names->size(), 7u);
    EXPECT_EQ(text((*names)[0]), "Base");
    EXPECT_EQ(text((*names)[1]), long_name);
    EXPECT_EQ(text((*names)[2]), "E" + std::string(31, 'x'));
    EXPECT_EQ(text((*names)[3]), "Stay");
    EXPECT_EQ(text((*names)[4]), "Go");
    EXPECT_EQ(text((*names)[5]), "");
    EXPECT_EQ(text((*names)[6]), "End");
}

// Each overlay is damaged in one place, and the load must stop at the first bad entry with its
// address in the message or, for a cut table, a message of its own.
TEST(CommandNames, Failures) {
    const Bytes exe = ExeBuilder().build();
    struct Case {
        const char* what;
        Bytes overlay;
        const char* message;
    } cases[] = {
        {"overlay ends before the table", AddressImage(kBase, kTable - kBase).image(),
         "0x8007b454 is outside the overlay"},
        {"overlay ends inside the fourth entry",
         [] {
             // Fourteen bytes are three whole pointers and half of the fourth. The first three are
             // valid, so the error can only come from the cut entry.
             AddressImage o(kBase, kTable - kBase + 14);
             for (std::uint32_t i = 0; i < 3; ++i) o.put_u32(kTable + 4 * i, kBase);
             return o.image();
         }(),
         "command name table cut short"},
        {"a zero pointer is read in the executable", AddressImage(kBase, kTable - kBase + 28).image(),
         "0x00000000 is outside the executable"},
        {"a name 32 bytes from the end of the executable",
         [] {
             AddressImage o(kBase, kTable - kBase + 28);
             // The address is outside the overlay, so the executable is asked for 32 bytes that
             // would end at 0x80140010. The read needs all of them, even if the name itself were
             // shorter.
             o.put_u32(kTable, 0x8013fff0);
             return o.image();
         }(),
         "0x8013fff0+32 runs past the executable"},
    };
    for (const auto& c : cases) {
        auto names = command_menu::load_names(c.overlay, exe);
        // Stops before error() is called on a result that holds names.
        ASSERT_FALSE(names) << c.what;
        EXPECT_EQ(names.error().message, c.message) << c.what;
    }
}

}  // namespace
}  // namespace kq::battle
