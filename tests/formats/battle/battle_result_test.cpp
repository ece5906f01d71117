// The damage of a hit, the learned-move set, the partner's stat helpers, the
// gains after a won battle, the items a lost battle takes and the partner's
// command list.

#include "formats/battle/battle_result.hpp"

#include <algorithm>
#include <gtest/gtest.h>

#include "formats/battle/battle_aftermath.hpp"
#include "formats/battle/combat.hpp"
#include "formats/battle/move_techniques.hpp"
#include "formats/state/partner.hpp"
#include "support/battle_builder.hpp"
#include "support/psx_rng.hpp"

namespace kq::battle {
namespace {

// A creature type whose row names no attribute: every move is neutral (30).
constexpr std::uint16_t kNeutralType = 7;

// The spread value v gives r = (v * 21) >> 15; these give r = 0, 10, 20.
constexpr std::uint16_t kSpreadLow = 0, kSpreadMid = 15604, kSpreadHigh = 0x7fff;

// Each case lets the partner (0) or the enemy (1) strike once in a fresh battle. The expected
// figures follow one chain: h is the Offense minus the weighted Defense, clamped to -500..500; the
// hit is power + power x h / 500, scaled by affinity / 30 and by 90 + r percent. Jab with power
// 20, even stats and r = 0 gives 20 x 90 / 100 = 18; against the test type at r = 10 it gives 20 x
// 33 / 30 = 22.
TEST(Combat, DamageWeighsPowerAffinityAndSpread) {
    struct Case {
        const char* what;
        std::uint8_t attacker;
        std::int16_t offense;
        std::int16_t defense;
        std::uint16_t defender_type;
        std::uint8_t move;
        std::uint16_t spread;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"neutral, even stats: the power", 1, 100, 100, kNeutralType, test::kMoveJab, kSpreadMid, 20},
        {"spread low end 90 percent", 1, 100, 100, kNeutralType, test::kMoveJab, kSpreadLow, 18},
        {"spread high end 110 percent", 1, 100, 100, kNeutralType, test::kMoveJab, kSpreadHigh, 22},
        {"Offense 999 on Defense 0: h clamped at 500, twice the power", 0, 999, 0, kNeutralType, test::kMoveJab,
         kSpreadMid, 40},
        {"h clamped at -500: nothing left, at least 1", 0, 0, 999, kNeutralType, test::kMoveJab, kSpreadMid, 1},
        {"affinity 10 + 11 + 12 against the test type", 1, 100, 100, test::kTestType, test::kMoveJab, kSpreadMid, 22},
        {"the hold move weighs 3/10 of the Defense: 30 + 30 x 70 / 500", 1, 100, 100, kNeutralType, test::kMoveHold,
         kSpreadMid, 34},
    };
    for (const Case& c : cases) {
        Battle b = test::test_battle(1);
        b.fighters[c.attacker].offense = c.offense;
        // With a single enemy the fighters are 0 and 1, so the exclusive or turns either attacker
        // into its opponent.
        Fighter& d = b.fighters[c.attacker ^ 1];
        d.defense = c.defense;
        d.creature_type = c.defender_type;
        // The state is chosen so that the next value drawn is the case's spread, which allows an
        // exact comparison.
        RngCell rng{test::rng_state_for_value(c.spread)};
        const Result<std::int32_t> got = combat::damage(b, c.attacker, c.attacker ^ 1, c.move, rng);
        ASSERT_TRUE(got) << c.what;
        EXPECT_EQ(*got, c.expected) << c.what;
    }
}

// An enemy's finisher takes a random variation before the spread, so it is held against bounds
// over many seeds. The partner's is scaled by finisher_power and is compared exactly.
TEST(Combat, FinisherDamageVariesForEnemiesAndGrowsWithThePartnersPower) {
    // c = 30, power 200 + Offense 100: 300 before the variation.
    Battle b = test::test_battle(1);
    // Both sides get the neutral type because the enemy strikes first and the partner later;
    // affinity then drops out of both halves.
    for (Fighter& f : b.fighters) f.creature_type = kNeutralType;
    std::int32_t low = 9999, high = 0;
    for (std::uint32_t seed = 0; seed < 4000; ++seed) {
        // The unsigned product wraps at 32 bits and scatters neighbouring seeds over the whole
        // range of states.
        RngCell rng{seed * 2654435761u};
        // The copy reads the variation ahead of time while rng stays where damage() must start.
        // The largest draw, 32767, gives r = 100, so the variation runs from 100 to 200 percent.
        RngCell peek = rng;
        const std::int32_t r = (std::int32_t{peek.next()} * 101) >> 15;
        const Result<std::int32_t> d = combat::damage(b, 1, 0, test::kMoveFinisher, rng);
        ASSERT_TRUE(d);
        // 100 + r percent, then the 90..110 percent spread.
        EXPECT_GE(*d, 300 * (100 + r) / 100 * 90 / 100);
        // For r = 50 the varied hit is 450 and the bounds are 405 and 495. Over every r the
        // results can run from 270 to 660.
        EXPECT_LE(*d, 300 * (100 + r) / 100 * 110 / 100);
        low = std::min(low, *d);
        high = std::max(high, *d);
    }
    EXPECT_LT(low, 300);   // near 100 % with a low spread
    EXPECT_GT(high, 600);  // near 200 % with a high spread

    // The partner's: finisher_power 80 doubles it; 40 or less leaves it.
    for (const auto& [power, expected] : {std::pair{80u, 600}, std::pair{40u, 300}}) {
        // The mid spread is exactly 100 percent, so the scale shows directly: 300 x 80 / 40 = 600,
        // while 40 gives a factor of one.
        b.finisher_power = power;
        RngCell rng{test::rng_state_for_value(kSpreadMid)};
        EXPECT_EQ(combat::damage(b, 0, 1, test::kMoveFinisher, rng).value(), expected) << power;
    }
    RngCell rng{1};
    // Fighter 2 lies past the partner and the one enemy, and such an index must come back as an
    // error, not as a damage value.
    EXPECT_FALSE(combat::damage(b, 0, 2, test::kMoveJab, rng));
}

// Moves 44 and 48 are learnt as a pair, and so are 55 and 57: naming either one sets both bits.
// Other ids in the table set just their own.
TEST(Combat, LearnMoveKeepsThePairsTogetherAndRefusesIdsPastTheSet) {
    struct Case {
        std::uint8_t id;
        std::vector<std::uint8_t> bits;
    };
    const Case cases[] = {{3, {3}}, {44, {44, 48}}, {48, {44, 48}}, {55, {55, 57}}, {57, {55, 57}}, {63, {63}}};
    for (const Case& c : cases) {
        combat::LearnedSet set{};
        ASSERT_TRUE(combat::learn_move(set, c.id)) << int{c.id};
        // All 64 bits are compared, so a stray extra bit fails the case just as a missing one
        // does.
        for (std::uint8_t m = 0; m < 64; ++m) {
            const bool want = std::find(c.bits.begin(), c.bits.end(), m) != c.bits.end();
            EXPECT_EQ(combat::knows_move(set, m), want) << int{c.id} << " bit " << int{m};
        }
    }
    // 64 is the first id past the two 32-bit words. Both words start non-zero, so the last check
    // shows that a refusal leaves the whole set as it was.
    combat::LearnedSet set{1, 2};
    const Status refused = combat::learn_move(set, 64);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find("64"), std::string::npos);
    EXPECT_EQ(set, (combat::LearnedSet{1, 2}));
}

