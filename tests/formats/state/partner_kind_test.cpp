// The changes of kind: the schedule, a fresh partner and its starting moves,
// rebirth from an egg, evolution and the special-change test of the field.

#include <gtest/gtest.h>

#include "formats/state/partner.hpp"
#include "support/care_builder.hpp"
#include "support/psx_rng.hpp"

namespace kq::partner {
namespace {

using game_state::GameState;

// Ids are packed 32 to a word, lowest bit first: id 43 is bit 43 % 32 = 11 of word 43 / 32 = 1.
// The callers keep the id below 64, which two words cover.
bool learned(const game_state::Partner& p, unsigned id) { return (p.learned[id / 32] >> (id % 32) & 1) != 0; }

// ---- Schedule ----

TEST(SetSchedule, YoungStagesFollowTheClockAndAdultsTheirClass) {
    // A copy of its own, because the next line alters the class byte of one kind; the other kinds
    // keep the values the cases expect.
    needs::NeedsTables tables = test::care_line_tables();
    tables.kinds.records[5].class_byte = 9;  // kind 5: stage 4 with no schedule
    struct Case {
        const char* what;
        std::uint8_t kind;
        std::int16_t hour;
        // In the random cases bedtime is the current hour plus the hours awake, and waking adds
        // the hours asleep, both modulo 24. Stage 1 at 22:00 gives 22 + 3 = 25, so 1:00, then 1 +
        // 3 = 4:00. The last number is six times the hours awake: 3 * 6 = 18 and 14 * 6 = 84.
        std::array<std::int16_t, 7> want;  // sleepy h:m, wake h:m, awake, asleep, time awake today
        // Schedules counted from the current hour draw once from the generator; those copied from
        // a class must leave it alone, so that later draws do not shift.
        bool steps_rng;
    } cases[] = {
        {"stage 1 at 22:00", 1, 22, {1, 0, 4, 0, 3, 3, 18}, true},
        {"stage 2 at 10:00", 2, 10, {17, 0, 20, 0, 7, 3, 42}, true},
        {"stage 2 late in the day wraps", 16, 20, {3, 0, 6, 0, 7, 3, 42}, true},
        {"stage 3 copies its class", 3, 22, {21, 0, 7, 0, 14, 10, 84}, false},
        {"stage 4, class byte 9: all zero", 5, 22, {0, 0, 0, 0, 0, 0, 0}, false},
        {"beyond the kind table: stage 0, schedule 0", 200, 5, {12, 0, 15, 0, 7, 3, 42}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameState s;
        s.clock.hour = c.hour;
        // Both counters start at non-zero values, so the zeros expected below can come from
        // nothing but the call.
        s.partner.sickness_counter = 7;
        s.partner.tiredness_sleep_timer = 99;
        s.rng = 1234;
        set_schedule(s, tables, c.kind);
        const game_state::Partner& p = s.partner;
        EXPECT_EQ((std::array<std::int16_t, 7>{p.sleepy_hour, p.sleepy_minute, p.wakeup_hour, p.wakeup_minute,
                                               p.hours_awake_default, p.hours_asleep_default, p.time_awake_today}),
                  c.want);
        EXPECT_EQ(p.sickness_counter, 0);
        EXPECT_EQ(p.tiredness_sleep_timer, 0);
        // A second generator is stepped exactly once from the same seed. Comparing whole states
        // also catches an extra draw whose result was thrown away.
        std::uint32_t once = 1234;
        game_state::psx_rand(once);
        EXPECT_EQ(s.rng, c.steps_rng ? once : 1234u);
    }
}

// The partner is first given leftovers of an earlier life, then turned into kind 3. The care
// fields must come out as for a new partner, while the battle stats must survive, since the
// callers that change kind settle those separately.
TEST(SetKind, MakesAFreshPartner) {
    const needs::NeedsTables tables = test::care_line_tables();
    GameState s;
    s.clock.hour = 9;
    // These two fields belong to the game state and not to the partner, so clearing the partner
    // alone would leave them behind.
    s.item_evolution_pending = 1;
    s.immortal_hour = 9;
    game_state::Partner& p = s.partner;
    p.condition = 0x7f;
    p.virus = 9;
    p.care_mistakes = 4;
    p.battles = 12;
    p.evo_timer = 30;
    p.train_boost_timer = 50;
    p.offense = 77;
    set_kind(s, tables, 3);
    EXPECT_EQ(s.item_evolution_pending, 0);
    EXPECT_FALSE(s.immortal_hour.has_value());
    EXPECT_EQ(p.kind, 3);
    EXPECT_EQ(p.condition, 0u);
    EXPECT_EQ(p.sleepy_hour, 21);
    EXPECT_EQ(p.poop_level, 18);
    // -1 and 0 are different resets here: the pooping timer goes to -1, while the evolution and
    // training timers go to 0.
    EXPECT_EQ(p.pooping_timer, -1);
    EXPECT_EQ(p.virus, 0);
    EXPECT_EQ(p.happiness, 50);
    EXPECT_EQ(p.discipline, 50);
    EXPECT_EQ(p.next_hunger_hour, 12);
    EXPECT_EQ(p.food_level, 180);
    EXPECT_EQ(p.energy, 40);
    EXPECT_EQ(p.lifetime, 360);
    EXPECT_EQ(p.weight, 15);
    EXPECT_EQ(p.care_mistakes, 0);
    EXPECT_EQ(p.battles, 0);
    EXPECT_EQ(p.evo_timer, 0);
    EXPECT_EQ(p.train_boost_timer, 0);
    EXPECT_EQ(p.lives, 3);
    EXPECT_EQ(p.offense, 77);  // stats are not the fresh kind's business
}

// The lists probe both ends of the accepted range 58..112. Kind 17 holds 58 and 112, which count,
// followed by 113, which does not and so cannot displace 58. Kind 20 holds the nearest misses, 57
// and 113, and ends up with no move and nothing learned.
TEST(KindCommands, StartingMovesAndLearnedSet) {
    test::TableTechniques techniques = test::care_line_techniques();
    techniques.kind(17, {1, 112, 58, 2, 113}, 0).kind(20, {1, 2, 57, 113}, 0);
    struct Case {
        std::uint8_t kind;
        // Four move slots, with 0xFF for an empty one. In these cases the first and the last slot
        // are filled or both are empty, and the two in the middle stay empty.
        std::array<std::uint8_t, 4> moves;
        // The mask has the layout that learned() reads: 1u << 11 in the second word is id 32 + 11
        // = 43.
        std::array<std::uint32_t, 2> learned;
    } cases[] = {
        {3, {46, 0xFF, 0xFF, 49}, {4, 0}},          // finisher 62 is technique 3
        {17, {48, 0xFF, 0xFF, 48}, {0, 1u << 11}},  // the last of 112 and 58 counts
        {20, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0}},     // 57 and 113 lie outside 58..112
        {66, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0}},     // no technique record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.kind});
        const KindCommands got = kind_commands(techniques, c.kind);
        EXPECT_EQ(got.moves, c.moves);
        EXPECT_EQ(got.learned, c.learned);
    }
}

// ---- Rebirth ----

save::State old_partner() {
    // A partner at the end of its life, with round stats so that a percentage of them is easy to
    // check. Lifetime and lives are 0 and age, battles and care mistakes are not, so each reset
    // after rebirth shows.
    save::State st;
    game_state::Partner& p = st.game.partner;
    p.kind = 8;
    p.max_hp = 3000;
    p.max_mp = 2000;
    p.offense = 500;
    p.defense = 400;
    p.speed = 300;
    p.brains = 200;
    p.care_mistakes = 7;
    p.battles = 40;
    p.lifetime = 0;
    p.lives = 0;
    p.age = 20;
    st.game.raised_count = 4;
    st.game.clock.hour = 10;
    return st;
}

// Each case starts from the same old partner and varies the egg, the keep flag, the tamer level
// and the raised count. The egg is masked with 3, so 7 hatches the same kind 43 as egg 3; eggs 0,
// 1 and 2 hatch kinds 1, 15 and 29.
TEST(RebirthStats, NewbornOfTheEgg) {
    const needs::NeedsTables tables = test::care_line_tables();
    struct Case {
        const char* what;
        std::uint8_t egg;
        bool keep;
        std::uint8_t tamer_level, raised_before;
        std::uint8_t kind;
        // With keep, a share of the old stats is added to the newborn's own. At tamer level 10, 10
        // % of the old 3000 max HP is 300, so 390 leaves 90 from the egg; offense is 500 / 10 = 50
        // plus 10. At level 0 the share is nothing and the plain values remain.
        std::array<std::int16_t, 6> stats;  // max HP, max MP, offense, defense, speed, brains
        std::uint8_t raised_after;
    } cases[] = {
        {"egg 2 without keep", 2, false, 10, 4, 29, {100, 140, 12, 6, 6, 8}, 5},
        {"egg 0 keeps the tamer level in percent", 0, true, 10, 4, 1, {390, 310, 60, 51, 39, 30}, 5},
        {"keep without a tamer level keeps nothing", 1, true, 0, 4, 15, {120, 100, 16, 8, 8, 6}, 5},
        {"only the egg's low two bits count", 7, false, 0, 4, 43, {100, 120, 8, 8, 8, 8}, 5},
        {"the raised count stops at 99", 3, false, 0, 99, 43, {100, 120, 8, 8, 8, 8}, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        save::State st = old_partner();
        st.game.tamer_level = c.tamer_level;
        st.game.raised_count = c.raised_before;
        EXPECT_EQ(rebirth_stats(st, tables, c.egg, c.keep), c.kind);
        const game_state::Partner& p = st.game.partner;
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ((std::array<std::int16_t, 6>{p.max_hp, p.max_mp, p.offense, p.defense, p.speed, p.brains}), c.stats);
        // A newborn starts with full HP and MP, so both are set after the new maxima are known.
        EXPECT_EQ(p.hp, p.max_hp);
        EXPECT_EQ(p.mp, p.max_mp);
        EXPECT_EQ(p.moves, (std::array<std::uint8_t, 4>{46, 0xFF, 0xFF, 0xFF}));
        EXPECT_EQ(p.lifetime, 360);
        EXPECT_EQ(p.lives, 3);
        EXPECT_EQ(p.happiness, 50);
        EXPECT_EQ(p.discipline, 50);
        EXPECT_EQ(p.care_mistakes, 0);
        EXPECT_EQ(p.battles, 0);
        EXPECT_EQ(p.age, 0);
        EXPECT_EQ(p.starvation_timer, -1);
        EXPECT_EQ(p.weight, 5);
        EXPECT_EQ(p.sleepy_hour, 13);  // stage 1 at 10:00
        EXPECT_EQ(st.game.raised_count, c.raised_after);
        // The raised trigger is indexed by the kind that hatched, not by the egg number.
        EXPECT_TRUE(trigger(st, kRaisedTriggerBase + c.kind));
    }
}

// The kind in the stats record wins over the one the egg selects. Record 29 is made to name 30, so
// 30 is returned and its trigger set, while offense keeps the old 500 where the matching record
// would have given 12.
TEST(RebirthStats, StatsRecordNamingAnotherKindLeavesTheStats) {
    needs::NeedsTables tables = test::care_line_tables();
    tables.evolution.kind_stats[29].effective_kind = 30;
    save::State st = old_partner();
    EXPECT_EQ(rebirth_stats(st, tables, 2, false), 30);
    EXPECT_EQ(st.game.partner.offense, 500);
    EXPECT_TRUE(trigger(st, kRaisedTriggerBase + 30));
    EXPECT_FALSE(trigger(st, kRaisedTriggerBase + 29));
}

// ---- Evolution ----

// A stage-3 partner of kind 3 with 100 in every stat.
save::State child() {
    // The shared start for the evolution cases. Equal stats of 100 make scaling and halving
    // readable, and the non-zero evolution timer and lifetime let a test tell a kept value from a
    // reset or extended one.
    save::State st;
    game_state::Partner& p = st.game.partner;
    p.kind = 3;
    p.max_hp = p.max_mp = p.hp = p.mp = 100;
    p.offense = p.defense = p.speed = p.brains = 100;
    p.condition = kHungry | kSleepy;
    p.care_mistakes = 3;
    p.battles = 9;
    p.tiredness = 40;
    p.sickness_tries = 2;
    p.evo_timer = 80;
    p.lifetime = 100;
    st.game.clock.hour = 10;
    st.game.immortal_hour = 10;
    return st;
}

// Below the target a stat moves half of the gap: 100 + (300 - 100) / 2 = 200. Otherwise it gains a
// tenth of the target: 100 + 60 / 10 = 106. The cap comes last: 990 + (9000 - 990) / 2 = 4995 is
// cut to 999.
TEST(EvolveTo, NormalRuleMovesEachStatTowardsTheTarget) {
    needs::NeedsTables tables = test::care_line_tables();
    const test::TableTechniques techniques = test::care_line_techniques();
    struct Case {
        std::int16_t value, target, want;
    } cases[] = {
        {100, 300, 200},  // below: halfway
        {100, 60, 106},   // at or above: a tenth of the target on top
        {100, 100, 110},
        {990, 9000, 999},  // the four battle stats stop at 999
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // Just the offense target of kind 5 changes from case to case; the other targets stay as
        // built, so the result depends on this one number.
        tables.evolution.kind_stats[5].offense = c.target;
        save::State st = child();
        st.game.partner.offense = c.value;
        EXPECT_EQ(evolve_to(st, tables, techniques, 5, false), 5);
        EXPECT_EQ(st.game.partner.offense, c.want);
    }
    // Max HP follows the same rule under a higher cap: 9000 + (9990 - 9000) / 2 = 9495 fits, while
    // 9990 + 9990 / 10 = 10989 is cut to 9999.
    tables.evolution.kind_stats[5].max_hp = 9990;
    save::State st = child();
    st.game.partner.max_hp = 9000;
    evolve_to(st, tables, techniques, 5, false);
    EXPECT_EQ(st.game.partner.max_hp, 9495);
    st = child();
    st.game.partner.max_hp = 9990;
    evolve_to(st, tables, techniques, 5, false);
    EXPECT_EQ(st.game.partner.max_hp, 9999);
}

TEST(EvolveTo, ResetsCareFieldsAndTakesTheNewKindsMoves) {
    const needs::NeedsTables tables = test::care_line_tables();
    const test::TableTechniques techniques = test::care_line_techniques();
    save::State st = child();
    const std::uint8_t kind = evolve_to(st, tables, techniques, 5, false);
    const game_state::Partner& p = st.game.partner;
    EXPECT_EQ(kind, 5);
    EXPECT_EQ(p.kind, 5);
    EXPECT_EQ(p.condition, 0u);
    EXPECT_EQ(p.care_mistakes, 0);
    EXPECT_EQ(p.battles, 0);
    EXPECT_EQ(p.tiredness, 0);
    EXPECT_EQ(p.sickness_tries, 0);
    EXPECT_EQ(p.weight, 25);
    EXPECT_EQ(p.starvation_timer, -1);
    EXPECT_EQ(p.pooping_timer, -1);
    EXPECT_EQ(p.sleepy_hour, 21);
    EXPECT_EQ(p.evo_timer, 0);   // stage 3 -> 4
    EXPECT_EQ(p.lifetime, 100);  // only the highest stage lives longer
    // The immortal hour equals the current hour in child(), yet the change of kind still clears
    // it.
    EXPECT_FALSE(st.game.immortal_hour.has_value());
    // Range 40..48: 40, 44 and 48 qualify; 48 is the cheapest, and 44 comes with it.
    EXPECT_TRUE(learned(p, 48));
    EXPECT_TRUE(learned(p, 44));
    EXPECT_FALSE(learned(p, 40));
    // Slots hold slot codes, not technique ids, so the 48 here matches the learned id 48 by
    // coincidence; kind 8 learns id 55 and gets code 47.
    EXPECT_EQ(p.moves, (std::array<std::uint8_t, 4>{48, 0xFF, 0xFF, 49}));
    EXPECT_TRUE(trigger(st, kRaisedTriggerBase + 5));
}

TEST(EvolveTo, TechniqueAndSlotCases) {
    needs::NeedsTables tables = test::care_line_tables();
    struct Case {
        const char* what;
        std::uint8_t target;
        // Ids must be listed in ascending order, because the loop below collects them that way
        // before comparing.
        std::vector<std::uint8_t> learned;
        std::array<std::uint8_t, 4> moves;
    } cases[] = {
        // Range 49..57: 49 costs 20, 55 costs 12, 57 costs 0: 55 wins and brings 57.
        {"the smallest non-zero cost; 55 brings 57", 8, {55, 57}, {47, 0xFF, 0xFF, 50}},
        {"a young target always starts on slot code 46", 2, {8}, {46, 0xFF, 0xFF, 49}},
        {"no id in range learns nothing and takes code 62", 11, {}, {62, 0xFF, 0xFF, 0xFF}},
        {"no technique record", 28, {}, {62, 0xFF, 0xFF, 0xFF}},
    };
    test::TableTechniques techniques = test::care_line_techniques();
    // Kind 11 has a technique record, but neither 30 nor 31 is picked, which separates this case
    // from kind 28 with no record. Both fall back to code 62, unlike kind_commands, which leaves
    // the first slot at 0xFF for a kind without a record.
    techniques.kind(11, {30, 31}, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        save::State st = child();
        evolve_to(st, tables, techniques, c.target, false);
        const game_state::Partner& p = st.game.partner;
        std::vector<std::uint8_t> got;
        // Scanning all 64 bits also catches a technique that was learned but not expected.
        for (unsigned id = 0; id < 64; ++id) {
            if (learned(p, id)) got.push_back(static_cast<std::uint8_t>(id));
        }
        EXPECT_EQ(got, c.learned);
        EXPECT_EQ(p.moves, c.moves);
    }
}

TEST(EvolveTo, SpecialTargetsScaleAndTheVirusKindRestoresItsBackup) {
    const needs::NeedsTables tables = test::care_line_tables();
    const test::TableTechniques techniques = test::care_line_techniques();

    // A young target scales by its brains word in tenths: kind 2 by 1.5.
    save::State st = child();
    // Current HP is not scaled with the maximum: 50 stays 50 under the new maximum of 150. In the
    // next case 100 exceeds the new 80 and is cut.
    st.game.partner.hp = 50;
    evolve_to(st, tables, techniques, 2, false);
    EXPECT_EQ(st.game.partner.offense, 150);
    EXPECT_EQ(st.game.partner.max_hp, 150);
    EXPECT_EQ(st.game.partner.hp, 50);

    // The virus kind scales too (0.8), and caps HP at the new maximum.
    st = child();
    evolve_to(st, tables, techniques, kVirusKind, false);
    EXPECT_EQ(st.game.partner.max_hp, 80);
    EXPECT_EQ(st.game.partner.hp, 80);

    // Leaving the virus kind: b + (v - b / 2) / 2 on the kept stats, and the tally cleared.
    st = child();
    game_state::Partner& p = st.game.partner;
    p.kind = kVirusKind;
    p.virus = 12;
    // The backup runs max HP, max MP, offense, defense and then the rest; the odd 81 and the
    // negative offense are there to pin down rounding and sign.
    p.glim_backup = {300, 200, 81, 60, 40, 20};
    p.max_hp = 100;
    p.offense = -10;
    evolve_to(st, tables, techniques, 7, false);
    EXPECT_EQ(p.virus, 0);
    // Worked through, this is 300 - 25 = 275. For offense, 81 / 2 truncates to 40, giving 81 +
    // (-10 - 40) / 2 = 56; defense gives 60 + 35 = 95.
    EXPECT_EQ(p.max_hp, 300 + (100 - 150) / 2);
    EXPECT_EQ(p.max_mp, 200 + (100 - 100) / 2);
    EXPECT_EQ(p.offense, 81 + (-10 - 40) / 2);
    EXPECT_EQ(p.defense, 60 + (100 - 30) / 2);
}

// The gain flag is passed as true and kind 8 is a highest-stage target, so a normal evolution
// would change stats, lifetime and tamer level. The pending item evolution suppresses all three,
// but care resets and techniques still apply.
TEST(EvolveTo, AnItemEvolutionKeepsTheStats) {
    const needs::NeedsTables tables = test::care_line_tables();
    const test::TableTechniques techniques = test::care_line_techniques();
    save::State st = child();
    st.game.item_evolution_pending = 1;
    st.game.partner.lifetime = 10;
    evolve_to(st, tables, techniques, 8, true);
    const game_state::Partner& p = st.game.partner;
    EXPECT_EQ(p.offense, 100);
    EXPECT_EQ(p.max_hp, 100);
    EXPECT_EQ(p.lifetime, 10);  // no long life for an item evolution
    EXPECT_EQ(st.game.tamer_level, 0);
    EXPECT_EQ(p.care_mistakes, 0);
    EXPECT_EQ(p.condition, 0u);
    EXPECT_TRUE(learned(p, 55));
    EXPECT_EQ(p.moves[0], 47);
    // The pending evolution is spent: the next one takes stats again.
    EXPECT_EQ(st.game.item_evolution_pending, 0);
}

TEST(EvolveTo, HighestStagesLiveLongerAndMayRaiseTheTamerLevel) {
    const needs::NeedsTables tables = test::care_line_tables();
    const test::TableTechniques techniques = test::care_line_techniques();
    // Stage 5 with gain: one level, up to 10, and 96 more hours.
    for (const auto& [before, after] : {std::pair<std::uint8_t, std::uint8_t>{3, 4}, {10, 10}}) {
        // The generator is not seeded here: reaching the highest stage raises the level without
        // depending on a draw, and lifetime goes from 100 to 100 + 96 = 196.
        save::State st = child();
        st.game.partner.kind = 5;
        st.game.tamer_level = before;
        evolve_to(st, tables, techniques, 8, true);
        EXPECT_EQ(st.game.tamer_level, after);
        EXPECT_EQ(st.game.partner.lifetime, 196);
    }
    // Stage 4 with gain: a 20 % draw on (word >> 17) & 0x3fff.
    for (const auto& [word, after] : {std::pair<std::uint32_t, std::uint8_t>{3276u << 17, 4}, {3277u << 17, 3}}) {
        save::State st = child();
        st.game.tamer_level = 3;
        // The state is chosen so that the next step yields this word. A fifth of 16384 is 3276.8,
        // so 3276 is the last value that raises the level and 3277 the first that does not. It
        // works just because nothing else draws earlier in the call.
        st.game.rng = test::rng_state_before(word);
        evolve_to(st, tables, techniques, 5, true);
        EXPECT_EQ(st.game.tamer_level, after);
    }
    // Without gain nothing is drawn.
    save::State st = child();
    st.game.tamer_level = 3;
    st.game.rng = 77;
    st.game.clock.hour = 10;
    evolve_to(st, tables, techniques, 5, false);
    EXPECT_EQ(st.game.tamer_level, 3);
    EXPECT_EQ(st.game.rng, 77u);  // a stage-4 kind's schedule draws nothing either
}

// The timer is cleared on a change of stage, as from kind 3 to 5 above, but a move within stage 3
// leaves the 80 hours standing.
TEST(EvolveTo, SameStageKeepsTheEvolutionTimer) {
    const needs::NeedsTables tables = test::care_line_tables();
    const test::TableTechniques techniques = test::care_line_techniques();
    save::State st = child();
    st.game.partner.kind = 4;
    evolve_to(st, tables, techniques, kVirusKind, false);  // stage 3 -> 3
    EXPECT_EQ(st.game.partner.evo_timer, 80);
}

// ---- Special changes ----

TEST(EventReaction, SleepAndPraiseEvents) {
    // The stage of the listed kinds is forced to 4, because the reactions look at the stage as
    // well as the kind.
    const needs::NeedsTables tables = [] {
        needs::NeedsTables t = test::care_line_tables();
        for (std::uint8_t k : {10, 21, 24, 25, 35, 38}) t.stages[k] = 4;
        return t;
    }();
    struct Case {
        const char* what;
        std::uint8_t event, kind;
        // This is the value the next draw returns, out of 32768. 30 % is 9830.4, so 9830 passes
        // and 9831 fails; 50 % is 16384, so 16383 passes and 16384 fails.
        std::uint16_t v;
        std::int16_t evo_timer, discipline, happiness, tiredness, battles, defense;
        // The story flag needs no lucky draw: kind 5 changes to 53 even at 30000. Kind 35 has the
        // flag set too, but its own stage and hours decide first and give 28.
        bool skavit;
        std::uint8_t flag;
        // A refused praise still names kind 49 next to false, while a refused sleep event gives 0,
        // so the kind must not be read as a sign that a change happens.
        Reaction want;
    } cases[] = {
        {"praise: kind 24 at 200 hours, 30 %", 3, 24, 9830, 200, 0, 0, 0, 0, 0, false, 0, {true, 49}},
        {"praise: kind 24 just past 30 %", 3, 24, 9831, 200, 0, 0, 0, 0, 0, false, 0, {false, 49}},
        {"praise: the story flag", 3, 5, 30000, 0, 0, 0, 0, 0, 0, true, 0, {true, 53}},
        {"praise: stage 4 after 240 hours, 50 %", 3, 35, 16383, 240, 0, 0, 0, 0, 0, true, 0, {true, 28}},
        {"praise: other kinds", 3, 3, 0, 300, 0, 0, 0, 0, 0, false, 0, {false, 49}},
        {"sleep: kind 10 perfectly kept", 2, 10, 9830, 0, 100, 100, 0, 0, 0, false, 0, {true, 7}},
        {"sleep: kind 10 a little tired", 2, 10, 9830, 0, 100, 100, 1, 0, 0, false, 0, {false, 0}},
        {"sleep: kind 25 after 50 battles", 2, 25, 0, 0, 100, 0, 0, 50, 0, false, 0, {true, 58}},
        {"sleep: kind 38 with defense 500", 2, 38, 100, 0, 100, 0, 0, 0, 500, false, 0, {true, 47}},
        {"sleep: kind 38 past 30 %", 2, 38, 9831, 0, 100, 0, 0, 0, 500, false, 0, {false, 0}},
        {"sleep: kind 16 with the flag, 50 %", 2, 16, 16383, 0, 0, 0, 0, 0, 0, false, 1, {true, 32}},
        {"sleep: kind 16 past 50 %", 2, 16, 16384, 0, 0, 0, 0, 0, 0, false, 1, {false, 0}},
        {"sleep: kind 16 without the flag", 2, 16, 0, 0, 0, 0, 0, 0, 0, false, 0, {false, 0}},
        {"another event", 4, 16, 0, 0, 0, 0, 0, 0, 0, false, 1, {false, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameState s;
        s.partner.kind = c.kind;
        s.partner.evo_timer = c.evo_timer;
        s.partner.discipline = c.discipline;
        s.partner.happiness = c.happiness;
        s.partner.tiredness = c.tiredness;
        s.partner.battles = c.battles;
        s.partner.defense = c.defense;
        s.skavit_trigger = c.skavit;
        s.rng = test::rng_state_for_value(c.v);
        EXPECT_EQ(event_reaction(s, tables, c.event, true, c.flag), c.want);
        // Praise uses up the story flag whether or not the flag decided the result.
        if (c.event == 3) {
            EXPECT_FALSE(s.skavit_trigger);
        }
    }
    // With the fourth argument false the call returns the default reaction, draws nothing and
    // leaves the story flag set for a later praise.
    GameState s;
    s.partner.kind = 16;
    s.rng = 5;
    s.skavit_trigger = true;
    EXPECT_EQ(event_reaction(s, tables, 3, false, 1), Reaction{});
    EXPECT_EQ(s.rng, 5u);
    EXPECT_TRUE(s.skavit_trigger);
}

}  // namespace
}  // namespace kq::partner
