// Two partners hatched from the same egg with the same seed, each over its
// whole life: one cared for by a scripted keeper (fed when hungry, put to bed
// when sleepy, healed when sick, taken to the toilet when it needs to go), one
// left alone. The test plays the scene: it ticks the clock, runs the care tick
// every frame and acts on its events (evolutions, piles on the ground, lost
// lives). What each life came to is written out as text and compared with
// care_lifespan_expected.txt beside this file.

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "formats/state/partner.hpp"
#include "formats/state/poop.hpp"
#include "support/care_builder.hpp"
#include "support/golden_text.hpp"
#include "support/source_dir.hpp"
#include "support/temp_dir.hpp"

namespace kq::partner {
namespace {

namespace fs = std::filesystem;

constexpr CareTickFlags kField = kClockStepping | kCareActive | kSicknessAndPoop | kDeathsEnabled;
constexpr int kMaxFrames = 1000 * 1200;  // far beyond any lifespan here
constexpr std::uint8_t kFood = 50;       // 40 energy
constexpr std::uint8_t kMedicine = 14;

// Putting the partner to bed: the clock moves on to its wake-up time, the
// evolution timer grows by its hours asleep (the lifetime does not shrink
// while it sleeps) and the next sleep window is set.
void put_to_bed(save::State& st, const needs::NeedsTables& tables) {
    game_state::GameState& g = st.game;
    game_state::Partner& p = g.partner;
    game_state::Clock& c = g.clock;
    if (p.wakeup_hour * 60 + p.wakeup_minute < c.hour * 60 + c.minute) {
        ++p.age;
        if (++c.day >= 30) c.day = 0;
    }
    c.hour = static_cast<std::int16_t>(p.wakeup_hour % 24);
    c.minute = p.wakeup_minute;
    c.frame = static_cast<std::uint16_t>(c.hour * 1200 + c.minute * 20);
    p.evo_timer = static_cast<std::int16_t>(p.evo_timer + p.hours_asleep_default);
    if (tables.stage(p.kind) > 2) {
        const needs::SleepSchedule s = tables.sleep_schedules[kind_attribute(tables, p.kind) & 7];
        p.sleepy_hour = s.sleepy_hour;
        p.sleepy_minute = s.sleepy_minute;
        p.wakeup_hour = s.wakeup_hour;
        p.wakeup_minute = s.wakeup_minute;
    } else {
        p.sleepy_hour = static_cast<std::int16_t>((p.hours_awake_default + p.wakeup_hour) % 24);
        p.wakeup_hour = static_cast<std::int16_t>((p.hours_asleep_default + p.sleepy_hour) % 24);
        p.sleepy_minute = 0;
        p.wakeup_minute = 0;
    }
    p.time_awake_today = static_cast<std::int16_t>(p.hours_awake_default * 6);
    p.tiredness_sleep_timer = 0;
    p.sickness_counter = 0;
    p.condition &= ~(kSleepy | kHungry);
}

std::string clock_text(const game_state::Clock& c) {
    std::ostringstream o;
    o << "day " << c.day << ' ' << (c.hour < 10 ? "0" : "") << c.hour << ':' << (c.minute < 10 ? "0" : "") << c.minute;
    return o.str();
}

std::string live(bool cared) {
    const needs::NeedsTables tables = test::care_line_tables();
    const test::TableTechniques techniques = test::care_line_techniques();
    save::State st;
    game_state::GameState& g = st.game;
    game_state::Partner& p = g.partner;
    g.rng = 20261231;
    g.inventory.size = 10;
    g.inventory.add_item(kFood, 99);
    g.inventory.add_item(kMedicine, 99);
    rebirth_stats(st, tables, 0, false);
    p.energy = tables.kinds.get(p.kind).hunger_threshold;

    std::ostringstream out;
    out << (cared ? "cared for" : "neglected") << ": hatched as kind " << int{p.kind} << '\n';
    int mistakes = 0, sick = 0, missed = 0, ground_piles = 0, toilets = 0, meals = 0, lives_lost = 0;
    for (int frame = 1; frame <= kMaxFrames; ++frame) {
        test::tick_clock(g);
        bool dead = false;
        for (const CareEvent& e : care_tick(st, tables, kField)) {
            switch (e.code) {
                case CareEvent::Evolves:
                    mistakes += p.care_mistakes;
                    evolve_to(st, tables, techniques, e.argument, true);
                    out << "  frame " << frame << " (" << clock_text(g.clock) << "): evolves into kind " << int{p.kind}
                        << "; HP " << p.max_hp << ", MP " << p.max_mp << ", offense " << p.offense << ", defense "
                        << p.defense << ", speed " << p.speed << ", brains " << p.brains << ", lifetime " << p.lifetime
                        << '\n';
                    break;
                case CareEvent::MustPoop:
                    poop::drop_pile(g, tables, 1, 10, 10, 0);
                    poop::after_ground_poop(g, tables);
                    ++ground_piles;
                    break;
                case CareEvent::FellSick: ++sick; break;
                case CareEvent::MissedSleep: ++missed; break;
                case CareEvent::Died:
                    if (e.argument == kDiedOfSickness) {
                        ++lives_lost;
                        out << "  frame " << frame << " (" << clock_text(g.clock) << "): loses a life to sickness, "
                            << int{p.lives} << " left\n";
                    }
                    if (e.argument == kDiedOfOldAge || p.lives == 0) {
                        out << "  frame " << frame << " (" << clock_text(g.clock) << "): dies of "
                            << (e.argument == kDiedOfOldAge ? "old age" : "sickness") << " as kind " << int{p.kind}
                            << " at age " << p.age << '\n';
                        dead = true;
                    }
                    break;
                default: break;
            }
            if (dead) break;
        }
        if (dead) break;
        if (!cared) continue;

        // The keeper.
        const bool on_the_minute = g.clock.frame % game_state::kFramesPerMinute == 0;
        if ((p.condition & kNeedsPoop) != 0) {
            poop::after_toilet(g, tables);
            ++toilets;
        }
        if ((p.condition & kHungry) != 0 && on_the_minute && !item_reaction(g, tables, kFood)) {
            use_item(g, tables, kFood);
            food_effect(g, tables, kFood);
            ++meals;
        }
        if ((p.condition & kSick) != 0 && on_the_minute) use_item(g, tables, kMedicine);
        if ((p.condition & kSleepy) != 0) put_to_bed(st, tables);
        if (frame == kMaxFrames) out << "  still alive after " << kMaxFrames << " frames\n";
    }
    mistakes += p.care_mistakes;
    out << "  care mistakes " << mistakes << ", fell sick " << sick << ", missed sleep " << missed
        << ", piles on the ground " << ground_piles << ", toilet visits " << toilets << ", meals " << meals
        << ", lives lost " << lives_lost << ", virus tally " << p.virus << ", weight " << p.weight << '\n';
    return out.str();
}

TEST(CareLifespan, CaredForAndNeglectedPartners) {
    const std::string cared = live(true);
    const std::string neglected = live(false);
    const std::string actual = cared + neglected;

    // The shape of the two lives, whatever the exact frames.
    EXPECT_NE(cared.find("evolves into kind 2;"), std::string::npos);
    EXPECT_NE(cared.find("evolves into kind 3;"), std::string::npos);
    EXPECT_NE(cared.find("evolves into kind 5;"), std::string::npos);
    EXPECT_NE(cared.find("evolves into kind 8;"), std::string::npos);
    EXPECT_NE(cared.find("dies of old age as kind 8"), std::string::npos);
    EXPECT_NE(neglected.find("evolves into kind 4;"), std::string::npos);
    EXPECT_NE(neglected.find("evolves into kind 39;"), std::string::npos);
    EXPECT_NE(neglected.find("dies of sickness"), std::string::npos);
    EXPECT_EQ(neglected.find("evolves into kind 3;"), std::string::npos);

    const fs::path expected_path = test::source_dir(__FILE__) / "care_lifespan_expected.txt";
    EXPECT_TRUE(test::matches_golden_text(expected_path, actual)) << "the two lives:\n" << actual;
}

}  // namespace
}  // namespace kq::partner
