/*
 * Checks how cup records are read from a script, who may enter a cup, and how the five-day
 * schedule and its row entries are built. The scripts hold the cups in section 10 and extra kinds
 * in section 11. A CupContext joins the cup list, the trigger bits and those extra kinds;
 * check_cup answers for one cup from it, and schedule_days takes the same context to leave closed
 * cups out. Most contexts here are put together by hand, so that a rule can be tried without a
 * script.
 */
#include <array>
#include <gtest/gtest.h>

#include "formats/script/script.hpp"
#include "formats/tournament/tournament.hpp"
#include "support/cup_builder.hpp"

namespace kq::tournament {
namespace {

using test::CupSpec;
using test::ScriptBuilder;

// Trigger bytes with the given triggers set.
std::array<std::uint8_t, 100> triggers_with(std::initializer_list<std::uint32_t> set) {
    std::array<std::uint8_t, 100> t{};
    // Bits count up from the lowest: trigger 201 is bit 1 (201 % 8) of byte 25 (201 / 8). The 100
    // bytes hold triggers 0 to 799; a larger number would write past the array.
    for (const std::uint32_t n : set) t[n / 8] = static_cast<std::uint8_t>(t[n / 8] | 1u << (n % 8));
    return t;
}

TEST(CupRecords, ReadFromSectionTen) {
    ScriptBuilder b;
    test::cup_section(
        b, {CupSpec{0x1234, {3, 2, 7, 9, 9}, {1, 2}, {5}, Bytes{10, 11, 253}}, CupSpec{7, {}, {}, {}, std::nullopt}});
    const Bytes script = b.build();

    const auto first = read_cup(script, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value, 0x1234u);
    EXPECT_EQ(first->required, 3);
    EXPECT_EQ(first->threshold, 2);
    EXPECT_EQ(first->rule, 7);
    EXPECT_EQ(first->kinds_a, (Bytes{1, 2}));
    EXPECT_EQ(first->kinds_b, (Bytes{5}));
    ASSERT_TRUE(first->tally_ids);
    EXPECT_EQ(*first->tally_ids, (Bytes{10, 11, 253}));  // 253 is an id, 254 and 255 end a list

    const auto second = read_cup(script, 1);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->tally_ids) << "an entrant list that starts with 0xff is no list";
    EXPECT_TRUE(second->kinds_a.empty());

