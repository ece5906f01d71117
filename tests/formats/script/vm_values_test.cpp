// The values scripts read and write: stats and their caps, merit and money,
// the clock, the daily refresh, skipped hours, medals and the discard chooser.

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string_view>

#include "formats/script/vm.hpp"
#include "support/psx_rng.hpp"

namespace kq::vm {
namespace {

// Checks the values a script can reach by building a State, setting the fields a case depends on,
// calling a helper and comparing the fields or the result. Many tests walk a table of rows and
// give each row a fresh State, so rows cannot affect one another. Stat tests start from a State
// whose exe_word_table holds caps indexed by stat number. Clock tests place the frame counter one
// tick before a boundary, and those that depend on luck choose the random state by running the
// generator backwards. The chooser test feeds key presses one step at a time to one object that
// remembers its list, cursor and question.
State with_caps() {
    State s;
    s.game.exe_word_table[0] = 999;  // offense
    s.game.exe_word_table[9] = 100;  // happiness
    s.game.exe_word_table[11] = 5000;
    s.game.exe_word_table[21] = 10;   // tamer level
    s.game.exe_word_table[22] = 300;  // lives: past a byte
    return s;
}

// Writes a stat's field directly, past any cap.
void put(State& s, std::uint8_t stat, std::int32_t v) {
    // The switch covers just the stats used as rows in CapsAndFloors, so a new row for another
    // stat needs a case here. FAIL needs a function returning void and leaves only this function;
    // the caller's own ASSERT on the starting value is what stops the test.
    auto& p = s.game.partner;
    const auto w = static_cast<std::int16_t>(v);
    switch (stat) {
        case 0: p.offense = w; break;
        case 6: p.hp = w; break;
        case 7: p.mp = w; break;
        case 9: p.happiness = w; break;
        case 14: s.game.merit = w; break;
        case 16: s.game.battles_fled = w; break;
        case 20: p.weight = w; break;
        case 21: s.game.tamer_level = static_cast<std::uint8_t>(v); break;
        case 22: p.lives = static_cast<std::uint8_t>(v); break;
        default: FAIL() << "no field for stat " << int{stat};
    }
}

// Runs one change per row and compares the stored value afterwards. HP and MP take their caps from
// the partner's own maximums, so 990 + 50 stops at 1000 and 10 + 500 at 200. Offense takes its cap
// from the table: 990 + 50 stops at 999. Reducing has a floor that depends on the stat: offense 20
// - 30 gives 0, but happiness -80 - 30 gives -100.
TEST(StatValues, CapsAndFloors) {
    enum class Op { Add, Set, Reduce };
    struct Case {
        const char* what;
        Op op;
        std::uint8_t stat;
        std::int32_t before;
        std::int16_t amount;
        // For lives, the cap of 300 lets 290 through, and the one-byte field then keeps 290 &
        // 0xff, which is 34. A cap of 255 or less in with_caps would hide that truncation.
        std::int32_t after;
    } cases[] = {
        {"HP is capped by max HP", Op::Add, 6, 990, 50, 1000},
        {"MP is capped by max MP", Op::Add, 7, 10, 500, 200},
        {"set HP above max HP", Op::Set, 6, 5, 4000, 1000},
        {"offense is capped", Op::Add, 0, 990, 50, 999},
        {"set offense above its cap", Op::Set, 0, 0, 1200, 999},
        {"a negative add", Op::Add, 0, 500, -100, 400},
        {"reduce offense stops at 0", Op::Reduce, 0, 20, 30, 0},
        {"reduce happiness stops at -100", Op::Reduce, 9, -80, 30, -100},
        {"reduce happiness", Op::Reduce, 9, 50, 30, 20},
        {"add happiness up to its cap", Op::Add, 9, 90, 30, 100},
        {"merit as stat 14", Op::Add, 14, 100, 25, 125},
        {"battles fled as stat 16", Op::Reduce, 16, 3, 1, 2},
        {"tamer level caps", Op::Add, 21, 9, 5, 10},
        {"tamer level reduces to 0", Op::Reduce, 21, 2, 5, 0},
        {"lives keep the low byte", Op::Set, 22, 0, 290, 290 & 0xff},
        {"weight as stat 20", Op::Set, 20, 0, 33, 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        State s = with_caps();
        // Both maximums must be in place before the change, since they are the limits for stats 6
        // and 7.
        s.game.partner.max_hp = 1000;
        s.game.partner.max_mp = 200;
        put(s, c.stat, c.before);
        // Proves that put wrote the same field stat_value reads for this number. Without it, a
        // wrong mapping could look like a wrong cap.
        ASSERT_EQ(stat_value(s, c.stat), c.before);
        switch (c.op) {
            // Adding also returns the resulting value, after the cap, so the return and the stored
            // field are held to the same number. The other two operations are judged by the stored
            // field alone.
            case Op::Add: EXPECT_EQ(add_partner_stat(s, c.stat, c.amount), c.after); break;
            case Op::Set: set_partner_stat(s, c.stat, c.amount); break;
            case Op::Reduce: reduce_partner_stat(s, c.stat, c.amount); break;
        }
        EXPECT_EQ(stat_value(s, c.stat), c.after);
    }

    // Stat numbers above 22 address nothing.
    State s = with_caps();
    // A copy of the whole State, so the comparison below catches a stray write to any compared
    // field, not just to a stat.
    const State before = s;
    EXPECT_EQ(add_partner_stat(s, 23, 5), 0);
    set_partner_stat(s, 200, 5);
    reduce_partner_stat(s, 255, 5);
    EXPECT_EQ(s, before);
    // An unknown number reads as no value rather than 0, which keeps it apart from a stat that
    // really is 0. The add above and the cap below report 0 for it.
    EXPECT_EQ(stat_value(s, 23), std::nullopt);
    EXPECT_EQ(stat_cap(s, 23), 0);
}

// Condition bit 0x04 marks hunger here: it must survive while energy is below the kind's threshold
// and go, along with the starvation timer, once energy reaches it. Bit 0x01 stays set throughout,
// which shows that only the one bit is cleared.
TEST(StatValues, EnergyCheckAfterEveryChange) {
    State s = with_caps();
    s.game.partner.kind = 1;
    // Kind 1 selects the second triple, so the threshold is 30 and the cap 80. The first triple
    // would give a different outcome: with its threshold of 10, the starting energy of 20 would
    // already count as enough.
    s.game.kind_energy_bytes = {{50, 10, 2}, {80, 30, 3}};  // energy cap, threshold, hourly use
    s.game.partner.energy = 20;
    s.game.partner.condition = 0x04 | 0x01;
    s.game.partner.starvation_timer = 77;
    // Offense changes, but energy is still 20, below 30, so the check runs and leaves both bits
    // alone.
    add_partner_stat(s, 0, 1);  // any stat change runs the check
    EXPECT_EQ(s.game.partner.condition, 0x05u);
    add_partner_stat(s, 11, 15);  // energy 35 reaches the threshold of 30
    EXPECT_EQ(s.game.partner.condition, 0x01u);
    EXPECT_EQ(s.game.partner.starvation_timer, 0);
    // 35 + 100 is 135, which stops at the kind's 80 and not at the 5000 that with_caps stores for
    // stat 11.
    add_partner_stat(s, 11, 100);
    EXPECT_EQ(s.game.partner.energy, 80);  // the kind's energy cap
}

// Merit stays within 0 to 9999: 25 - 10 gives 15, and taking 20 more gives 0 instead of -5.
// set_merit returns the value it stored, after the cap.
TEST(StatValues, MeritAndMoney) {
    State s;
    EXPECT_EQ(set_merit(s, 12000), 9999);
    EXPECT_EQ(set_merit(s, 25), 25);
    reduce_merit(s, 10);
    EXPECT_EQ(s.game.merit, 15);
    reduce_merit(s, 20);
    EXPECT_EQ(s.game.merit, 0);
    // 70000 does not fit in 16 bits, so the cap has to be applied before the sum is narrowed.
    // Narrowing first would turn it into 4464, which passes as a valid merit.
    add_merit(s, 70000);
    EXPECT_EQ(s.game.merit, 9999);

    s.game.money = 999000;
    add_money(s, 2000);
    EXPECT_EQ(s.game.money, 999999);
    // 999999 + INT32_MAX does not fit in 32 bits, so the sum must be formed in a wider type before
    // it is capped.
    add_money(s, INT32_MAX);
    EXPECT_EQ(s.game.money, 999999);
    reduce_money(s, INT32_MAX);
    EXPECT_EQ(s.game.money, 0);
    reduce_money(s, INT32_MIN);  // a hostile amount cannot wrap
    EXPECT_EQ(s.game.money, INT32_MAX);
}

// ---- The clock ----

TEST(ClockTick, SpeedModes) {
    // The mode is read from pstats[0]. Mode 1 moves to the next even frame, so 7 goes to 8 but 8
    // goes to 10. Mode 2 counts ticks in subframe and moves the frame on the second one. Mode 3
    // advances one frame and then resets the mode to 0, while 9 leaves frame and mode as they are.
    struct Case {
        const char* what;
        std::uint8_t mode;
        std::uint16_t frame, subframe;
        std::uint16_t frame_after, subframe_after;
        std::uint8_t mode_after;
    } cases[] = {
        {"normal", 0, 7, 0, 8, 0, 0},
        {"double from an odd frame", 1, 7, 0, 8, 0, 1},
        {"double from an even frame", 1, 8, 0, 10, 0, 1},
        {"half, first tick", 2, 7, 0, 7, 1, 2},
        {"half, second tick", 2, 7, 1, 8, 2, 2},
        {"one tick", 3, 7, 0, 8, 0, 0},
        {"held", 9, 7, 0, 7, 0, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        State s;
        s.pstats[0] = c.mode;
        s.game.clock.hour = 0;
        s.game.clock.frame = c.frame;
        s.game.clock.subframe = c.subframe;
        tick_clock_pstats(s);
        EXPECT_EQ(s.game.clock.frame, c.frame_after);
        EXPECT_EQ(s.game.clock.subframe, c.subframe_after);
        EXPECT_EQ(s.pstats[0], c.mode_after);
        // A minute is counted when the frame after the tick is a multiple of 20. The rows end on
        // 7, 8 or 10, so none may count one.
        EXPECT_EQ(s.game.clock.minute, 0);
    }
    // A stopped clock does nothing.
    State s;
    s.game.clock.running = false;
    const State before = s;
    tick_clock_pstats(s);
    EXPECT_EQ(s, before);
    // A held frame on a minute boundary still counts minutes.
    s.game.clock.running = true;
    // The mode holds the frame at 40, which is 2 * 20, so each of the two ticks finds it on a
    // boundary and adds a minute.
    s.pstats[0] = 200;
    s.game.clock.frame = 40;
    tick_clock_pstats(s);
    tick_clock_pstats(s);
    EXPECT_EQ(s.game.clock.frame, 40);
    EXPECT_EQ(s.game.clock.minute, 2);
}

// Carries one clock through a minute, an hour, a day and a year. A minute is 20 frames and an hour
// 1200, so a day ends at frame 28800.
TEST(ClockTick, MinutesHoursDaysAndYears) {
    State s;
    auto& clock = s.game.clock;
    auto& p = s.game.partner;
    clock.year = 99;
    clock.day = 29;
    clock.hour = 23;
    clock.minute = 58;
    // This is frame 28779. One tick gives 28780, a multiple of 20, and so minute 59; twenty more
    // give 28800, which is midnight.
    clock.frame = 23 * 1200 + 58 * 20 + 19;
    clock.subframe = 1;
    p.lifetime = 1;
    p.evo_timer = 4;
    p.age = 7;
    // The day change adds 1 to pstats 28, 29 and 30 but stops at 255: 254 becomes 255, 255 stays,
    // and 30 goes from 0 to 1.
    s.pstats[28] = 254;
    s.pstats[29] = 255;
    // The day change clears the top bit and keeps the rest: 0x83 becomes 0x03.
    s.pstats[2] = 0x83;

    tick_clock_pstats(s);  // 23:59
    EXPECT_EQ(clock.minute, 59);
    EXPECT_EQ(clock.hour, 23);
    for (int i = 0; i < 20; ++i) tick_clock_pstats(s);  // the next day of a new year
    EXPECT_EQ(clock.minute, 0);
    EXPECT_EQ(clock.hour, 0);
    EXPECT_EQ(clock.frame, 0);
    EXPECT_EQ(clock.subframe, 0);
    EXPECT_EQ(clock.day, 0);
    EXPECT_EQ(clock.year, 0);  // year 99 wraps
    // The hour change adds 1 to this timer and takes 1 from lifetime, while age grows with the
    // day.
    EXPECT_EQ(p.evo_timer, 5);
    EXPECT_EQ(p.lifetime, 0);
    EXPECT_EQ(p.age, 8);
    EXPECT_EQ(s.pstats[28], 255);
    EXPECT_EQ(s.pstats[29], 255);
    EXPECT_EQ(s.pstats[30], 1);
    EXPECT_EQ(s.pstats[2], 0x03);
    // A draw is a 6-bit number plus 1, hence the range 1 to 64, and a 4 is never kept.
    for (auto d : s.daily) {
        EXPECT_GE(d, 1);
        EXPECT_LE(d, 64);
        EXPECT_NE(d, 4);
    }

    // An hour change without a day change clamps nothing.
    State h;
    h.game.clock.hour = 5;
    h.game.clock.minute = 59;
    // This is frame 7199, one tick before 7200, which is 6 * 1200. The lifetime of 0 then drops to
    // -1, because the floor at 0 belongs to the day change.
    h.game.clock.frame = 5 * 1200 + 59 * 20 + 19;
    h.game.partner.lifetime = 0;
    tick_clock_pstats(h);
    EXPECT_EQ(h.game.clock.hour, 6);
    EXPECT_EQ(h.game.partner.lifetime, -1);
    EXPECT_EQ(h.pstats[28], 0);
}

// Works by counting steps of the generator. Its constants give a full period of 2^32, so the state
// after seven or more steps cannot equal the state after six within the few draws made here.
TEST(ClockTick, TheDailyRefreshDrawsAFourAgain) {
    // The first draw is rigged to give 4 ((x >> 25) & 63 == 3): the value is
    // drawn again, so the six draws take more than six steps of the state.
    const std::uint32_t seed = test::rng_state_before(3u << 25);
    State s;
    s.game.rng = seed;
    refresh_pstats(s);
    for (const auto d : s.daily) EXPECT_NE(d, 4);
    std::uint32_t six_steps = seed;
    for (int i = 0; i < 6; ++i) six_steps = six_steps * 1103515245u + 12345u;
    EXPECT_NE(s.game.rng, six_steps);
}

// The random state that, after the daily refresh's draws, steps to a state
// whose complement (low 31 bits) is c.
std::uint32_t seed_for_year_draw(std::uint32_t c) {
    // The year draw looks at the state after one more step, and that state must be ~c. So the
    // refresh has to finish exactly one step before it.
    const std::uint32_t before_year = test::rng_state_before(~c);
    // The refresh draws again on a 4, so how many steps it takes depends on the seed itself. Each
    // distance is tried by walking back that far and running a real refresh; the seed fits if the
    // refresh lands on before_year. Six is the fewest draws possible.
    for (int draws = 6; draws < 64; ++draws) {
        std::uint32_t seed = before_year;
        for (int i = 0; i < draws; ++i) seed = test::rng_state_before(seed);
        State probe;
        probe.game.rng = seed;
        refresh_pstats(probe);
        if (probe.game.rng == before_year) return seed;
    }
    // ADD_FAILURE records the failure without leaving, since a function that returns a value
    // cannot use the fatal form. The 0 only gives the caller something to go on with.
    ADD_FAILURE() << "no seed for c = " << c;
    return 0;
}

// The tick into a new year refreshes the daily values first and then draws once for the level,
// which is why the seed comes from seed_for_year_draw. Any extra draw between the two steps would
// shift each row's luck.
TEST(ClockTick, TheYearChangeMovesTheTamerLevel) {
    struct Case {
        const char* what;
        std::int16_t happiness;
        // The rows sit on both sides of each limit. At happiness 100 the level rises from
        // 0x79990000 up, about 5% of the 31-bit range; at negative happiness it falls from
        // 0x73330000 up, about 10%. Happiness 0 and 99 leave it alone even with the highest draw,
        // and the level stays within 0 to 10.
        std::uint32_t c;
        std::uint8_t level, after;
    } cases[] = {
        {"happy and lucky", 100, 0x79990000, 4, 5},
        {"happy, not lucky", 100, 0x7998ffff, 4, 4},
        {"happy at the top", 100, 0x7fffffff, 10, 10},
        {"unhappy and unlucky", -1, 0x73330000, 4, 3},
        {"unhappy, lucky", -1, 0x7332ffff, 4, 4},
        {"unhappy at the bottom", -100, 0x7fffffff, 0, 0},
        {"content: 0", 0, 0x7fffffff, 4, 4},
        {"content: 99", 99, 0x7fffffff, 4, 4},
        {"happy, but a plain day", 100, 0x7fffffff, 4, 4},  // day 28: no new year
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        State s;
        // The row's label decides the setup here, so rewording the last label would turn it into a
        // new-year row.
        const bool plain_day = std::string_view(c.what).ends_with("plain day");
        s.game.clock.day = plain_day ? 28 : 29;
        s.game.clock.hour = 23;
        s.game.clock.minute = 59;
        s.game.clock.frame = 23 * 1200 + 59 * 20 + 19;
        s.game.partner.happiness = c.happiness;
        s.game.tamer_level = c.level;
        s.game.rng = seed_for_year_draw(c.c);
        tick_clock_pstats(s);
        EXPECT_EQ(s.game.clock.year, plain_day ? 0 : 1);
        EXPECT_EQ(s.game.tamer_level, c.after);
    }
}

// ---- Dates and skipped hours ----

TEST(Dates, AdvanceToDate) {
    // Builds a clock at year 1, day 5, 12:00 and a target date in pstats 10 to 13, in the order
    // year, day, hour, minute. advance_to_date takes the number of the first of the four.
    const auto at = [](std::uint8_t year, std::uint8_t day, std::uint8_t hour, std::uint8_t minute) {
        State s;
        s.pstats[10] = year;
        s.pstats[11] = day;
        s.pstats[12] = hour;
        s.pstats[13] = minute;
        s.game.clock.year = 1;
        s.game.clock.day = 5;
        s.game.clock.hour = 12;
        s.game.clock.minute = 0;
        s.game.partner.lifetime = 500;
        s.game.partner.evo_timer = 3;
        return s;
    };
    // An earlier date: the clock goes back, no care effects.
    State s = at(1, 4, 6, 15);
    advance_to_date(s, 10);
    EXPECT_EQ(s.game.clock.day, 4);
    EXPECT_EQ(s.game.clock.hour, 6);
    EXPECT_EQ(s.game.clock.minute, 15);
    // The frame is rebuilt from the new time, here 7500, so that later ticks find the minute
    // boundaries in the right place.
    EXPECT_EQ(s.game.clock.frame, 6 * 1200 + 15 * 20);
    EXPECT_EQ(s.game.partner.lifetime, 500);
    EXPECT_EQ(s.game.partner.evo_timer, 3);
    EXPECT_EQ(s.pstats[28], 1);  // another day: the daily refresh ran

    // Later on the same day: 3 hours 59 minutes count as 3 hours.
    s = at(1, 5, 15, 59);
    advance_to_date(s, 10);
    // From 12:00 to 15:59 only whole hours count, so lifetime goes from 500 to 497 and the
    // evolution timer from 3 to 6. The day is the same, so no refresh runs.
    EXPECT_EQ(s.game.partner.lifetime, 497);
    EXPECT_EQ(s.game.partner.evo_timer, 6);
    EXPECT_EQ(s.pstats[28], 0);

    // The date's pstats wrap at 256.
    s = at(1, 5, 12, 0);
    // Starting at 254, the four values are read from 254, 255, 0 and 1, which makes the target
    // 13:00 on the same day, one hour on.
    s.pstats[254] = 1;
    s.pstats[255] = 5;
    s.pstats[0] = 13;
    s.pstats[1] = 0;
    advance_to_date(s, 254);
    EXPECT_EQ(s.game.clock.hour, 13);
    EXPECT_EQ(s.game.partner.lifetime, 499);
}

// Applies a block of hours in one call. Each hour takes 60 from food and 1 from lifetime: 5 hours
// turn 1000 into 700 and 100 into 95. Age grows when the hours reach midnight, as 20 + 4 does.
TEST(Dates, CareOfSkippedHours) {
    struct Case {
        const char* what;
        std::int16_t hour;
        std::int32_t hours;
        // Bits change what the hours cost. With 0x04, starvation loses 120 an hour, and running
        // out adds a care mistake only at low energy. With 0x08, the poop level stands still and
        // the pooping timer loses 600 an hour, so 2 hours take 100 to -1100. Otherwise the level
        // loses 6 an hour.
        std::uint32_t condition;
        // The unhappy rows start at hour 0: exactly 4 hours cost 2 extra lifetime, 100 to 94,
        // while 5 hours cost just the plain 5.
        std::int16_t happiness;
        std::int16_t energy;
        // after
        std::int16_t lifetime, age, food, starvation, mistakes, poop, pooping, sick_count, tries, injury;
    } cases[] = {
        {"nothing special", 10, 5, 0, 90, 50, 95, 0, 700, 100, 0, 470, 100, 0, 0, 0},
        {"a day passes", 20, 4, 0, 90, 50, 96, 1, 760, 100, 0, 476, 100, 0, 0, 0},
        {"midnight, unhappy, 4 hours", 0, 4, 0, 30, 50, 94, 0, 760, 100, 0, 476, 100, 0, 0, 0},
        {"midnight, 5 hours: no extra", 0, 5, 0, 30, 50, 95, 0, 700, 100, 0, 470, 100, 0, 0, 0},
        {"hungry, starving out, low energy", 10, 1, 0x04, 90, 5, 99, 0, 1000, -20, 1, 494, 100, 0, 0, 0},
        {"hungry with energy", 10, 1, 0x04, 90, 50, 99, 0, 1000, -20, 0, 494, 100, 0, 0, 0},
        {"needs the toilet", 10, 2, 0x08, 90, 50, 98, 0, 880, 100, 0, 500, -1100, 0, 0, 0},
        {"sleepy, sick and injured", 10, 2, 0x61, 90, 50, 98, 0, 880, 100, 0, 488, 100, 2, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        State s;
        s.game.clock.hour = c.hour;
        auto& p = s.game.partner;
        p.kind = 0;
        s.game.kind_energy_bytes = {{200, 10, 3}};
        p.condition = c.condition;
        p.happiness = c.happiness;
        p.energy = c.energy;
        p.lifetime = 100;
        p.food_level = 1000;
        p.starvation_timer = 100;
        p.poop_level = 500;
        p.pooping_timer = 100;
        advance_care(s, c.hours);
        EXPECT_EQ(p.evo_timer, c.hours);
        EXPECT_EQ(p.lifetime, c.lifetime);
        EXPECT_EQ(p.age, c.age);
        EXPECT_EQ(p.food_level, c.food);
        EXPECT_EQ(p.starvation_timer, c.starvation);
        EXPECT_EQ(p.care_mistakes, c.mistakes);
        EXPECT_EQ(p.poop_level, c.poop);
        EXPECT_EQ(p.pooping_timer, c.pooping);
        // The 3 is the last byte of the kind's triple, and it is taken once per call: rows of 1,
        // 2, 4 and 5 hours lose the same amount.
        EXPECT_EQ(p.energy, c.energy - 3);
        EXPECT_EQ(p.sickness_counter, c.sick_count);
        EXPECT_EQ(p.missed_sleep_hours, c.sick_count);
        EXPECT_EQ(p.sickness_tries, c.tries);
        EXPECT_EQ(p.sickness_timer, c.tries);
        EXPECT_EQ(p.injury_timer, c.injury);
    }
    // Years of skipped hours saturate instead of wrapping.
    State s;
    s.game.partner.food_level = 0;
    // 200000 hours at 60 food each is 12 million, far outside 16 bits, so the product needs a
    // wider type and the result is pinned to the end of the range. Lifetime instead stops at 0.
    advance_care(s, 200000);
    EXPECT_EQ(s.game.partner.food_level, INT16_MIN);
    EXPECT_EQ(s.game.partner.evo_timer, INT16_MAX);
    EXPECT_EQ(s.game.partner.lifetime, 0);
}

// ---- Medals, counts and helpers ----

TEST(Medals, OrderOfTheChecks) {
    // Sets an inclusive run of triggers; a medal's condition is such a run, for example 15 to 20
    // for medal 0.
    const auto set_range = [](State& s, std::uint32_t first, std::uint32_t last) {
        for (std::uint32_t t = first; t <= last; ++t) set_trigger(s, t, true);
    };
    const auto all_cards = [](State& s) {
        for (std::uint32_t c = 0; c < kCardCount; ++c) set_card_count(s, c, 1);
    };
    // The search stops at the first condition that is met, even if that medal was already given.
    // With triggers 15 to 25 and 364 set, the answer is medal 0, not due, although medal 1's run
    // 21 to 25 is complete. Leaving out 25 makes the search pass on to medal 2. When no condition
    // is met, the answer is 4 and not due.
    struct Case {
        const char* what;
        std::function<void(State&)> setup;
        MedalCheck expected;
    } cases[] = {
        {"nothing", [](State&) {}, {false, 4}},
        {"medal 0", [&](State& s) { set_range(s, 15, 20); }, {true, 0}},
        {"medal 0 given hides medal 1",
         [&](State& s) {
             set_range(s, 15, 25);
             set_trigger(s, 364, true);
         },
         {false, 0}},
        {"medal 1 first", [&](State& s) { set_range(s, 21, 36); }, {true, 1}},
        {"one trigger short of medal 1",
         [&](State& s) {
             set_range(s, 21, 24);
             set_range(s, 26, 32);
         },
         {true, 2}},
        {"medal 3", [&](State& s) { set_range(s, 33, 36); }, {true, 3}},
        {"medal 3 given",
         [&](State& s) {
             set_range(s, 33, 36);
             set_trigger(s, 367, true);
         },
         {false, 3}},
        {"100 tournament wins", [](State& s) { s.game.tournament_wins = 100; }, {true, 4}},
        {"99 tournament wins", [](State& s) { s.game.tournament_wins = 99; }, {false, 4}},
        {"medal 4 given",
         [](State& s) {
             s.game.tournament_wins = 100;
             set_trigger(s, 368, true);
         },
         {false, 4}},
        {"all cards, trigger 50",
         [&](State& s) {
             all_cards(s);
             set_trigger(s, 50, true);
         },
         {true, 5}},
        {"all cards, medal 5 given",
         [&](State& s) {
             all_cards(s);
             set_trigger(s, 50, true);
             set_trigger(s, 376, true);
         },
         {false, 5}},
        {"all cards, no trigger 50", [&](State& s) { all_cards(s); }, {false, 5}},
        {"one card missing",
         [&](State& s) {
             all_cards(s);
             set_card_count(s, 65, 0);
             set_trigger(s, 50, true);
         },
         {false, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        State s;
        c.setup(s);
        EXPECT_EQ(next_medal(s), c.expected);
    }
}

TEST(Counts, ScaledCountAndLearnedMoves) {
    // The rows fit (10 - level) * count / 50 rounded to the nearest whole number, and 0 from level
    // 10 up. For level 5 and count 58 that is 290 / 50 = 5.8, so 6; for level 2 and count 3 it is
    // 0.48, so 0.
    struct Case {
        std::uint8_t level;
        std::int32_t count, expected;
    } cases[] = {{0, 5, 1}, {10, 5, 0},  {0, 10, 2}, {1, 3, 1}, {2, 3, 0},
                 {3, 7, 1}, {12, 50, 0}, {5, 58, 6}, {0, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(scaled_count(c.level, c.count), c.expected) << int{c.level} << " " << c.count;

    State s;
    learn_move(s, 0);
    learn_move(s, 31);
    learn_move(s, 32);
    learn_move(s, 55);  // and 57
    learn_move(s, 63);  // not counted: the count covers moves 0..57
    EXPECT_EQ(s.game.partner.learned[0], 0x80000001u);
    // Moves 32 to 63 live in the second word at bit move - 32: 32 is bit 0, 55 is bit 23, its
    // companion 57 is bit 25 and 63 is bit 31.
    EXPECT_EQ(s.game.partner.learned[1], (1u << 0) | (1u << 23) | (1u << 25) | (1u << 31));
    EXPECT_EQ(learned_move_count(s), 5u);
    EXPECT_EQ(set_bits_list(learned_set(s), 30, 56), (std::vector<std::uint8_t>{31, 32, 55}));
    // An upper bound past the last bit is cut off at 63, so no shift goes beyond the 64-bit set.
    EXPECT_EQ(set_bits_list(~0ull, 62, 255), (std::vector<std::uint8_t>{62, 63}));
}

TEST(Counts, CompareAndFlagTriples) {
    struct Case {
        std::uint8_t op;
        std::int64_t a, b;
        bool expected;
    } cases[] = {{0, 3, 3, true},  {1, 3, 3, false}, {2, 3, 3, true},  {3, 4, 3, false}, {4, 4, 3, true},
                 {5, 4, 3, false}, {6, 3, 3, false}, {7, 3, 4, false}, {8, 3, 3, true}};  // 8: low 3 bits = 0
    for (const auto& c : cases) EXPECT_EQ(compare(c.op, c.a, c.b), c.expected) << int{c.op};

    State s;
    // Triple n covers triggers 5 + 3n to 7 + 3n. For n = 4 that is 17 to 19, and with 18 left
    // clear the result is 1, 0, 1. Triple 3 ends at 16, so it sees none of them, and triple 265
    // would begin at 800.
    set_trigger(s, 5 + 3 * 4, true);
    set_trigger(s, 7 + 3 * 4, true);
    EXPECT_EQ(flag_triple(s, 4), (std::array<std::uint8_t, 3>{1, 0, 1}));
    EXPECT_EQ(flag_triple(s, 3), (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(flag_triple(s, 265), (std::array<std::uint8_t, 3>{0, 0, 0}));  // beyond trigger 799
}

// ---- The discard chooser ----

TEST(DiscardChooser, Keys) {
    const DiscardEntry keep{10, 0x00};
    // Bit 0x80 in the second field is what allows an item to be thrown away; cross on an entry
    // without it is refused.
    const DiscardEntry toss{11, 0x80};
    struct Press {
        std::uint16_t pressed;
        std::uint16_t held = 0;
    };
    struct Case {
        const char* what;
        std::vector<DiscardEntry> items;
        bool cancel;
        std::vector<Press> presses;  // after the first step
        // The sounds trace the path through the chooser: 2 for a cursor move, 3 for an accepted
        // cross, 4 for backing out and 11 for a refused key. Cross on an item asks a question that
        // starts on yes, so a second cross throws it away.
        std::vector<std::uint8_t> sounds;
        bool open;
        // 255 means that nothing was chosen. While the chooser is open the starting 0x33 must
        // stay, since the result is written on closing.
        std::uint8_t item;  // the result (the chooser starts with 0x33)
        bool cancel_after;
        // The selected entry is first_row + cursor, and the window shows six rows. With 9 entries,
        // R1 and down give 3 + 5 = 8, the last one. Five ups then bring the cursor to row 0, and
        // the sixth scrolls first_row to 2.
        std::uint8_t first_row, cursor;
    } cases[] = {
        {"empty bag", {}, false, {}, {}, false, 255, true, 0, 0},
        {"cross on a kept item", {keep, toss}, false, {{kPadCross}}, {11}, true, 0x33, false, 0, 0},
        {"throw away", {toss, keep}, true, {{kPadCross}, {kPadCross}}, {3, 3}, false, 11, false, 0, 0},
        {"answer no", {toss}, true, {{kPadCross}, {kPadRight}, {kPadCross}}, {3, 2, 4}, true, 0x33, true, 0, 0},
        {"no, then yes",
         {toss},
         true,
         {{kPadCross}, {kPadRight}, {kPadLeft}, {kPadCross}},
         {3, 2, 2, 3},
         false,
         11,
         false,
         0,
         0},
        {"triangle leaves the question",
         {toss},
         true,
         {{kPadCross}, {kPadTriangle}, {kPadDown}},
         {3, 4, 11},
         true,
         0x33,
         true,
         0,
         0},
        {"triangle cancels", {keep}, true, {{kPadTriangle}}, {4}, false, 255, false, 0, 0},
        {"triangle without the cancel flag", {keep}, false, {{kPadTriangle}}, {4}, true, 0x33, false, 0, 0},
        {"up at the top", {keep, keep}, false, {{kPadUp}}, {11}, true, 0x33, false, 0, 0},
        {"down and up", {keep, keep}, false, {{kPadDown}, {kPadDown}, {kPadUp}}, {2, 11, 2}, true, 0x33, false, 0, 0},
        {"down scrolls past six rows",
         std::vector<DiscardEntry>(8, keep),
         false,
         {{kPadDown}, {kPadDown}, {kPadDown}, {kPadDown}, {kPadDown}, {kPadDown}, {kPadDown}, {kPadDown}},
         {2, 2, 2, 2, 2, 2, 2, 11},
         true,
         0x33,
         false,
         2,
         5},
        {"R1 down jumps to the last page",
         std::vector<DiscardEntry>(9, keep),
         false,
         {{kPadDown, kPadR1}},
         {2},
         true,
         0x33,
         false,
         3,
         5},
        {"R1 down on a short list",
         std::vector<DiscardEntry>(4, keep),
         false,
         {{kPadDown, kPadR1}},
         {2},
         true,
         0x33,
         false,
         0,
         3},
        {"R1 up jumps to the top",
         std::vector<DiscardEntry>(9, keep),
         false,
         {{kPadDown, kPadR1}, {kPadUp, kPadR1}},
         {2, 2},
         true,
         0x33,
         false,
         0,
         0},
        {"up scrolls from the first row",
         std::vector<DiscardEntry>(9, keep),
         false,
         {{kPadDown, kPadR1}, {kPadUp}, {kPadUp}, {kPadUp}, {kPadUp}, {kPadUp}, {kPadUp}},
         {2, 2, 2, 2, 2, 2, 2},
         true,
         0x33,
         false,
         2,
         0},
        {"the cursor row decides",
         {keep, toss},
         false,
         {{kPadDown}, {kPadCross}, {kPadCross}},
         {2, 3, 3},
         false,
         11,
         false,
         0,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DiscardChooser chooser = new_discard_chooser(c.cancel, 0x33);
        // This first step hands over the list with no key pressed. An empty list closes the
        // chooser at once.
        DiscardStep step = discard_step(chooser, c.items, 0, 0);
        std::vector<std::uint8_t> sounds;
        for (const auto& press : c.presses) {
            // A press sent to a closed chooser would mean that the row's key sequence is longer
            // than its course, so the test stops there.
            ASSERT_TRUE(step.open);
            // The list is taken once: later steps ignore what they are given.
            step = discard_step(chooser, {}, press.pressed, press.held);
            for (const auto& s : step.sounds) {
                EXPECT_EQ(s[0], 0);
                sounds.push_back(s[1]);
            }
        }
        EXPECT_EQ(sounds, c.sounds);
        EXPECT_EQ(step.open, c.open);
        EXPECT_EQ(chooser.item, c.item);
        EXPECT_EQ(chooser.cancel, c.cancel_after);
        EXPECT_EQ(chooser.first_row, c.first_row);
        EXPECT_EQ(chooser.cursor, c.cursor);
        if (!c.open) {
            // Once closed, the chooser stays closed, even for a key that would otherwise accept an
            // item.
            EXPECT_FALSE(discard_step(chooser, {}, kPadCross, 0).open);
        }
    }
}

}  // namespace
}  // namespace kq::vm
