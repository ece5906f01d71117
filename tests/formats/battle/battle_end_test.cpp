// Battle items on the partner, the cure of all statuses, the sparkle lines
// of a throw, a fighter's fall and the closing steps of a battle.

#include "formats/battle/battle_end.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <set>

#include "formats/battle/battle_items.hpp"
#include "formats/battle/battle_status.hpp"
#include "support/battle_arena.hpp"
#include "support/battle_builder.hpp"

namespace kq::battle_end {
namespace {

using namespace battle;
using battle_items::ItemResult;
using battle_items::Popup;

// Member order matters here: C++ builds members in the order they are declared, host takes rng, fx
// takes host.calls, and ports is built from all three. Because fx gets the host's own call list,
// effect calls and host calls can be checked in one ordered log.
struct Ground {
    // The partner is fighter 0 in front of the enemies, so the host gets one actor more than there
    // are enemies: Ground(2) has actors 0, 1 and 2.
    explicit Ground(std::size_t enemies) : rng{7}, host(rng, enemies + 1), fx(host.calls) {
        battle = test::test_battle(enemies);
    }
    Battle battle;
    RngCell rng;
    test::RecordingBattleHost host;
    test::FakeBattleEffects fx;
    Ports ports{host, fx, fx, rng};
};

// Each case sets up the partner, uses one item with an MP cap of 400 and base stats of 100, then
// compares the returned result as well as the partner's new numbers. The two can differ, since the
// result may carry the item's nominal amount while the fighter gains only what fits under a limit.
TEST(BattleItems, ItemTable) {
    struct Case {
        const char* what;
        std::uint8_t item;
        std::int16_t hp, max_hp, mp;
        std::array<std::int16_t, 3> stats;  // current Offense, Defense, Speed
        std::int16_t hp_after, mp_after;
        std::array<std::int16_t, 3> stats_after;
        ItemResult result;
    };
    const std::array<std::int16_t, 3> s100{100, 100, 100};
    // The popup amount is the item's own figure, not the HP gained: at 90 of 100 HP item 0 heals
    // 10 but reports 500.
    auto hp = [](std::int16_t a, std::uint8_t style) {
        ItemResult r;
        r.hp = {true, a};
        r.styled = true;
        r.style = style;
        return r;
    };
    ItemResult both = hp(1500, 1);
    // Item 7 reports 1500 twice, yet only HP gains that much (50 to 1550 of 3000); MP goes from 10
    // to the 400 cap.
    both.mp = {true, 1500};
    ItemResult mp5000;
    mp5000.mp = {true, 5000};
    mp5000.styled = true;
    mp5000.style = 1;
    // A revival restores half the maximum, 4000 of 8000, and unlike the plain heals it leaves
    // styled unset.
    ItemResult revived;
    revived.hp = {true, 4000};
    revived.revived = true;
    ItemResult offense10;
    // Here the popup is the real gain: a ceiling of 130 over a current 120 leaves 10.
    offense10.stats[0] = {true, 10};
    offense10.stats_raised = true;
    ItemResult all20;
    // The 999 cap, unlike the ceiling, does not shorten the popup: Speed goes from 990 to 999, a
    // gain of 9, and 20 is still reported.
    all20.stats = {Popup{true, 20}, Popup{true, 20}, Popup{true, 20}};
    all20.stats_raised = true;
    ItemResult flag;
    flag.second_flag = 1;
    const Case cases[] = {
        {"item 3 on 1 HP of 9999", 3, 1, 9999, 10, s100, 9999, 10, s100, hp(9999, 1)},
        {"item 0 stops at the maximum", 0, 90, 100, 10, s100, 100, 10, s100, hp(500, 0)},
        {"item 6 up to the MP cap", 6, 50, 100, 10, s100, 50, 400, s100, mp5000},
        {"item 7 both", 7, 50, 3000, 10, s100, 1550, 400, s100, both},
        {"item 11 revives a fallen partner", 11, 0, 8000, 10, s100, 4000, 10, s100, revived},
        {"item 0 does nothing for a fallen partner", 0, 0, 100, 10, s100, 0, 10, s100, ItemResult{}},
        {"item 19: ceiling 130 from base 100", 19, 50, 100, 10, {120, 100, 100}, 50, 10, {130, 100, 100}, offense10},
        {"item 16 past the ceiling leaves the stat",
         16,
         50,
         100,
         10,
         {100, 140, 100},
         50,
         10,
         {100, 140, 100},
         [] {
             // A stat past its ceiling is not pulled back down: 140 stays 140. The popup is still
             // present with amount 0, and stats_raised is set although nothing rose.
             ItemResult r;
             r.stats[1] = {true, 0};
             r.stats_raised = true;
             return r;
         }()},
        {"item 18 raises all three, capped at 999", 18, 50, 100, 10, {100, 100, 990}, 50, 10, {120, 120, 999}, all20},
        {"item 21 on a fallen partner does nothing", 21, 0, 100, 10, s100, 0, 10, s100, ItemResult{}},
        {"item 13 sets the second flag", 13, 50, 100, 10, s100, 50, 10, s100, flag},
        {"item 22 does nothing", 22, 50, 100, 10, s100, 50, 10, s100, ItemResult{}},
    };
    for (const Case& c : cases) {
        Ground g(1);
        Fighter& p = g.battle.fighters[0];
        p.hp = c.hp;
        p.max_hp = c.max_hp;
        p.mp = c.mp;
        p.offense = c.stats[0];
        p.defense = c.stats[1];
        p.speed = c.stats[2];
        const auto r = battle_items::use_item(g.battle, c.item, 400, {100, 100, 100}, g.ports);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(*r, c.result) << c.what;
        EXPECT_EQ(p.hp, c.hp_after) << c.what;
        EXPECT_EQ(p.mp, c.mp_after) << c.what;
        EXPECT_EQ((std::array{p.offense, p.defense, p.speed}), c.stats_after) << c.what;
        // Pose 44 goes with a revival, so it must be in the log for the case that revives and
        // absent for the others.
        const bool pose44 =
            std::find(g.host.calls.begin(), g.host.calls.end(), "play_fighter_animation 0 44") != g.host.calls.end();
        EXPECT_EQ(pose44, c.result.revived) << c.what;
    }
    // Item 10 sets a flag on the fighter, which the case table does not compare, so it is checked
    // apart.
    Ground g(1);
    ASSERT_TRUE(battle_items::use_item(g.battle, 10, 400, {100, 100, 100}, g.ports));
    EXPECT_NE(g.battle.fighters[0].flags & kProtected, 0u);
}

TEST(BattleItems, CureAllReportsTheStrongestStatus) {
    struct Case {
        std::uint32_t flags;
        bool report;
        bool reported;
        std::uint8_t code;
        std::uint32_t flags_after;
    };
    // Code 0 stands both for poison and for nothing to report, so only the first half of the pair
    // tells them apart. Confusion (2), stun (1) and a hold (3) each win over poison. The cure also
    // clears kHandled, but kHeld stays set.
    const Case cases[] = {
        {0, true, false, 0, 0},
        {kPoisoned, true, true, 0, 0},
        {kPoisoned, false, false, 0, 0},
        {kConfused | kPoisoned | kHandled, true, true, 2, 0},
        {kStunned | kPoisoned, true, true, 1, 0},
        {kHeld | kPoisoned, true, true, 3, kHeld},
    };
    for (const Case& c : cases) {
        Ground g(1);
        Fighter& p = g.battle.fighters[0];
        p.flags = c.flags;
        // A held fighter is not let go at once; the cure shortens the hold instead. Starting at
        // 200 makes the new value of 65 visible.
        p.stun_frames = 200;
        p.confusion_frames = p.poison_frames = p.status_timer = 50;
        const auto r = battle_status::cure_all(g.battle, c.report, g.ports);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->first, c.reported) << c.flags;
        EXPECT_EQ(r->second, c.code) << c.flags;
        EXPECT_EQ(p.flags, c.flags_after) << c.flags;
        if ((c.flags & kHeld) != 0) {
            EXPECT_EQ(p.stun_frames, 65);
        }
    }
}

TEST(BattleItems, SparklesTakeEachSectorOnce) {
    RngCell rng{99};
    const auto lines = battle_items::throw_sparkles(12, rng);
    ASSERT_EQ(lines.size(), 8u);
    std::set<int> sectors;
    for (const auto& l : lines) {
        // Both ends lie 160..198 out (and 30 to the side) from the centre.
        for (int e = 0; e < 2; ++e) {
            // A line is stored as two coordinate pairs, and e picks the end. The farthest end is
            // hypot(198, 30), about 200.3, so 202 leaves a little slack.
            const double d = std::hypot(l[2 * e], l[2 * e + 1]);
            EXPECT_GE(d, 160.0);
            EXPECT_LE(d, 202.0);
        }
        // The midpoint gives the line's angle. atan2 returns values from -pi to pi, so a negative
        // angle gets a full turn added before the division into eight sectors of pi/4: -pi/2
        // becomes 3pi/2, which is sector 6.
        const double mid = std::atan2(-(l[0] + l[2]) / 2.0, (l[1] + l[3]) / 2.0);
        sectors.insert(
            static_cast<int>(std::floor((mid < 0 ? mid + 2 * std::numbers::pi : mid) / (std::numbers::pi / 4))));
    }
    // Eight lines in eight different sectors mean that no sector is used twice and none is left
    // empty.
    EXPECT_EQ(sectors.size(), 8u);
}

TEST(BattleEnd, FallClearsTheFightersState) {
    Ground g(1);
    Fighter& f = g.battle.fighters[1];
    f.creature_type = 113;
    // The flags mix statuses, move states and the item protection to show which of them survive:
    // only kProtected does, and the fall adds kFallen and kHandled.
    f.flags = kPoisoned | kHeld | kMoveRunning | kApproaching | kProtected;
    f.stun_frames = 30;
    f.state_frames = 40;
    f.status_claim = 2;
    f.phase = 2;
    ASSERT_TRUE(fighter_falls(g.battle, 1, g.ports));
    EXPECT_EQ(f.flags, kFallen | kHandled | kProtected) << "the item protection outlasts the fall";
    EXPECT_EQ(f.phase, kPhaseIdle);
    EXPECT_EQ(f.stun_frames, 0);
    EXPECT_EQ(f.state_frames, 0);
    EXPECT_EQ(f.status_claim, -1);
    // The whole list is compared, so the order counts and an extra call would fail the test. The
    // releases run from 3 down to 1.
    const std::vector<std::string> expected{
        "set_slot_flag 1 1",    "play_fighter_animation 1 43", "set_fighter_coordinate 1 6144 6144 6144",
        "release_slot 3 2 101", "release_slot 2 2 101",        "release_slot 1 2 101"};
    EXPECT_EQ(g.host.calls, expected);
    // With one enemy the valid indices are 0 and 1, so 2 must give an error result.
    EXPECT_FALSE(fighter_falls(g.battle, 2, g.ports));
}

TEST(BattleEnd, ClosingMachineStaysInStepZeroForFortyOneCalls) {
    Ground g(2);
    // Step, counter and result travel together in this one value, so each call has to be given
    // what the previous one returned.
    std::uint64_t packed = 0;
    for (int k = 0; k < 41; ++k) {
        packed = step(g.battle, packed, g.ports).value();
        ASSERT_EQ(step_of(packed), 0) << k;
    }
    EXPECT_EQ(counter_of(packed), 41u);
    // Waiting in step 0 leaves nothing in the log; call 42 is the first one that moves on.
    EXPECT_TRUE(g.host.calls.empty());
    g.fx.tamer_is_busy = true;
    packed = step(g.battle, packed, g.ports).value();
    EXPECT_EQ(step_of(packed), 1) << "the tamer is still busy";
    g.fx.tamer_is_busy = false;
    packed = step(g.battle, packed, g.ports).value();
    EXPECT_EQ(step_of(packed), 2);
    // Step 2 poses the enemies and walks them off; off the screen they count.
    g.host.actors[1].animation = g.host.actors[2].animation = kPoseVictory;
    packed = step(g.battle, packed, g.ports).value();
    EXPECT_EQ(step_of(packed), 3);
    // Index 0 is the partner, who stays on the screen. Only the two enemies have to be off it for
    // the machine to finish.
    g.fx.on_screen = {true, false, false};
    packed = step(g.battle, packed, g.ports).value();
    EXPECT_EQ(step_of(packed), 4);
    EXPECT_EQ(result_of(packed), 2);
    // Step 4 is final: a further call hands back the same value, so extra frames cannot change the
    // result.
    EXPECT_EQ(step(g.battle, packed, g.ports).value(), packed);

    Ground easy(1);
    easy.battle.easy_enemies = true;
    // The step sits in the low bits, so a bare 2 starts the machine in step 2. With easy_enemies
    // one call goes straight to step 4, without the walk-off of step 3.
    packed = std::uint64_t{2};
    packed = step(easy.battle, packed, easy.ports).value();
    EXPECT_EQ(step_of(packed), 4);
    EXPECT_EQ(result_of(packed), 2);
}

TEST(BattleEnd, PosesDoneAndReset) {
    Ground g(1);
    g.host.actors[0].animation = kPoseFall;
    for (int k = 0; k < 170; ++k) EXPECT_FALSE(poses_done(g.battle, g.ports).value());
    EXPECT_TRUE(poses_done(g.battle, g.ports).value()) << "after 170 frames of the fall pose";
    g.battle.freeze_pose_count = true;
    // The count has already reached its limit above, so it must go back to 0 first; frozen there,
    // 200 calls do not finish the pose.
    g.battle.victory_pose_frames = 0;
    for (int k = 0; k < 200; ++k) EXPECT_FALSE(poses_done(g.battle, g.ports).value());

    g.host.actors[0].animation = kPoseIdle;
    g.host.actors[1].animation = kPoseFall;
    // This rule needs no count: it holds on the first call, with the freeze still on.
    EXPECT_TRUE(poses_done(g.battle, g.ports).value()) << "every enemy down, the partner standing";
    // Both fighters stand idle for this check, so the end comes from end_phase_frames and not from
    // a fall pose.
    g.battle.end_phase_frames = 41;
    g.host.actors[1].animation = kPoseIdle;
    EXPECT_TRUE(poses_done(g.battle, g.ports).value());

    struct Case {
        std::int16_t hp;
        std::uint8_t command;
        std::uint16_t expected;
    };
    // A fallen partner gives 4 and a returning one 260, which settle the battle. The 0 of the last
    // case leaves it to the closing machine.
    for (const Case c : {Case{0, 0, 4}, Case{50, kCommandReturn, 260}, Case{50, kCommandFace, 0}}) {
        Ground r(1);
        r.battle.fighters[0].hp = c.hp;
        r.battle.command = c.command;
        r.battle.command_approach = 2;
        for (Fighter& f : r.battle.fighters) {
            // Every field starts away from its rest value, so the loop below proves that the reset
            // reached the enemy as well as the partner.
            f.flags = kHeld | kPoisoned;
            f.effect_slot = 4;
            f.effect_instance = 1;
            f.stun_frames = 20;
        }
        EXPECT_EQ(reset_fighters(r.battle, r.ports).value(), c.expected);
        for (const Fighter& f : r.battle.fighters) {
            EXPECT_EQ(f.flags, 0u);
            EXPECT_EQ(f.effect_slot, -1);
            EXPECT_EQ(f.stun_frames, 0);
        }
        EXPECT_EQ(r.battle.fighters[0].approach, 2);
        const bool posed =
            std::find(r.host.calls.begin(), r.host.calls.end(), "play_partner_animation 1") != r.host.calls.end();
        EXPECT_EQ(posed, c.expected == 0);
    }
}

// The end of a battle frame by frame: the fight goes on until the closing
// poses are over, then the reset decides a lost or fled battle at once, and
// a won one runs the closing machine to its end.
TEST(BattleEnd, EndFrameRunsTheClosingToItsOutcome) {
    struct Case {
        const char* what;
        std::int16_t partner_hp;
        std::uint8_t command;
        int fight_frames;  // frames that tick before the closing
        BattleOutcome outcome;
        bool machine_ran;  // the closing machine took its steps
    } cases[] = {
        {"every enemy fallen", 50, kCommandNone, 0, BattleOutcome::Won, true},
        {"the partner fallen for 171 frames", 0, kCommandNone, 170, BattleOutcome::Lost, false},
        {"every enemy fallen while the partner returns", 50, kCommandReturn, 0, BattleOutcome::Fled, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ground g(1);
        g.battle.fighters[0].hp = c.partner_hp;
        g.battle.command = c.command;
        g.host.actors[c.partner_hp == 0 ? 0 : 1].animation = kPoseFall;
        Closing closing;
        for (int k = 0; k < c.fight_frames; ++k)
            ASSERT_EQ(end_frame(g.battle, closing, g.ports).value(), EndTurn::Fight);
        EXPECT_FALSE(closing.begun);
        int frames = 0;
        EndTurn turn = EndTurn::Fight;
        // The limit of 100 makes a closing that does not finish fail at the Over check instead of
        // hanging the test. A lost or fled battle returns Over on its first closing call and
        // leaves frames at 0.
        while (frames < 100 && (turn = end_frame(g.battle, closing, g.ports).value()) == EndTurn::Closing) {
            ++frames;
            // Once the enemy walks off (step 3), it leaves the screen.
            if (step_of(closing.packed) == 3 && g.host.actors[1].animation == kPoseWalk) g.fx.on_screen[1] = false;
            if (step_of(closing.packed) == 2) g.host.actors[1].animation = kPoseVictory;
        }
        EXPECT_TRUE(closing.begun);
        ASSERT_EQ(turn, EndTurn::Over);
        EXPECT_EQ(outcome_of(closing.packed), c.outcome);
        // Partner animation 11 comes from the closing machine, so its presence tells a battle that
        // ran the machine from one settled by the reset.
        const bool stepped =
            std::find(g.host.calls.begin(), g.host.calls.end(), "play_partner_animation 11") != g.host.calls.end();
        EXPECT_EQ(stepped, c.machine_ran);
        if (c.machine_ran) {
            EXPECT_GE(frames, 41) << "step 0 counts 41 frames first";
        }
        // Over stays over.
        const std::uint64_t packed = closing.packed;
        EXPECT_EQ(end_frame(g.battle, closing, g.ports).value(), EndTurn::Over);
        EXPECT_EQ(closing.packed, packed);
    }
    // A machine that runs has no outcome yet; nor has an unknown result byte.
    EXPECT_EQ(outcome_of(3), std::nullopt);
    EXPECT_EQ(outcome_of(closing_value(0)), std::nullopt);
    // Step 4 with 7 in the byte at bit 24: the machine is finished, but the result is not a known
    // one.
    EXPECT_EQ(outcome_of(4 | std::uint64_t{7} << 24), std::nullopt);
    // 260 is 256 + 4, so its low byte equals the value of a lost battle. Cutting it to a byte
    // would turn a fled battle into a lost one.
    EXPECT_EQ(outcome_of(closing_value(260)), BattleOutcome::Fled);
    EXPECT_EQ(outcome_of(closing_value(4)), BattleOutcome::Lost);
}

TEST(BattleEnd, AFighterIndexPastTheListStopsEveryStepWithATraceLine) {
    Ground g(1);
    // The bad index sits on fighter 1, yet calls that work on the partner must refuse too, so the
    // check has to cover the whole fighter list.
    g.battle.fighters[1].target = 9;
    const Battle before = g.battle;
    EXPECT_FALSE(step(g.battle, 0, g.ports));
    EXPECT_FALSE(poses_done(g.battle, g.ports));
    EXPECT_FALSE(reset_fighters(g.battle, g.ports));
    EXPECT_FALSE(battle_items::use_item(g.battle, 0, 100, {100, 100, 100}, g.ports));
    EXPECT_FALSE(battle_status::cure_all(g.battle, true, g.ports));
    // The refusal must come before the first write, or a failed call would leave a half-changed
    // battle behind.
    EXPECT_EQ(g.battle, before);
    const std::string line = "log: Battle: fighter 1 targets index 9, past the fighter list of 2";
    EXPECT_EQ(std::count(g.host.calls.begin(), g.host.calls.end(), line), 5);
    // Five calls give five lines: each refusal logs once, and no other host call gets in ahead of
    // the check.
    EXPECT_EQ(g.host.calls.size(), 5u);
}

}  // namespace
}  // namespace kq::battle_end
