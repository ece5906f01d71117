// Movement and move starts, hit detection, damage into pending damage, the
// buff table, statuses with their marks and timers, and the drains.

#include "formats/battle/battle_hits.hpp"

#include <algorithm>
#include <gtest/gtest.h>

#include "formats/battle/battle_motion.hpp"
#include "formats/battle/battle_status.hpp"
#include "support/battle_arena.hpp"
#include "support/battle_builder.hpp"
#include "support/psx_rng.hpp"

namespace kq::battle_hits {
namespace {

using namespace battle;

// Extra moves on free codes of the test type: code 54 a cooldown-marked
// move, 55 a poisoning move, 56.. the buff moves.
constexpr std::uint8_t kCodeCooldown = 54, kCodePoison = 55, kCodeBuff = 56;
// These are row numbers in the move table, not move codes. type_moves links the two: code 54 leads
// to row 10 and code 55 to row 11.
constexpr std::uint8_t kMoveCooldown = 10, kMovePoison = 11;

// Copies the common test table before adding rows, so other users of that table do not see the
// extra moves.
std::shared_ptr<const moves::MoveTable> table() {
    auto t = std::make_shared<moves::MoveTable>(*test::battle_move_table());
    t->moves[kMoveCooldown] = {.reach = 500, .power = 10, .mp_cost = 0, .hit_effect = 10, .kind = 2, .move_flags = 2};
    // The status chance of 100 lets the poison test count on the status taking hold, and the
    // evasion base of 100 is the figure that the hit chance test starts from.
    t->moves[kMovePoison] = {.reach = 500,
                             .power = 10,
                             .mp_cost = 0,
                             .hit_effect = 10,
                             .kind = 2,
                             .status_effect = 1,
                             .evasion_base = 100,
                             .status_chance = 100};
    for (const std::uint16_t type : {std::uint16_t{5}, std::uint16_t{6}}) {
        auto& row = t->type_moves[type];
        // Codes start at 46, so a row is indexed with code - 46: code 54 lands at 8, 55 at 9, and
        // the buff codes 56 to 60 at 10 to 14.
        row[kCodeCooldown - 46] = kMoveCooldown;
        row[kCodePoison - 46] = kMovePoison;
        row[kCodeBuff - 46] = 21;
        row[kCodeBuff + 1 - 46] = 30;
        row[kCodeBuff + 2 - 46] = 34;
        row[kCodeBuff + 3 - 46] = 41;
        row[kCodeBuff + 4 - 46] = 42;
    }
    return t;
}

// A test battle with the extended move table and known effect numbers. rng must stay declared
// before host, and host before fx and ports, because each is built from the earlier ones.
struct Ground {
    explicit Ground(std::size_t enemies, std::uint32_t seed = 1) : rng{seed}, host(rng, enemies + 1), fx(host.calls) {
        battle = test::test_battle(enemies);
        battle.tables = table();
        // Slot k of each fighter gets effect 200 + k, so a contact with effect 200 points to slot
        // 0 and, through move_codes[0], to the move that hit.
        for (Fighter& f : battle.fighters) f.slot_effects = {200, 201, 202, 203};
    }
    Battle battle;
    RngCell rng;
    test::RecordingBattleHost host;
    test::FakeBattleEffects fx;
    Ports ports{host, fx, fx, rng};

