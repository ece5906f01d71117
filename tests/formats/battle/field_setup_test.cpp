// The rules of a field battle's setup: the choice of fighters (scripted,
// the three-opponent limit, the flee ban and the bag's items, concave maps,
// a partner without a battle group), the opponents' class, the command
// layout, the setup records, the partner's stats for the fight and the bag
// look-up.

#include "formats/battle/field_setup.hpp"

#include <gtest/gtest.h>

namespace kq::battle {
namespace {

using Keys = std::vector<std::uint8_t>;

// Steps the generator by hand, wrapping modulo 2^32 through unsigned arithmetic. The tests compare
// the state left by choose_fighters with this one, which pins how many draws were made, whoever
// joined.
std::uint32_t after_steps(std::uint32_t state, int steps) {
    for (int i = 0; i < steps; ++i) state = state * 1103515245u + 12345u;
    return state;
}

// Kinds 1 and 2 in group 1, kind 3 in group 2, kind 4 without a group; every
// join chance `chance`, except group 1 meeting group 2 (index 1): `second`.
BattleTables tables(std::uint8_t chance, std::uint8_t second = 0) {
    // Every kind starts without a group, so a kind not set below, 4 among them, is ungrouped. The
    // fill of table_12 has to come before index 1 is set, or it would overwrite `second`.
    BattleTables t;
    t.type_bytes.fill(kNoGroup);
    t.type_bytes[1] = 1;
    t.type_bytes[2] = 1;
    t.type_bytes[3] = 2;
    t.table_12.fill(chance);
    t.table_12[1] = second;
    return t;
}

// The default kind 2 shares group 1 with the partner kind 1 that most tests use, so such a
// candidate meets `chance` and not `second`.
SetupCandidate on_screen(std::uint8_t key, std::uint8_t kind = 2, std::uint8_t blocked = 0) {
    return {1, 1, 0, blocked, key, kind};
}
// Differs from an on-screen kind 2 candidate only in the second field. Such a candidate lands in
// off_map and does not fight.
SetupCandidate off_screen(std::uint8_t key) { return {1, 0, 0, 0, key, 2}; }

// Key 255 in scripted_keys adds no fighter, so the list is key 1, then 5 and 7. The chance of 100
// would let candidates in if they drew, and the unchanged state of 99 shows that none did.
// Off-screen key 4 appears in both bystanders and off_map here, while an unscripted fight puts
// such a key in off_map alone.
TEST(ChooseFighters, ScriptedOpponentsFightAndTheOthersRunOrLeaveWithoutADraw) {
    ChoiceFlags flags{.scripted = 1, .scripted_keys = {5, 255, 7}, .talking_key = 3, .partner_kind = 1};
    const std::vector<SetupCandidate> candidates = {on_screen(3), off_screen(4), on_screen(5), on_screen(7)};
    std::uint32_t rng = 99;
    const FighterChoice c = choose_fighters(tables(100), flags, candidates, rng);
    EXPECT_EQ(c.fighters, (Keys{1, 5, 7}));
    EXPECT_EQ(c.bystanders, (Keys{3, 4})) << "the talking NPC too: the script named the fight";
    EXPECT_EQ(c.off_map, (Keys{4}));
    EXPECT_EQ(rng, 99u) << "no draw";
}

// Key 2 is the talking NPC and joins without a draw, then 4 and 5 each spend one draw and pass at
// chance 100. That makes three opponents, so 6 and 7 become bystanders with no draw. Candidate
// order therefore decides who gets the places.
TEST(ChooseFighters, TheTalkingNpcAndAtMostTwoMoreFight) {
    ChoiceFlags flags{.talking_key = 2, .partner_kind = 1};
    const std::vector<SetupCandidate> candidates = {on_screen(2), off_screen(3), on_screen(4),
                                                    on_screen(5), on_screen(6),  on_screen(7)};
    std::uint32_t rng = 7;
    const FighterChoice c = choose_fighters(tables(100), flags, candidates, rng);
    EXPECT_EQ(c.fighters, (Keys{1, 2, 4, 5}));
    EXPECT_EQ(c.bystanders, (Keys{6, 7}));
    EXPECT_EQ(c.off_map, (Keys{3}));
    EXPECT_EQ(rng, after_steps(7, 2)) << "one draw each for 4 and 5; none once three opponents stand";
}

// A candidate joins when its adjusted draw is below the chance. The flee ban acts as a draw of 0,
// which passes chance 1 but not 0. With draws of 0 to 99, item 36 turns the highest into 49, below
// 50, and item 35 turns the lowest into 20, not below 20. The outcomes hold for any draw, so
// several seeds can share one expectation.
TEST(ChooseFighters, TheFleeBanAndTheBagsItemsMoveTheDraw) {
    struct Case {
        const char* what;
        ChoiceFlags flags;
        std::uint8_t chance;
        bool joins;
    };
    const Case cases[] = {
        {"flee ban, chance 1", {.flee_ban = 1, .talking_key = 9, .partner_kind = 1}, 1, true},
        {"flee ban, chance 0", {.flee_ban = 1, .talking_key = 9, .partner_kind = 1}, 0, false},
        {"flee ban over item 35", {.flee_ban = 1, .item_35 = 1, .talking_key = 9, .partner_kind = 1}, 1, true},
        {"item 36: draw - 50, chance 50", {.item_36 = 1, .talking_key = 9, .partner_kind = 1}, 50, true},
        {"item 35: draw + 20, chance 20", {.item_35 = 1, .talking_key = 9, .partner_kind = 1}, 20, false},
        {"item 36 over item 35", {.item_35 = 1, .item_36 = 1, .talking_key = 9, .partner_kind = 1}, 50, true},
    };
    for (const Case& c : cases) {
        for (std::uint32_t seed : {1u, 0x12345u, 0xdeadbeefu, 0x7fffffffu}) {
            std::uint32_t rng = seed;
            const std::vector<SetupCandidate> one = {on_screen(4)};
            const FighterChoice got = choose_fighters(tables(c.chance), c.flags, one, rng);
            EXPECT_EQ(got.fighters, c.joins ? (Keys{1, 9, 4}) : (Keys{1, 9})) << c.what << " seed " << seed;
            // The adjusted draw still costs exactly one step, even under the flee ban where its
            // value does not matter.
            EXPECT_EQ(rng, after_steps(seed, 1)) << c.what;
        }
    }
}

// Kind 2 meets the partner's own group at chance 0, kind 3 is in group 2 and reads index 1 with
// chance 1, and kind 4 has no group. Under the flee ban the draw counts as 0, so only kind 3
// passes.
TEST(ChooseFighters, GroupsPickTheChanceAndAMissingGroupNeedsANegativeDraw) {
    ChoiceFlags ban{.flee_ban = 1, .talking_key = 9, .partner_kind = 1};
    std::uint32_t rng = 5;
    // Group 1 meets group 2 at index 1 (chance 1), every other index has 0.
    const std::vector<SetupCandidate> kinds = {on_screen(2, 2), on_screen(3, 3), on_screen(4, 4)};
    const FighterChoice got = choose_fighters(tables(0, 1), ban, kinds, rng);
    EXPECT_EQ(got.fighters, (Keys{1, 9, 3}));
    EXPECT_EQ(got.bystanders, (Keys{2, 4})) << "kind 4 has no group: a draw of 0 is not below 0";

    ChoiceFlags minus{.item_36 = 1, .talking_key = 9, .partner_kind = 1};
    std::uint32_t seed = 1;
    const std::vector<SetupCandidate> ungrouped = {on_screen(4, 4)};
    int joined = 0;
    // The state in `seed` is passed by reference and runs on from call to call, giving 1000
    // successive draws from a fixed start, so the count is the same on each run. A size of 3 means
    // that the candidate joined keys 1 and 9.
    for (int i = 0; i < 1000; ++i) joined += choose_fighters(tables(0), minus, ungrouped, seed).fighters.size() == 3;
    EXPECT_GT(joined, 440) << "a draw below 50 less 50 is negative: half of them join";
    EXPECT_LT(joined, 560);
}

// The flee ban and chance 100 would let both in, so the missing key 2 is due to the map rule
// alone. The single step shows that an unblocked NPC is passed over before the draw.
TEST(ChooseFighters, OnAConcaveMapOnlyBlockedNpcsDraw) {
    ChoiceFlags flags{.concave = 1, .flee_ban = 1, .talking_key = 9, .partner_kind = 1};
    const std::vector<SetupCandidate> candidates = {on_screen(2, 2, 0), on_screen(3, 2, 1)};
    std::uint32_t rng = 11;
    const FighterChoice c = choose_fighters(tables(100), flags, candidates, rng);
    EXPECT_EQ(c.fighters, (Keys{1, 9, 3}));
    EXPECT_EQ(c.bystanders, (Keys{2}));
    EXPECT_EQ(rng, after_steps(11, 1));
}

// With the flee ban and a chance of 0 the usual rule would let nobody in, since 0 is not below 0.
// About 700 of 1000 joining shows that the ungrouped partner takes a separate path, and the bounds
// leave 60 either side.
TEST(ChooseFighters, APartnerWithoutAGroupDrawsTwiceForSevenInTen) {
    ChoiceFlags flags{.flee_ban = 1, .talking_key = 9, .partner_kind = 4};
    std::uint32_t rng = 3;
    int joined = 0;
    const std::vector<SetupCandidate> one = {on_screen(2)};
    for (int i = 0; i < 1000; ++i) joined += choose_fighters(tables(0), flags, one, rng).fighters.size() == 3;
    EXPECT_EQ(rng, after_steps(3, 2000)) << "two steps a candidate";
    EXPECT_GT(joined, 640) << "the flee ban and the chance table do not count";
    EXPECT_LT(joined, 760);
}

TEST(OpponentClass, ByTheFirstOpponentAndTheTalkingNpc) {
    struct Case {
        bool scripted;
        std::uint8_t first, key, kind, cls;
    };
    // The last number of a row is the class wanted. A first opponent of 115 gives 3 with or
    // without a script. The first and eighth rows differ only in the script, which turns class 1
    // into 0. The unscripted rows after that vary the talking NPC's key and kind.
    for (const Case& c :
         {Case{true, 5, 3, 72, 0}, Case{true, 115, 3, 72, 3}, Case{false, 115, 3, 73, 3}, Case{false, 5, 1, 73, 1},
          Case{false, 5, 10, 73, 1}, Case{false, 5, 3, 66, 1}, Case{false, 5, 3, 112, 1}, Case{false, 5, 3, 72, 1},
          Case{false, 5, 9, 108, 1}, Case{false, 5, 2, 67, 2}, Case{false, 5, 3, 111, 2}, Case{false, 5, 3, 93, 2}}) {
        EXPECT_EQ(opponent_class(c.scripted, c.first, c.key, c.kind), c.cls)
            << c.scripted << " " << int(c.first) << " " << int(c.key) << " " << int(c.kind);
    }
}

// The index is the command count. Six commands yield 0 just as the counts outside 4 to 9 do, so a
// 0 does not tell them apart.
TEST(CommandLayout, FourToNineCommandsHaveTheirLayoutsAndOtherCountsZero) {
    const std::uint64_t expected[] = {0, 0, 0, 0, 1, 2, 0, 3, 4, 5, 0, 0};
    for (std::uint64_t n = 0; n < std::size(expected); ++n) EXPECT_EQ(command_layout(n), expected[n]) << n;
}

// The values differ from field to field, so two swapped words would break the round trip, and
// 0x12345 would be cut if it were kept in 16 bits. Words 1 and 33 are filled first, to show that
// the write leaves them alone.
TEST(NpcBattleStats, TheRecordsWordsGoBothWays) {
    const NpcBattleStats s{
        120, 150, 30, 40, 55, 66, 77, 388, 0x12345, {9, 200}, {3, 255, 17, 255}, 0x1122334455667788ull};
    npc::NpcRecord r;
    r.words[1] = 4;
    r.words[33] = 2;
    set_npc_battle_stats(r, s);
    EXPECT_EQ(npc_battle_stats(r), s);
    EXPECT_EQ(r.words[1], 4) << "the behaviour's words are kept";
    EXPECT_EQ(r.words[33], 2);
}

}  // namespace
}  // namespace kq::battle

