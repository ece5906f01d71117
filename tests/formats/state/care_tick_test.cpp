// The care tick frame by frame: sleep and missed sleep, hunger, sickness and
// injury, the poop timers, the unhappy partner, deaths, the lifetime and the
// evolution check.

#include <gtest/gtest.h>

#include "formats/state/partner.hpp"
#include "support/care_builder.hpp"
#include "support/psx_rng.hpp"

namespace kq::partner {
namespace {

constexpr CareTickFlags kField = kClockStepping | kCareActive | kSicknessAndPoop | kDeathsEnabled;
// Most tests use this set, so that the event lists they compare hold no Evolves entry beside the
// need under test.
constexpr CareTickFlags kNoEvolution = kField | kSkipEvolutionCheck;

// Ties each event to the frame that raised it, so one comparison checks both what happened and
// when. Several events of one frame share the same number.
struct Stamped {
    int frame;  // frames run, counting from 1
    CareEvent event;

    bool operator==(const Stamped&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison of Stamped vectors fails,
// so it has to stay in the same namespace as the struct.
void PrintTo(const Stamped& s, std::ostream* os) {
    *os << "frame " << s.frame << ": (" << int{s.event.code} << ", " << int{s.event.argument} << ")";
}

// Sets the clock to hh:mm and `extra` frames.
void set_time(save::State& st, int hour, int minute, int extra = 0) {
    st.game.clock.hour = static_cast<std::int16_t>(hour);
    st.game.clock.minute = static_cast<std::int16_t>(minute);
    // The frame counts from midnight at 1200 an hour and 20 a minute, and has to agree with the
    // hour and minute fields. An extra of 19 stops on the last frame of a minute: 5:59 gives 5 *
    // 1200 + 59 * 20 + 19 = 7199, and one tick later it is 6:00 at 7200.
    st.game.clock.frame = static_cast<std::uint16_t>(hour * 1200 + minute * 20 + extra);
}

// An adult (kind 5: stage 4, sleeps 21:00 to 7:00) at 8:00 with nothing due.
save::State adult() {
    const needs::NeedsTables tables = test::care_line_tables();
    save::State st;
    set_time(st, 8, 0);
    set_kind(st.game, tables, 5);
    game_state::Partner& p = st.game.partner;
    p.max_hp = p.hp = 1000;
    p.max_mp = p.mp = 500;
    p.offense = p.defense = p.speed = p.brains = 100;
    p.energy = 60;
    // Food runs down by one a minute and the poop level by one every ten minutes, so neither comes
    // due within the twelve hours of the longest run. A test that wants hunger or poop lowers them
    // itself.
    p.food_level = 5000;
    p.poop_level = 1000;
    p.lifetime = 300;
    st.game.rng = 99;
    return st;
}

// Plays the given number of frames on the state in place, so a second call carries on where the
// first stopped, though its frame numbers start at 1 again. The clock moves before the care tick,
// which means the first frame already sees the advanced time: started at 10:59 and 19 frames, it
// runs the steps of 11:00.
std::vector<Stamped> run(save::State& st, const needs::NeedsTables& tables, CareTickFlags flags, int frames) {
    std::vector<Stamped> out;
    for (int i = 1; i <= frames; ++i) {
        if ((flags & kClockStepping) != 0) test::tick_clock(st.game);
        for (const CareEvent& e : care_tick(st, tables, flags)) out.push_back({i, e});
    }
    return out;
}

TEST(CareTick, NothingWhileCareIsInactive) {
    const needs::NeedsTables tables = test::care_line_tables();
    save::State st = adult();
    game_state::Partner& p = st.game.partner;
    // Everything due at once on the hour.
    set_time(st, 12, 0);
    p.lifetime = 0;
    p.food_level = 0;
    p.poop_level = 0;
    p.condition = kSick;
    p.sickness_timer = 12;
    p.sickness_counter = 10;
    p.virus = 20;
    // The whole state is compared, not just the event list, so a timer or counter that moved
    // silently would show up too.
    const save::State before = st;
    EXPECT_TRUE(care_tick(st, tables, kField & ~kCareActive).empty());
    EXPECT_EQ(st, before);
    // The same state with the care bit set does raise events, which proves that the setup above
    // really was due. This call has to come last because it changes the state.
    EXPECT_FALSE(care_tick(st, tables, kField).empty());
}

TEST(CareTick, AStoppedClockLeavesOnlyThePoopTimers) {
    const needs::NeedsTables tables = test::care_line_tables();
    save::State st = adult();
    game_state::Partner& p = st.game.partner;
    set_time(st, 12, 0);
    // The flags still say that the clock steps; it is the clock's own running field that holds
    // back the needs here. The poop timer does not look at it and counts from 1 to 0, which raises
    // the event.
    st.game.clock.running = false;
    p.food_level = 0;
    p.condition = kNeedsPoop;
    p.pooping_timer = 1;
    EXPECT_EQ(care_tick(st, tables, kField), (std::vector<CareEvent>{{CareEvent::MustPoop, 0}}));
    EXPECT_EQ(p.condition, kNeedsPoop);  // not hungry: the needs stood still
    EXPECT_EQ(p.area_effect_timer, 0);
}

TEST(CareTick, SleepWindowAcrossMidnightAndAMissedSleep) {
    const needs::NeedsTables tables = test::care_line_tables();
    struct Case {
        int hour;
        bool sleepy;
    } cases[] = {{20, false}, {21, true}, {23, true}, {3, true}, {5, true}, {6, false}, {12, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        save::State st = adult();
        st.game.partner.sleepy_hour = 21;
        st.game.partner.wakeup_hour = 6;
        // One frame past the hour keeps the hourly steps out of the way, while the sleep window is
        // still looked at. With 21 and 6 the window wraps: hours from 21 up or below 6 are sleepy,
        // so 21 is inside and 6 is outside.
        set_time(st, c.hour, 0, 1);
        // Reaching 6:00 raises no missed sleep here, because the partner was not sleepy
        // beforehand. The second half of the test sets that condition first.
        EXPECT_TRUE(care_tick(st, tables, kNoEvolution).empty());
        EXPECT_EQ((st.game.partner.condition & kSleepy) != 0, c.sleepy);
    }

    // Left sleepy until 6:00.
    save::State st = adult();
    game_state::Partner& p = st.game.partner;
    p.sleepy_hour = 21;
    p.wakeup_hour = 6;
    p.condition = kSleepy;
    p.time_awake_today = 3;
    p.tiredness_sleep_timer = 50;
    st.game.tamer_level = 5;
    st.game.rng = test::rng_state_before(40u << 19);  // the 1 % draw that costs a tamer level
    // The single frame run from here lands exactly on 6:00, the first frame outside the window and
    // also an hour mark, so the hourly counters move in the same tick.
    set_time(st, 5, 59, 19);
    const auto events = run(st, tables, kNoEvolution, 1);
    EXPECT_EQ(events, (std::vector<Stamped>{{1, {CareEvent::MissedSleep, 0}}}));
    EXPECT_EQ(p.care_mistakes, 1);
    EXPECT_EQ(p.condition & kSleepy, 0u);
    // An adult takes its class schedule again: 21:00 to 7:00, 14 hours awake.
    EXPECT_EQ(p.sleepy_hour, 21);
    EXPECT_EQ(p.wakeup_hour, 7);
    // The time awake is held in steps of ten minutes: 14 hours * 6 = 84.
    EXPECT_EQ(p.time_awake_today, 84);
    EXPECT_EQ(p.tiredness_sleep_timer, 0);
    EXPECT_EQ(st.game.tamer_level, 4);
    // The hour was spent sleepy outside the sleepy hour.
    EXPECT_EQ(p.sickness_counter, 1);
    EXPECT_EQ(p.missed_sleep_hours, 1);
    EXPECT_EQ(p.happiness, 48);
    EXPECT_EQ(p.discipline, 46);
}

TEST(CareTick, YoungPartnerMissingItsSleepGetsTheNextShortWindow) {
    const needs::NeedsTables tables = test::care_line_tables();
    save::State st = adult();
    set_time(st, 12, 0);
    // A young partner's window is counted from the clock, so the time has to be set before the
    // kind: 12 + 7 = 19 for the sleepy hour and 19 + 3 = 22 for the wake-up.
    set_kind(st.game, tables, 2);  // stage 2: 7 hours awake, 3 asleep, sleepy at 19:00
    game_state::Partner& p = st.game.partner;
    p.food_level = 5000;
    p.poop_level = 1000;
    // The frame counts below are built on this window, so the test stops here if it differs.
    ASSERT_EQ(p.sleepy_hour, 19);
    ASSERT_EQ(p.wakeup_hour, 22);
    set_time(st, 18, 59, 19);
    EXPECT_TRUE(run(st, tables, kNoEvolution, 1).empty());
    EXPECT_NE(p.condition & kSleepy, 0u);
    // Sleepy, it loses a point of happiness and discipline every 300 frames.
    const std::int16_t happiness = p.happiness;
    run(st, tables, kNoEvolution, 300);
    EXPECT_EQ(p.happiness, happiness - 1);
    // At 22:00 the window is over: the next one starts 7 hours after the wake-up.
    const auto events = run(st, tables, kNoEvolution, 3 * 1200 - 300);
    EXPECT_EQ(events, (std::vector<Stamped>{{3 * 1200 - 300, {CareEvent::MissedSleep, 0}}}));
    // (22 + 7) % 24 = 5, and three hours of sleep after that end at 8. The 42 below is 7 hours in
    // steps of ten minutes.
    EXPECT_EQ(p.sleepy_hour, 5);
    EXPECT_EQ(p.wakeup_hour, 8);
    EXPECT_EQ(p.time_awake_today, 42);
}

TEST(CareTick, TirednessBringsTheSleepyTimeForward) {
    const needs::NeedsTables tables = test::care_line_tables();
    save::State st = adult();
    game_state::Partner& p = st.game.partner;
    p.tiredness = 60;  // 18 a minute on the sleep timer
    set_time(st, 8, 0);
    // Stops halfway between two minutes: frames 20, 40 and so on up to 180 are nine minute marks,
    // and the tenth comes at frame 200.
    run(st, tables, kNoEvolution, 190);
    EXPECT_EQ(p.tiredness_sleep_timer, 9 * 18);
    EXPECT_EQ(p.time_awake_today, 84);
    run(st, tables, kNoEvolution, 10);  // 180 at 8:10, above 179
    EXPECT_EQ(p.time_awake_today, 83);
    EXPECT_EQ(p.tiredness_sleep_timer, 0);
    // 7 - 10 - ceil(1 / 6) + 24 = 20, at minute (83 % 6) * 10.
    EXPECT_EQ(p.sleepy_hour, 20);
    EXPECT_EQ(p.sleepy_minute, 50);
    run(st, tables, kNoEvolution, 200);
    EXPECT_EQ(p.time_awake_today, 82);
    // Two lost steps still round up to one hour, so just the minutes change: (82 % 6) * 10 = 40.
    EXPECT_EQ(p.sleepy_hour, 20);
    EXPECT_EQ(p.sleepy_minute, 40);
}

TEST(CareTick, HungerCountsDownAndRunsOutAfterNinetyMinutes) {
    const needs::NeedsTables tables = test::care_line_tables();
    save::State st = adult();
    game_state::Partner& p = st.game.partner;
    // Two minute marks, at frames 20 and 40, use this up, so hunger starts at 10:02.
    p.food_level = 2;
    p.energy = 10;
    set_time(st, 10, 0);
    EXPECT_EQ(run(st, tables, kNoEvolution, 40), (std::vector<Stamped>{{40, {CareEvent::BecameHungry, 0}}}));
    EXPECT_NE(p.condition & kHungry, 0u);
    EXPECT_EQ(p.starvation_timer, 180);
    // One frame short of ninety minutes, 90 * 20 = 1800, to show that the hunger and the clean
    // record last right up to the end.
    run(st, tables, kNoEvolution, 1799);
    EXPECT_NE(p.condition & kHungry, 0u);
    EXPECT_EQ(p.care_mistakes, 0);
    EXPECT_FALSE(trigger(st, kFedTrigger));
    run(st, tables, kNoEvolution, 1);
    EXPECT_EQ(p.condition & kHungry, 0u);
    EXPECT_EQ(p.starvation_timer, 0);
    EXPECT_EQ(p.care_mistakes, 1);  // its energy stayed below the threshold
    // At 11:32 the stored hour 12 is not past: the next listed one, 18.
    EXPECT_EQ(p.next_hunger_hour, 18);
    // The minutes from 11:32 to the next hunger hour: 6 hours 28 minutes to 18:00 are 388.
    EXPECT_EQ(p.food_level, 388);
    EXPECT_EQ(p.energy, 7);  // one hour's burn

    // Enough energy sets the fed trigger; none at all costs weight.
    p.energy = 40;
    run(st, tables, kNoEvolution, 1);
    EXPECT_TRUE(trigger(st, kFedTrigger));
    p.energy = 0;
    p.weight = 2;
    // Weight is lost on a ten-minute mark, so the clock is put one frame before 10:10. The next
    // mark, 10:20, finds the weight at 1 and leaves it there.
    set_time(st, 10, 9, 19);
    run(st, tables, kNoEvolution, 1);
    EXPECT_EQ(p.weight, 1);
    EXPECT_EQ(p.empty_stomach_timer, 1);
    set_time(st, 10, 19, 19);
    run(st, tables, kNoEvolution, 1);
    EXPECT_EQ(p.weight, 1);
}

TEST(CareTick, SicknessOnTheHour) {
    const needs::NeedsTables tables = test::care_line_tables();
    save::State st = adult();
    game_state::Partner& p = st.game.partner;
    p.sickness_counter = 10;
    set_time(st, 10, 59, 19);
    EXPECT_EQ(run(st, tables, kNoEvolution, 1), (std::vector<Stamped>{{1, {CareEvent::FellSick, 0}}}));
    EXPECT_NE(p.condition & kSick, 0u);
    EXPECT_EQ(p.sickness_tries, 1);
    EXPECT_EQ(p.times_being_sick, 1);
    EXPECT_EQ(p.sickness_counter, 0);
    EXPECT_EQ(p.sickness_timer, 1);
    // The 20 comes with falling sick through the counter and the 10 with an hour spent sick. The
    // timer above already stands at 1 because that hour is counted in the same tick.
    EXPECT_EQ(p.happiness, 50 - 20 - 10);
    EXPECT_EQ(p.discipline, 45);
    EXPECT_EQ(p.tiredness, 5);

    // The chance is (tiredness + 5 * earlier tries - 95) taken as a byte.
    struct Case {
        // Worked through: 95 with no tries gives 0, which no draw is below. 100 with none, or 0
        // with 20 tries, gives 100 - 95 = 5, so a draw of 4 makes the partner sick and 5 does not.
        // Below 95 the difference is negative and wraps: 0 - 95 becomes 161, and 50 - 95 becomes
        // 211, both above the highest draw of 99.
        std::int16_t tiredness, tries;
        std::uint8_t percent;
        bool sick;
    } cases[] = {
        {95, 0, 0, false}, {100, 0, 4, true}, {100, 0, 5, false}, {0, 19, 0, false},
        {0, 20, 4, true},  {0, 0, 99, true},  {50, 0, 99, true},  // 211 and 211: certain
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tiredness << ", " << c.tries << ", " << int{c.percent});
        st = adult();
        st.game.partner.sickness_counter = 12;
        st.game.partner.tiredness = c.tiredness;
        st.game.partner.sickness_tries = c.tries;
        // Picks the smallest random value that scales to the wanted percentage, by rounding the
        // division up. For 4 it is (131072 + 99) / 100 = 1311, and 1311 * 100 / 32768 is 4 again,
        // where 1310 would give 3.
        st.game.rng = test::rng_state_for_value(static_cast<std::uint16_t>((c.percent * 32768 + 99) / 100));
        set_time(st, 10, 59, 19);
        run(st, tables, kNoEvolution, 1);
        EXPECT_EQ((st.game.partner.condition & kSick) != 0, c.sick);
        // A try is counted whether or not the partner fell sick, which is what raises the chance
        // of the next one.
        EXPECT_EQ(st.game.partner.sickness_tries, c.tries + 1);
    }
}

TEST(CareTick, TwelveHoursOfInjuryTurnIntoSickness) {
    const needs::NeedsTables tables = test::care_line_tables();
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        save::State st = adult();
        game_state::Partner& p = st.game.partner;
        p.condition = kInjured;
        const CareTickFlags flags = enabled ? kNoEvolution : kNoEvolution & ~kSicknessAndPoop;
        // Twelve hours from 8:00 end at 20:00, an hour before the adult's sleepy time, so no sleep
        // event mixes with the injury.
        const auto events = run(st, tables, flags, 12 * 1200);
        if (enabled) {
            EXPECT_EQ(events, (std::vector<Stamped>{{12 * 1200, {CareEvent::FellSick, 0}}}));
            EXPECT_EQ(p.condition & (kSick | kInjured), kSick);
            EXPECT_EQ(p.injury_timer, 0);
            EXPECT_EQ(p.sickness_timer, 1);
            EXPECT_EQ(p.times_being_sick, 1);
        } else {
            EXPECT_TRUE(events.empty());
            EXPECT_EQ(p.condition & (kSick | kInjured), kInjured);
            // The hours of injury are still counted without the sickness bit; just the turn into
            // sickness is held back.
            EXPECT_EQ(p.injury_timer, 12);
        }
    }
}

TEST(CareTick, PoopingGraceByDiscipline) {
    const needs::NeedsTables tables = test::care_line_tables();
    struct Case {
        // The grace is 240 frames plus 12 for each point of discipline: 240 + 50 * 12 = 840, which
        // is 42 minutes on the clock. The timer drops by one a frame, so the same number is also
        // the frame of the event.
        std::int16_t discipline, grace;
    } cases[] = {{0, 240}, {50, 840}, {100, 1440}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.discipline);
        save::State st = adult();
        game_state::Partner& p = st.game.partner;
        p.discipline = c.discipline;
        p.poop_level = 1;
        EXPECT_TRUE(run(st, tables, kNoEvolution, 200).empty());  // 8:10: the level runs out
        EXPECT_NE(p.condition & kNeedsPoop, 0u);
        EXPECT_EQ(p.pooping_timer, c.grace);
        EXPECT_EQ(run(st, tables, kNoEvolution, c.grace), (std::vector<Stamped>{{c.grace, {CareEvent::MustPoop, 0}}}));
        EXPECT_EQ(p.pooping_timer, -1);
        EXPECT_EQ(st.game.scold_flag, 1);
    }
    // Without the clock the timer stands, but a partner past its grace still must go.
    save::State st = adult();
    st.game.partner.condition = kNeedsPoop;
    st.game.partner.pooping_timer = 5;
    // Here the stepping bit is left out of the flags, unlike the stopped clock tested earlier, and
    // that does hold the poop timer at 5.
    EXPECT_TRUE(care_tick(st, tables, kCareActive | kSicknessAndPoop).empty());
    EXPECT_EQ(st.game.partner.pooping_timer, 5);
    st.game.partner.pooping_timer = 0;
    EXPECT_EQ(care_tick(st, tables, kCareActive | kSicknessAndPoop),
              (std::vector<CareEvent>{{CareEvent::MustPoop, 0}}));
}

TEST(CareTick, AnUnhappyPartnerWithers) {
    const needs::NeedsTables tables = test::care_line_tables();
    save::State st = adult();
    game_state::Partner& p = st.game.partner;
    p.condition = kUnhappy;
    p.happiness = -100;
    p.defense = 49;  // 49 / 50 is 0
    p.speed = 1;     // never below 1
    set_time(st, 8, 0);
    // At the end of these 300 frames each stat loses a fiftieth of itself in whole numbers: 100 /
    // 50 = 2 and 1000 / 50 = 20. HP follows the lowered maximum. Happiness gains 300 / 15 = 20 on
    // the way.
    EXPECT_TRUE(run(st, tables, kNoEvolution, 300).empty());
    EXPECT_EQ(p.offense, 98);
    EXPECT_EQ(p.defense, 49);
    EXPECT_EQ(p.speed, 1);
    EXPECT_EQ(p.max_hp, 980);
    EXPECT_EQ(p.hp, 980);
    EXPECT_EQ(p.happiness, -80);
    // Happiness climbs one every 15 frames; at 0 the mood lifts.
    const auto events = run(st, tables, kNoEvolution, 80 * 15);
    EXPECT_EQ(events, (std::vector<Stamped>{{80 * 15, {CareEvent::NoLongerUnhappy, 0}}}));
    EXPECT_EQ(p.condition & kUnhappy, 0u);

    // A partner with nothing to complain of turns unhappy on a draw below
    // -discipline - happiness, every ten minutes.
    for (const auto& [percent, unhappy] : {std::pair<std::uint8_t, bool>{29, true}, {30, false}}) {
        st = adult();
        st.game.partner.happiness = -40;
        st.game.partner.discipline = 10;
        st.game.rng = test::rng_state_for_value(static_cast<std::uint16_t>((percent * 32768 + 99) / 100));
        set_time(st, 8, 9, 19);
        run(st, tables, kNoEvolution, 1);
        // Compares the whole condition, not one bit, so no other need may have been raised on the
        // way.
        EXPECT_EQ(st.game.partner.condition, unhappy ? kUnhappy : 0u);
    }
}

TEST(CareTick, DeathsOfOldAgeAndSickness) {
    const needs::NeedsTables tables = test::care_line_tables();
    struct Case {
        const char* what;
        std::int16_t lifetime, sickness_timer;
        CareTickFlags flags;
        std::optional<std::int16_t> immortal_hour;
        std::vector<CareEvent> want;
        std::uint8_t lives;
    } cases[] = {
        {"old age", 0, 0, kNoEvolution, {}, {{CareEvent::Died, kDiedOfOldAge}}, 3},
        {"old age protected this hour", 0, 0, kNoEvolution, 11, {}, 3},
        {"old age needs the sickness bit too", 0, 0, kNoEvolution & ~kSicknessAndPoop, {}, {}, 3},
        {"sickness", 50, 11, kNoEvolution, {}, {{CareEvent::Died, kDiedOfSickness}}, 2},
        {"sickness without deaths", 50, 11, kNoEvolution & ~kDeathsEnabled, {}, {}, 3},
        {"sickness protected this hour", 50, 11, kNoEvolution, 11, {}, 3},
        {"a protection of another hour counts for nothing",
         50,
         11,
         kNoEvolution,
         10,
         {{CareEvent::Died, kDiedOfSickness}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        save::State st = adult();
        game_state::Partner& p = st.game.partner;
        p.lifetime = c.lifetime;
        if (c.sickness_timer > 0) p.condition = kSick;
        // The hour mark at 11:00 brings 11 up to 12 hours of sickness, which costs a life. Old age
        // raises its event but leaves the count of lives alone.
        p.sickness_timer = c.sickness_timer;
        st.game.immortal_hour = c.immortal_hour;
        // The care tick is called directly with no clock tick before it, so the clock has to stand
        // on the hour itself already.
        set_time(st, 11, 0);
        std::vector<CareEvent> got = care_tick(st, tables, c.flags);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(p.lives, c.lives);
        if (c.lives == 2) {
            EXPECT_EQ(p.sickness_timer, 0);
        }
    }
}

TEST(CareTick, LifetimeShortensWhenUnhappyEveryFourHours) {
    const needs::NeedsTables tables = test::care_line_tables();
    struct Case {
        std::int16_t happiness;
        int frame;
        std::int16_t lifetime;
    } cases[] = {
        {79, 4800, 299}, {30, 4800, 298},   {-100, 4800, 296},
        {80, 4800, 300}, {-100, 4801, 300}, {120, 4800, 300},  // clamped to 100 first, but measured before the clamp
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.happiness);
        save::State st = adult();
        st.game.partner.happiness = c.happiness;
        st.game.partner.discipline = 100;    // no unhappy draw
        st.game.partner.condition = kTired;  // no mood draw at all
        st.game.partner.tiredness = 60;
        // 4800 frames are exactly four hours, and 4801 shows that one frame later nothing is
        // taken. The loss grows as happiness falls: none at 80, 1 at 79, 2 at 30 and 4 at -100.
        st.game.clock.frame = static_cast<std::uint16_t>(c.frame);
        st.game.clock.hour = 4;
        care_tick(st, tables, kNoEvolution);
        EXPECT_EQ(st.game.partner.lifetime, c.lifetime);
    }
}

TEST(CareTick, TimersOfTheAreaAndTheTrainingBoost) {
    const needs::NeedsTables tables = test::care_line_tables();
    save::State st = adult();
    game_state::Partner& p = st.game.partner;
    // 2400 frames are two hours in the area. On that count an area of kind 1 takes 2 off the
    // tiredness and adds a point of happiness, and the timer then moves on to 2401.
    p.area_effect_timer = 2400;
    p.tiredness = 10;
    p.train_boost_flag = 1;
    p.train_boost_timer = 2;
    set_time(st, 8, 0, 1);
    care_tick(st, tables, kNoEvolution | area_kind_flags(1));
    EXPECT_EQ(p.tiredness, 8);
    EXPECT_EQ(p.happiness, 51);
    EXPECT_EQ(p.area_effect_timer, 2401);
    EXPECT_EQ(p.train_boost_timer, 1);
    EXPECT_EQ(p.train_boost_flag, 1);
    care_tick(st, tables, kNoEvolution | area_kind_flags(1));
    EXPECT_EQ(p.train_boost_timer, 0);
    EXPECT_EQ(p.train_boost_flag, 0);
    // 24 hours of 1200 frames: from here the timer goes to 0 and not to 28801.
    p.area_effect_timer = 28800;
    care_tick(st, tables, kNoEvolution);
    EXPECT_EQ(p.area_effect_timer, 0);

    // A long stay in an area of kind 2 makes the partner sick on the hour.
    st = adult();
    st.game.partner.area_effect_timer = 12001;
    set_time(st, 9, 0);
    EXPECT_EQ(care_tick(st, tables, kNoEvolution | area_kind_flags(2)),
              (std::vector<CareEvent>{{CareEvent::FellSick, 0}}));
    // The stay starts over at 0 and this same frame is then counted. The sickness did not pass
    // through the counter, so the extra loss of 20 happiness does not apply.
    EXPECT_EQ(st.game.partner.area_effect_timer, 1);
    EXPECT_EQ(st.game.partner.happiness, 40);  // the hour of sickness only
}

TEST(CareTick, EvolutionCheckEveryFrameUnlessSkippedOrProtected) {
    const needs::NeedsTables tables = test::care_line_tables();
    struct Case {
        const char* what;
        CareTickFlags flags;
        std::optional<std::int16_t> immortal_hour, immortal_after;
        std::vector<CareEvent> want;
    } cases[] = {
        {"the baby is ready", kField, {}, {}, {{CareEvent::Evolves, 2}}},
        {"an old protection is cleared", kField, 3, {}, {{CareEvent::Evolves, 2}}},
        {"skipped", kNoEvolution, 3, 3, {}},
        {"protected this hour", kField, 9, 9, {}},
        {"not allowed without the sickness bit", kField & ~kSicknessAndPoop, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        save::State st;
        // Seven frames past the hour, so a result here cannot depend on a minute or hour mark.
        set_time(st, 9, 0, 7);
        set_kind(st.game, tables, 1);
        st.game.partner.evo_timer = 6;
        st.game.immortal_hour = c.immortal_hour;
        EXPECT_EQ(care_tick(st, tables, c.flags), c.want);
        // An outdated protection goes away as part of the evolution check: hour 3 is cleared at
        // 9:00 when the check runs and stays when it is skipped. A protection for the current hour
        // is kept and blocks the evolution.
        EXPECT_EQ(st.game.immortal_hour, c.immortal_after);
    }
}

}  // namespace
}  // namespace kq::partner