    // Only the start of a call is compared. A bare name therefore counts the calls for all
    // fighters, while "show_status_mark 1 1" narrows the count to one fighter and one mark.
    std::size_t count(std::string_view prefix) const {
        return static_cast<std::size_t>(std::count_if(host.calls.begin(), host.calls.end(),
                                                      [&](const std::string& c) { return c.starts_with(prefix); }));
    }
};

TEST(BattleMotion, InRangeStandsBetweenTheTwoLimits) {
    // Radii 100 and reach 0: R = 40000, T = 12000, so the fighter stands
    // from 28000 to 52000; the squares nearest either side of each limit.
    struct Case {
        std::int32_t x;
        const char* expected;  // walk, stand or back
    };
    // The squares are 27889 for 167 and 28224 for 168, either side of 28000, then 51984 for 228
    // and 52441 for 229, either side of 52000. 200 is the middle of the band.
    const Case cases[] = {{167, "back"}, {168, "stand"}, {200, "stand"}, {228, "stand"}, {229, "walk"}};
    for (const Case& c : cases) {
        Ground g(1);
        g.host.positions = {{0, 0, 0}, {c.x, 0, 0}};
        const std::int32_t squared = c.x * c.x;
        Fighter& a = g.battle.fighters[1];
        a.move_code = test::kCodeJab;
        // Starting at 5 makes both results visible: a fighter that stands drops to 0, one that
        // walks or backs off counts on to 6.
        a.approach_frames = 5;
        ASSERT_TRUE(battle_motion::in_range_step(g.battle, 1, 0, 0, g.ports));
        const bool walked = g.count("walk_fighter") > 0;
        const bool started = (a.flags & kMoveRunning) != 0;
        if (std::string_view(c.expected) == "stand") {
            EXPECT_TRUE(started) << squared;
            EXPECT_EQ(a.approach_frames, 0) << squared;
        } else {
            EXPECT_TRUE(walked) << squared;
            EXPECT_FALSE(started) << squared;
            EXPECT_EQ(a.approach_frames, 6) << squared;
            // Walking faces the partner (-x); backing off faces away (+x).
            const bool back = std::string_view(c.expected) == "back";
            // A full turn is 4096, and the mask brings the heading into one turn before the
            // comparison. 3072 and 1024 lie half a turn apart.
            EXPECT_EQ(g.host.headings[1] & 0xfff, back ? 1024 : 3072) << squared;
        }
    }
}

TEST(BattleMotion, BlockedBackOffTriesAtMostNineHeadings) {
    Ground g(1);
    g.host.positions = {{0, 0, 0}, {300, 0, 0}};
    // The host gives this answer to each walk, and back_off treats it as blocked. It makes one
    // walk per heading, gives up after nine and leaves turning at 0, so a boxed-in fighter cannot
    // hold up the frame.
    g.host.walk_answer = 11;
    g.battle.escape_headings = {100, 200, 300, 400};
    const Result<int> tried = battle_motion::back_off(g.battle, 1, 0, g.ports);
    ASSERT_TRUE(tried);
    EXPECT_EQ(*tried, 9);
    EXPECT_EQ(g.count("walk_fighter"), 9u);
    EXPECT_EQ(g.battle.fighters[1].turning, 0);

    Ground free(1);
    free.host.positions = {{0, 0, 0}, {300, 0, 0}};
    // An open way takes a single try, and the fighter is then marked as turning.
    EXPECT_EQ(battle_motion::back_off(free.battle, 1, 0, free.ports).value(), 1);
    EXPECT_EQ(free.battle.fighters[1].turning, 1);
}

TEST(BattleMotion, CooldownBlocksTheSideThatUsedTheMarkedMove) {
    struct Case {
        bool versus;
        std::uint8_t user;
        std::uint8_t other;
        bool other_blocked;
    };
    // In versus mode each side has its own cooldown, so the opponent can still start the marked
    // move. Outside it, the enemy's use blocks fighter 0 as well.
    const Case cases[] = {{true, 0, 1, false}, {true, 1, 0, false}, {false, 1, 0, true}};
    for (const Case& c : cases) {
        Ground g(1);
        g.battle.versus = c.versus;
        for (Fighter& f : g.battle.fighters) {
            f.move_code = kCodeCooldown;
            f.move_codes[0] = kCodeCooldown;
            f.target = static_cast<std::uint8_t>(&f == &g.battle.fighters[0] ? 1 : 0);
        }
        ASSERT_TRUE(battle_motion::move_start(g.battle, c.user, c.other, g.ports));
        EXPECT_NE(g.battle.fighters[c.user].flags & kMoveRunning, 0u);
        EXPECT_EQ(g.battle.cooldown[battle_motion::cooldown_side(g.battle, c.user)], 110);
        g.battle.fighters[c.user].flags &= ~kMoveRunning;
        // A blocked start is not an error: the call still succeeds, and the refusal shows only in
        // kMoveRunning staying clear.
        ASSERT_TRUE(battle_motion::move_start(g.battle, c.other, c.user, g.ports));
        EXPECT_EQ((g.battle.fighters[c.other].flags & kMoveRunning) == 0, c.other_blocked) << c.versus;
    }
    // 110 frames later the side is free again.
    Ground g(1);
    g.battle.cooldown = {110, 0};
    // Each resolve takes one frame off the cooldown, so exactly 110 calls bring it from 110 to 0.
    for (int k = 0; k < 110; ++k) {
        for (Fighter& f : g.battle.fighters) f.phase = kPhaseIdle;
        ASSERT_TRUE(resolve(g.battle, g.ports));
    }
    EXPECT_EQ(g.battle.cooldown[0], 0);
}

TEST(BattleMotion, AnOwnActionRunsOutWhetherOrNotTheFighterHasChosen) {
    // The roll can come before the fighter's first choice, while its phase
    // is still idle: the action must run out there too, or the fighter
    // would never refill its gauge nor choose again.
    for (const std::uint8_t phase : {kPhaseIdle, std::uint8_t{2}}) {
        Ground g(1);
        Fighter& f = g.battle.fighters[1];
        f.phase = phase;
        f.flags = kOwnAction | kHandled;
        f.own_action_frames = 100;
        // 98 calls take the count from 100 to 2. The next call already ends the action and clears
        // kHandled together with kOwnAction, so the fighter is free one call before a plain count
        // to 0 would suggest.
        for (int k = 0; k < 98; ++k) ASSERT_TRUE(resolve(g.battle, g.ports));
        EXPECT_NE(f.flags & kOwnAction, 0u) << int{phase};
        EXPECT_EQ(f.own_action_frames, 2) << int{phase};
        EXPECT_GT(g.count("play_fighter_animation 1 19"), 0u) << int{phase};
        ASSERT_TRUE(resolve(g.battle, g.ports));
        EXPECT_EQ(f.flags & (kOwnAction | kHandled), 0u) << int{phase};
    }
}

TEST(BattleMotion, FinisherStartAndSeenMoves) {
    Ground g(1);
    Fighter& p = g.battle.fighters[0];
    p.move_code = test::kCodeFinisher;
    p.finisher_charge = 100;
    g.battle.pending_command = kCommandSlot0;
    // The first call only sets the finisher up: it claims the battle for fighter 0, spends the
    // charge, puts both commands back to the tactic and starts a lead-in of 80 frames. The move
    // itself has not begun.
    ASSERT_TRUE(battle_motion::move_start(g.battle, 0, 1, g.ports));
    EXPECT_TRUE(g.battle.finisher_active);
    EXPECT_EQ(g.battle.finisher_fighter, std::optional<std::uint8_t>{0});
    EXPECT_EQ(g.battle.finisher_power, 0u);
    EXPECT_EQ(g.battle.partner_finisher_mark, 80);
    EXPECT_EQ(p.finisher_charge, 0);
    EXPECT_EQ(g.battle.command, kCommandTactic);
    EXPECT_EQ(g.battle.pending_command, kCommandTactic);
    EXPECT_EQ(g.battle.finisher_pool_slot, 0);
    EXPECT_EQ(g.battle.finisher_timer, 80);
    EXPECT_EQ(g.count("play_fighter_animation 0 53"), 1u);
    // The lead-in counts down; then the move starts for real, costing nothing.
    for (int k = 0; k < 80; ++k) ASSERT_TRUE(battle_motion::move_start(g.battle, 0, 1, g.ports));
    // Set-up and countdown have used 81 calls without starting an effect; call 82 starts it.
    // move_start therefore has to be called again each frame until the timer has run out.
    EXPECT_EQ(g.battle.finisher_timer, 0);
    EXPECT_EQ(g.count("start_effect"), 0u);
    ASSERT_TRUE(battle_motion::move_start(g.battle, 0, 1, g.ports));
    EXPECT_EQ(g.count("start_effect"), 1u);
    EXPECT_EQ(p.pending_mp_cost, 0);
    // Another fighter holds still while the finisher runs.
    ASSERT_TRUE(battle_motion::move_start(g.battle, 1, 0, g.ports));
    // The call for fighter 1 succeeds, but the count stays at 1: its move has not started.
    EXPECT_EQ(g.count("start_effect"), 1u);

    // Enemy moves below 58 go into seen_moves once each, at most 12.
    Ground e(1);
    Fighter& en = e.battle.fighters[1];
    auto t = std::make_shared<moves::MoveTable>(*e.battle.tables);
    // Codes 46 to 61 get the ids 10 to 25, sixteen moves in all, which is more than the list may
    // hold.
    for (std::uint8_t code = 46; code <= 61; ++code) t->type_moves[test::kTestType][code - 46] = code - 46 + 10;
    e.battle.tables = t;
    for (int round = 0; round < 2; ++round) {
        for (std::uint8_t code = 46; code <= 61; ++code) {
            en.move_code = code;
            // Without this, kMoveRunning from the previous start would still be set when the next
            // code is tried.
            en.flags = 0;
            en.phase = 2;
            ASSERT_TRUE(battle_motion::move_start(e.battle, 1, 0, e.ports));
        }
    }
    EXPECT_EQ(e.battle.seen_moves.size(), kMaxSeenMoves);
    std::vector<std::uint8_t> sorted = e.battle.seen_moves;
    // Sorting brings equal ids side by side, where adjacent_find sees them. It is done on a copy
    // because the check of the first entry below needs the original order.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    // The list holds move ids, not codes: code 46 was used first and is stored as 10.
    EXPECT_EQ(e.battle.seen_moves.front(), 10);
}

TEST(BattleMotion, FighterOnesFinisherInTheTwoPlayerModeSpendsItsCharge) {
    // Player 2's fighter spends its charge and player 2's command goes back
    // to the tactic; an enemy's finisher leaves both alone. Player 1's
    // command stays either way.
    for (const bool two_player : {true, false}) {
        Ground g(1);
        g.battle.two_player = two_player;
        // versus is on in both runs, so any difference between them comes from two_player alone.
        g.battle.versus = true;
        Fighter& f = g.battle.fighters[1];
        f.move_code = test::kCodeFinisher;
        f.finisher_charge = 100;
        f.phase = 2;
        // None of the four commands starts as the tactic, so each change to it, and each command
        // left alone, can be seen.
        g.battle.command = g.battle.pending_command = kCommandSlot0;
        g.battle.player2_command = g.battle.player2_pending_command = kCommandHold;
        ASSERT_TRUE(battle_motion::move_start(g.battle, 1, 0, g.ports));
        EXPECT_TRUE(g.battle.finisher_active) << two_player;
        EXPECT_EQ(g.battle.finisher_fighter, std::optional<std::uint8_t>{1}) << two_player;
        EXPECT_EQ(f.finisher_charge, two_player ? 0 : 100) << two_player;
        const std::uint8_t two = two_player ? kCommandTactic : kCommandHold;
        EXPECT_EQ(g.battle.player2_command, two) << two_player;
        EXPECT_EQ(g.battle.player2_pending_command, two) << two_player;
        EXPECT_EQ(g.battle.command, kCommandSlot0) << two_player;
        EXPECT_EQ(g.battle.pending_command, kCommandSlot0) << two_player;
    }
}

// A contact on fighter `hit` from fighter `from`'s slot 0 effect.
void touch(Ground& g, std::uint8_t hit, std::uint8_t from, std::int32_t slot, std::int32_t instance,
           std::int32_t effect = 200) {
    // Contacts are stored under the fighter that was hit, so a second touch on the same fighter
    // replaces the first. One that is not replaced is still there for the next resolve.
    g.fx.contacts[test::fighter_entity_of(hit)] = {test::fighter_entity_of(from), slot, instance, effect};
}

TEST(BattleHits, OneHitPerEffectInstanceAndTheRegistryLimit) {
    Ground g(1);
    // Takes evasion out of the test, so a missing hit can only come from the registry.
    g.battle.sure_hits = true;
    for (Fighter& f : g.battle.fighters) f.phase = kPhaseIdle;
    touch(g, 1, 0, 3, 7);
    auto r = resolve(g.battle, g.ports);
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)[1], HitOutcome::Hit);
    const std::int16_t pending = g.battle.fighters[1].pending_damage;
    EXPECT_GT(pending, 0);
    // Wipes the marks of the first hit. The contact is unchanged, so the second resolve meets the
    // same slot and instance again.
    g.battle.fighters[1].flags = 0;
    r = resolve(g.battle, g.ports);
    EXPECT_EQ((*r)[1], HitOutcome::Ignored) << "the same instance again";
    EXPECT_EQ(g.battle.fighters[1].pending_damage, pending);

