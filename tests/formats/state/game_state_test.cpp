/*
 * Checks the rules of the game state against fixed numbers: two random generators, the trail of
 * maps, the bag, the play-time clock, a bounded chance adjustment, the search for food and the
 * loading of three tables from an executable image. Later tests rest on the generator values
 * proved at the top: state 0 draws 0 percent and becomes 12345, and 12345 draws 65. Bags come from
 * bag_of, which sets the size apart from the slots it fills. Rows of a case table share no state,
 * so each can be read, added or removed alone.
 */
#include "formats/state/game_state.hpp"

#include <gtest/gtest.h>

#include "support/exe_builder.hpp"
#include "support/psx_rng.hpp"

namespace kq::game_state {
namespace {

// ---- Random generators ----

TEST(PsxRand, KnownSequenceFromZero) {
    // Each step sets the state to x * 1103515245 + 12345 modulo 2^32 and returns bits 16 to 30 of
    // the new state. From 0 the state becomes 12345, whose upper half is 0. The next state has
    // 54236 in its upper half, and dropping the top bit leaves 21468.
    std::uint32_t x = 0;
    EXPECT_EQ(psx_rand(x), 0);
    EXPECT_EQ(x, 12345u);
    // y keeps the state from before the second step, so percent_draw has to repeat that very step:
    // 21468 * 100 >> 15 = 65.
    std::uint32_t y = x;
    EXPECT_EQ(psx_rand(x), 21468);
    EXPECT_EQ(x, 3554416254u);
    EXPECT_EQ(percent_draw(y), 65);
    EXPECT_EQ(y, 3554416254u);
}

// Gives the state from which one generator step leads to the wanted one, so a test can choose the
// value that is drawn next.
std::uint32_t predecessor(std::uint32_t wanted) { return test::rng_state_before(wanted); }

// The percentage is value * 100 >> 15 with a value of at most 32767, so it runs from 0 to 99 and
// never reaches 100.
TEST(PsxRand, PercentDrawBounds) {
    struct Case {
        std::uint32_t next_state;
        std::uint8_t percent;
    } cases[] = {
        {0x7fff0000u, 99},                     // value 32767
        {0xffff1234u, 99},                     // the top bit is not part of the value
        {0x00000000u, 0},  {0x40000000u, 50},  // value 16384
        {0x0147ffffu, 0},                      // value 327: 32700 >> 15 = 0
        {0x01480000u, 1},                      // value 328
    };
    for (const auto& c : cases) {
        std::uint32_t x = predecessor(c.next_state);
        EXPECT_EQ(percent_draw(x), c.percent) << std::hex << c.next_state;
        // A percent draw costs exactly one generator step; a second one would shift every later
        // draw.
        EXPECT_EQ(x, c.next_state);
    }
}

// Both states step first, then the low 16 bits of b form the upper half of the result and the high
// 16 bits of a the lower half. After the first step a is 12345 and adds 0, and the low half of b
// is 46394, so the result is 46394 << 16 = 3040477184. The multiplier ends in 821 where psx_rand's
// ends in 245.
TEST(CustomRandom, StepsBothStatesWithItsOwnMultiplier) {
    CustomRandom r;
    EXPECT_EQ(r, (CustomRandom{0, 1297445}));
    EXPECT_EQ(r.next(), 3040477184u);
    EXPECT_EQ(r.a, 12345u);
    EXPECT_EQ(r.b, 2261431610u);
    // The expected states are worked out before the second call, because next() overwrites r.a and
    // r.b.
    const std::uint32_t a = r.a * 1103515821u + 12345u, b = r.b * 1103515821u + 12345u;
    EXPECT_EQ(r.next(), (b << 16) | (a >> 16));
}

// ---- Defaults ----

TEST(Trail, AMapChangeRecordsTheMapLeftExceptOnTheFixedPairs) {
    const struct {
        std::uint8_t left, entered;
        // The members in order are the current map, the previous map, the exit used and the
        // arrival mark.
        Trail want;  // starting from {left, 1, 2, 7}, entered through exit 4
    } cases[] = {
        {15, 16, {16, 15, 4, 7}},   // an ordinary change
        {207, 38, {38, 88, 4, 2}},  // a fixed pair sets the previous map and the arrival mark
        {207, 119, {119, 118, 4, 1}}, {5, 12, {12, 13, 4, 1}},
        {6, 105, {105, 106, 4, 7}},  // the arrival mark unchanged
        {207, 50, {50, 207, 4, 7}},  // 207 to a map not in the table
        {38, 207, {207, 38, 4, 7}},  // the pairs go one way only
    };
    for (const auto& c : cases) {
        // The starting 1 and 2 differ from every expected previous map and exit, so a member that
        // was not written shows up.
        Trail t{c.left, 1, 2, 7};
        t.note_map_change(c.entered, 4);
        EXPECT_EQ(t, c.want) << int{c.left} << " -> " << int{c.entered};
    }
}

// A fresh state is not all zeros: 255 marks a free slot in both the type and the order number, the
// trail starts with map 204 as current and previous, and the word table holds 0x7fff until real
// values are put in.
TEST(GameState, Defaults) {
    const GameState s;
    EXPECT_EQ(s.money, 0);
    EXPECT_FALSE(s.immortal_hour.has_value());
    EXPECT_EQ(s.partner, Partner{});
    for (std::size_t i = 0; i < kBagSlots; ++i) {
        EXPECT_EQ(s.inventory.types[i], 255);
        EXPECT_EQ(s.inventory.amounts[i], 0);
        EXPECT_EQ(s.inventory.names[i], 255);
    }
    EXPECT_EQ(s.inventory.size, 0);
    EXPECT_EQ(s.clock, (Clock{.year = 0, .day = 0, .hour = 8, .minute = 0, .frame = 9600, .running = true}));
    EXPECT_EQ(s.rng, 0u);
    EXPECT_EQ(s.custom_rng.a, 0u);
    // 0x0013cc25 is 1297445, the same start value that a CustomRandom has on its own.
    EXPECT_EQ(s.custom_rng.b, 0x0013cc25u);
    EXPECT_EQ(s.trail, (Trail{204, 204, 9, 9}));
    EXPECT_EQ(s.piles.current, 0u);
    for (const Pile& p : s.piles.piles) EXPECT_EQ(p, Pile{});
    EXPECT_TRUE(s.piles.pending_pile_positions.empty());
    EXPECT_TRUE(s.kind_energy_bytes.empty());
    EXPECT_TRUE(s.exe_byte_table.empty());
    for (std::int16_t w : s.exe_word_table) EXPECT_EQ(w, 0x7fff);
    EXPECT_EQ(s.item_evolution_pending, 0);
}

// ---- Inventory ----

Inventory bag_of(std::uint8_t size, std::initializer_list<std::array<std::uint8_t, 3>> slots) {
    // Each triple is type, amount and order number; slots not listed keep the empty values 255, 0,
    // 255. The size is independent of how many triples are given, so a test can place items beyond
    // the usable slots. The index is not checked, so the list must fit the bag's arrays.
    Inventory bag;
    bag.size = size;
    std::size_t i = 0;
    for (const auto& s : slots) {
        bag.types[i] = s[0];
        bag.amounts[i] = s[1];
        bag.names[i] = s[2];
        ++i;
    }
    return bag;
}

// With no usable slots even an item that lies in slot 0 is not found: adding to it fails, its
// count is 0 and removing it changes nothing.
TEST(Inventory, SizeZeroRefusesEverything) {
    Inventory bag = bag_of(0, {{40, 3, 0}});
    const Inventory before = bag;
    EXPECT_FALSE(bag.add_item(40, 1));
    EXPECT_FALSE(bag.add_item(41, 1));
    EXPECT_EQ(bag.count_of(40), 0);
    bag.remove_item(40, 1);
    EXPECT_EQ(bag, before);
    EXPECT_EQ(bag.usable_slots(), 0u);
    // A size above 30 is cut to 30 usable slots.
    EXPECT_EQ(bag_of(40, {}).usable_slots(), 30u);
}

// The sum must be formed in more than 8 bits before it is capped: 10 + 255 = 265 would wrap to 9
// in a byte. An add that is only partly taken still succeeds, as 98 + 5 gives 99; it fails only
// when the slot already holds 99.
TEST(Inventory, AddToExistingSlotCapsAt99) {
    struct Case {
        std::uint8_t held, add;
        bool ok;
        std::uint8_t after;
    } cases[] = {
        {98, 5, true, 99}, {99, 1, false, 99}, {98, 200, true, 99}, {10, 255, true, 99}, {1, 2, true, 3},
    };
    for (const auto& c : cases) {
        Inventory bag = bag_of(10, {{7, c.held, 0}});
        EXPECT_EQ(bag.add_item(7, c.add), c.ok) << int(c.held) << "+" << int(c.add);
        EXPECT_EQ(bag.amounts[0], c.after) << int(c.held) << "+" << int(c.add);
        EXPECT_EQ(bag.names[0], 0);
    }
}

TEST(Inventory, NewTypeTakesFirstFreeSlotAndSmallestOrderNumber) {
    // Order numbers 0, 1 and 3 in use: the new item gets 2, in the free slot 1.
    Inventory bag = bag_of(5, {{10, 1, 0}, {255, 0, 255}, {11, 1, 1}, {12, 1, 3}});
    EXPECT_TRUE(bag.add_item(50, 120));
    EXPECT_EQ(bag.types[1], 50);
    EXPECT_EQ(bag.amounts[1], 120);  // no cap on a new slot
    EXPECT_EQ(bag.names[1], 2);
    EXPECT_TRUE(bag.add_item(50, 1));
    EXPECT_EQ(bag.amounts[1], 99);  // the next add caps
    // Order numbers of 30 and more do not count as taken.
    Inventory odd = bag_of(3, {{255, 0, 255}, {11, 1, 40}, {12, 1, 1}});
    EXPECT_TRUE(odd.add_item(9, 1));
    EXPECT_EQ(odd.names[0], 0);
}

TEST(Inventory, FullBagRefusesNewTypes) {
    Inventory bag = bag_of(2, {{10, 1, 0}, {11, 1, 1}, {255, 0, 255}});
    const Inventory before = bag;
    EXPECT_FALSE(bag.add_item(12, 1));  // slot 2 lies outside the two usable slots
    // A refused add leaves types, amounts and order numbers as they were.
    EXPECT_EQ(bag, before);
}

// With two usable slots only the numbers 0 and 1 are candidates. Slot 0 holds 1, and the 0 left in
// the free slot counts as taken too, so no number is found and the slot keeps its 0.
TEST(Inventory, AllOrderNumbersTakenKeepsTheSlotsNumber) {
    Inventory bag = bag_of(2, {{10, 1, 1}, {255, 0, 0}});
    EXPECT_TRUE(bag.add_item(20, 1));
    EXPECT_EQ(bag.names[1], 0);
}

// Taking as much as is held, or more, empties the slot and resets all three values, so the amount
// never goes below zero. Taking 0 from a slot that holds 0 also frees it. While something remains,
// the order number stays.
TEST(Inventory, RemoveItem) {
    struct Case {
        std::uint8_t held, take;
        std::array<std::uint8_t, 3> after;  // type, amount, order number
    } cases[] = {
        {5, 3, {7, 2, 4}},
        {5, 5, {255, 0, 255}},
        {5, 9, {255, 0, 255}},
        {0, 0, {255, 0, 255}},
    };
    for (const auto& c : cases) {
        Inventory bag = bag_of(3, {{7, c.held, 4}});
        bag.remove_item(7, c.take);
        EXPECT_EQ(bag.types[0], c.after[0]) << int(c.held) << "-" << int(c.take);
        EXPECT_EQ(bag.amounts[0], c.after[1]) << int(c.held) << "-" << int(c.take);
        EXPECT_EQ(bag.names[0], c.after[2]) << int(c.held) << "-" << int(c.take);
    }
}

// Counting stops at the first slot of the type, but removal takes the amount from each slot of
// that type. Removing 4 empties slot 0 and also lowers slot 2 from 10 to 6, which then becomes the
// first match for count_of.
TEST(Inventory, DuplicateTypesCountFirstAndRemoveFromAll) {
    Inventory bag = bag_of(4, {{3, 4, 0}, {9, 1, 1}, {3, 10, 2}});
    EXPECT_EQ(bag.count_of(3), 4);
    bag.remove_item(3, 4);
    EXPECT_EQ(bag.types[0], 255);
    EXPECT_EQ(bag.amounts[2], 6);
    EXPECT_EQ(bag.count_of(3), 6);
    // Type 255 is never removed, even from empty slots.
    Inventory empty = bag_of(4, {{255, 3, 7}});
    empty.remove_item(255, 1);
    EXPECT_EQ(empty.amounts[0], 3);
    EXPECT_EQ(empty.names[0], 7);
}

// ---- Clock ----

TEST(Clock, PlayTimeMinuteBoundaries) {
    // The frame counter is not reset when a minute passes. A minute is counted whenever the new
    // frame number is a multiple of 1200, so after the first one play_frames still reads 1200.
    Clock c;
    for (int i = 0; i < 1199; ++i) c.tick_play_time();
    EXPECT_EQ(c.play_minutes, 0);
    c.tick_play_time();
    EXPECT_EQ(c.play_minutes, 1);
    EXPECT_EQ(c.play_frames, 1200);

    // A whole hour is 71,536 frames: the 16-bit wrap counts as minute 55.
    Clock h;
    int ticks = 0;
    while (h.play_hours == 0) {
        h.tick_play_time();
        ++ticks;
        // The frame counter is also 0 when the hour rolls over; asking for hour 0 as well limits
        // the check to the 16-bit wrap.
        if (h.play_frames == 0 && h.play_hours == 0) {
            EXPECT_EQ(h.play_minutes, 55);
        }
    }
    // Minute 54 comes at frame 64800, the wrap at 65536 counts as minute 55, and five more minutes
    // of 1200 frames give 65536 + 6000 = 71536.
    EXPECT_EQ(ticks, 71536);
    EXPECT_EQ(h.play_minutes, 0);
    EXPECT_EQ(h.play_frames, 0);
}

// At a minute boundary a minute of 59 or more rolls the hour and clears minutes and frames. On
// reaching hour 999 the minutes stay at 59 instead, and from then on each boundary only clears the
// frames: 998:59 becomes 999:59 and remains there.
TEST(Clock, PlayTimeHourRollAndCap) {
    struct Case {
        std::uint16_t frames, minutes, hours;
        std::uint16_t frames_after, minutes_after, hours_after;
    } cases[] = {
        {4799, 59, 0, 0, 0, 1},     {4799, 59, 998, 0, 59, 999}, {1199, 59, 999, 0, 59, 999},  // stays 999:59
        {10, 59, 999, 11, 59, 999}, {1199, 75, 3, 0, 0, 4},  // a hand-written 75 rolls at the next boundary
        {65535, 54, 2, 0, 55, 2},                            // the wrap is a boundary
        {100, 3, 0, 101, 3, 0},
    };
    for (const auto& c : cases) {
        // The clock is stopped here and the play time still advances, so the two must stay
        // independent.
        Clock k{.running = false, .play_frames = c.frames, .play_minutes = c.minutes, .play_hours = c.hours};
        k.tick_play_time();
        EXPECT_EQ(k.play_frames, c.frames_after) << c.frames << " " << c.minutes << " " << c.hours;
        EXPECT_EQ(k.play_minutes, c.minutes_after) << c.frames << " " << c.minutes << " " << c.hours;
        EXPECT_EQ(k.play_hours, c.hours_after) << c.frames << " " << c.minutes << " " << c.hours;
        EXPECT_FALSE(k.running);
    }
}

// ---- Small operations ----

TEST(GameState, ChanceAdjustBounded) {
    // The adjustment applies when the percent draw is below the given percent, and the new level
    // is then held between 0 and 10. The sum is read as a signed byte before the limits apply: 200
    // + 3 = 203 becomes -53 and ends at 0, not at 10.
    struct Case {
        std::uint8_t percent;
        std::int8_t delta;
        std::uint8_t level, after;
    } cases[] = {
        {0, 1, 5, 5},                        // never
        {100, 1, 5, 6},                      // always
        {100, -1, 0, 0},                     // not below 0
        {100, 1, 10, 10},                    // not above 10
        {100, -1, 1, 0},  {100, 3, 200, 0},  // 203 read as a signed byte is negative
        {1, -1, 5, 4},                       // the first draw from rng 0 is 0, below 1
    };
    for (const auto& c : cases) {
        GameState s;
        s.tamer_level = c.level;
        s.rng = 0;
        chance_adjust_bounded(s, c.percent, c.delta);
        EXPECT_EQ(s.tamer_level, c.after) << int(c.percent) << " " << int(c.delta) << " " << int(c.level);
        EXPECT_EQ(s.rng, 12345u);  // exactly one step either way
    }
    GameState s;
    // The comparison is strict: a draw of 65 fails against 65 and passes against 66.
    s.rng = 12345;  // the next draw is 65
    s.tamer_level = 5;
    chance_adjust_bounded(s, 65, 1);
    EXPECT_EQ(s.tamer_level, 5);
    s.rng = 12345;
    chance_adjust_bounded(s, 66, 1);
    EXPECT_EQ(s.tamer_level, 6);
}

// Slots are searched in bag order for a food type whose count_of is not 0. The rows mark the edges
// of the food codes: 38, 70 and 122 are food, 37 and 71 are not.
TEST(GameState, FirstFoodInBag) {
    struct Case {
        const char* what;
        Inventory bag;
        std::optional<std::uint8_t> food;
    } cases[] = {
        {"size 0", bag_of(0, {{40, 1, 0}}), std::nullopt},
        {"only food has amount 0", bag_of(3, {{40, 0, 0}, {1, 5, 1}}), std::nullopt},
        {"skips non-food", bag_of(3, {{1, 5, 0}, {255, 0, 255}, {70, 2, 1}}), 70},
        {"food codes 121 and 122", bag_of(3, {{37, 5, 0}, {71, 1, 1}, {122, 1, 2}}), 122},
        {"38 is food", bag_of(1, {{38, 1, 0}}), 38},
        {"outside the usable slots", bag_of(1, {{1, 1, 0}, {40, 1, 1}}), std::nullopt},
        // count_of looks at the first slot of the type: a later slot of the
        // same food with a count does not help.
        {"count of the first slot", bag_of(3, {{45, 0, 0}, {45, 4, 1}}), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(first_food_in_bag(c.bag), c.food) << c.what;
}

// ---- Tables ----

TEST(GameStateTables, LoadsTheThreeTables) {
    // Each table gets values that depend on the position, so a wrong address, stride or sign shows
    // in the first and last entries. The words start at -5000 to prove that they are read as
    // signed.
    test::ExeBuilder builder;
    for (std::uint32_t i = 0; i < 23; ++i)
        builder.put_i16(0x80133a3c + 2 * i, static_cast<std::int16_t>(i * 1000 - 5000));
    // Byte b of record k holds k + b, and only bytes 8, 9 and 10 of each 28-byte record are kept:
    // record 65 gives 73, 74 and 75.
    for (std::uint32_t k = 0; k < 66; ++k) {
        for (std::uint32_t b = 0; b < 28; ++b)
            builder.put_u8(0x80129a2c + 28 * k + b, static_cast<std::uint8_t>(k + b));
    }
    for (std::uint32_t i = 0; i < 78; ++i) builder.put_u8(0x8013459c + i, static_cast<std::uint8_t>(200 + i));
    const auto file = builder.build();
    auto tables = load_tables(exe::parse_psx_exe(file).value());
    ASSERT_TRUE(tables) << tables.error().message;
    EXPECT_EQ(tables->exe_word_table[0], -5000);
    EXPECT_EQ(tables->exe_word_table[22], 17000);
    ASSERT_EQ(tables->kind_energy_bytes.size(), 66u);
    EXPECT_EQ(tables->kind_energy_bytes[0], (KindEnergyBytes{8, 9, 10}));
    EXPECT_EQ(tables->kind_energy_bytes[65], (KindEnergyBytes{73, 74, 75}));
    ASSERT_EQ(tables->exe_byte_table.size(), 78u);
    EXPECT_EQ(tables->exe_byte_table[0], 200);
    EXPECT_EQ(tables->exe_byte_table[77], 21);  // 277 mod 256
}

// A table that starts inside the text but ends after it "runs past" the executable; one that
// starts at its end or later is "outside". In the last row both the word table and the byte table
// are out of reach, and the message names the word table, so the order of the reads matters.
TEST(GameStateTables, ReadFailures) {
    struct Case {
        std::uint32_t text_size;
        const char* message;
    } cases[] = {
        {0x3459c + 10, "0x8013459c+78 runs past the executable"},  // the file ends inside the byte table
        {0x3459c, "0x8013459c is outside the executable"},
        {0x33a3c + 4, "0x80133a3c+46 runs past the executable"},
    };
    for (const auto& c : cases) {
        const auto file = test::ExeBuilder(0x80100000, c.text_size).build();
        auto tables = load_tables(exe::parse_psx_exe(file).value());
        ASSERT_FALSE(tables) << c.message;
        EXPECT_EQ(tables.error().message, c.message);
    }
}

}  // namespace
}  // namespace kq::game_state