    const auto all = read_cups(script);
    ASSERT_EQ(all.size(), 23u);
    EXPECT_EQ(all[0], first);
    EXPECT_EQ(all[1], second);
}

TEST(CupRecords, MissingCups) {
    ScriptBuilder good;
    test::cup_section(good, {CupSpec{}});
    const Bytes script = good.build();
    // The offsets are followed by hand so that the cuts below fall at exact places: the section's
    // second word gives the record at r, and the record's bytes 6 and 7 give the block, low byte
    // first.
    const std::uint16_t s = *kq::script::find_section(script, 10);
    const std::uint16_t r = static_cast<std::uint16_t>(script[s + 2] | script[s + 3] << 8);
    const std::uint16_t block = static_cast<std::uint16_t>(script[r + 6] | script[r + 7] << 8);

    ScriptBuilder no_ten;
    no_ten.section(11).u16(0).u16(0);

    // The cuts sit on the edges: 19 bytes of the record are too few, and so are 4 bytes of the
    // block, while the 5 left further down are enough.
    struct Case {
        const char* what;
        Bytes script;
        std::uint8_t cup;
    } cases[] = {
        {"no section 10", no_ten.build(), 0},
        {"a cup past the section's entries", script, 200},
        {"the record cut short", Bytes(script.begin(), script.begin() + r + 19), 0},
        {"the block cut short", Bytes(script.begin(), script.begin() + block + 4), 0},
    };
    for (const Case& c : cases) EXPECT_FALSE(read_cup(c.script, c.cup)) << c.what;

    // Cut right after the block, the record still reads; its lists are empty.
    const auto cut = read_cup(Bytes(script.begin(), script.begin() + block + 5), 0);
    ASSERT_TRUE(cut);
    EXPECT_TRUE(cut->kinds_a.empty());
    EXPECT_FALSE(cut->tally_ids);
}

CupContext context_of(std::vector<std::optional<CupRecord>> cups, std::span<const std::uint8_t> triggers,
                      Bytes extra = {}) {
    return {std::move(cups), triggers, std::move(extra)};
}

// Kind k counts as met when trigger 200 + k is set. A cup whose required is above 0 needs that
// many met entrants and must also pass its rule.
TEST(CheckCup, WhoMayEnter) {
    // Kinds 1..4 met, trigger 18 clear unless asked for.
    const auto met = triggers_with({201, 202, 203, 204});
    const auto met_18 = triggers_with({18, 201, 202, 203, 204});
    const auto met_two = triggers_with({201, 202});
    const auto cup = [](std::uint8_t required, std::uint8_t threshold, std::uint8_t rule, std::optional<Bytes> tally) {
        CupRecord c;
        c.required = required;
        c.threshold = threshold;
        c.rule = rule;
        c.tally_ids = std::move(tally);
        return c;
    };
    // Rule 3 with the list 1, 2, 4, 3 stops at 4, the first kind above 3, with two met: that
    // passes threshold 2 and fails 3. With 1, 2, 3, 4 the walk takes in 3 as well and reaches
    // three. Under rule 2 the extra kinds 3, 4 and 40 give two met.
    struct Case {
        const char* what;
        CupRecord record;
        std::span<const std::uint8_t> triggers;
        Bytes extra;
        bool open;
    } cases[] = {
        {"required 0 is open whatever the rule", cup(0, 9, 1, Bytes{50}), met, {}, true},
        {"fewer met entrants than required", cup(3, 0, 0, Bytes{1, 2, 9}), met, {}, false},
        {"enough met entrants, rule 0", cup(2, 0, 0, Bytes{1, 2, 9}), met, {}, true},
        {"no entrant list counts every met kind", cup(4, 0, 0, std::nullopt), met, {}, true},
        {"no entrant list, five required", cup(5, 0, 0, std::nullopt), met, {}, false},
        {"rule 1 without trigger 18", cup(1, 0, 1, std::nullopt), met, {}, false},
        {"rule 1 with trigger 18", cup(1, 0, 1, std::nullopt), met_18, {}, true},
        {"rule 2: enough of section 11 met", cup(1, 2, 2, std::nullopt), met, {3, 4, 40}, true},
        {"rule 2: too few of section 11 met", cup(1, 3, 2, std::nullopt), met, {3, 4, 40}, false},
        {"rule 3+: the walk stops past the rule's kind", cup(1, 3, 3, Bytes{1, 2, 4, 3}), met, {}, false},
        {"rule 3+: enough before the stop", cup(1, 2, 3, Bytes{1, 2, 4, 3}), met, {}, true},
        {"rule 3+: a kind equal to the rule is walked", cup(1, 3, 3, Bytes{1, 2, 3, 4}), met, {}, true},
        {"rule 3+ without a list walks nothing", cup(1, 1, 3, std::nullopt), met_two, {}, false},
    };
    for (const Case& c : cases) {
        const CupContext ctx = context_of({c.record}, c.triggers, c.extra);
        const auto got = check_cup(ctx, 0);
        ASSERT_TRUE(got) << c.what;
        EXPECT_EQ(got->open, c.open) << c.what;
        EXPECT_EQ(got->record, c.record) << c.what;
    }
    // Id 0 is in range but holds nothing, and id 2 is the first past a list of two; both give no
    // answer rather than a closed cup.
    const CupContext ctx = context_of({std::nullopt, cup(0, 0, 0, std::nullopt)}, met);
    EXPECT_FALSE(check_cup(ctx, 0)) << "an absent cup";
    EXPECT_FALSE(check_cup(ctx, 2)) << "an id past the list";
}

TEST(CheckCup, ContextFromTheScript) {
    ScriptBuilder b;
    // Required 1, threshold 2, rule 2. Triggers 206 and 208 meet kinds 6 and 8, which reaches the
    // threshold exactly.
    test::cup_section(b, {CupSpec{0, {1, 2, 2, 0, 0}, {}, {}, std::nullopt}});
    test::extra_section(b, {6, 7, 8});
    const Bytes script = b.build();
    const auto t = triggers_with({206, 208});
    const CupContext ctx = cup_context(script, t);
    EXPECT_EQ(ctx.extra_ids, (Bytes{6, 7, 8}));
    const auto got = check_cup(ctx, 0);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->open) << "two of section 11's kinds met, threshold 2";
}