    // A full registry still takes hits, without recording them.
    Ground full(1);
    full.battle.sure_hits = true;
    for (Fighter& f : full.battle.fighters) f.phase = kPhaseIdle;
    // Fills the registry to its limit with other pairs. The new effect then finds no room, so it
    // hits in both rounds, where a recorded one would be ignored the second time.
    for (std::size_t k = 0; k < kMaxRegistryPairs; ++k) {
        full.battle.hit_registry[1].push_back({static_cast<std::uint8_t>(k), 200});
    }
    for (int round = 0; round < 2; ++round) {
        full.battle.fighters[1].flags = 0;
        touch(full, 1, 0, 250, 9);
        r = resolve(full.battle, full.ports);
        EXPECT_EQ((*r)[1], HitOutcome::Hit) << round;
    }
    EXPECT_EQ(full.battle.hit_registry[1].size(), kMaxRegistryPairs);
    // The pending damage never exceeds 9999.
    full.battle.fighters[1].pending_damage = 9998;
    full.battle.fighters[1].flags = 0;
    touch(full, 1, 0, 251, 1);
    ASSERT_TRUE(resolve(full.battle, full.ports));
    // 9998 leaves room for a single point, so the hit is cut to fit.
    EXPECT_EQ(full.battle.fighters[1].pending_damage, 9999);
}

