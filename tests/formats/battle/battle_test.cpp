/*
 * Checks the battle state's small query functions: defaults, move lookup, targeting, living
 * fighters, outcome names and index validation. Most tests take a ready battle from the builder,
 * overwrite only the fields that matter, then compare the answer with a literal. The builder's
 * argument is one less than the length of the fighter list, so test_battle(2) holds fighters 0 to
 * 2.
 */
#include "formats/battle/battle.hpp"

#include <functional>
#include <gtest/gtest.h>

#include "support/battle_builder.hpp"

namespace kq::battle {
namespace {

// Zero is a usable fighter index, so a fresh target has to be 255 instead. A move code of 255
// likewise looks up to id 255.
TEST(Fighter, DefaultsAreThoseOfANewFighter) {
    const Fighter f;
    EXPECT_EQ(f.slot_effects, (std::array<std::int32_t, 4>{-1, -1, -1, -1}));
    EXPECT_EQ(f.effect_slot, -1);
    EXPECT_EQ(f.effect_instance, -1);
    EXPECT_EQ(f.status_claim, -1);
    EXPECT_EQ(f.target, 255);
    EXPECT_EQ(f.gauge, 100);
    EXPECT_EQ(f.move_codes, (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(f.phase, 255);
    EXPECT_EQ(f.pending_damage, 0);
    EXPECT_EQ(f.finisher_charge, 0);
    EXPECT_EQ(f.move_frames, 0);
    EXPECT_EQ(f.timer, 0);
    EXPECT_EQ(f.stun_frames, 0);
    EXPECT_EQ(f.flags, 0u);
}

TEST(Battle, MoveIdOfACode) {
    Battle b = test::test_battle(1);
    // Edits go into a copy that then replaces the battle's table, leaving the builder's own table
    // as it was.
    auto table = std::make_shared<moves::MoveTable>(*b.tables);
    table->type_moves[5][0] = 7;
    table->type_moves[5][14] = 33;
    table->type_moves[5][15] = 44;
    table->type_moves[60][14] = 90;
    // With 150 rows the last valid type is 149, so type 150 below tests the exact boundary.
    table->type_moves.resize(150);
    b.tables = table;
    struct Case {
        std::uint16_t type;
        std::uint8_t code;
        std::uint8_t id;
    } cases[] = {
        {5, 255, 255},  {5, 46, 7},   {5, 61, 44},  {5, 60, 33},  // code 60 of another type is an ordinary code
        {60, 60, 112},  {5, 45, 255}, {5, 62, 255}, {5, 0, 255}, {150, 46, 255},  // a type past the table
        {179, 46, 255},
    };
    for (const auto& c : cases) {
        Fighter f;
        f.creature_type = c.type;
        EXPECT_EQ(b.move_id(f, c.code), c.id) << "type " << c.type << " code " << int(c.code);
    }
    // Without tables the lookups still answer, with 255 and a default entry.
    Battle no_tables;
    EXPECT_EQ(no_tables.move_id(Fighter{}, 46), 255);
    EXPECT_EQ(no_tables.move(Fighter{}, 46), moves::MoveEntry{});
}

TEST(Battle, VersusOpponentIsTheOtherFighter) {
    Battle b = test::test_battle(1);
    b.versus = true;
    // Fighter 0 targets itself here, so an answer of 1 proves that versus ignores the stored
    // target. Outside versus the target comes back unchanged, even 255.
    b.fighters[0].target = 0;
    b.fighters[1].target = 255;
    EXPECT_EQ(b.opponent(0), 1);
    EXPECT_EQ(b.opponent(1), 0);
    b.versus = false;
    EXPECT_EQ(b.opponent(0), 0);
    EXPECT_EQ(b.opponent(1), 255);
}

TEST(Battle, ScaleAndLivingFighters) {
    Fighter f;
    f.creature_type = 113;
    EXPECT_EQ(fighter_scale(f), 6144);
    f.creature_type = 112;
    EXPECT_EQ(fighter_scale(f), 4096);

    Battle b = test::test_battle(3);
    b.fighters[1].pending_damage = 100;  // beaten, still draining
    b.fighters[2].hp = 0;
    b.fighters[2].pending_damage = 0;
    // The fighter asking is left out of its own list: 0 sees only 3, and 3 sees only 0.
    EXPECT_EQ(living_fighters(b, 0), (std::vector<std::uint8_t>{3}));
    EXPECT_EQ(living_fighters(b, 3), (std::vector<std::uint8_t>{0}));
}

TEST(Battle, OutcomeNames) {
    EXPECT_EQ(outcome_name(BattleOutcome::Lost), "Lost");
    EXPECT_EQ(outcome_name(BattleOutcome::Fled), "Fled");
    EXPECT_EQ(outcome_name(BattleOutcome::Won), "Won");
    EXPECT_EQ(outcome_name(BattleOutcome::Draw), "Draw");
    EXPECT_EQ(outcome_name(BattleOutcome::None), "None");
}

TEST(Battle, IndicesPastTheFighterListAreFaults) {
    struct Case {
        const char* what;
        std::function<void(Battle&)> edit;
        const char* message;  // nullptr: fine
    } cases[] = {
        {"a fresh battle", [](Battle&) {}, nullptr},
        {"a target of the last fighter", [](Battle& b) { b.fighters[0].target = 2; }, nullptr},
        {"a target past the list", [](Battle& b) { b.fighters[1].target = 3; },
         "Battle: fighter 1 targets index 3, past the fighter list of 3"},
        {"a finisher past the list", [](Battle& b) { b.finisher_fighter = 7; },
         "Battle: finisher fighter index 7 is past the fighter list of 3"},
        {"no fighters", [](Battle& b) { b.fighters.clear(); }, "Battle: the fighter list is empty"},
        {"versus with three", [](Battle& b) { b.versus = true; }, "Battle: a versus battle needs two fighters, not 3"},
    };
    for (const auto& c : cases) {
        // Each case gets a new battle, so one edit can't leak into the next.
        Battle b = test::test_battle(2);
        c.edit(b);
        const Status s = check_indices(b);
        if (c.message) {
            // The error is read only once the status is known to have failed.
            ASSERT_FALSE(s) << c.what;
            EXPECT_EQ(s.error().message, c.message) << c.what;
        } else {
            EXPECT_TRUE(s) << c.what;
        }
    }
}

}  // namespace
}  // namespace kq::battle
