/*
 * Checks that the care tables are cut out of an executable image with the right addresses, record
 * sizes and field offsets, and that loading fails with a message naming the table that does not
 * fit. care_exe fills the tables with position-dependent bytes; a test then overwrites chosen
 * records, builds the image, parses it and runs the loaders of needs, evolution, healing and the
 * death countdown on it. The last test needs no image and covers lookups with a kind or creature
 * number past the end of a table.
 */
#include "formats/state/needs.hpp"

#include <gtest/gtest.h>

#include "formats/state/death_countdown.hpp"
#include "formats/state/evolution.hpp"
#include "formats/state/healing.hpp"
#include "formats/state/partner.hpp"
#include "support/exe_builder.hpp"

namespace kq::needs {
namespace {

// Every care table filled with bytes that tell their position apart.
test::ExeBuilder care_exe(std::uint32_t text_address = test::ExeBuilder::kDefaultTextAddress,
                          std::uint32_t text_size = test::ExeBuilder::kDefaultTextSize) {
    // Byte i of a table holds i * 7 + salt modulo 256. As 7 is odd, the values repeat only after
    // 256 bytes, and the salt sets the tables apart.
    test::ExeBuilder exe(text_address, text_size);
    auto fill = [&](std::uint32_t address, std::uint32_t n, std::uint8_t salt) {
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t a = address + i;
            // Bytes outside the text are skipped so that the same filler serves images that are
            // cut short or loaded higher up. The lower bound is tested first because the unsigned
            // subtraction would wrap for a smaller address.
            if (a >= text_address && a - text_address < text_size)
                exe.put_u8(a, static_cast<std::uint8_t>(i * 7 + salt));
        }
    };
    fill(kKindTableAddress, kKindTableBytes, 1);
    fill(kSleepScheduleAddress, kSleepScheduleBytes, 2);
    fill(kCreatureListAddress, kCreatureListBytes, 3);
    fill(evolution::kRequirementAddress, evolution::kRequirementBytes, 4);
    fill(evolution::kKindStatsAddress, evolution::kKindStatsBytes, 5);
    fill(evolution::kPathAddress, evolution::kPathBytes, 6);
    fill(evolution::kItemTargetAddress, evolution::kItemTargetBytes, 7);
    fill(healing::kFirstListAddress, 54, 8);
    fill(healing::kSecondListAddress, 54, 9);
    fill(healing::kThirdListAddress, 18, 10);
    fill(death_countdown::kTableAddress, 8, 11);
    return exe;
}

TEST(NeedsTables, SplitsEveryTableIntoItsRecords) {
    test::ExeBuilder b = care_exe();
    // Kind 2: a record with known fields.
    const std::uint32_t k2 = kKindTableAddress + 2 * 28;
    const std::uint8_t hours[8] = {6, 12, 18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    b.put(k2, hours);
    // The negative word at offset 12 proves a signed read. Offsets 11, 14 and 15 keep their filler
    // bytes.
    b.put_u8(k2 + 8, 120).put_u8(k2 + 9, 40).put_u8(k2 + 10, 3).put_i16(k2 + 12, -300);
    b.put_u8(k2 + 16, 6).put_u8(k2 + 17, 45).put_u8(k2 + 18, 9).put_u8(k2 + 19, 19).put_u8(k2 + 20, 20);
    b.put_u8(k2 + 21, 15).put_u16(k2 + 22, 0x1234).put_u16(k2 + 24, 0x5678).put_u16(k2 + 26, 0x9abc);
    // A sleep schedule takes 6 bytes, so this is record 7.
    b.put(kSleepScheduleAddress + 6 * 7, std::vector<std::uint8_t>{21, 30, 7, 15, 14, 10});
    // Of each 32-byte creature record only bytes 8 and 9 are loaded; 179 is the last of 180
    // records.
    b.put_u8(kCreatureListAddress + 179 * 32 + 8, 0xAB).put_u8(kCreatureListAddress + 179 * 32 + 9, 5);
    // A requirement record has 28 bytes: 13 signed words and then one byte at offset 26. Record 62
    // is the last one.
    const std::uint32_t r62 = evolution::kRequirementAddress + 62 * 28;
    b.put_i16(r62, -2).put_i16(r62 + 24, 777).put_u8(r62 + 26, 0x42);
    // Kind stats are 14-byte records of signed words. The 256 at offset 12 does not fit a byte, so
    // a narrower read would give 0.
    const std::uint32_t s65 = evolution::kKindStatsAddress + 65 * 14;
    b.put_i16(s65, 1000).put_i16(s65 + 10, 27).put_i16(s65 + 12, 256);
    // A path has 11 bytes, so this is record 1. Eleven different values make any change of order
    // visible.
    b.put(evolution::kPathAddress + 11, std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    b.put_u8(evolution::kItemTargetAddress + 43, 64);

    const auto bytes = b.build();
    const auto exe = exe::parse_psx_exe(bytes);
    ASSERT_TRUE(exe);
    const auto tables = load_tables(*exe);
    ASSERT_TRUE(tables) << tables.error().message;

    ASSERT_EQ(tables->kinds.records.size(), 66u);
    const KindRecord& r = tables->kinds.records[2];
    EXPECT_EQ(r.hunger_hours, (std::array<std::uint8_t, 8>{6, 12, 18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(r.energy_cap, 120);
    EXPECT_EQ(r.hunger_threshold, 40);
    EXPECT_EQ(r.energy_burn, 3);
    // The word joins two neighbouring bytes, the burn in the high byte and the threshold in the
    // low one: 3 and 40 give 0x0328.
    EXPECT_EQ(r.threshold_word(), 0x0328);
    EXPECT_EQ(r.poop_level_reset, -300);
    EXPECT_EQ(r.poop_size, 6);
    EXPECT_EQ(r.favourite_food, 45);
    EXPECT_EQ(r.class_byte, 9);
    EXPECT_EQ(r.field_value, 19);
    EXPECT_EQ(r.training_value, 20);
    EXPECT_EQ(r.starting_weight, 15);
    EXPECT_EQ(r.words, (std::array<std::uint16_t, 3>{0x1234, 0x5678, 0x9abc}));
    // The last record is whole too: its byte 27 is the table's last byte.
    EXPECT_EQ(tables->kinds.records[65].words[2],
              static_cast<std::uint16_t>(((1846 * 7 + 1) & 0xff) | (((1847 * 7 + 1) & 0xff) << 8)));

    EXPECT_EQ(tables->sleep_schedules[7], (SleepSchedule{21, 30, 7, 15, 14, 10}));
    EXPECT_EQ(tables->sleep_schedules[0].sleepy_hour, 2);  // byte 0 of the filler

    ASSERT_EQ(tables->stages.size(), 180u);
    ASSERT_EQ(tables->creature_byte8.size(), 180u);
    EXPECT_EQ(tables->stages[179], 5);
    EXPECT_EQ(tables->creature_byte8[179], 0xAB);
    // The stage is byte 9 of the record: 9 * 7 + 3 = 66. Below, byte 8 of record 1 lies at offset
    // 32 + 8 = 40, and 283 is cut to 27.
    EXPECT_EQ(tables->stages[0], static_cast<std::uint8_t>(9 * 7 + 3));
    EXPECT_EQ(tables->creature_byte8[1], static_cast<std::uint8_t>(40 * 7 + 3));

    const evolution::EvolutionTables& e = tables->evolution;
    ASSERT_EQ(e.requirements.size(), 63u);
    EXPECT_EQ(e.requirements[62].words[0], -2);
    EXPECT_EQ(e.requirements[62].words[12], 777);
    EXPECT_EQ(e.requirements[62].byte, 0x42);
    ASSERT_EQ(e.kind_stats.size(), 66u);
    EXPECT_EQ(e.kind_stats[65].max_hp, 1000);
    EXPECT_EQ(e.kind_stats[65].brains, 27);
    EXPECT_EQ(e.kind_stats[65].effective_kind, 256);
    ASSERT_EQ(e.paths.size(), 62u);
    // The members are not in the order of the bytes: bytes 5 to 10 fill the first six and bytes 0
    // to 4 the last five. Reordering the struct or the loader alone breaks this.
    EXPECT_EQ(e.paths[1], (evolution::EvolutionPath{5, 6, 7, 8, 9, 10, 0, 1, 2, 3, 4}));
    ASSERT_EQ(e.item_targets.size(), 44u);
    EXPECT_EQ(e.item_targets[43], 64);
}

TEST(NeedsTables, OtherCareTablesKeepTheirLayout) {
    test::ExeBuilder b = care_exe();
    b.put(death_countdown::kTableAddress, std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8});
    // The third list has 6 entries of 3 bytes, so offset 15 is its last entry.
    b.put(healing::kThirdListAddress + 15, std::vector<std::uint8_t>{0xA, 0xB, 0xC});
    const auto bytes = b.build();
    const auto exe = exe::parse_psx_exe(bytes);
    ASSERT_TRUE(exe);

    const auto countdown = death_countdown::load_table(*exe);
    ASSERT_TRUE(countdown);
    // The 8 bytes are two rows of four, not four neighbouring pairs: pair i takes byte i and byte
    // i + 4.
    EXPECT_EQ(countdown->pairs, (std::array<std::array<std::uint8_t, 2>, 4>{{{1, 5}, {2, 6}, {3, 7}, {4, 8}}}));

    const auto healing = healing::load_tables(*exe);
    ASSERT_TRUE(healing);
    ASSERT_EQ(healing->first.size(), 18u);
    ASSERT_EQ(healing->second.size(), 18u);
    ASSERT_EQ(healing->third.size(), 6u);
    EXPECT_EQ(healing->first[0], (healing::HealingEntry{8, 15, 22}));
    // Entry 17 is the last of the second list and covers bytes 51 to 53.
    EXPECT_EQ(healing->second[17],
              (healing::HealingEntry{static_cast<std::uint8_t>(51 * 7 + 9), static_cast<std::uint8_t>(52 * 7 + 9),
                                     static_cast<std::uint8_t>(53 * 7 + 9)}));
    EXPECT_EQ(healing->third[5], (healing::HealingEntry{0xA, 0xB, 0xC}));
}

// The four strings are the messages expected from the four loaders; an empty one means that the
// load must succeed. When several tables are out of reach, the read order decides which one is
// named. With the text at 0x80130000 both healing addresses lie below it, and 0x8012c820 is
// reported although 0x8012c7d4 is lower. In the kind stats row the needs loader names the creature
// list, so it reads that before the evolution tables.
TEST(NeedsTables, LoadersNameTheFirstTableOutsideTheExecutable) {
    struct Case {
        const char* what;
        std::uint32_t text_address, text_size;
        std::string needs, evolution, healing, countdown;
    } cases[] = {
        {"loaded above the kind table", 0x80130000, 0x10000, "0x80129a2c is outside the executable", "",
         "0x8012c820 is outside the executable", ""},
        {"text ends inside the kind table", 0x80100000, 0x29a2c + 100, "0x80129a2c+1848 runs past the executable",
         "0x80134a30 is outside the executable", "0x8012c820 is outside the executable",
         "0x8013b744 is outside the executable"},
        {"text ends before the creature list", 0x80100000, 0x38000, "0x80138b5c is outside the executable", "", "",
         "0x8013b744 is outside the executable"},
        {"text ends inside the kind stats", 0x80100000, 0x35114 + 100, "0x80138b5c is outside the executable",
         "0x80135114+924 runs past the executable", "", "0x8013b744 is outside the executable"},
        {"loaded between the healing lists", 0x8012c7e0, 0x20000, "0x80129a2c is outside the executable", "",
         "0x8012c7d4 is outside the executable", ""},
        {"text ends inside the countdown", 0x80100000, 0x3b744 + 4, "", "", "",
         "0x8013b744+8 runs past the executable"},
    };
    for (const Case& c : cases) {
        // Names the row in failures from the checks below, which share one set of lines.
        SCOPED_TRACE(c.what);
        const auto bytes = care_exe(c.text_address, c.text_size).build();
        const auto exe = exe::parse_psx_exe(bytes);
        ASSERT_TRUE(exe);
        // The loaders return different result types, so the lambda is generic. A failed ASSERT
        // leaves only the lambda, before error() is read from a result that holds a value, and the
        // other loaders are still checked.
        auto check = [](const auto& result, const std::string& message) {
            if (message.empty()) {
                EXPECT_TRUE(result) << result.error().message;
            } else {
                ASSERT_FALSE(result);
                EXPECT_EQ(result.error().message, message);
            }
        };
        check(load_tables(*exe), c.needs);
        check(evolution::load_tables(*exe), c.evolution);
        check(healing::load_tables(*exe), c.healing);
        check(death_countdown::load_table(*exe), c.countdown);
    }
}

// A number past the end gives neutral values instead of a read outside the vectors. With 66 kinds
// the first bad number is 66, and with 180 stages it is 180. The blank record has no_hours() as
// its hunger hours, not a list of zeros, since 0 could be read as an hour.
TEST(NeedsTables, LookupsBeyondTheTablesReadZero) {
    NeedsTables tables;
    tables.kinds.records.resize(66);
    tables.kinds.records[3].class_byte = 7;
    tables.stages.assign(180, 1);
    EXPECT_EQ(partner::kind_attribute(tables, 3), 7);
    EXPECT_EQ(partner::kind_attribute(tables, 200), 0);
    const KindRecord beyond = partner::kind_record(tables, 66);
    EXPECT_EQ(beyond.hunger_hours, no_hours());
    EXPECT_EQ(beyond.hunger_threshold, 0);
    EXPECT_EQ(beyond.poop_size, 0);
    EXPECT_EQ(partner::kind_stage(tables, 179), 1);
    EXPECT_EQ(partner::kind_stage(tables, 180), 0);
}

}  // namespace
}  // namespace kq::needs