TEST(BattleHits, BuffMovesRaiseTheHitFightersStats) {
    struct Case {
        std::uint8_t code;
        std::uint8_t id;
        std::array<std::int16_t, 3> after;  // from Offense 400, Defense 300, Speed 200
    };
    // Against the starting values move 21 adds 28, 24 and 14, and move 30 adds 100, 45 and 30.
    // Move 34 leaves Offense alone, and move 41 raises nothing but Offense.
    const Case cases[] = {
        {kCodeBuff, 21, {428, 324, 214}},     {kCodeBuff + 1, 30, {500, 345, 230}},
        {kCodeBuff + 2, 34, {400, 360, 220}}, {kCodeBuff + 3, 41, {520, 300, 200}},
        {kCodeBuff + 4, 42, {440, 315, 220}},
    };
    for (const Case& c : cases) {
        Ground g(1);
        for (Fighter& f : g.battle.fighters) f.phase = kPhaseIdle;
        Fighter& ally = g.battle.fighters[0];
        // Three different starting values, so a gain that is worked out from the wrong stat shows
        // up.
        ally.offense = 400;
        ally.defense = 300;
        ally.speed = 200;
        // The move is found through the attacker: the contact names effect 200, which is slot 0,
        // move_codes[0] gives the code, and the table turns that into the id.
        g.battle.fighters[1].move_codes[0] = c.code;
        touch(g, 0, 1, 1, 1);
        const auto r = resolve(g.battle, g.ports);
        ASSERT_TRUE(r);
        EXPECT_EQ((*r)[0], HitOutcome::Buffed) << int{c.id};
        EXPECT_EQ((std::array{ally.offense, ally.defense, ally.speed}), c.after) << int{c.id};
        // A buff is filed in the list of blocked hits under its own kind, although nothing was
        // blocked, and it adds no pending damage.
        ASSERT_EQ(g.battle.blocked_hits.size(), 1u);
        const HitRecord& h = g.battle.blocked_hits[0];
        EXPECT_EQ(h.kind, kBuffHit);
        EXPECT_EQ(h.move_id, c.id);
        // The low ten bits of amount hold the Offense gain, 28 for move 21 and 0 for move 34. The
        // mask keeps higher bits out of the comparison.
        EXPECT_EQ(h.amount & 0x3ff, c.after[0] - 400);
        EXPECT_EQ(ally.pending_damage, 0);
    }
}