// The caps are upper limits only: 9999 for HP and MP, 999 for the rest. A value on its cap stays,
// and the negative Brains passes through unchanged.
TEST(PartnerStats, CapStatsAndCodesInRange) {
    game_state::Partner p;
    p.max_hp = 12000;
    p.max_mp = 9999;
    p.offense = 1000;
    p.defense = 999;
    p.speed = 5000;
    p.brains = -3;
    partner::cap_stats(p);
    EXPECT_EQ(p.max_hp, 9999);
    EXPECT_EQ(p.max_mp, 9999);
    EXPECT_EQ(p.offense, 999);
    EXPECT_EQ(p.defense, 999);
    EXPECT_EQ(p.speed, 999);
    EXPECT_EQ(p.brains, -3);

    const std::vector<std::uint8_t> list{45, 46, 60, 54, 55, 255, 50};
    // The range is nine codes long from its first code, here 46..54: 45 and 55 are the neighbours
    // left out. The result keeps the order of the list, so 54 comes before 50.
    EXPECT_EQ(partner::collect_codes_in_range(list, 46), (std::vector<std::uint8_t>{46, 54, 50}));
    // The end of this range, 258, does not fit in a byte. Wrapped to 2 it would leave the range
    // empty and lose code 255.
    EXPECT_EQ(partner::collect_codes_in_range(list, 250), (std::vector<std::uint8_t>{255}));
}

