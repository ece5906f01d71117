/*
 * The tests build a small battle, arrange the fighter records for one rule, then run the whole
 * tick or one of its decision functions and check the fields it leaves behind. Fighter 0 is the
 * partner and the enemies follow from index 1, so a host is made for one fighter more than the
 * number of enemies. Random outcomes are forced by seeding the generator with a state whose next
 * step gives a chosen value, which puts a roll exactly on either side of a threshold. The
 * recording host lists its calls in order, so several tests prove that a question or a draw did
 * not happen at all. A fighter that should stay out of a case gets the handled flag, since its own
 * choice would add draws and calls.
 */
#include "formats/battle/battle_loop.hpp"

#include <fmt/format.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>

#include "support/battle_builder.hpp"
#include "support/psx_rng.hpp"
#include "support/recording_battle_host.hpp"

namespace kq::battle_loop {
namespace {

using namespace battle;
using test::RecordingBattleHost;

// The value of one generator step whose percent roll is p.
std::uint16_t value_for_percent(int p) { return static_cast<std::uint16_t>((p * 32768 + 99) / 100); }
// The value of one generator step whose pick among n is k.
std::uint16_t value_for_pick(std::int32_t k, std::int32_t n) {
    // Adding n - 1 rounds the division up to the smallest value that still scales back to k. For k
    // = 1 and n = 3 it gives 10923, and 10923 * 3 / 32768 is 1; rounding down to 10922 would scale
    // back to 0. The percent helper above rounds up for the same reason.
    return static_cast<std::uint16_t>((k * 32768 + n - 1) / n);
}

// A battle whose partner and enemies have handled this frame's command, so
// that the tick's rolls are the only draws.
Battle quiet_battle(std::size_t enemies) {
    Battle b = test::test_battle(enemies);
    // The assignment replaces the whole flag word, so a test that needs another bit must add it
    // afterwards with |=, or it loses the handled bit.
    for (Fighter& f : b.fighters) f.flags = kHandled;
    return b;
}

// The cases fit an interval of 20 + Brains / 2 frames and, for an enemy, a roll that must be below
// (300 - Brains) / 4. Brains 120 gives 80 frames and a limit of 45, so 44 acts and 45 does not. At
// Brains 300 the limit is 0: the draw is still made but cannot succeed. The partner's limit is 70
// less the restraint, whatever its Brains.
TEST(BattleLoop, OwnActionRoll) {
    struct Case {
        const char* what;
        std::size_t fighter;
        std::int16_t brains;
        std::uint32_t frame;
        int percent;  // the roll, when one is made
        bool rolls;
        bool acts;
        std::uint16_t restraint = 0;
        // Damage still to be drained. With 100 pending the enemy counts as beaten and makes no
        // roll, although its frame and Brains would allow one.
        std::int16_t pending = 0;
    } cases[] = {
        {"enemy, Brains 0, every 20 frames", 1, 0, 20, 74, true, true},
        {"enemy, Brains 0, 75 percent is not below 75", 1, 0, 20, 75, true, false},
        {"enemy, Brains 0, between the rolls", 1, 0, 30, 0, false, false},
        {"enemy, Brains 300, every 170 frames, never", 1, 300, 170, 0, true, false},
        {"enemy, Brains 300, two intervals", 1, 300, 340, 0, true, false},
        {"enemy, Brains 300, one frame early", 1, 300, 169, 0, false, false},
        {"enemy, Brains 120 rolls every 80 frames below 45", 1, 120, 80, 44, true, true},
        {"enemy, Brains 120, 45 is too high", 1, 120, 160, 45, true, false},
        {"enemy, Brains 301 never rolls", 1, 301, 0, 0, false, false},
        {"enemy, beaten but draining", 1, 0, 20, 0, false, false, 0, 100},
        {"enemy, negative Brains count as 0", 1, -50, 20, 0, true, true},
        {"partner, below 70 less the restraint", 0, 0, 20, 59, true, true, 10},
        {"partner, at 70 less the restraint", 0, 0, 20, 60, true, false, 10},
        {"partner, Brains 300 rolls below 70", 0, 300, 170, 69, true, true},
    };
    for (const auto& c : cases) {
        Battle b = quiet_battle(1);
        b.frame = c.frame;
        b.partner_restraint = c.restraint;
        b.fighters[c.fighter].brains = c.brains;
        b.fighters[c.fighter].pending_damage = c.pending;
        // The percent of a case that makes no roll has no effect; it merely picks the seed that
        // must still be there after the tick.
        const std::uint32_t seed = test::rng_state_for_value(value_for_percent(c.percent));
        RngCell rng{seed};
        RecordingBattleHost host(rng, 2);
        ASSERT_TRUE(tick(b, host, rng)) << c.what;
        const Fighter& f = b.fighters[c.fighter];
        // The state is compared over the whole tick, so a draw by the other fighter would also
        // show up here and break the cases that expect none.
        EXPECT_EQ(rng.state != seed, c.rolls) << c.what;
        EXPECT_EQ((f.flags & kOwnAction) != 0, c.acts) << c.what;
        // An own action starts with 100 frames on its counter; a failed or skipped roll leaves the
        // counter at 0.
        EXPECT_EQ(f.own_action_frames, c.acts ? 100 : 0) << c.what;
        // The frame counter moves on by one whether or not a roll was made.
        EXPECT_EQ(b.frame, c.frame + 1) << c.what;
    }
    EXPECT_EQ(own_action_interval(0), 20u);
    EXPECT_EQ(own_action_interval(300), 170u);
    // Negative Brains are raised to 0 first; without that, -50 would shorten the interval below 20
    // frames.
    EXPECT_EQ(own_action_interval(-1), 20u);
}

// The gain in these cases is 1 + speed / 100 on even frames: speed 250 takes 50 to 53, and speed 0
// still lifts -155 to -154. The cap is applied after the addition, so 99 + 6 ends at 100.
TEST(BattleLoop, GaugeRefill) {
    struct Case {
        std::int16_t gauge, speed;
        std::uint32_t frame;
        bool own_action;
        std::int16_t after;
    } cases[] = {
        {99, 500, 0, false, 100},                                                      // capped, not 105
        {99, 500, 1, false, 99},                                                       // odd frames do not refill
        {50, 250, 2, false, 53},   {100, 900, 2, false, 100}, {10, 900, 4, true, 10},  // acting on its own
        {-155, 0, 6, false, -154},
    };
    for (const auto& c : cases) {
        // Partner and enemy refill by the same rule, so each case runs once for either of them.
        for (std::size_t who : {0u, 1u}) {
            Battle b = quiet_battle(1);
            b.frame = c.frame;
            Fighter& f = b.fighters[who];
            f.gauge = c.gauge;
            f.speed = c.speed;
            // Added with |= so that the handled bit from quiet_battle stays and the fighter makes
            // no choice during the tick.
            if (c.own_action) f.flags |= kOwnAction;
            RngCell rng{1};
            RecordingBattleHost host(rng, 2);
            ASSERT_TRUE(tick(b, host, rng));
            EXPECT_EQ(f.gauge, c.after) << "fighter " << who << " gauge " << c.gauge << " speed " << c.speed;
        }
    }
}

// A positive timer stops at 0, but one that is already negative keeps counting down, so the stop
// is not a plain clamp to 0. Three countdowns take 2 to 0 and -3 to -6.
TEST(BattleLoop, TimersAndStateFrames) {
    Battle b = quiet_battle(1);
    b.fighters[0].timer = 2;
    b.fighters[1].timer = -3;
    b.fighters[1].state_frames = 3;
    RngCell rng{1};
    RecordingBattleHost host(rng, 2);
    // 41 ticks run frames 0 to 40, which is just enough to include the third countdown at frame
    // 40.
    for (int i = 0; i < 41; ++i) ASSERT_TRUE(tick(b, host, rng));
    // Frames 0, 20 and 40.
    EXPECT_EQ(b.fighters[0].timer, 0) << "stops at 0";
    EXPECT_EQ(b.fighters[1].timer, -6);
    EXPECT_EQ(b.fighters[1].state_frames, 1);  // stops at 1
}

// For the partner the cost drops in steps at Brains 700, 800, 900 and 999, and at 1000 it is back
// to the full 30. The costly setting then adds half of the already reduced cost: 30 + 15 = 45
// without a reduction and 24 + 12 = 36 at 999. An enemy pays 30 regardless of both, until the
// two-player mode puts it under the partner's rule.
TEST(BattleLoop, MpCostWithBrainsAndCostlyMoves) {
    struct Case {
        std::int16_t brains;
        bool costly;
        std::int32_t partner, enemy, two_player_enemy;
    } cases[] = {
        {0, false, 30, 30, 30},   {699, false, 30, 30, 30},  {700, false, 29, 30, 29}, {799, false, 29, 30, 29},
        {800, false, 27, 30, 27}, {899, false, 27, 30, 27},  {900, false, 26, 30, 26}, {998, false, 26, 30, 26},
        {999, false, 24, 30, 24}, {999, true, 36, 30, 36},  // 24 + 12
        {0, true, 45, 30, 45},    {1000, false, 30, 30, 30},
    };
    for (const auto& c : cases) {
        Battle b = test::test_battle(1);
        b.costly_moves = c.costly;
        for (Fighter& f : b.fighters) f.brains = c.brains;
        EXPECT_EQ(move_mp_cost(b, 0, 10), c.partner) << c.brains << " costly " << c.costly;
        EXPECT_EQ(move_mp_cost(b, 1, 10), c.enemy) << c.brains << " costly " << c.costly;
        // Set after the first two checks, so the same battle shows the cost for fighter 1 changing
        // with the mode alone.
        b.two_player = b.versus = true;
        EXPECT_EQ(move_mp_cost(b, 1, 10), c.two_player_enemy) << c.brains << " costly " << c.costly;
    }
}

// Each case edits slot 0 of an enemy that could otherwise use it, so one condition at a time
// decides the result. The used-up reserve move and the aimed move without a target change nothing
// but the code, and so rely on the builder leaving the reserve at 0 and the target unset.
TEST(BattleLoop, SlotUsability) {
    struct Case {
        const char* what;
        std::function<void(Fighter&)> edit;
        bool usable;
    } cases[] = {
        {"an ordinary move", [](Fighter&) {}, true},
        {"an empty slot", [](Fighter& f) { f.move_codes[0] = kEmptySlot; }, false},
        {"a code that maps to no move", [](Fighter& f) { f.move_codes[0] = 40; }, false},
        {"the hold move", [](Fighter& f) { f.move_codes[0] = test::kCodeHold; }, false},
        {"a finishing move", [](Fighter& f) { f.move_codes[0] = test::kCodeFinisher; }, false},
        {"code 60 of type 60",
         [](Fighter& f) {
             f.creature_type = 60;
             // Neither the code nor the type is refused alone here; the case covers the pair of
             // code 60 on a creature of type 60.
             f.move_codes[0] = 60;
         },
         false},
        {"a reserve move with uses left",
         [](Fighter& f) {
             f.move_codes[0] = test::kCodeReserve;
             f.reserve = 1;
         },
         true},
        {"a reserve move used up", [](Fighter& f) { f.move_codes[0] = test::kCodeReserve; }, false},
        {"a move that needs a target, without one", [](Fighter& f) { f.move_codes[0] = test::kCodeAimed; }, false},
        {"a move that needs a target, with one",
         [](Fighter& f) {
             f.move_codes[0] = test::kCodeAimed;
             f.target = 1;
         },
         true},
        {"exactly the MP of the cost", [](Fighter& f) { f.mp = 6; }, true},
        {"one MP short", [](Fighter& f) { f.mp = 5; }, false},
    };
    for (const auto& c : cases) {
        Battle b = test::test_battle(1);
        b.fighters[1].brains = 0;
        c.edit(b.fighters[1]);
        auto usable = slot_usable(b, 1, 0);
        // The result has two layers: whether the question was valid, and the answer itself. An
        // unusable slot is a valid question with the answer false, so both layers are checked.
        ASSERT_TRUE(usable) << c.what;
        EXPECT_EQ(*usable, c.usable) << c.what;
    }
    Battle b = test::test_battle(1);
    // A battle with one enemy has fighters 0 and 1, and a fighter has slots 0 to 3. An index just
    // past either list must give an error, not the answer false.
    EXPECT_FALSE(slot_usable(b, 2, 0));
    EXPECT_FALSE(slot_usable(b, 0, 4));
}

// A command is refused while no enemy is left standing, and a refusal must leave the current
// command, the pending one and the delay as they were. An accepted command waits as pending and
// becomes current in the next tick, except for the return command, which takes effect inside the
// call.
TEST(BattleLoop, SetCommand) {
    Battle b = test::test_battle(2);
    // Pending damage that uses up the HP counts as down, just as 0 HP does for fighter 2 on the
    // next line.
    b.fighters[1].pending_damage = 100;
    b.fighters[2].hp = 0;
    b.command_delay = 5;
    EXPECT_FALSE(set_command(b, kCommandReturn)) << "every enemy is down";
    EXPECT_EQ(b.command, 0);
    EXPECT_EQ(b.pending_command, 0);
    EXPECT_EQ(b.command_delay, 5);

    // One living enemy with a single HP is enough for commands to be accepted again.
    b.fighters[2].hp = 1;
    EXPECT_TRUE(set_command(b, kCommandStrongest));
    EXPECT_EQ(b.pending_command, kCommandStrongest);
    EXPECT_EQ(b.command, 0) << "current on the next frame";
    // Accepting a command clears the old delay of 5, which is why the very next tick can make it
    // current.
    EXPECT_EQ(b.command_delay, 0);
    EXPECT_FALSE(b.tactic_request);
    RngCell rng{5};
    RecordingBattleHost host(rng, 3);
    ASSERT_TRUE(tick(b, host, rng));
    EXPECT_EQ(b.command, kCommandStrongest);

    EXPECT_TRUE(set_command(b, kCommandReturn));
    EXPECT_EQ(b.command, kCommandReturn) << "code 1 is current at once";
    EXPECT_TRUE(set_command(b, kCommandFinisher));
    // Of the commands tried here the finisher raises the tactic request; the strongest-move
    // command above left it false.
    EXPECT_TRUE(b.tactic_request);
}

// An enemy near the reference point (so no draw for its approach) whose
// weighted choice is the tick's only draw.
Battle choosing_enemy(std::array<std::int16_t, 4> weights) {
    Battle b = test::test_battle(2);
    // The partner and the second enemy are marked as handled so that neither adds a draw or a host
    // call to the lists the tests compare.
    b.fighters[0].flags = kHandled;
    b.fighters[2].flags = kHandled;
    b.fighters[1].move_weights = weights;
    b.fighters[1].move_codes = {test::kCodeJab, test::kCodeSlam, test::kCodeCheap, test::kCodeReserve};
    b.fighters[1].reserve = 2;
    // The timer is also the bonus weight of the reserve move, so a countdown during the tick would
    // change the total from 40 to 39.
    b.fighters[1].timer = 5;
    // Frame 1 also falls on no own-action interval, as the shortest is 20 frames, so no percent
    // roll comes before the weighted draw.
    b.frame = 1;  // no timer countdown
    return b;
}

// The draw d is matched against running sums of the weights, and the values in the table are the
// first and last of each band. An off-by-one comparison would move 9, 29 or 34 into the next slot.
TEST(BattleLoop, EnemyWeightedChoice) {
    // Weights 10, 20, 5 and 0 + the reserve move's bonus of `timer` (5): a
    // total of 40, in bands 0..9, 10..29, 30..34, 35..39.
    struct Case {
        std::int32_t d;
        std::size_t slot;
    } cases[] = {{0, 0}, {9, 0}, {10, 1}, {29, 1}, {30, 2}, {34, 2}, {35, 3}, {39, 3}};
    for (const auto& c : cases) {
        Battle b = choosing_enemy({10, 20, 5, 0});
        RngCell rng{test::rng_state_for_value(value_for_pick(c.d, 40))};
        RecordingBattleHost host(rng, 3);
        host.near[1] = true;
        ASSERT_TRUE(tick(b, host, rng));
        const Fighter& f = b.fighters[1];
        // The full list is compared, so the order matters too: the enemy asks whether it is near
        // before it draws a move.
        EXPECT_EQ(host.calls,
                  (std::vector<std::string>{"fighter_near 1 -> 1", fmt::format("rng_below_2 40 -> {}", c.d)}));
        EXPECT_EQ(f.move_code, f.move_codes[c.slot]) << "d " << c.d;
        // An enemy's target is the partner, and being near gives approach 2 without a draw.
        EXPECT_EQ(f.target, 0);
        EXPECT_EQ(f.approach, 2);
        EXPECT_NE(f.flags & kHandled, 0u);
        EXPECT_EQ(f.phase, c.slot == 2 ? 1 : c.slot == 3 ? 4 : 2) << "the phase is the move's kind";
    }

    // Over many frames with a fixed seed the choices follow the weights.
    std::map<std::uint8_t, int> counts;
    // The generator lives outside the loop and carries on from one battle to the next. Seeding it
    // inside would repeat the same choice 4000 times.
    RngCell rng{12345};
    for (int i = 0; i < 4000; ++i) {
        Battle b = choosing_enemy({10, 20, 5, 0});
        RecordingBattleHost host(rng, 3);
        host.near[1] = true;
        ASSERT_TRUE(tick(b, host, rng));
        ++counts[b.fighters[1].move_code];
    }
    // The expected counts are 4000 times weight over total, for example 4000 * 10 / 40 = 1000. The
    // standard deviation is at most about 32, so a margin of 120 leaves room for chance but still
    // catches a wrong band.
    EXPECT_NEAR(counts[test::kCodeJab], 1000, 120);
    EXPECT_NEAR(counts[test::kCodeSlam], 2000, 120);
    EXPECT_NEAR(counts[test::kCodeCheap], 500, 120);
    EXPECT_NEAR(counts[test::kCodeReserve], 500, 120);
}

// The total passed to the draw reveals the weight given to each slot, so the sums are written in
// slot order. An unusable move adds 0, and a call move in slot 2 adds 5 + 20 when another enemy is
// alive and its flag is clear.
TEST(BattleLoop, EnemyWeightBonusesAndWaits) {
    struct Case {
        const char* what;
        std::function<void(Battle&)> edit;
        std::int32_t total;  // the sum offered to the draw; -1: no draw
        bool waits;
    } cases[] = {
        {"unusable slots weigh 0", [](Battle& b) { b.fighters[1].mp = 14; }, 10 + 0 + 5 + 5, false},  // Slam costs 15
        {"a call move gains 20 while another enemy lives",
         [](Battle& b) { b.fighters[1].move_codes[2] = test::kCodeCall; }, 10 + 20 + 25 + 5, false},
        {"no bonus with the enemy flag",
         [](Battle& b) {
             // The flag and the fallen companion below each cancel the bonus on their own, which
             // brings the total back to 40.
             b.fighters[1].move_codes[2] = test::kCodeCall;
             b.fighters[1].enemy_flag = 1;
         },
         10 + 20 + 5 + 5, false},
        {"no bonus alone",
         [](Battle& b) {
             b.fighters[1].move_codes[2] = test::kCodeCall;
             b.fighters[2].hp = 0;
         },
         10 + 20 + 5 + 5, false},
        {"an empty slot keeps its weight and makes the enemy wait",
         [](Battle& b) {
             // The empty slot 0 keeps its weight of 40 and is then drawn. Since it holds no move,
             // the enemy waits instead of starting one.
             b.fighters[1].move_codes = {kEmptySlot, kEmptySlot, kEmptySlot, test::kCodeCheap};
             b.fighters[1].move_weights = {40, 0, 0, 0};
         },
         40, true},
        {"no usable slot waits without a draw",
         [](Battle& b) {
             // Without MP and reserve uses every slot weighs 0. There is then no range to draw
             // from, so the tick skips the draw.
             b.fighters[1].mp = 0;
             b.fighters[1].reserve = 0;
             b.fighters[1].move_codes[2] = test::kCodeJab;
         },
         -1, true},
    };
    for (const auto& c : cases) {
        Battle b = choosing_enemy({10, 20, 5, 0});
        c.edit(b);
        // A value of 0 gives d = 0, the first band with any weight, whatever the total is.
        RngCell rng{test::rng_state_for_value(0)};
        RecordingBattleHost host(rng, 3);
        host.near[1] = true;
        ASSERT_TRUE(tick(b, host, rng)) << c.what;
        const std::vector<std::string> expected =
            c.total < 0 ? std::vector<std::string>{"fighter_near 1 -> 1"}
                        : std::vector<std::string>{"fighter_near 1 -> 1", fmt::format("rng_below_2 {} -> 0", c.total)};
        EXPECT_EQ(host.calls, expected) << c.what;
        const Fighter& f = b.fighters[1];
        // Waiting means three things together: the approaching flag, 80 state frames and no
        // handled flag, so the enemy gets to choose again later. For a case that does not wait,
        // the check passes as soon as one of the three differs.
        EXPECT_EQ((f.flags & kApproaching) != 0 && f.state_frames == 80 && (f.flags & kHandled) == 0, c.waits)
            << c.what;
    }
}

TEST(BattleLoop, EnemyApproachAndFinisher) {
    // Not near: a draw picks approach 0 or 1; in versus mode a one-in-ten draw
    // picks approach 2 instead of asking the host.
    {
        Battle b = choosing_enemy({10, 0, 0, 0});
        RngCell rng{test::rng_state_for_value(value_for_pick(1, 2))};
        RecordingBattleHost host(rng, 3);
        ASSERT_TRUE(tick(b, host, rng));
        // Entry 0 is the question whether the enemy is near; the approach draw follows its
        // negative answer, and the drawn number becomes the approach.
        EXPECT_EQ(host.calls.at(1), "rng_below 2 -> 1");
        EXPECT_EQ(b.fighters[1].approach, 1);
    }
    {
        Battle b = test::test_battle(1);
        b.versus = true;
        b.fighters[0].flags = kHandled;
        RngCell rng{test::rng_state_for_value(0)};
        RecordingBattleHost host(rng, 2);
        ASSERT_TRUE(tick(b, host, rng));
        // The one-in-ten draw stands first in the list, which shows that the host was not asked
        // about the distance before it.
        EXPECT_EQ(host.calls.at(0), "rng_below 10 -> 0");
        EXPECT_EQ(b.fighters[1].approach, 2);
        // In versus mode the weights end up as 30, 30, 30 and 0, so the fourth slot is left out of
        // the ordinary weighted choice.
        EXPECT_EQ(b.fighters[1].move_weights, (std::array<std::int16_t, 4>{30, 30, 30, 0}));
    }
    // A full finisher charge starts the fourth slot at once.
    {
        Battle b = choosing_enemy({10, 20, 5, 0});
        b.fighters[1].move_codes[3] = test::kCodeFinisher;
        b.fighters[1].finisher_charge = 100;
        // The keep-target flag and target 2 are set to show that the finisher overrides both and
        // goes for the partner.
        b.fighters[1].flags = kKeepTarget;
        b.fighters[1].target = 2;
        RngCell rng{9};
        RecordingBattleHost host(rng, 3);
        ASSERT_TRUE(tick(b, host, rng));
        // No calls at all: the full charge is looked at before the distance question and before
        // either draw.
        EXPECT_TRUE(host.calls.empty());
        EXPECT_EQ(b.fighters[1].move_code, test::kCodeFinisher);
        EXPECT_EQ(b.fighters[1].target, 0);
        // The charge is spent when the finisher starts; if it stayed at 100, the next choice would
        // start another one.
        EXPECT_EQ(b.fighters[1].finisher_charge, 0);
    }
}

// Each case puts the enemy in a state in which it chooses no move, and compares the whole flag
// word, so a bit wrongly set or cleared shows as well. A beaten enemy with damage still draining
// loses the poisoned and held bits but keeps its target bit, and it is not marked as handled.
TEST(BattleLoop, EnemyStates) {
    struct Steps : TickSteps {
        std::vector<int> falls;
        int resolves = 0;
        Status resolve(Battle&, SceneBattleHost&, RngCell&) override {
            ++resolves;
            return {};
        }
        // Records which fighter fell, so a case can tell a fall from an enemy that is merely
        // waiting with 0 HP.
        void fighter_falls(Battle&, std::uint8_t i, SceneBattleHost&) override { falls.push_back(i); }
    };
    struct Case {
        const char* what;
        std::function<void(Battle&)> edit;
        std::vector<std::string> calls;
        std::uint32_t flags;
        std::uint8_t phase;
        std::vector<int> falls;
    } cases[] = {
        {"no HP left: the fall", [](Battle& b) { b.fighters[1].hp = 0; }, {}, 0, 255, {1}},
        {"busy fighters wait",
         [](Battle& b) {
             b.fighters[1].hp = 0;
             // With 0 HP but a hit reaction still running, the fall is put off: no fall is
             // reported and the flags stay as they are.
             b.fighters[1].flags = kHitReaction;
         },
         {},
         kHitReaction,
         255,
         {}},
        {"beaten but draining: idle, statuses cleared",
         [](Battle& b) {
             b.fighters[1].pending_damage = 100;
             b.fighters[1].flags = kPoisoned | kHeld | kKeepTarget;
             b.fighters[1].phase = 2;
         },
         {"fighter_actor 1", "play_fighter_animation 1 34"},
         kKeepTarget,
         255,
         {}},
        {"the partner has fallen",
         [](Battle& b) {
             b.fighters[0].hp = 0;
             b.fighters[0].flags = kFallen;
             b.fighters[1].flags = kMoveRunning | kDowned | kHitReaction;
             b.fighters[1].flags = kKeepTarget;
         },
         {"fighter_actor 1", "play_fighter_animation 1 33"},
         kKeepTarget | kHandled,
         255,
         {}},
        {"held: the held pose on the partner",
         [](Battle& b) {
             b.fighters[1].flags = kHeld;
             b.fighters[1].target = 255;
         },
         {"play_fighter_animation 1 35"},
         kHeld | kHandled,
         2,
         {}},
        {"stunned: nothing", [](Battle& b) { b.fighters[1].flags = kStunned; }, {}, kStunned, 255, {}},
        {"walking back: nothing", [](Battle& b) { b.fighters[1].flags = kWalkingBack; }, {}, kWalkingBack, 255, {}},
    };
    for (const auto& c : cases) {
        Battle b = test::test_battle(1);
        // Done before the edit, so that a case may replace the partner's flags, as the fallen
        // partner does.
        b.fighters[0].flags |= kHandled;
        c.edit(b);
        RngCell rng{3};
        RecordingBattleHost host(rng, 2);
        Steps steps;
        ASSERT_TRUE(tick(b, host, rng, steps)) << c.what;
        std::vector<std::string> calls;
        for (const std::string& call : host.calls) {
            // The partner's own pose calls in the same tick are dropped, since the cases describe
            // the enemy alone.
            if (!call.starts_with("fighter_actor 0") && !call.starts_with("play_fighter_animation 0"))
                calls.push_back(call);
        }
        EXPECT_EQ(calls, c.calls) << c.what;
        EXPECT_EQ(b.fighters[1].flags, c.flags) << c.what;
        EXPECT_EQ(b.fighters[1].phase, c.phase) << c.what;
        EXPECT_EQ(steps.falls, c.falls) << c.what;
        // The resolve step runs once per tick in every state, even when the enemy falls or does
        // nothing.
        EXPECT_EQ(steps.resolves, 1) << c.what;
    }
}

// In versus mode the fall of fighter 1 settles the battle within the same tick, through the
// default steps used when none are passed.
TEST(BattleLoop, VersusFallDecidesTheBattle) {
    Battle b = test::test_battle(1);
    b.versus = true;
    b.fighters[1].hp = 0;
    b.fighters[0].flags = kHandled;
    RngCell rng{3};
    RecordingBattleHost host(rng, 2);
    ASSERT_TRUE(tick(b, host, rng));
    EXPECT_TRUE(b.versus_decided);
}

// The roll of 72 separates the two rules: it is below the enemies' 75 but not below the partner's
// 70. With a restraint of 10 the limit becomes 60, so 65 fails too.
TEST(BattleLoop, TwoPlayerBattlesCommandBothFighters) {
    // Fighter 1 rolls by the partner's rule (below 70 less the restraint),
    // not by the enemies' (below (300 - Brains) / 4 = 75).
    struct Case {
        int percent;
        std::uint16_t restraint;
        bool acts;
    } cases[] = {{69, 0, true}, {72, 0, false}, {65, 10, false}};
    for (const auto& c : cases) {
        Battle b = quiet_battle(1);
        b.two_player = b.versus = true;
        b.partner_restraint = c.restraint;
        b.frame = 20;
        b.fighters[1].brains = 0;
        RngCell rng{test::rng_state_for_value(value_for_percent(c.percent))};
        RecordingBattleHost host(rng, 2);
        ASSERT_TRUE(tick(b, host, rng));
        EXPECT_EQ((b.fighters[1].flags & kOwnAction) != 0, c.acts) << c.percent;
        EXPECT_EQ(b.fighters[1].move_weights, (std::array<std::int16_t, 4>{30, 30, 30, 0}));
    }
    // Each player's slot command moves its own fighter against the other:
    // player 1's slot 1 the partner, player 2's slot 2 fighter 1.
    Battle b = test::test_battle(1);
    b.two_player = b.versus = true;
    ASSERT_TRUE(set_command(b, kCommandSlot0 + 1));
    // Player 2's command is written straight into its pending field, as set_command is used here
    // for player 1.
    b.player2_pending_command = kCommandSlot2;
    RngCell rng{1};
    RecordingBattleHost host(rng, 2);
    ASSERT_TRUE(tick(b, host, rng));
    const std::array<std::uint8_t, 2> codes{test::kCodeSlam, test::kCodeCall};
    for (std::uint8_t i = 0; i < 2; ++i) {
        EXPECT_EQ(b.fighters[i].move_code, codes[i]) << int(i);
        // With two fighters, i ^ 1 is the other one: 0 gives 1 and 1 gives 0.
        EXPECT_EQ(b.fighters[i].target, i ^ 1) << int(i);
        EXPECT_NE(b.fighters[i].flags & kHandled, 0u) << int(i);
    }
    EXPECT_EQ(b.command, kCommandSlot0 + 1);
    EXPECT_EQ(b.player2_command, kCommandSlot2);
}

// A pending command with delay n becomes current in tick n + 1. With delays 2 and 1, nothing
// changes in the first tick, player 2's command arrives in the second and player 1's in the third.
TEST(BattleLoop, PlayerTwosCommandWaitsForItsOwnDelayAndOnlyInTheTwoPlayerMode) {
    // Frame by frame: the current commands of both players while each
    // pending command waits out its own delay.
    struct Case {
        const char* what;
        bool two_player;
        std::uint16_t delay1;
        std::int16_t delay2;
        std::vector<std::array<std::uint8_t, 2>> current;  // (player 1, player 2) after each tick
    } cases[] = {
        {"no delays", true, 0, 0, {{kCommandSlot0 + 1, kCommandSlot2}}},
        {"delays 2 and 1 count apart", true, 2, 1, {{0, 0}, {0, kCommandSlot2}, {kCommandSlot0 + 1, kCommandSlot2}}},
        {"one player: player 2's command is never taken",
         false,
         0,
         0,
         {{kCommandSlot0 + 1, 0}, {kCommandSlot0 + 1, 0}}},
    };
    for (const auto& c : cases) {
        Battle b = test::test_battle(1);
        b.two_player = c.two_player;
        // Versus stays on in the one-player case as well, so the result depends on the two-player
        // setting and not on versus.
        b.versus = true;
        // The fields are set directly because set_command would reset the delay to 0.
        b.pending_command = kCommandSlot0 + 1;
        b.command_delay = c.delay1;
        b.player2_pending_command = kCommandSlot2;
        b.player2_command_delay = c.delay2;
        RngCell rng{1};
        RecordingBattleHost host(rng, 2);
        std::vector<std::array<std::uint8_t, 2>> current;
        // The number of expected pairs also sets how many ticks a case runs.
        for (std::size_t k = 0; k < c.current.size(); ++k) {
            ASSERT_TRUE(tick(b, host, rng)) << c.what;
            current.push_back({b.command, b.player2_command});
        }
        EXPECT_EQ(current, c.current) << c.what;
    }
}

// The score adds a defence part, scaled by how the two types match, to the target's HP in percent;
// a lower score makes a better target. The same fighter is changed step by step, so each check
// builds on the values set before it.
TEST(BattleLoop, TargetScore) {
    Battle b = test::test_battle(2);
    // Type 5's first specialty is 0 and type 6's is 3; [0][3] = 2 reads as 20.
    b.fighters[1].defense = 200;
    b.fighters[1].hp = 50;
    b.fighters[2].creature_type = 6;
    b.fighters[2].defense = 200;
    b.fighters[2].hp = 50;
    // (200 * 100 * 41 / 80) / 512 = 20; * 10 / 10 + 50 * 100 / 100.
    EXPECT_EQ(target_score(b, 0, 1).value(), 70);
    EXPECT_EQ(target_score(b, 0, 2).value(), 40 + 50);
    // From type 6 against type 5: [3][0] = 15 reads as 5.
    b.fighters[0].creature_type = 6;
    EXPECT_EQ(target_score(b, 0, 1).value(), 10 + 50);
    // The chooser's own defense and HP play no part; max HP 0 divides by 1.
    b.fighters[0].defense = 999;
    b.fighters[0].hp = 1;
    // HP 50 over a divisor of 1 gives 50 * 100 = 5000. The maximum stays 0 for the last check too,
    // where HP 400 gives 40000.
    b.fighters[1].max_hp = 0;
    EXPECT_EQ(target_score(b, 0, 1).value(), 10 + 5000);
    // A type past the table gives the factor 10; the sum is a signed 16-bit value.
    b.fighters[1].creature_type = 500;
    b.fighters[1].defense = 30000;
    b.fighters[1].hp = 400;
    // The sum 43002 does not fit a signed 16-bit value and wraps to -22534, so such a target would
    // rank as better than any with a positive score.
    EXPECT_EQ(target_score(b, 0, 1).value(), static_cast<std::int16_t>(3002 + 40000));
    EXPECT_FALSE(target_score(b, 0, 3));
}

// With a defence of 0 the score is simply the HP percent. At Brains 500 a living target is given
// up when another is at least 40 points better: 60 against 21 is 39 and stays, 60 against 20 is 40
// and changes. At 200 a living target is kept even at 100 against 10, and at 100 the nearest enemy
// wins.
TEST(BattleLoop, PartnerTargetChoice) {
    struct Case {
        const char* what;
        std::int16_t brains;
        std::uint8_t current;
        std::array<std::int16_t, 3> enemy_hp;  // of max 100
        std::uint8_t command;
        std::uint8_t chosen;
    } cases[] = {
        {"low Brains: the nearest", 100, 255, {100, 100, 100}, 0, 2},
        {"low Brains change even a living target", 100, 1, {100, 100, 100}, 0, 2},
        {"middle Brains keep a living target", 200, 1, {100, 10, 100}, 0, 1},
        {"middle Brains: the lowest score", 200, 255, {100, 10, 100}, 0, 2},
        {"middle Brains replace a fallen target", 200, 1, {0, 100, 50}, 0, 3},
        {"high Brains keep a target less than 40 worse", 500, 1, {60, 21, 100}, 0, 1},
        {"high Brains change for 40 or more", 500, 1, {60, 20, 100}, 0, 2},
        {"ties keep the earlier fighter", 500, 255, {30, 30, 30}, 0, 1},
        {"the finisher command keeps a living target", 100, 1, {100, 100, 100}, kCommandFinisher, 1},
    };
    for (const auto& c : cases) {
        Battle b = test::test_battle(3);
        b.command = c.command;
        Fighter& p = b.fighters[0];
        p.brains = c.brains;
        p.target = c.current;
        for (std::size_t i = 0; i < 3; ++i) {
            b.fighters[i + 1].hp = c.enemy_hp[i];
            // Clearing the defence removes the type-dependent part, so the HP numbers in the table
            // can be compared directly.
            b.fighters[i + 1].defense = 0;
        }
        RngCell rng{1};
        RecordingBattleHost host(rng, 4);
        // Fighter 2 is 200 away on the ground but 900 off in height. It is expected as the
        // nearest, so height must not count: with it the distance would be about 922, and fighter
        // 1 at 300 would win.
        host.positions = {{0, 0, 0}, {300, 0, 0}, {0, 900, 200}, {-250, 0, -250}};
        ASSERT_TRUE(choose_target(b, 0, host)) << c.what;
        EXPECT_EQ(p.target, c.chosen) << c.what;
    }
    Battle b = test::test_battle(2);
    b.fighters[1].target = 2;
    RngCell rng{1};
    RecordingBattleHost host(rng, 3);
    ASSERT_TRUE(choose_target(b, 1, host));
    EXPECT_EQ(b.fighters[1].target, 0) << "an enemy always takes the partner";
}

// Candidates are narrowed by power, then by how well the specialty suits the creature's type, and
// a draw settles what is still equal. With Jab in slots 0 and 2, the lowest draw takes slot 0 and
// the highest, 0x7fff, takes slot 2.
TEST(BattleLoop, MoveByRange) {
    struct Case {
        const char* what;
        std::array<std::uint8_t, 3> codes;
        std::uint8_t command;
        std::uint16_t roll;  // the value of a draw among ties
        std::optional<std::uint8_t> slot;
    } cases[] = {
        {"the strongest", {test::kCodeJab, test::kCodeSlam, test::kCodeReserve}, kCommandStrongest, 0, 1},
        {"the cheapest", {test::kCodeSlam, test::kCodeJab, test::kCodeCheap}, kCommandCheapest, 0, 2},
        {"equal power: the better specialty for the type",
         {test::kCodeSlam, test::kCodeCall, test::kCodeJab},
         kCommandStrongest,
         0,
         1},
        {"equal in both: a draw", {test::kCodeJab, test::kCodeSlam, test::kCodeJab}, kCommandCheapest, 0x7fff, 2},
        {"equal in both: the draw's first", {test::kCodeJab, test::kCodeSlam, test::kCodeJab}, kCommandCheapest, 0, 0},
        {"nothing usable", {kEmptySlot, kEmptySlot, test::kCodeHold}, kCommandStrongest, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        Battle b = test::test_battle(1);
        Fighter& f = b.fighters[0];
        // The fourth slot holds a finisher in every case; it is not an ordinary choice, so the
        // last case can still end with nothing usable.
        f.move_codes = {c.codes[0], c.codes[1], c.codes[2], test::kCodeFinisher};
        f.creature_type = 6;  // first specialty 3: row 3 of the table prefers specialty 2 to 1
        RngCell rng{test::rng_state_for_value(c.roll)};
        auto slot = move_by_range(b, 0, c.command, rng);
        // Finding no usable move is a success that holds an empty optional, not an error, so the
        // outer result must be true even in the last case.
        ASSERT_TRUE(slot) << c.what;
        EXPECT_EQ(*slot, c.slot) << c.what;
    }
}

// The strongest and cheapest commands set their own approach, 0 and 2, while slot and hold
// commands keep the fighter's. The return command and the fallback to the own choice take
// command_approach. Slam and Call have equal power, so the first case replaces Call with Jab to
// leave one strongest move.
TEST(BattleLoop, PartnerCommands) {
    struct Case {
        const char* what;
        std::uint8_t command;
        std::function<void(Battle&)> edit;
        std::uint8_t move_code;
        std::uint8_t phase;
        std::uint8_t approach;
        std::uint8_t target;
    } cases[] = {
        {"2 takes the strongest move into contact", kCommandStrongest,
         [](Battle& b) { b.fighters[0].move_codes[2] = test::kCodeJab; }, test::kCodeSlam, 2, 0, 1},
        {"4 takes the cheapest keeping away", kCommandCheapest,
         [](Battle& b) { b.fighters[0].move_codes[1] = test::kCodeCheap; }, test::kCodeCheap, 1, 2, 1},
        {"9 uses slot 1 and keeps the approach", kCommandSlot0 + 1, [](Battle&) {}, test::kCodeSlam, 2, 0, 1},
        {"10 restarts slot 2 after the handled bit", kCommandSlot2,
         [](Battle& b) {
             // The partner looks finished for this command, with the handled bit set and phase 0.
             // The new slot command must start the move anyway, which shows as phase 3.
             b.fighters[0].flags = kHandled;
             b.fighters[0].phase = 0;
         },
         test::kCodeCall, 3, 0, 1},
        {"an unusable slot command falls back to the own choice", kCommandSlot0,
         [](Battle& b) { b.fighters[0].move_codes[0] = test::kCodeHold; }, test::kCodeCall, 3, 3, 1},
        {"1 walks back", kCommandReturn, [](Battle&) {}, 0, 1, 3, 255},
        {"11 holds the move and keeps a living target", kCommandHold,
         [](Battle& b) {
             b.fighters[0].move_code = test::kCodeCall;
             b.fighters[0].target = 1;
             b.fighters[0].flags = kHandled;
         },
         test::kCodeCall, 3, 0, 1},
    };
    for (const auto& c : cases) {
        Battle b = test::test_battle(1);
        // 3 differs from the approaches 0 and 2 set by the other commands, so the table shows
        // where each approach came from.
        b.command_approach = 3;
        b.fighters[1].flags = kHandled;
        c.edit(b);
        ASSERT_TRUE(set_command(b, c.command)) << c.what;
        // 0x4000 is the middle of the 15-bit range, the value for which a pick between two gives
        // the second.
        RngCell rng{test::rng_state_for_value(0x4000)};
        RecordingBattleHost host(rng, 2);
        ASSERT_TRUE(tick(b, host, rng)) << c.what;
        const Fighter& f = b.fighters[0];
        EXPECT_EQ(f.move_code, c.move_code) << c.what;
        EXPECT_EQ(f.phase, c.phase) << c.what;
        EXPECT_EQ(f.approach, c.approach) << c.what;
        EXPECT_EQ(f.target, c.target) << c.what;
        EXPECT_NE(f.flags & kHandled, 0u) << c.what;
    }
}

// Repeating the finisher command moves the partner from one living enemy to another. With three
// alive it begins with the nearest and visits each before coming back: 3, 1, 2, then 3 again. With
// fighter 2 down among four, the round is 3, 1, 4.
TEST(BattleLoop, FinisherCommandTacticOfTheLivingList) {
    struct Case {
        const char* what;
        std::size_t enemies;
        std::vector<std::uint8_t> fallen;
        std::uint8_t start;
        std::vector<std::uint8_t> targets;  // after each of the commands
    } cases[] = {
        {"one opponent", 2, {1}, 1, {2, 2}},
        {"two opponents switch", 2, {}, 1, {2, 1, 2}},
        {"three: the nearest, then in turn", 3, {}, 1, {3, 1, 2, 3, 1}},
        {"three of four: the fallen one is passed over", 4, {2}, 1, {3, 1, 4, 3, 1}},
    };
    for (const auto& c : cases) {
        Battle b = quiet_battle(c.enemies);
        // Undoes the handled flag from quiet_battle for the partner, which has to act on the
        // command; the enemies stay quiet.
        b.fighters[0].flags = 0;
        b.fighters[0].target = c.start;
        for (const std::uint8_t i : c.fallen) b.fighters[i].hp = 0;
        RngCell rng{1};
        RecordingBattleHost host(rng, c.enemies + 1);
        host.positions = {{0, 0, 0}, {900, 0, 0}, {800, 0, 0}, {0, 0, 300}, {0, 0, 700}};
        // The list is written for four enemies and cut to the fighters that this case really has.
        host.positions.resize(c.enemies + 1);
        std::vector<std::uint8_t> targets;
        for (std::size_t k = 0; k < c.targets.size(); ++k) {
            ASSERT_TRUE(set_command(b, kCommandFinisher)) << c.what;
            ASSERT_TRUE(tick(b, host, rng)) << c.what;
            // The tick uses up the request, so each step in the list needs a new set_command.
            EXPECT_FALSE(b.tactic_request) << c.what;
            targets.push_back(b.fighters[0].target);
        }
        EXPECT_EQ(targets, c.targets) << c.what;
    }
}

// The gauge needed depends on the approach. Approach 2 waits for a full 100, approach 1 for the
// move's power of 40, and approach 0 for anything above 0, while approach 3 goes ahead even at
// -100.
TEST(BattleLoop, GaugeGate) {
    struct Case {
        std::uint8_t approach;
        std::int16_t gauge;
        bool waits;
    } cases[] = {
        {2, 99, true},   {2, 100, false}, {1, 39, true}, {1, 40, false},
        {1, 100, false}, {0, 0, true},    {0, 1, false}, {3, -100, false},
    };
    for (const auto& c : cases) {
        Battle b = test::test_battle(1);
        b.fighters[0].approach = c.approach;
        b.fighters[0].gauge = c.gauge;
        auto waits = gauge_gate(b, 0, test::kMoveSlam);  // power 40
        ASSERT_TRUE(waits);
        EXPECT_EQ(*waits, c.waits) << int(c.approach) << " " << c.gauge;
        // A fighter made to wait is also marked as approaching, and one that may go must not get
        // the flag.
        EXPECT_EQ((b.fighters[0].flags & kApproaching) != 0, c.waits);
    }
}

// The two first rolls lie on either side of 70 percent: 0x5999 is 22937, which scales to 69, and
// 0x599a is the first value to scale to 70. Below it the fighter is left without a target, shown
// as 255.
TEST(BattleLoop, ConfusedChoice) {
    struct Case {
        std::uint16_t first;  // the roll that decides whether a target is taken
        std::uint8_t target;
    } cases[] = {{0x5999, 255}, {0x599a, 0}, {0x7fff, 0}};
    for (const auto& c : cases) {
        Battle b = test::test_battle(2);
        // A single filled slot makes the move certain, so only the target depends on the roll.
        b.fighters[1].move_codes = {test::kCodeJab, kEmptySlot, kEmptySlot, kEmptySlot};
        // With fighter 2 down and fighter 1 choosing, the partner is the one fighter left to be
        // taken.
        b.fighters[2].hp = 0;
        RngCell rng{test::rng_state_for_value(c.first)};
        ASSERT_TRUE(confused_move_choice(b, 1, rng));
        EXPECT_EQ(b.fighters[1].target, c.target) << c.first;
        EXPECT_EQ(b.fighters[1].move_code, test::kCodeJab);
    }
}

// The tick checks the indices before it changes anything. A bad target gives an error, which is
// also logged through the host, and leaves the battle, its frame number and the generator
// untouched.
TEST(BattleLoop, AnIndexPastTheListStopsTheBattle) {
    Battle b = test::test_battle(1);
    b.fighters[0].target = 9;
    b.frame = 7;
    // A full copy lets one comparison cover every field, including those a later change of the
    // tick might touch too early.
    const Battle before = b;
    RngCell rng{3};
    RecordingBattleHost host(rng, 2);
    const Status s = tick(b, host, rng);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message, "Battle: fighter 0 targets index 9, past the fighter list of 2");
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"log: Battle: fighter 0 targets index 9, past the fighter list of 2"}));
    EXPECT_EQ(b, before);
    EXPECT_EQ(rng.state, 3u);

    // Called directly, the helpers check the fighter index themselves and do not rely on the tick
    // having done so. Index 2 is the first one past a list of two.
    EXPECT_FALSE(choose_target(b, 5, host));
    EXPECT_FALSE(idle_pose(b, 2, host));
    EXPECT_FALSE(gauge_gate(b, 2, 0));
}

}  // namespace
}  // namespace kq::battle_loop