TEST(BattleHits, PoisonMarkTimersAndTraceLine) {
    Ground g(1);
    for (Fighter& f : g.battle.fighters) f.phase = kPhaseIdle;
    g.battle.fighters[0].move_codes[0] = kCodePoison;
    g.battle.sure_hits = true;
    touch(g, 1, 0, 2, 2);
    const auto r = resolve(g.battle, g.ports);
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)[1], HitOutcome::Poison);
    Fighter& e = g.battle.fighters[1];
    EXPECT_NE(e.flags & kPoisoned, 0u);
    EXPECT_EQ(std::count(g.host.calls.begin(), g.host.calls.end(), "log: Battle: fighter 1 shows poison (timer 100)"),
              1);
    EXPECT_EQ(e.status_claim, 0);
    // The same frame's timers already ran once.
    EXPECT_EQ(e.poison_frames, 99);
    // Drops the damage of the hit itself, and the next line its other flags, so what gathers from
    // here on comes from the poison alone.
    e.pending_damage = 0;
    e.flags = kPoisoned;
    e.max_hp = 1000;
    // 99 ticks use up the 99 frames left. The poison then deals its damage and the timer starts
    // again at 100, so a poisoned fighter is hurt once per round of the timer. Of 1000 maximum HP,
    // 10 to 30 points are 1 to 3 percent.
    for (int k = 0; k < 99; ++k) ASSERT_TRUE(battle_status::tick_timers(g.battle, g.ports));
    EXPECT_EQ(e.poison_frames, 100);
    EXPECT_GE(e.pending_damage, 10);
    EXPECT_LE(e.pending_damage, 30);
    EXPECT_EQ(g.battle.blocked_hits.back().kind, kPoisonDamage);
    EXPECT_EQ(g.battle.blocked_hits.back().amount, e.pending_damage);
    EXPECT_EQ(e.hit_this_frame, 1);

    struct Line {
        std::uint8_t fighter;
        std::uint8_t kind;
        std::int16_t timer;
        const char* text;
    };
    // The text is compared exactly. Kind 0 has no name, which leaves two blanks in a row instead
    // of failing.
    const Line lines[] = {{1, 1, 100, "Battle: fighter 1 shows poison (timer 100)"},
                          {0, 2, 250, "Battle: fighter 0 shows confusion (timer 250)"},
                          {2, 3, 210, "Battle: fighter 2 shows stun (timer 210)"},
                          {3, 0, 0, "Battle: fighter 3 shows  (timer 0)"}};
    for (const Line& l : lines) EXPECT_EQ(battle_status::mark_line(l.fighter, l.kind, l.timer), l.text);
}