// The two lookups treat an unknown id differently: record() gives nothing for type 200, while
// cost() answers 0 for move 200, so a caller cannot tell that from a free move.
TEST(MoveTechniques, AnswerTheCareRulesFromTheMoveTable) {
    const move_techniques::MoveTechniques t(test::battle_move_table());
    const auto row = t.record(test::kTestType);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->id(1), test::kMoveSlam);
    EXPECT_EQ(row->range_byte(), 0);
    EXPECT_FALSE(t.record(200));
    EXPECT_EQ(t.cost(test::kMoveSlam), 40);
    EXPECT_EQ(t.cost(200), 0);
}

// Learn chances of 100 percent take luck out of the tests, so whether a move is learnt depends on
// the rules alone. The four factors differ, so each gain shows which one was used.
battle_result::ResultTables result_tables() {
    battle_result::ResultTables t;
    t.opponent_factors = {1, 2, 3, 4};
    for (auto& row : t.learn_chances) row = {100, 100, 100};
    return t;
}

battle_result::Stats all(std::int16_t v) { return {v, v, v, v, v, v}; }

// A gain is f x U / (10 x P) rounded up, with P the partner's stat, U the opponent's and f the
// factor for the number of opponents. Entry 0 of the stats is the partner; the opponents follow.
TEST(StatGains, OpponentFactorsAndTheRoundedUpQuotient) {
    // Partner stats 10, opponents 100: the gain is f x 100 / 100 = f.
    const auto tables = result_tables();
    const auto moves = test::battle_move_table();
    // The table holds four factors, so five or seven opponents use the last one.
    for (const auto& [opponents, factor] : {std::pair{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {7, 4}}) {
        battle_result::GainInput in;
        in.stats.push_back(all(10));
        // The further opponents have 50 to show that stats are not summed: three opponents give 3
        // x 100 / 100 = 3, where a sum of 200 would give 6.
        for (int k = 0; k < opponents; ++k) in.stats.push_back(all(k == 0 ? 100 : 50));
        battle_result::GainPartner partner;
        std::uint32_t rng = 77;
        const auto r = battle_result::stat_gains(in, *moves, tables, partner, rng);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->gains, all(static_cast<std::int16_t>(factor))) << opponents;
    }
    // Equal stats: (10 x 10 + 2 x 10 - 1) / 100 = 1, never 0.
    battle_result::GainInput in;
    in.stats = {all(10), all(10), all(3)};
    battle_result::GainPartner partner;
    std::uint32_t rng = 5;
    EXPECT_EQ(battle_result::stat_gains(in, *moves, tables, partner, rng)->gains, all(1));
}

// Without opponents the first gains are 0, yet their draws are still made. The generator's end
// state is therefore part of the result, and dropping the idle draws would shift every later
// random event.
TEST(StatGains, NoOpponentStepsOnceAStatThenTheSecondChances) {
    const auto moves = test::battle_move_table();
    battle_result::GainInput in;
    in.stats = {all(50)};
    battle_result::GainPartner partner;
    std::uint32_t rng = 1234, expected = 1234;
    for (int k = 0; k < 12; ++k) game_state::psx_rand(expected);
    const auto r = battle_result::stat_gains(in, *moves, result_tables(), partner, rng);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->gains, all(0));
    EXPECT_EQ(rng, expected) << "six unused draws and six second chances of 0";

    // A lost HP span of 100 % and tallies of 10 make every second chance sure.
    in.span_start = 100;
    in.span_end = 0;
    in.span_max = 100;
    in.tally_a = in.tally_b = in.tally_c = 10;
    EXPECT_EQ(battle_result::stat_gains(in, *moves, result_tables(), partner, rng)->gains, all(1));

    // Even the partner's own entry is missing now, and the call must report an error because there
    // is nothing to compute from.
    in.stats.clear();
    EXPECT_FALSE(battle_result::stat_gains(in, *moves, result_tables(), partner, rng));
}

