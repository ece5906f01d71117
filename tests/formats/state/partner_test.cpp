/*
 * Checks the partner rules of the game state on small made-up care tables: hunger hours, items,
 * food, refusals, distance bands and battles. Most tests take tables from care_tables() and a
 * state from partner_of(), override the fields a case is about, call one function, then compare
 * the changed state and the returned value. Random results are pinned through the rng field:
 * rng_state_for_value(v) is a state whose next draw gives v, and rng_state_before(w) is one whose
 * next step lands on word w, so nesting them puts v in the second draw. The expected numbers
 * depend on the shared fixture values, so changing one of those shifts cases in several tests.
 */
#include "formats/state/partner.hpp"

#include <gtest/gtest.h>

#include "support/psx_rng.hpp"

namespace kq::partner {
namespace {

using game_state::GameState;

// Kinds 0..9 with stage = kind % 6; kind 4 has hunger hours 8, 12 and 18,
// favourite food 38 (the others 66); all have energy cap 100, threshold 30
// and poop size 6; item 71
// turns into kind 3.
needs::NeedsTables care_tables() {
    needs::NeedsTables t;
    // Records and stages are parallel lists indexed by kind, and both must cover a kind for its
    // full rules to apply. Kinds outside them are used on purpose in some cases, for example 200.
    t.kinds.records.resize(10);
    for (std::uint8_t k = 0; k < 10; ++k) {
        needs::KindRecord& r = t.kinds.records[k];
        r.energy_cap = 100;
        r.hunger_threshold = 30;
        r.poop_level_reset = 12;
        r.poop_size = 6;
        r.favourite_food = 66;
        // Hours stand in ascending order and 0xFF fills the unused slots. Kind 7 gets its own list
        // below, with 7 as its one hour.
        r.hunger_hours = {8, 12, 18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        t.stages.push_back(k % 6);
    }
    t.kinds.records[4].favourite_food = 38;
    t.kinds.records[7].hunger_hours = {7, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // Indexed by item code from 71 on: item 71 leads to kind 3 and item 72 to kind 8. Item 73
    // falls past the end of this two-entry list, which the evolution test relies on.
    t.evolution.item_targets = {3, 8};
    return t;
}

// HP and MP start far below their maximum so that a restorative shows, and happiness and
// discipline sit at 50 so that they can move both ways. The kind is only stored, not checked
// against the tables. Fields not set here, such as condition and clock, keep the defaults of
// GameState.
GameState partner_of(std::uint8_t kind) {
    GameState s;
    s.partner.kind = kind;
    s.partner.max_hp = 500;
    s.partner.hp = 30;
    s.partner.max_mp = 200;
    s.partner.mp = 10;
    s.partner.happiness = 50;
    s.partner.discipline = 50;
    s.partner.energy = 10;
    s.partner.weight = 20;
    s.partner.lifetime = 100;
    s.rng = 0x12345678;
    return s;
}

// ---- Next hunger hour ----

TEST(NextHungerHour, ByStageAndHourList) {
    // The food level is the number of minutes left until the next hunger hour. From 23:10 to hour
    // 0 that is 50, and from 9:00 to 7:00 the next day it is 22 * 60 = 1320. The stored hour
    // matters for kind 4, whose search continues after it while it is still ahead of the clock.
    struct Case {
        std::uint8_t kind;
        std::int16_t stored, hour, minute;
        std::int16_t next, food_level;
    } cases[] = {
        {1, 0, 23, 10, 0, 50},                             // stage 1: next even hour, across midnight
        {1, 0, 6, 0, 8, 120},      {2, 0, 23, 10, 0, 50},  // stage 2: next multiple of three
        {2, 0, 7, 30, 9, 90},      {7, 0, 5, 0, 7, 120},   // the one listed hour, today
        {7, 7, 9, 0, 7, 1320},                             // ... and tomorrow once it has passed
        {7, 7, 7, 0, 7, 0},                                // at the hour itself: no time left, not a day
        {4, 8, 10, 0, 12, 120},                            // stored hour passed: first hour after now
        {4, 12, 10, 0, 18, 480},                           // stored hour ahead: first hour after it
        {4, 18, 10, 0, 12, 120},                           // none after the stored one: first after now
        {4, 18, 19, 30, 8, 750},                           // none at all: the first hour tomorrow
        {9, 0, 10, 0, 255, 14700},                         // kind beyond the table: no hunger hours
    };
    needs::NeedsTables tables = care_tables();
    // Kind 7 would have stage 1 by the modulo rule and so take the next even hour. Stage 3 makes
    // the lookup use its hour list instead.
    tables.stages[7] = 3;
    tables.stages[9] = 3;
    // Dropping the last record leaves kind 9 with a stage but no hunger hours. The result is then
    // hour 255, and the food level follows from it as usual: (255 - 10) * 60 = 14700.
    tables.kinds.records.resize(9);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " at " << c.hour << ":" << c.minute);
        GameState s = partner_of(c.kind);
        s.partner.next_hunger_hour = c.stored;
        s.clock.hour = c.hour;
        s.clock.minute = c.minute;
        next_hunger_hour(s, tables, c.kind);
        EXPECT_EQ(s.partner.next_hunger_hour, c.next);
        EXPECT_EQ(s.partner.food_level, c.food_level);
    }
}

// ---- Items ----

TEST(UseItem, RestorativesAndMedicines) {
    const needs::NeedsTables tables = care_tables();
    // The last field of the outcome repeats the item code here. Restored amounts are cut at the
    // maximum, so 30 HP becoming 500 proves the cap and not the exact amount. At HP 0 the plain
    // restoratives do nothing, even the one for MP, while item 11 brings the partner back with
    // half of 500.
    struct Case {
        const char* what;
        std::uint8_t item;
        std::int16_t hp, mp;
        std::int16_t want_hp, want_mp;
        ItemUseOutcome want;
    } cases[] = {
        {"small HP restorative", 0, 30, 10, 500, 10, {0, 0, 1, 0, 0, 0}},
        {"large HP restorative", 3, 30, 10, 500, 10, {0, 0, 1, 1, 0, 3}},
        {"HP restorative at HP 0", 0, 0, 10, 0, 10, {0, 0, 0, 0, 0, 0}},
        {"small MP restorative", 4, 30, 10, 30, 200, {0, 0, 1, 0, 0, 4}},
        {"MP restorative at HP 0", 5, 0, 10, 0, 10, {0, 0, 0, 0, 0, 5}},
        {"HP and MP restorative", 7, 30, 10, 500, 200, {0, 0, 1, 0, 0, 7}},
        {"half HP at HP 0", 11, 0, 10, 250, 10, {0, 0, 1, 1, 0, 11}},
        {"full HP", 12, 400, 10, 500, 10, {0, 0, 1, 1, 0, 12}},
        {"special item", 22, 30, 10, 30, 10, {0, 1, 0, 0, 0, 22}},
        {"no effect", 8, 30, 10, 30, 10, {0, 0, 0, 0, 0, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameState s = partner_of(4);
        s.partner.hp = c.hp;
        s.partner.mp = c.mp;
        // Restoratives must not consume a random draw. An extra one would shift all later random
        // results of the same state.
        const std::uint32_t rng = s.rng;
        EXPECT_EQ(use_item(s, tables, c.item), c.want);
        EXPECT_EQ(s.partner.hp, c.want_hp);
        EXPECT_EQ(s.partner.mp, c.want_mp);
        EXPECT_EQ(s.rng, rng);
    }
}

TEST(UseItem, MedicinesCureByTheirChance) {
    const needs::NeedsTables tables = care_tables();
    // The tenth draw is value * 10 / 32768 with the fraction dropped: 6553 gives 1 and 6554 gives
    // 2, which puts the two values on either side of the limit for item 13. Item 14 still cures at
    // 32767, the highest draw.
    struct Case {
        std::uint8_t item;
        std::uint32_t condition;
        std::uint16_t value;  // of the draw that decides the cure
        std::uint32_t want_condition;
        std::uint8_t healed;
    } cases[] = {
        {13, kSick, 6553, 0, 1},                  // tenth draw 1: cured
        {13, kSick, 6554, kSick, 0},              // tenth draw 2: not
        {14, kSick, 32767, 0, 1},                 // always
        {13, kSick | kInjured, 32767, kSick, 0},  // the injury heals, that alone is not "healed"
        {14, kInjured, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "item " << int(c.item) << " value " << c.value);
        GameState s = partner_of(4);
        s.partner.condition = c.condition;
        // The three timers start at different nonzero values, so a timer that is cleared by
        // mistake, or left running, can be told from the others.
        s.partner.sickness_timer = 5;
        s.partner.injury_timer = 7;
        s.partner.area_effect_timer = 9;
        if ((c.condition & kInjured) != 0) {
            // The injury takes one draw first; the sickness draw follows it.
            s.rng = test::rng_state_before(test::rng_state_for_value(c.value));
        } else {
            s.rng = test::rng_state_for_value(c.value);
        }
        EXPECT_EQ(use_item(s, tables, c.item).healed, c.healed);
        EXPECT_EQ(s.partner.condition, c.want_condition);
        if ((c.condition & kInjured) != 0) {
            EXPECT_EQ(s.partner.injury_timer, 0);
        }
        // A cure also ends the area effect, and a failed cure must leave both timers as they were.
        // The sick and injured case shows that healing the injury does not touch them.
        EXPECT_EQ(s.partner.sickness_timer, c.healed ? 0 : 5);
        EXPECT_EQ(s.partner.area_effect_timer, c.healed ? 0 : 9);
    }
    // A partner at HP 0 cannot be treated. Item 14 is used because it cures at any draw otherwise,
    // so a bad draw cannot be the reason for the failure.
    GameState fainted = partner_of(4);
    fainted.partner.hp = 0;
    fainted.partner.condition = kSick;
    EXPECT_EQ(use_item(fainted, tables, 14).healed, 0);
    EXPECT_EQ(fainted.partner.condition, kSick);
}

TEST(UseItem, BoostersCapStatsAndMayLowerTheTamerLevel) {
    const needs::NeedsTables tables = care_tables();
    GameState s = partner_of(4);
    // Both stats start just under their limits, so the boosts run into 999 and 9999 instead of
    // adding in full. Items 23 and 27 also leave the tamer level alone, unlike item 29 below.
    s.partner.offense = 980;
    s.partner.max_hp = 9800;
    s.partner.lifetime = 10;
    s.tamer_level = 5;
    use_item(s, tables, 23);
    EXPECT_EQ(s.partner.offense, 999);
    use_item(s, tables, 27);
    EXPECT_EQ(s.partner.max_hp, 9999);
    EXPECT_EQ(s.tamer_level, 5);

    // Item 29 costs a tamer level when value * 10 / 32768 is 0: 3276 still gives 0, 3277 gives 1.
    // The level stays within 0 to 10, so 0 does not wrap around when lowered, and 12 ends at 10.
    struct Case {
        std::uint16_t value;
        std::uint8_t level, want_level;
    } cases[] = {{3276, 5, 4}, {3277, 5, 5}, {0, 0, 0}, {0, 12, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        GameState t = partner_of(4);
        t.partner.lifetime = 10;
        t.partner.offense = 100;
        t.partner.brains = 100;
        t.tamer_level = c.level;
        t.rng = test::rng_state_for_value(c.value);
        use_item(t, tables, 29);
        EXPECT_EQ(t.tamer_level, c.want_level);
        EXPECT_EQ(t.partner.offense, 200);
        EXPECT_EQ(t.partner.brains, 200);
        // Ten hours are less than the item takes away, so the lifetime stops at 0 instead of going
        // negative.
        EXPECT_EQ(t.partner.lifetime, 0);
    }
}

TEST(UseItem, LaxativeMakesAPendingPoopHappen) {
    const needs::NeedsTables tables = care_tables();
    GameState s = partner_of(4);
    s.partner.poop_level = -3;
    // The comparison covers the whole state, so it also proves that no random draw is taken when
    // nothing is pending.
    const GameState before = s;
    use_item(s, tables, 32);
    EXPECT_EQ(s, before);  // nothing pending, nothing happens
    s.partner.condition = kNeedsPoop | kHungry;
    // Bits 29 and 30 of the word hold the random part, and 0x60000000 sets both. The weight loss
    // is (3 + 6) / 4 = 2 in whole numbers, which takes the weight from 20 to 18. The poop level
    // goes back to the table's 12, and the hunger flag must survive.
    s.rng = test::rng_state_before(0x60000000);  // random part 3: (3 + 6) / 4 = 2
    EXPECT_EQ(use_item(s, tables, 32), (ItemUseOutcome{0, 0, 0, 0, 0, 32}));
    EXPECT_EQ(s.partner.condition, kHungry);
    EXPECT_EQ(s.partner.poop_level, 12);
    EXPECT_EQ(s.partner.weight, 18);
}

TEST(UseItem, EvolutionItemsNeedTheStageBelowTheTarget) {
    const needs::NeedsTables tables = care_tables();
    // Stages follow kind % 6, so kind 3 has stage 3, kind 7 stage 1 and kind 8 stage 2. The
    // outcome's value is the target kind when the partner evolves and the item code when it does
    // not. The fixed targets 63 to 65 lie outside the ten-kind tables, so those items must not
    // look up a stage.
    struct Case {
        std::uint8_t kind, item;
        std::uint8_t evolves, value;
    } cases[] = {
        {2, 71, 1, 3},     // target 3 has stage 3, the partner stage 2
        {3, 71, 0, 71},    // same stage: nothing
        {8, 72, 0, 72},    // target 8 (stage 2) from stage 2
        {7, 72, 1, 8},     // from stage 1
        {200, 72, 0, 72},  // partner beyond the table counts as stage 0
        {2, 73, 0, 73},    // beyond the item list
        {3, 125, 1, 64},   // fixed targets, no stage test
        {3, 126, 1, 63},  {3, 127, 1, 65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " item " << int(c.item));
        GameState s = partner_of(c.kind);
        const ItemUseOutcome out = use_item(s, tables, c.item);
        EXPECT_EQ(out.evolves, c.evolves);
        EXPECT_EQ(out.value, c.value);
        EXPECT_EQ(s.item_evolution_pending, c.evolves);
        // Using the item only announces the evolution through the pending flag and the outcome.
        // The kind itself must stay unchanged until something else carries the evolution out.
        EXPECT_EQ(s.partner.kind, c.kind);
    }
}

// ---- Food ----

TEST(FoodEntry, CoversTheFoodCodesOnly) {
    // Codes 38 to 70 make 33 rows, and 121 and 122 bring the total to 35. The loop then tries all
    // byte values, so neither a gap nor a stray row goes unnoticed.
    EXPECT_EQ(food_table().size(), 35u);
    for (int item = 0; item < 256; ++item) {
        const bool food = (item >= 38 && item <= 70) || item == 121 || item == 122;
        const auto entry = food_entry(static_cast<std::uint8_t>(item));
        ASSERT_EQ(entry.has_value(), food) << item;
        if (entry) {
            EXPECT_EQ(entry->item, item);
            EXPECT_EQ(entry->padding, 0);
        }
    }
    const FoodEntry e = *food_entry(67);
    EXPECT_EQ((std::array{e.energy, e.weight, e.lifetime, e.hp, e.mp, e.sick_chance}),
              (std::array<std::int16_t, 6>{35, 4, 3, 9999, 9999, 20}));
    const FoodEntry boost = *food_entry(47);
    EXPECT_EQ((std::array{boost.boost_flag, boost.boost_value, boost.boost_minutes}),
              (std::array<std::int16_t, 3>{63, 15, 6}));
}

TEST(FeedFood, AppliesTheRowWithItsCaps) {
    const needs::NeedsTables tables = care_tables();
    {
        // The favourite: energy 12 * 14 / 10 = 16 and two more happiness.
        GameState s = partner_of(4);
        s.partner.energy = 0;
        s.partner.happiness = 10;
        EXPECT_FALSE(feed_food(s, tables, 38));
        EXPECT_EQ(s.partner.energy, 16);
        EXPECT_EQ(s.partner.happiness, 12);
        EXPECT_EQ(s.partner.weight, 21);
        EXPECT_EQ(s.partner.poop_level, -1);
    }
    {
        // Kind 5 has favourite 66, so the same item gives its plain 12 energy and no extra
        // happiness. The cases below use this kind too, which keeps the favourite bonus out of
        // their numbers.
        GameState s = partner_of(5);
        s.partner.energy = 0;
        feed_food(s, tables, 38);
        EXPECT_EQ(s.partner.energy, 12);
        EXPECT_EQ(s.partner.happiness, 50);
    }
    // Each row starts close to one limit: weight stays within 1 to 99, energy stops at the kind's
    // cap of 100, and happiness and discipline stop at 100. Discipline of -150 stays as it is,
    // because feeding applies no lower limit to it.
    struct Case {
        std::uint8_t item;
        std::int16_t weight, happiness, discipline, energy, tiredness;
        std::int16_t want_weight, want_happiness, want_discipline, want_energy, want_tiredness;
    } cases[] = {
        {51, 98, 0, 0, 95, 0, 99, 0, 0, 100, 0},         // weight and energy caps
        {54, 2, 0, 0, 0, 0, 1, 0, 0, 33, 0},             // weight floor
        {48, 20, 99, -150, 0, 0, 23, 100, -150, 30, 0},  // happiness cap, no floor on discipline
        {45, 20, 0, 99, 0, 3, 22, 0, 100, 19, 3},
        {43, 20, 0, 0, 0, 30, 21, 0, 0, 9, 0},  // tiredness not below 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.item));
        GameState s = partner_of(5);
        s.partner.weight = c.weight;
        s.partner.happiness = c.happiness;
        s.partner.discipline = c.discipline;
        s.partner.energy = c.energy;
        s.partner.tiredness = c.tiredness;
        feed_food(s, tables, c.item);
        EXPECT_EQ(s.partner.weight, c.want_weight);
        EXPECT_EQ(s.partner.happiness, c.want_happiness);
        EXPECT_EQ(s.partner.discipline, c.want_discipline);
        EXPECT_EQ(s.partner.energy, c.want_energy);
        EXPECT_EQ(s.partner.tiredness, c.want_tiredness);
    }
    {
        // Stats, boosts and lifetime.
        GameState s = partner_of(5);
        s.partner.offense = 995;
        s.partner.max_hp = 9950;
        s.partner.hp = 9000;
        s.partner.max_mp = 100;
        s.partner.mp = 50;
        // A boost is already running, so the first meal shows that food without a boost of its own
        // clears the flag, value and timer instead of leaving the old boost in place.
        s.partner.train_boost_flag = 9;
        s.partner.train_boost_value = 9;
        feed_food(s, tables, 46);
        EXPECT_EQ(s.partner.offense, 999);
        EXPECT_EQ(s.partner.defense, 10);
        EXPECT_EQ(s.partner.max_hp, 9999);
        EXPECT_EQ(s.partner.max_mp, 200);
        EXPECT_EQ(s.partner.train_boost_flag, 0);
        EXPECT_EQ(s.partner.train_boost_value, 0);
        EXPECT_EQ(s.partner.train_boost_timer, 0);
        // This meal must come after item 46, which raised the maxima to 9999 and 200. Its 9999 HP
        // and MP are cut at those new maxima; with the old MP maximum of 100 the expected 200
        // could not be reached.
        feed_food(s, tables, 67);
        EXPECT_EQ(s.partner.hp, 9999);
        EXPECT_EQ(s.partner.mp, 200);
        EXPECT_EQ(s.partner.lifetime, 103);
        feed_food(s, tables, 41);
        EXPECT_EQ(s.partner.train_boost_flag, 41);
        EXPECT_EQ(s.partner.train_boost_value, 12);
        EXPECT_EQ(s.partner.train_boost_timer, 6 * 1200);
    }
}

TEST(FeedFood, SicknessByTheRowsChance) {
    const needs::NeedsTables tables = care_tables();
    // The percent draw is value * 100 / 32768, and the partner falls sick when it is below the
    // row's chance. For a chance of 20, 6553 gives 19 and 6554 gives 20. A chance of 0 never
    // passes, since even draw 0 is not below it.
    struct Case {
        std::uint8_t item;
        std::uint32_t condition;
        std::uint16_t value;
        bool sick;
        std::uint32_t want_condition;
    } cases[] = {
        {68, 0, 32767, true, kSick},     // 100 %
        {68, kSick, 0, false, kSick},    // already sick: not reported
        {68, kInjured, 0, true, kSick},  // sickness replaces the injury
        {67, 0, 6553, true, kSick},      // percent 19 < 20
        {67, 0, 6554, false, 0},         // percent 20
        {38, 0, 0, false, 0},            // no chance at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.item) << " " << c.value);
        GameState s = partner_of(5);
        s.partner.condition = c.condition;
        s.partner.injury_timer = 4;
        s.partner.times_being_sick = 2;
        s.rng = test::rng_state_for_value(c.value);
        EXPECT_EQ(feed_food(s, tables, c.item), c.sick);
        EXPECT_EQ(s.partner.condition, c.want_condition);
        // The tally counts new sicknesses. Feeding a partner that is already sick leaves it at 2,
        // although the sick flag is set afterwards.
        EXPECT_EQ(s.partner.times_being_sick, c.sick ? 3 : 2);
        if (c.sick) {
            EXPECT_EQ(s.partner.sickness_timer, 1);
        }
        if (c.sick && (c.condition & kInjured)) {
            EXPECT_EQ(s.partner.injury_timer, 0);
        }
    }
    GameState s = partner_of(5);
    // Through use_item the same sickness is reported in the first field of the outcome. Item 68
    // has a chance of 100 %, so the fixture's random state does not matter.
    EXPECT_EQ(use_item(s, tables, 68), (ItemUseOutcome{1, 0, 0, 0, 0, 68}));
}

TEST(FoodEffect, EndsHungerOnceEnergyReachesTheThreshold) {
    const needs::NeedsTables tables = care_tables();
    GameState s = partner_of(4);
    s.clock.hour = 9;
    s.partner.condition = kHungry | kSick;
    s.partner.starvation_timer = 77;
    // food_effect does not add the meal's energy itself. It judges the energy already in the
    // state, so here it is set by hand: 29 is one below the threshold, and then nothing may
    // change, not even the starvation timer.
    s.partner.energy = 29;
    GameState unchanged = s;
    EXPECT_FALSE(food_effect(s, tables, 38));
    EXPECT_EQ(s, unchanged);
    s.partner.energy = 30;
    EXPECT_TRUE(food_effect(s, tables, 38));
    EXPECT_EQ(s.partner.condition, kSick);
    EXPECT_EQ(s.partner.happiness, 55);
    EXPECT_EQ(s.partner.discipline, 51);
    EXPECT_EQ(s.partner.starvation_timer, 0);
    // Ending hunger also schedules the next one. At 9:00 kind 4 gets hour 12, three hours or 180
    // minutes away.
    EXPECT_EQ(s.partner.next_hunger_hour, 12);
    EXPECT_EQ(s.partner.food_level, 180);
    // Not hungry: a meal only spoils the mood, with no lower bound.
    s.partner.happiness = -99;
    // The earlier call cleared the hunger flag, so these two meals count as unwanted. Each takes 3
    // happiness and 2 discipline, which carries both past -100.
    s.partner.discipline = -99;
    EXPECT_FALSE(food_effect(s, tables, 38));
    EXPECT_FALSE(food_effect(s, tables, 38));
    EXPECT_EQ(s.partner.happiness, -105);
    EXPECT_EQ(s.partner.discipline, -103);
    // Not food: nothing.
    unchanged = s;
    EXPECT_FALSE(food_effect(s, tables, 14));
    EXPECT_EQ(s, unchanged);
}

// ---- Refusals ----

TEST(ItemReaction, RefusalsByItemDisciplineAndFavourite) {
    const needs::NeedsTables tables = care_tables();
    // These five items are refused even at full discipline, and the refusal leaves the scold flag
    // as it was.
    for (std::uint8_t item = 33; item <= 37; ++item) {
        GameState s = partner_of(4);
        s.partner.discipline = 100;
        s.scold_flag = 2;
        EXPECT_TRUE(item_reaction(s, tables, item));
        EXPECT_EQ(s.scold_flag, 2);
    }
    {
        GameState s = partner_of(4);
        // Discipline of -500 would lead to a refusal at any percent draw, so acceptance here can
        // only come from scold flag 2. The flag is used up in the process and returns to 0.
        s.partner.discipline = -500;
        s.scold_flag = 2;
        EXPECT_FALSE(item_reaction(s, tables, 0));
        EXPECT_EQ(s.scold_flag, 0);
    }
    // Discipline 100 never refuses a tool or medicine.
    for (std::uint32_t seed = 0; seed < 2000; ++seed) {
        GameState s = partner_of(5);
        s.partner.discipline = 100;
        // Multiplying by an odd constant modulo 2^32 gives 2000 different states spread over the
        // whole range, where the bare loop index would stay among small numbers.
        s.rng = seed * 2654435761u;
        ASSERT_FALSE(item_reaction(s, tables, 0)) << seed;
    }
    {
        // Discipline 0: the percent draw 50 is below 100 - (0 + 9).
        GameState s = partner_of(5);
        s.partner.discipline = 0;
        // The percent draw is the second one, so the state is set one step earlier. 16384 * 100 /
        // 32768 is 50, and a refusal raises the scold flag to 1.
        const std::uint32_t second = test::rng_state_for_value(16384);  // the percent draw: 50
        s.rng = test::rng_state_before(second);
        EXPECT_TRUE(item_reaction(s, tables, 0));
        EXPECT_EQ(s.scold_flag, 1);
    }
    // The limit lies between two neighbouring words: 3276 << 17 yields draw 6552, and 6552 * 5 /
    // 32768 is 0, while 3277 << 17 yields 6554 and so 1. Only 0 refuses the favourite.
    struct Case {
        std::uint32_t first_word;  // r1
        std::uint32_t condition;
        std::uint8_t item;
        bool refuses;
    } cases[] = {
        {3276u << 17, 0, 38, true},  // the one-in-five draw, favourite, not hungry
        {3277u << 17, 0, 38, false},
        {0, kHungry, 38, false},  // hungry partners eat their favourite
        {0, 0, 39, false},        // not the favourite
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.first_word);
        GameState s = partner_of(4);
        s.partner.condition = c.condition;
        s.partner.refused_fav_food = 7;
        s.rng = test::rng_state_before(c.first_word);
        EXPECT_EQ(item_reaction(s, tables, c.item), c.refuses);
        // A refused favourite sets the counter to 2. An accepted item clears the old 7, even when
        // it is not the favourite.
        EXPECT_EQ(s.partner.refused_fav_food, c.refuses ? 2 : 0);
        // Exactly one draw is taken in all four cases, also when the partner is hungry or the food
        // is no favourite. Skipping it there would change the random sequence that follows.
        EXPECT_EQ(s.rng, c.first_word);
    }
}

// ---- Distance ----

TEST(DistanceBand, BandsOfTwoAndAHalfAndThreeAndAHalfRadii) {
    // Squared distances are compared with squared whole-number limits. For radius 3 these are 7
    // (7.5 cut off) and 10 (10.5 cut off), hence 49 and 100. Below the near limit is band 2,
    // beyond the far one band 0, and both limits themselves belong to band 1. In the last row the
    // difference is 4000000000, more than a signed 32-bit number holds.
    struct Case {
        GroundPoint a, b;
        std::uint16_t radius;
        std::uint8_t band;
    } cases[] = {
        {{10, 0}, {0, 0}, 3, 1},  // exactly 10: far is 100, not beyond
        {{11, 0}, {0, 0}, 3, 0},
        {{0, 7}, {0, 0}, 3, 1},  // exactly 7: near is 49, not below
        {{0, -6}, {0, 0}, 3, 2},
        {{6, 8}, {0, 0}, 3, 1},                         // 6, 8: 100
        {{-5, 5}, {1, -1}, 3, 1},                       // 6 and 6: 72
        {{0, 0}, {0, 0}, 0, 1},                         // radius 0: neither below 0 nor beyond 0
        {{2000000000, 0}, {-2000000000, 0}, 60000, 0},  // far apart without wrapping
    };
    for (const Case& c : cases) {
        EXPECT_EQ(distance_band(c.a, c.b, c.radius), c.band)
            << c.a[0] << "," << c.a[1] << " to " << c.b[0] << "," << c.b[1] << " R " << c.radius;
    }
}

// ---- Battles ----

TEST(BattleOutcome, MoodTirednessAndTallies) {
    const needs::NeedsTables tables = care_tables();
    // A battle adds 5 tiredness, 7 when fleeing and none after a loss, plus 10 more in the rows
    // with MP 0. Happiness is held at -100 here, unlike after an unwanted meal. Discipline is held
    // within 0 to 100, so even a draw pulls 150 down to 100.
    struct Case {
        const char* what;
        BattleOutcome outcome;
        std::int16_t happiness, discipline, mp;
        std::int16_t want_happiness, want_discipline, want_tiredness, want_food_level, want_battles;
    } cases[] = {
        {"lost", BattleOutcome::Lost, -90, 10, 200, -100, 0, 0, 80, 0},
        {"fled", BattleOutcome::Fled, 50, 50, 200, 40, 44, 7, 65, 0},
        {"fled out of MP", BattleOutcome::Fled, 50, 50, 0, 40, 44, 17, 65, 0},
        {"won", BattleOutcome::Won, 99, 50, 200, 100, 50, 5, 65, 1},
        {"won out of MP", BattleOutcome::Won, 50, 50, 0, 52, 50, 15, 65, 1},
        {"won with MP 39 of 50", BattleOutcome::Won, 50, 50, 39, 52, 50, 5, 65, 1},
        {"won with MP 41 of 50", BattleOutcome::Won, 50, 50, 41, 52, 50, 5, 65, 1},
        {"draw", BattleOutcome::Draw, 50, 150, 200, 52, 100, 5, 65, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameState s = partner_of(4);
        s.partner.happiness = c.happiness;
        s.partner.discipline = c.discipline;
        // An MP of 200 stands for a full partner; the other rows use a maximum of 50, so that 0,
        // 39 and 41 are shares of 50.
        s.partner.max_mp = c.mp == 200 ? 200 : 50;
        s.partner.mp = c.mp;
        s.partner.food_level = 100;
        apply_battle_outcome(s, tables, c.outcome, 0);
        EXPECT_EQ(s.partner.happiness, c.want_happiness);
        EXPECT_EQ(s.partner.discipline, c.want_discipline);
        EXPECT_EQ(s.partner.tiredness, c.want_tiredness);
        EXPECT_EQ(s.partner.food_level, c.want_food_level);  // 15 for the battle (not after a loss), 20 for the time
        EXPECT_EQ(s.partner.battles, c.want_battles);
    }
    GameState s = partner_of(4);
    // All three values start outside or near their range. The outcome pulls energy down to the cap
    // of 100, raises weight to 1 and stops 98 + 5 tiredness at 100.
    s.partner.energy = 150;
    s.partner.weight = 0;
    s.partner.tiredness = 98;
    apply_battle_outcome(s, tables, BattleOutcome::Won, 0);
    EXPECT_EQ(s.partner.energy, 100);
    EXPECT_EQ(s.partner.weight, 1);
    EXPECT_EQ(s.partner.tiredness, 100);
}

TEST(BattleOutcome, ResultBytesByOutcomeAndHour) {
    const needs::NeedsTables tables = care_tables();
    // The hour is read after the battle's 20 minutes have been added, so a fight begun at 5:50 is
    // judged at 6:10. A loss or flight sets byte 2 to 1 and puts the low byte of the condition in
    // byte 1; flag 0x40 gives the same byte 1 without setting byte 2.
    struct Case {
        BattleOutcome outcome;
        std::int16_t hour, minute;
        std::uint32_t flags;
        std::uint32_t want;
    } cases[] = {
        {BattleOutcome::Won, 5, 50, 0, 0x000201},    // ends at 6:10: byte 1 = 2, byte 0 = 1
        {BattleOutcome::Won, 16, 0, 0, 0x000001},    // 16:20: byte 0 = 1
        {BattleOutcome::Draw, 20, 30, 0, 0x000101},  // 20:50
        {BattleOutcome::Won, 20, 50, 0, 0x000000},   // 21:10: both 0
        {BattleOutcome::Won, 10, 0, 0, 0x000000},
        {BattleOutcome::Won, 5, 50, 0x40, 0x004400},  // flag: the condition's low byte instead
        {BattleOutcome::Lost, 5, 50, 0, 0x014400},
        {BattleOutcome::Fled, 12, 0, 0, 0x014400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.outcome) << " at " << c.hour << ":" << c.minute);
        GameState s = partner_of(4);
        s.partner.condition = 0x144;  // sick and hungry; bit 8 of the word is not in the byte
        s.clock.hour = c.hour;
        s.clock.minute = c.minute;
        EXPECT_EQ(apply_battle_outcome(s, tables, c.outcome, c.flags), c.want);
    }
    // Bytes are counted from the least significant one: byte 2 of 0x014400 is 0x01 and byte 1 is
    // 0x44.
    EXPECT_EQ(result_byte(0x014400, 2), 1);
    EXPECT_EQ(result_byte(0x014400, 1), 0x44);
}

TEST(AdvanceBattleTime, TwentyMinutesAcrossHourDayAndYear) {
    const needs::NeedsTables tables = care_tables();
    // An hour has 1200 frames and a minute 20, so the battle adds 400. From 23:50 the sum is 28600
    // + 400 = 29000, and taking off the day's 28800 leaves 200. Days run from 0 to 29, and year 99
    // is followed by year 0.
    struct Case {
        std::int16_t day, hour, minute;
        std::uint8_t year;
        std::int16_t want_day, want_hour, want_minute;
        std::uint8_t want_year;
        std::uint16_t want_frame;
    } cases[] = {
        {3, 10, 0, 0, 3, 10, 20, 0, 10 * 1200 + 400},
        {3, 10, 40, 0, 3, 11, 0, 0, 11 * 1200},
        {3, 23, 50, 0, 4, 0, 10, 0, 200},
        {29, 23, 50, 4, 0, 0, 10, 5, 200},
        {29, 23, 50, 99, 0, 0, 10, 0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "day " << c.day << " " << c.hour << ":" << c.minute);
        GameState s = partner_of(4);
        s.clock.day = c.day;
        s.clock.hour = c.hour;
        s.clock.minute = c.minute;
        s.clock.year = c.year;
        // The frame must agree with hour and minute before the call, since the expected value is
        // the same moment 400 frames later.
        s.clock.frame = static_cast<std::uint16_t>(c.hour * 1200 + c.minute * 20);
        advance_battle_time(s, tables);
        EXPECT_EQ(s.clock.day, c.want_day);
        EXPECT_EQ(s.clock.hour, c.want_hour);
        EXPECT_EQ(s.clock.minute, c.want_minute);
        EXPECT_EQ(s.clock.year, c.want_year);
        EXPECT_EQ(s.clock.frame, c.want_frame);
    }
}

TEST(AdvanceBattleTime, HourlyCountersHungerAndPoop) {
    const needs::NeedsTables tables = care_tables();
    GameState s = partner_of(4);
    s.clock.hour = 10;
    // Twenty minutes from 10:40 reach 11:00, so the hourly step runs once and the counters for
    // sleep, sickness and injury each go up by 1. A lifetime of 0 stays at 0.
    s.clock.minute = 40;
    s.partner.condition = kSleepy | kSick | kInjured | kHungry | kNeedsPoop;
    s.partner.lifetime = 0;
    // The battle takes 40 off this timer, so it lands exactly on 0, which already counts as
    // starved. Energy of 29 is below the threshold of 30 and turns that into a care mistake.
    s.partner.starvation_timer = 40;
    s.partner.energy = 29;
    s.partner.pooping_timer = 500;
    s.partner.food_level = 5;
    s.partner.poop_level = 5;
    EXPECT_EQ(advance_battle_time(s, tables), s.partner.condition);
    const game_state::Partner& p = s.partner;
    EXPECT_EQ(p.lifetime, 0);
    EXPECT_EQ(
        (std::array{p.sickness_counter, p.missed_sleep_hours, p.sickness_tries, p.sickness_timer, p.injury_timer}),
        (std::array<std::int16_t, 5>{1, 1, 1, 1, 1}));
    EXPECT_EQ(p.starvation_timer, 0);
    EXPECT_EQ(p.care_mistakes, 1);  // starved with energy below the threshold
    EXPECT_EQ(p.pooping_timer, 100);
    // While hunger or a poop is already pending, its countdown stands still. The next state has
    // neither flag, and there the same two values drop by 20 and by 2.
    EXPECT_EQ(p.food_level, 5);
    EXPECT_EQ(p.poop_level, 5);

    // Within the hour, without needs: only the countdowns.
    GameState t = partner_of(4);
    t.clock.minute = 0;
    t.partner.condition = kSleepy;
    t.partner.food_level = 5;
    t.partner.poop_level = 5;
    advance_battle_time(t, tables);
    EXPECT_EQ(t.partner.sickness_counter, 0);
    EXPECT_EQ(t.partner.lifetime, 100);
    EXPECT_EQ(t.partner.food_level, -15);
    EXPECT_EQ(t.partner.poop_level, 3);

    // Starving with enough energy is no care mistake.
    GameState u = partner_of(4);
    u.partner.condition = kHungry;
    u.partner.starvation_timer = 10;
    u.partner.energy = 30;
    advance_battle_time(u, tables);
    // The timer may go below 0 and is not reset: 10 - 40 = -30. Energy of 30 meets the threshold,
    // so no mistake is counted.
    EXPECT_EQ(u.partner.starvation_timer, -30);
    EXPECT_EQ(u.partner.care_mistakes, 0);
}

}  // namespace
}  // namespace kq::partner