TEST(BattleHits, StunAndConfusionEndAndMarksFollowTheStrongestStatus) {
    Ground g(1);
    Fighter& f = g.battle.fighters[1];
    f.flags = kPoisoned | kStunned;
    // 50 frames are more than the few ticks below use up, so the poison timer cannot run out and
    // disturb the test.
    f.poison_frames = 50;
    f.status_timer = 2;
    // Poison is not shown over the stun.
    ASSERT_TRUE(battle_status::show_mark(g.battle, 1, battle_status::kPoisonMark, g.ports));
    EXPECT_EQ(g.count("show_status_mark"), 0u);
    g.battle.finisher_active = true;  // timers hold while a finisher runs
    ASSERT_TRUE(battle_status::tick_timers(g.battle, g.ports));
    EXPECT_EQ(f.status_timer, 2);
    g.battle.finisher_active = false;
    ASSERT_TRUE(battle_status::tick_timers(g.battle, g.ports));
    // status_timer started at 2 and did not move during the finisher, so this second tick brings
    // it to 0 and ends the stun.
    ASSERT_TRUE(battle_status::tick_timers(g.battle, g.ports));
    EXPECT_EQ(f.flags & kStunned, 0u);
    EXPECT_EQ(g.count("show_status_mark 1 1"), 1u) << "poison shows again when the stun ends";

    // A confusion ends at 0 with a new target; the poison mark comes back.
    f.flags = kPoisoned | kConfused;
    f.confusion_frames = 1;
    // 255 is not an index in this battle, so the end of the confusion has to replace it. With one
    // enemy, the partner at 0 is the only other fighter.
    f.target = 255;
    ASSERT_TRUE(battle_status::tick_timers(g.battle, g.ports));
    EXPECT_EQ(f.flags & kConfused, 0u);
    EXPECT_EQ(f.target, 0);
    // The log is not cleared in between: one mark is from the end of the stun, the second from the
    // end of the confusion.
    EXPECT_EQ(g.count("show_status_mark 1 1"), 2u);
}