// The partner record is passed in and updated, so the second half builds on it: its learned set
// decides what is skipped and its drop_block decides whether items fall.
TEST(StatGains, LearnsOnlyMovesOfTheTypesSpecialtiesAndDrops) {
    // The test changes drop entries, so it works on its own copy of the builder's table.
    auto table = std::make_shared<moves::MoveTable>(*test::battle_move_table());
    table->type_moves[6][21] = 33;   // item
    table->type_moves[6][22] = 100;  // chance
    battle_result::GainInput in;
    in.stats = {all(10), all(10)};
    in.partner_type = test::kTestType;  // specialties 0, 1, 2
    in.opponent_types = {6};

    // Cheap has specialty 3: never learnt, whatever the table says.
    in.seen_moves = {test::kMoveCheap, test::kMoveCheap};
    battle_result::GainPartner partner;
    std::uint32_t rng = 9;
    auto r = battle_result::stat_gains(in, *table, result_tables(), partner, rng);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->learned);
    EXPECT_EQ(partner.learned, (combat::LearnedSet{0, 0}));
    // A chance of 100 makes the drop certain. The single opponent fills entry 0, and entry 1 keeps
    // its default value.
    EXPECT_EQ(r->drops[0], (battle_result::Drop{true, 33}));
    EXPECT_EQ(r->drops[1], (battle_result::Drop{}));

    // Slam (specialty 1) is learnt; a move already known is skipped; 255 ends the list.
    in.seen_moves = {test::kMoveJab, test::kMoveSlam, 255, test::kMoveCall};
    // Jab is marked as known so that the search must move on to Slam. The learned set checked
    // below would also show an extra bit if the search ran past 255 to the last move.
    partner.learned = {1u << test::kMoveJab, 0};
    partner.drop_block = 0x8f;
    r = battle_result::stat_gains(in, *table, result_tables(), partner, rng);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->learned);
    EXPECT_EQ(r->learned_move, test::kMoveSlam);
    EXPECT_EQ(partner.learned[0], (1u << test::kMoveJab) | (1u << test::kMoveSlam));
    EXPECT_EQ(r->drops[0], (battle_result::Drop{})) << "drops blocked";
}

// The mark is the hundred reached after the gain, up to 500, and crossed tells whether this gain
// reached it: 98 + 2 gives mark 100, crossed, while 100 + 1 gives the same mark, not crossed. The
// top bonus is 5 from 700 and 20 at 999, so 695 + 4 = 699 still has none.
TEST(StatGains, BrainsMilestones) {
    struct Case {
        std::int16_t brains;
        std::int16_t gain;
        std::int16_t mark;
        bool crossed;
        std::uint8_t top;
        bool top_crossed;
    };
    const Case cases[] = {
        {40, 1, 0, false, 0, false},    {98, 2, 100, true, 0, false},    {100, 1, 100, false, 0, false},
        {499, 1, 500, true, 0, false},  {695, 4, 500, false, 0, false},  {696, 4, 500, false, 5, true},
        {998, 1, 500, false, 20, true}, {999, 0, 500, false, 20, false},
    };
    const auto moves = test::battle_move_table();
    for (const Case& c : cases) {
        battle_result::GainInput in;
        // U = 10 x P x g makes the quotient exactly g.
        const auto u = static_cast<std::int16_t>(c.gain == 0 ? 1 : 10 * c.brains * c.gain);
        // With one opponent the factor is 1, so for Brains 98 and gain 2 the opponent gets 1960,
        // and 1960 / 980 is exactly 2. At 999 the quotient would round up to 1, but no room is
        // left and the gain is 0.
        in.stats = {all(1), all(1)};
        in.stats[0][battle_result::kBrains] = c.brains;
        in.stats[1][battle_result::kBrains] = u;
        battle_result::GainPartner partner;
        std::uint32_t rng = 3;
        const auto r = battle_result::stat_gains(in, *moves, result_tables(), partner, rng);
        ASSERT_TRUE(r);
        // The row's marks only make sense for the intended gain, so a different gain stops the
        // test here.
        ASSERT_EQ(r->gains[battle_result::kBrains], c.gain) << c.brains;
        EXPECT_EQ(r->hundred_mark, c.mark) << c.brains;
        EXPECT_EQ(r->hundred_crossed, c.crossed) << c.brains;
        EXPECT_EQ(r->top_bonus, c.top) << c.brains;
        EXPECT_EQ(r->top_crossed, c.top_crossed) << c.brains;
    }
}

// Fills the first slots in order and sets the size to match. Each used slot gets its own index in
// names, a value that differs from the 255 of a cleared slot.
game_state::GameState bag_with(std::vector<std::pair<std::uint8_t, std::uint8_t>> slots) {
    game_state::GameState g;
    g.inventory.size = static_cast<std::uint8_t>(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        g.inventory.types[i] = slots[i].first;
        g.inventory.amounts[i] = slots[i].second;
        g.inventory.names[i] = static_cast<std::uint8_t>(i);
    }
    return g;
}

