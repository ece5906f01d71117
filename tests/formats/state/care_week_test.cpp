// A week of game time driven through the care rules with a fixed seed:
// two meals a day, a pile on the ground at noon and the toilet at night,
// three battles a day, a spoilt snack that makes the partner sick, a medicine
// offered every hour until it is taken, the favourite food offered between
// meals and a restorative offered once. The expected values were worked out
// separately from the rules, step by step.

#include <gtest/gtest.h>

#include "formats/state/partner.hpp"
#include "formats/state/poop.hpp"

namespace kq::partner {
namespace {

using game_state::GameState;

needs::NeedsTables week_tables() {
    needs::NeedsTables t;
    t.kinds.records.resize(6);
    needs::KindRecord& r = t.kinds.records[5];
    r.hunger_hours = {8, 17, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    r.energy_cap = 100;
    r.hunger_threshold = 30;
    r.energy_burn = 2;
    r.poop_level_reset = 12;
    r.poop_size = 8;
    r.favourite_food = 45;
    r.class_byte = 1;
    r.starting_weight = 20;
    t.stages = {0, 1, 2, 3, 3, 3};
    return t;
}

GameState week_start() {
    GameState s;
    game_state::Partner& p = s.partner;
    p.kind = 5;
    p.max_hp = 300;
    p.hp = 300;
    p.max_mp = 100;
    p.mp = 0;
    p.offense = p.defense = p.speed = p.brains = 100;
    p.happiness = 50;
    p.discipline = 50;
    p.energy = 10;
    p.weight = 20;
    p.lifetime = 360;
    p.next_hunger_hour = 8;
    p.food_level = 480;
    p.poop_level = 12;
    p.pooping_timer = -1;
    p.starvation_timer = -1;
    s.clock.hour = 0;
    s.clock.minute = 0;
    s.clock.frame = 0;
    s.tamer_level = 3;
    s.rng = 20260101;
    s.inventory.size = 30;
    for (const auto& [item, count] :
         {std::pair<std::uint8_t, std::uint8_t>{50, 20}, {68, 1}, {14, 1}, {45, 1}, {0, 1}}) {
        EXPECT_TRUE(s.inventory.add_item(item, count));
    }
    return s;
}

// The feeding system's order for one offer.
void offer(GameState& s, const needs::NeedsTables& tables, std::uint8_t item) {
    if (item_reaction(s, tables, item)) return;
    use_item(s, tables, item);
    s.inventory.remove_item(item, 1);
    food_effect(s, tables, item);
}

TEST(CareWeek, SevenDaysOfMealsPoopAndBattles) {
    const needs::NeedsTables tables = week_tables();
    GameState s = week_start();
    std::vector<std::uint32_t> results;
    for (int day = 0; day < 7; ++day) {
        for (int slot = 0; slot < 72; ++slot) {
            ASSERT_EQ(s.clock.day, day);
            const int h = s.clock.hour, m = s.clock.minute;
            if (m == 0 && (h == 8 || h == 17)) {
                // The partner turns hungry as the needs would have it at its hunger hours.
                s.partner.condition |= kHungry;
                s.partner.starvation_timer = 180;
                offer(s, tables, 50);
            }
            if (day == 2 && h == 9 && m == 0) offer(s, tables, 68);
            if ((day > 2 || h >= 11) && day >= 2 && m == 0 && (s.partner.condition & kSick) != 0 &&
                s.inventory.count_of(14) > 0) {
                offer(s, tables, 14);
            }
            if (day == 4 && h == 15 && m == 0) offer(s, tables, 45);
            if (day == 5 && h == 9 && m == 0) offer(s, tables, 0);
            if (h == 12 && m == 0) {
                s.partner.condition |= kNeedsPoop;
                poop::drop_pile(s, tables, 3, 20, 20, 1500);
                poop::after_ground_poop(s, tables);
            }
            if (h == 22 && m == 0) {
                s.partner.condition |= kNeedsPoop;
                poop::after_toilet(s, tables);
            }
            if (h == 10 && m == 0) {
                results.push_back(apply_battle_outcome(s, tables, BattleOutcome::Won, 0));
            } else if (h == 14 && m == 0) {
                results.push_back(apply_battle_outcome(s, tables, BattleOutcome::Fled, 0));
            } else if (h == 20 && m == 0) {
                results.push_back(apply_battle_outcome(s, tables, BattleOutcome::Lost, 0));
            } else {
                advance_battle_time(s, tables);
            }
        }
    }

    game_state::Partner want = week_start().partner;
    want.happiness = -98;
    want.discipline = 2;
    want.tiredness = 100;
    want.energy = 100;
    want.weight = 52;
    want.lifetime = 192;
    want.food_level = 480;
    want.next_hunger_hour = 8;
    want.poop_level = 0;
    want.pooping_timer = -1;
    want.starvation_timer = 0;
    want.care_mistakes = 7;
    want.battles = 7;
    want.sickness_tries = 24;
    want.sickness_timer = 0;
    want.times_being_sick = 1;
    want.virus = 7;
    want.condition = 0;
    EXPECT_EQ(s.partner, want);
    EXPECT_EQ(s.rng, 2387109643u);
    EXPECT_EQ(s.clock.day, 7);
    EXPECT_EQ(s.clock.hour, 0);
    EXPECT_EQ(s.clock.minute, 0);
    EXPECT_EQ(s.clock.frame, 0);
    EXPECT_EQ(s.tamer_level, 3);
    EXPECT_EQ(s.scold_flag, 1);
    EXPECT_EQ(s.inventory.count_of(50), 6);
    EXPECT_EQ(s.inventory.count_of(14), 0);
    EXPECT_EQ(s.inventory.count_of(0), 0);

    const std::array<std::array<std::uint8_t, 2>, 7> tiles = {
        {{21, 21}, {21, 20}, {20, 21}, {22, 21}, {22, 20}, {20, 20}, {21, 19}}};
    for (std::size_t i = 0; i < 100; ++i) {
        const game_state::Pile want_pile =
            i < tiles.size() ? game_state::Pile{3, tiles[i][0], tiles[i][1], 8} : game_state::Pile{};
        EXPECT_EQ(s.piles.piles[i], want_pile) << i;
    }
    EXPECT_EQ(s.piles.current, 0u);
    ASSERT_EQ(s.piles.pending_pile_positions.size(), tiles.size());
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(s.piles.pending_pile_positions[i], poop::tile_centre(tiles[i][0], tiles[i][1]));
    }

    // Won at 10:20 gives no daytime bytes; fled and lost flag byte 2 and,
    // while the partner was sick, carry the condition's low byte.
    std::vector<std::uint32_t> want_results;
    for (int day = 0; day < 7; ++day) {
        const std::uint32_t sick = day == 2 ? 0x4000 : 0;
        want_results.insert(want_results.end(), {0, 0x10000 | sick, 0x10000 | sick});
    }
    EXPECT_EQ(results, want_results);
}

}  // namespace
}  // namespace kq::partner