TEST(BattleHits, PendingDamageDrains) {
    struct Case {
        std::int16_t hp;
        std::int16_t pending;
        std::vector<std::int16_t> steps;  // HP after each step
    };
    // The drain is fast at first and slow at the end. Of 1000 the first step takes 987, the next
    // 7, and the last 6 points go one by one. Of 150 the first takes 87, then eight steps take 7
    // each, and the last 7 points go singly.
    const Case cases[] = {
        {5000, 1000, {4013, 4006, 4005, 4004, 4003, 4002, 4001, 4000, 4000}},
        {500, 150, {413, 406, 399, 392, 385, 378, 371, 364, 357, 356, 355, 354, 353, 352, 351, 350, 350}},
        {50, 100, {0, 0}},
    };
    for (const Case& c : cases) {
        Battle b = test::test_battle(1);
        b.fighters[1].hp = b.fighters[1].max_hp = c.hp;
        b.fighters[1].pending_damage = c.pending;
        // The last value of each list is repeated to show that a further step takes nothing more.
        // In the third case HP stops at 0, and what is left of the 100 is dropped rather than kept
        // pending.
        for (const std::int16_t hp : c.steps) {
            ASSERT_TRUE(drain_pending_damage(b, 1));
            EXPECT_EQ(b.fighters[1].hp, hp) << c.pending;
        }
        EXPECT_EQ(b.fighters[1].pending_damage, 0);
    }
    Battle b = test::test_battle(1);
    // A fallen partner loses the whole 300 pending in one call instead of draining it. An MP cost
    // of 25 against 10 MP stops at 0 and is not carried over.
    b.fighters[0].hp = 0;
    b.fighters[0].pending_damage = 300;
    b.fighters[0].mp = 10;
    b.fighters[0].pending_mp_cost = 25;
    ASSERT_TRUE(drain_partner_pending(b));
    EXPECT_EQ(b.fighters[0].pending_damage, 0);
    EXPECT_EQ(b.fighters[0].mp, 0);
    EXPECT_EQ(b.fighters[0].pending_mp_cost, 0);
    // Fighters 0 and 1 exist, so index 2 must give an error result.
    EXPECT_FALSE(drain_pending_damage(b, 2));
}

TEST(BattleHits, HitChanceWeighsEvasionBySpeed) {
    struct Case {
        const char* what;
        std::int16_t defender_speed;
        std::uint32_t defender_flags;
        std::uint16_t defender_pose;
        bool sure;
        std::uint8_t move;
        // The chance in percent, worked out in whole numbers: 50 x 490 = 24500, divided by 999 and
        // cut to 24, gives 100 - 24 = 76. In the idle pose 24 x 6 / 5 is cut from 28.8 to 28,
        // which gives 72.
        std::int32_t expected;
    };
    // Evasion base 100 (the poison move); attacker Speed 100.
    const Case cases[] = {
        {"e = 50 x (500 - 10) / 999 = 24", 500, 0, 0, false, kMovePoison, 76},
        {"standing idle: e x 6 / 5", 500, 0, 33, false, kMovePoison, 72},
        {"sure hits", 500, 0, 0, true, kMovePoison, 100},
        {"held defender cannot dodge", 500, kHeld, 0, false, kMovePoison, 100},
        {"a pose past 45 cannot dodge", 500, 0, 46, false, kMovePoison, 100},
        {"finishers always land", 500, 0, 0, false, test::kMoveFinisher, 100},
        {"downed: 0", 500, kDowned, 0, false, kMovePoison, 0},
        {"slow defender: the whole base", 0, 0, 0, false, kMovePoison, 100},
    };
    for (const Case& c : cases) {
        Ground g(1);
        Fighter& d = g.battle.fighters[1];
        d.speed = c.defender_speed;
        d.flags = c.defender_flags;
        // The pose is read from the host's actor, not from the fighter, which is why hit_chance
        // takes the host as well as the battle.
        g.host.actors[1].animation = c.defender_pose;
        g.battle.sure_hits = c.sure;
        EXPECT_EQ(hit_chance(g.battle, 0, 1, c.move, g.host).value(), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace kq::battle_hits