TEST(TakeRandomItems, ThreeSlotsLoseNothing) {
    game_state::GameState g = bag_with({{1, 5}, {2, 5}, {3, 5}});
    const game_state::GameState before = g;
    std::array<std::uint8_t, save::kPstatCount> pstats{};
    // The old count of 9 must be overwritten with 0: the entry holds the result of this call, not
    // a running total.
    pstats[200] = 9;
    std::array<std::uint8_t, 78> counts{};
    const std::uint8_t kinds[] = {1, 2, 3};
    EXPECT_EQ(take_random_items(g, counts, kinds, pstats), 0u);
    EXPECT_EQ(pstats[200], 0);
    EXPECT_EQ(g, before);
}

// One draw picks a slot, then up to 99 pieces leave every slot of that type. Only the drawn slot's
// share is credited. The first draw empties the eight slots of 5 and leaves 51 and 21 in the first
// two; the second clears both.
TEST(TakeRandomItems, EmptiesEveryShareOfTheDrawnTypeAndCreditsTheFirstKind) {
    // Ten slots of type 7: three draws, but two empty the bag.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> slots(10, {7, 5});
    slots[0].second = 150;
    slots[1].second = 120;
    game_state::GameState g = bag_with(slots);
    // The first draw picks slot 2 (amount 5): (6554 x 10) >> 15 = 2.
    g.rng = test::rng_state_for_value(6554);
    // The copy replays the generator to find which of the two remaining slots the second draw
    // hits. The credit is then 5 + 51 = 56 or 5 + 21 = 26.
    std::uint32_t peek = g.rng;
    game_state::psx_rand(peek);
    const std::size_t second = (std::size_t{game_state::psx_rand(peek)} * 2) >> 15;  // slot 0 or 1 remains
    std::array<std::uint8_t, save::kPstatCount> pstats{};
    std::array<std::uint8_t, 2> counts{};
    const std::uint8_t kinds[] = {7, 7, 8};  // the third lies past the counts
    // The result counts all three draws, although the bag is already empty when the third comes.
    EXPECT_EQ(take_random_items(g, counts, kinds, pstats), 3u);
    EXPECT_EQ(pstats[200], 3);
    EXPECT_EQ(counts[0], 5 + (second == 0 ? 51 : 21));
    EXPECT_EQ(counts[1], 0);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(g.inventory.types[i], 255) << i;
        EXPECT_EQ(g.inventory.names[i], 255) << i;
        EXPECT_EQ(g.inventory.amounts[i], 0) << i;
    }

    // The credit saturates and stops at 99.
    g = bag_with(std::vector<std::pair<std::uint8_t, std::uint8_t>>(4, {8, 90}));
    // 200 + 90 = 290 does not fit in a byte; wrapped it would be 34, which is below the limit and
    // would go unnoticed.
    counts = {200, 0};
    const std::uint8_t eight[] = {8};
    EXPECT_EQ(take_random_items(g, counts, eight, pstats), 1u);
    EXPECT_EQ(counts[0], 99);
}

// The stat's hundreds pick one of five sets: negative values use the first and anything from 500
// the last. Every list starts with 11 and 1 and ends with 3.
TEST(CommandList, BySetOfTheStatsHundreds) {
    struct Case {
        std::array<std::uint8_t, 5> sets;
        std::int16_t stat;
        std::array<std::uint8_t, 3> slots;
        std::vector<std::uint8_t> expected;
    };
    const std::array<std::uint8_t, 5> a{3, 4, 5, 7, 9};
    const std::array<std::uint8_t, 5> b{8, 0, 3, 3, 3};
    const std::array<std::uint8_t, 3> full{46, 47, 48};
    // The 255 marks an empty slot. It takes command 9 out of the list, while 10 and 8 from the
    // outer slots stay.
    const std::array<std::uint8_t, 3> gaps{46, 255, 48};
    const Case cases[] = {
        {a, 0, full, {11, 1, 3}},
        {a, -150, full, {11, 1, 3}},
        {a, 150, full, {11, 1, 2, 3}},
        {a, 250, full, {11, 1, 4, 2, 3}},
        {a, 350, full, {11, 1, 7, 5, 4, 2, 3}},
        {a, 450, gaps, {11, 1, 7, 6, 5, 10, 8, 3}},
        {a, 500, full, {11, 1, 7, 6, 5, 10, 9, 8, 3}},
        {a, 999, gaps, {11, 1, 7, 6, 5, 10, 8, 3}},
        {b, 0, full, {11, 1, 7, 6, 5, 4, 2, 3}},
        {b, 100, full, {11, 1, 7, 6, 5, 3}},
    };
    for (const Case& c : cases) {
        BattleTables t;
        t.command_sets = c.sets;
        EXPECT_EQ(command_list(t, c.stat, c.slots), c.expected) << c.stat;
    }
}

}  // namespace
}  // namespace kq::battle