// Every cup open, no kind lists; day row d holds cup d % 23.
struct Calendar {
    std::array<std::uint8_t, 180> schedule{};
    std::vector<std::optional<CupRecord>> cups;

    Calendar() : cups(23, CupRecord{}) {
        // The fill comes first, since the loop then sets the first of the six ids in each day's
        // row and leaves the rest empty. Day 23 starts over at cup 0, so day 28 holds 5 and day 29
        // holds 6.
        schedule.fill(kNoCup);
        for (std::size_t d = 0; d < 30; ++d) schedule[d * 6] = static_cast<std::uint8_t>(d % 23);
    }
};

TEST(ScheduleDays, FiveDaysFromTheStartWrapping) {
    Calendar cal;
    const auto t = triggers_with({});
    const CupContext ctx = context_of(cal.cups, t);
    struct Case {
        // Negative starts wrap upwards: -31 is day 29, just as -1 is, where a plain % 30 would
        // leave -1.
        std::int16_t start;
        std::array<std::uint8_t, 5> cups;
    } cases[] = {
        {0, {0, 1, 2, 3, 4}},
        {-1, {6, 0, 1, 2, 3}},  // days 29, 0, 1, 2, 3
        {28, {5, 6, 0, 1, 2}},  // days 28, 29, 0, 1, 2
        {-31, {6, 0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        const auto out = schedule_days(cal.schedule, c.start, 0, 1, ctx);
        for (std::size_t day = 0; day < 5; ++day) {
            EXPECT_EQ(out[day * 6], c.cups[day]) << "start " << c.start << " slot " << day;
            for (std::size_t i = 1; i < 6; ++i) EXPECT_EQ(out[day * 6 + i], kNoCup) << c.start << " " << day;
        }
    }
}

TEST(ScheduleDays, OnlyOpenCupsPackedToTheLeft) {
    Calendar cal;
    cal.schedule[0] = kNoCup;  // day 0 holds nothing
    cal.schedule[1] = 4;       // ... even with ids behind its 0xff
    cal.schedule[6] = 9;       // day 1: closed 9, open 10, absent 30, open 11
    cal.schedule[7] = 10;
    cal.schedule[8] = 30;
    cal.schedule[9] = 11;
    // Must come before context_of, which takes the cup list by value: a later change to cal.cups
    // would not reach ctx.
    cal.cups[9]->required = 1;  // nobody met
    const auto t = triggers_with({});
    const CupContext ctx = context_of(cal.cups, t);
    const auto out = schedule_days(cal.schedule, 0, 700, 1, ctx);
    EXPECT_EQ((std::array<std::uint8_t, 6>{out[0], out[1], out[2], out[3], out[4], out[5]}),
              (std::array<std::uint8_t, 6>{255, 255, 255, 255, 255, 255}));
    EXPECT_EQ((std::array<std::uint8_t, 6>{out[6], out[7], out[8], out[9], out[10], out[11]}),
              (std::array<std::uint8_t, 6>{10, 11, 255, 255, 255, 255}));
}

// The marks sit in the top bits of the id. 0x80 comes from kinds_b and 0x40 from kinds_a, so
// partner 7 turns cup 0 into 0xc0, and partner 8, found in kinds_b alone, into 0x80. Today's marks
// are there at minute 600 and gone at 601, while tomorrow's stays.
TEST(ScheduleDays, TodaysAndTomorrowsMarks) {
    Calendar cal;
    for (std::size_t c = 0; c < 3; ++c) {
        cal.cups[c]->kinds_a = {7};
        cal.cups[c]->kinds_b = {7, 8};
    }
    // With kinds_a empty, cup 1 shows the 0x80 mark by itself. Cup 2 keeps both lists yet stays
    // plain, since slot 2 is neither today nor tomorrow.
    cal.cups[1]->kinds_a = {};
    const auto t = triggers_with({});
    const CupContext ctx = context_of(cal.cups, t);
    struct Case {
        std::int32_t minute;
        std::uint8_t partner;
        std::array<std::uint8_t, 3> first;  // the first entries of slots 0, 1, 2
    } cases[] = {
        {600, 7, {0xc0, 0x81, 2}},
        {601, 7, {0x00, 0x81, 2}},
        {0, 8, {0x80, 0x81, 2}},
        {0, 9, {0x00, 0x01, 2}},
    };
    for (const Case& c : cases) {
        const auto out = schedule_days(cal.schedule, 0, c.minute, c.partner, ctx);
        EXPECT_EQ((std::array<std::uint8_t, 3>{out[0], out[6], out[12]}), c.first)
            << "minute " << c.minute << " partner " << int{c.partner};
    }
}

TEST(ScheduleDays, ARowPastTheScheduleIsEmpty) {
    Calendar cal;
    const auto t = triggers_with({});
    const CupContext ctx = context_of(cal.cups, t);
    // 17 bytes leave day 2 with five of its six. Its cup id at byte 12 is still there, but a
    // partial row reads as empty.
    const auto out = schedule_days(std::span<const std::uint8_t>(cal.schedule).first(6 * 2 + 5), 0, 700, 1, ctx);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[6], 1);
    EXPECT_EQ(out[12], kNoCup) << "day 2's row is cut short";
}

// The low byte of an entry is the cup id, the high byte its flags. 0x200 marks a counter of 0.
// 0x100 needs a counter below 9 and a class threshold no higher than the value: cup 2 passes with
// 30 at 30, and cup 1 fails through its counter of 9 though its 20 is low enough.
TEST(ScheduleRowEntries, Flags) {
    // Class records of cups 0..3: classes 0, 1, 2, 7.
    const Bytes classes = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 7};
    const std::array<std::int32_t, 5> thresholds = {10, 20, 30, 40, 50};
    // Counters: cup 0 = 0, cup 1 = 9, cup 2 = 3, cup 3 = 8, cup 4 = 0, cup 5 = 1; 66 and up read 0.
    Bytes counters(40, 0xff);
    // Two counters share a byte, the even cup in the low half: 0x90 is 0 for cup 0 and 9 for cup
    // 1.
    counters[0] = 0x90;
    counters[1] = 0x83;
    counters[2] = 0x10;
    counters[33] = 0x11;  // past cup 65

    struct Case {
        std::array<std::uint8_t, 6> row;
        std::int32_t value;
        std::array<std::uint16_t, 6> entries;
    } cases[] = {
        {{0, 1, 2, 3, 4, 255}, 30, {0x300, 0x001, 0x102, 0x103, 0x204, 0x00ff}},
        // Value 25: cup 2's class threshold (30) is too high; cup 4 takes class 4 (50).
        {{0, 1, 2, 3, 4, 5}, 25, {0x300, 0x001, 0x002, 0x103, 0x204, 0x005}},
        // Value 50: cup 4 passes its class 4 threshold; 66 and 67 read counter 0, class 4.
        {{4, 66, 67, 255, 255, 255}, 50, {0x304, 0x342, 0x343, 0xff, 0xff, 0xff}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(schedule_row_entries(c.row, classes, thresholds, counters, c.value), c.entries) << c.value;
    }
    // A short threshold list reads 0 past its end.
    const std::array<std::int32_t, 1> one = {100};
    const std::array<std::uint8_t, 6> row = {0, 2, 255, 255, 255, 255};
    const auto entries = schedule_row_entries(row, classes, one, counters, 5);
    EXPECT_EQ(entries[0], 0x200) << "class 0's threshold 100 is above the value";
    EXPECT_EQ(entries[1], 0x102) << "class 2 is past the list: threshold 0";
}

}  // namespace
}  // namespace kq::tournament