namespace kq::scene_view {
namespace {

// The timer is brains / 10 + 5, with the division dropping the remainder: 99 gives 9 + 5 = 14 and
// -150 gives -15 + 5 = -10. The buffs rise more slowly from 400 on: 399, 400 and 599 all give 4,
// and 600 gives 5.
TEST(SetupRecord, BuffsTimerAndFinisherGoalFromBrainsAndSpeed) {
    struct Case {
        std::int16_t brains, buffs, timer;
    };
    for (const Case& c : {Case{99, 1, 14}, Case{399, 4, 44}, Case{400, 4, 45}, Case{599, 4, 64}, Case{600, 5, 65},
                          Case{0, 1, 5}, Case{-150, 0, -10}}) {
        const SetupRecord r = new_setup_record(c.brains, 250, 6);
        EXPECT_EQ(r, (SetupRecord{100, c.buffs, c.timer, 2750, 6, 255})) << c.brains;
    }
}

// The call returns the old stats and lowers the partner in place, so a caller that wants to
// restore them must keep the result. Bits 0x20 and 0x40 together weaken only once: offense 100
// becomes 80, not 64. 0x9f sets the other bits of the low byte and changes nothing.
TEST(PartnerBattleStats, ASickOrInjuredPartnerFightsAFifthWeaker) {
    for (std::uint32_t condition : {0x20u, 0x40u, 0x60u, 0x00u, 0x9fu}) {
        game_state::Partner p;
        p.max_hp = 500;
        p.max_mp = 200;
        p.offense = 100;
        p.defense = 50;
        p.speed = 10;
        p.brains = 5;
        p.condition = condition;
        EXPECT_EQ(partner_battle_stats(p), (StatVector{500, 200, 100, 50, 10, 5})) << "the stats before the fight";
        const bool weaker = (condition & 0x60u) != 0;
        EXPECT_EQ(p.offense, weaker ? 80 : 100) << condition;
        EXPECT_EQ(p.defense, weaker ? 40 : 50);
        EXPECT_EQ(p.speed, weaker ? 8 : 10);
        EXPECT_EQ(p.brains, weaker ? 4 : 5);
        EXPECT_EQ(p.max_hp, 500);
    }
}

// Slot 3 holds the item throughout, but it counts only when size reaches 4. Slot 29 is the last
// one read, even with a size of 200.
TEST(BagHasItem, OnlyTheUsedSlotsCount) {
    game_state::Inventory bag;
    bag.types[3] = 36;
    bag.size = 3;
    EXPECT_FALSE(bag_has_item(bag, 36));
    bag.size = 4;
    EXPECT_TRUE(bag_has_item(bag, 36));
    EXPECT_FALSE(bag_has_item(bag, 35));
    bag.types[29] = 35;
    bag.size = 200;
    EXPECT_TRUE(bag_has_item(bag, 35)) << "a size past 30 reads 30 slots";
}

}  // namespace
}  // namespace kq::scene_view
