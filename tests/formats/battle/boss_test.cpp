#include "formats/battle/boss.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>

#include "support/efe_builder.hpp"

namespace kq::boss {
namespace {

const BossPosition kBoss{1000, -200, 3000, 0, 0, 0};

// Runs a fresh spawn to its end and keeps every frame, numbered from 1.
struct SpawnRun {
    SpawnState state;
    std::map<std::int32_t, SpawnFrame> frames;
    std::vector<std::size_t> trail_sizes;  // after each step
    std::vector<std::size_t> spark_counts;
    std::vector<bool> added;  // a point was added on the step
};

SpawnRun run_spawn(const BossPosition& boss, std::span<const std::int16_t> table, int steps = 360) {
    SpawnRun run;
    init_spawn(run.state);
    for (int t = 1; t <= steps; ++t) {
        run.frames[t] = step_spawn(run.state, boss, table);
        run.trail_sizes.push_back(run.state.trail.size());
        run.spark_counts.push_back(run.state.sparks.size());
        run.added.push_back(!run.state.trail.empty() && run.state.trail.back().age == 1);
    }
    return run;
}

std::set<std::int32_t> frames_where(const SpawnRun& run, bool (*pick)(const SpawnFrame&)) {
    std::set<std::int32_t> out;
    for (const auto& [t, f] : run.frames)
        if (pick(f)) out.insert(t);
    return out;
}

TEST(BossSpawn, InitBuildsTheNineSparksAndTheFirstFrame) {
    SpawnState state;
    state.trail.push_back({});
    const SpawnFrame first = init_spawn(state);
    EXPECT_EQ(first.commands, (std::vector<std::uint16_t>{264}));
    EXPECT_FALSE(first.camera_on);
    EXPECT_EQ(first.brightness, 16);
    EXPECT_FALSE(first.cut || first.start || first.finished);
    EXPECT_TRUE(state.running);
    EXPECT_TRUE(state.trail.empty());
    ASSERT_EQ(state.sparks.size(), 9u);
    EXPECT_EQ(state.sparks[1].x, 500);
    EXPECT_EQ(state.sparks[1].y, -300);
    EXPECT_EQ(state.sparks[1].z, -2100);
    EXPECT_EQ(state.sparks[8].x, -1200);
    EXPECT_EQ(state.sparks[8].z, -2500);
    EXPECT_EQ(state.sparks[0].lifetime, 50);
    EXPECT_EQ(state.sparks[0].colour, 0xff00ffu);
}

TEST(BossSpawn, TimelineOfCutsCommandsAndFade) {
    const auto table = test::synthetic_sine_table();
    const SpawnRun run = run_spawn(kBoss, table);

    EXPECT_EQ(frames_where(run, [](const SpawnFrame& f) { return f.cut; }), (std::set<std::int32_t>{50, 320}));
    EXPECT_EQ(frames_where(run, [](const SpawnFrame& f) { return f.start; }), (std::set<std::int32_t>{50}));
    EXPECT_EQ(frames_where(run, [](const SpawnFrame& f) { return f.finished; }), (std::set<std::int32_t>{340}));
    EXPECT_EQ(run.frames.at(50).commands, (std::vector<std::uint16_t>{520}));
    EXPECT_EQ(run.frames.at(320).commands, (std::vector<std::uint16_t>{776}));
    EXPECT_EQ(run.frames.at(50).sound, 8449);
    EXPECT_EQ(run.frames.at(210).sound, 13057);
    EXPECT_FALSE(run.state.running);

    // The fade: 255 over the build-up's last five frames, then falling from
    // 255 at c = 49 (frame 50) to 0 at c = 81 (frame 82).
    for (int t = 1; t <= 44; ++t) EXPECT_EQ(run.frames.at(t).fade, 0) << t;
    for (int t = 45; t <= 50; ++t) EXPECT_EQ(run.frames.at(t).fade, 255) << t;
    EXPECT_EQ(run.frames.at(82).fade, 0);
    for (int t = 51; t <= 82; ++t) EXPECT_LE(run.frames.at(t).fade, run.frames.at(t - 1).fade) << t;
    EXPECT_GT(run.frames.at(66).fade, 0);
    EXPECT_LT(run.frames.at(66).fade, 255);
    for (int t = 83; t <= 360; ++t) EXPECT_EQ(run.frames.at(t).fade, 0) << t;

    // The camera flies from frame 50 to 318, is off on 319 and from 320.
    for (const auto& [t, f] : run.frames) EXPECT_EQ(f.camera_on, t >= 50 && t < 319) << t;
    for (const auto& [t, f] : run.frames) EXPECT_EQ(f.trail_on, t >= 50 && t < 320) << t;
}

TEST(BossSpawn, TrailGrowsOnlyInTheFirstNineFramesOfEighteenAndEndsAtTheSettle) {
    const auto table = test::synthetic_sine_table();
    const SpawnRun run = run_spawn(kBoss, table);
    std::size_t largest = 0;
    for (std::size_t i = 0; i < run.added.size(); ++i) {
        const auto t = static_cast<std::int32_t>(i + 1);
        EXPECT_EQ(run.added[i], t >= 50 && t < 320 && t % 18 <= 8) << t;
        largest = std::max(largest, run.trail_sizes[i]);
    }
    EXPECT_LE(largest, kMaxTrail);
    EXPECT_GT(largest, 0u);
    EXPECT_EQ(run.trail_sizes[319], 0u);  // cleared on frame 320
    // A trail point lives 85 frames.
    EXPECT_EQ(run.trail_sizes[54 - 1], 1u);
}

TEST(BossSpawn, TrailNeverPassesAHundredPoints) {
    const auto table = test::synthetic_sine_table();
    SpawnState state;
    init_spawn(state);
    state.phase = kFlight;
    state.frame = 53;  // the next frame is 54, the first of a growing nine
    state.trail.assign(99, TrailPoint{});
    step_spawn(state, kBoss, table);
    EXPECT_EQ(state.trail.size(), 100u);
    step_spawn(state, kBoss, table);
    EXPECT_EQ(state.trail.size(), 100u);
    EXPECT_EQ(state.trail.back().age, 2);  // nothing new at the end
}

TEST(BossSpawn, TrailGlowFollowsTheRamp) {
    // A flat table of 4096 makes the glow the ramp's amplitude.
    const std::vector<std::int16_t> flat(129, 4096);
    const SpawnRun run = run_spawn(kBoss, flat, 62);
    // Points of frames 54..62 (k = 0..8), in that order.
    ASSERT_EQ(run.state.trail.size(), 9u);
    std::vector<std::uint8_t> glows;
    for (const auto& p : run.state.trail) glows.push_back(p.g);
    EXPECT_EQ(glows, (std::vector<std::uint8_t>{50, 95, 140, 185, 229, 185, 140, 95, 50}));
    EXPECT_EQ(run.state.trail[0].x, kBoss.x);
    EXPECT_EQ(run.state.trail[0].r, 10);
    EXPECT_EQ(run.state.trail[0].age, 9);
}

TEST(BossSpawn, SparksAreGoneAfterFiftyFramesForGood) {
    const auto table = test::synthetic_sine_table();
    const SpawnRun run = run_spawn(kBoss, table);
    EXPECT_EQ(run.spark_counts[48], 9u);  // after 49 frames
    for (std::size_t i = 49; i < run.spark_counts.size(); ++i) EXPECT_EQ(run.spark_counts[i], 0u) << i;
}

TEST(BossSpawn, CameraCirclesTheBoss) {
    // Facing -1820 puts the flight's first angle at 0 (eye straight behind on
    // z) and the last turn, 5916, a whole turn further.
    const auto table = test::synthetic_sine_table();
    BossPosition boss = kBoss;
    boss.facing = -1820;
    const SpawnRun run = run_spawn(boss, table);
    const SpawnFrame& first = run.frames.at(50);
    EXPECT_EQ(first.eye, (std::array<std::int32_t, 3>{1000, -900, 6500}));
    EXPECT_EQ(first.target, (std::array<std::int32_t, 3>{1000, -300, 3000}));
    // c = 290: D = 3500 - 241 * 500 / 270 = 3054, y rises by 241 * 550 / 270 = 490.
    EXPECT_EQ(run.frames.at(291).eye, (std::array<std::int32_t, 3>{1000, -410, 6054}));
    // Half-way through the turn (c = 169) the eye is in front of the boss.
    EXPECT_LT(run.frames.at(170).eye[2], boss.z);

    // The brightness dips with the sine, to 0 at frame 290, and is 16 again.
    EXPECT_EQ(first.brightness, 16);
    EXPECT_EQ(run.frames.at(290).brightness, 0);
    EXPECT_EQ(run.frames.at(291).brightness, 16);
    EXPECT_LT(run.frames.at(170).brightness, 16);
}

TEST(BossSpawn, RoarOnTheBossPose) {
    const auto table = test::synthetic_sine_table();
    SpawnState state;
    init_spawn(state);
    BossPosition boss = kBoss;
    boss.action = 51;
    EXPECT_EQ(step_spawn(state, boss, table).sound, 0);  // flag clear
    boss.flag = 1;
    EXPECT_EQ(step_spawn(state, boss, table).sound, 13057);
    boss.action = 50;
    EXPECT_EQ(step_spawn(state, boss, table).sound, 0);
}

TEST(BossSpawn, AStateThatIsNotRunningStillAgesAndStepsItsLights) {
    const auto table = test::synthetic_sine_table();
    SpawnState state;  // never started
    state.trail.push_back({1, 2, 3, 84});
    state.trail.push_back({4, 5, 6, 85});
    Spark spark;
    spark.age = 10;
    state.sparks.push_back(spark);

    const SpawnFrame f = step_spawn(state, kBoss, table);
    EXPECT_TRUE(f.commands.empty());
    EXPECT_FALSE(f.camera_on);
    EXPECT_EQ(state.frame, 0);
    ASSERT_EQ(state.trail.size(), 1u);
    EXPECT_EQ(state.trail[0].age, 85);
    ASSERT_EQ(state.sparks.size(), 1u);
    EXPECT_EQ(state.sparks[0].age, 11);
    EXPECT_EQ(state.lights[0], (LightSlot{kLightFadingIn, 1}));

    // Every sixth cycle value starts the next idle slot; a slot fading in
    // lasts 18 frames.
    for (int i = 0; i < 12; ++i) step_spawn(state, kBoss, table);
    EXPECT_EQ(state.lights[0], (LightSlot{kLightFadingIn, 13}));
    EXPECT_EQ(state.lights[1], (LightSlot{kLightFadingIn, 7}));
    EXPECT_EQ(state.lights[2], (LightSlot{kLightFadingIn, 1}));
    for (int i = 0; i < 5; ++i) step_spawn(state, kBoss, table);
    EXPECT_EQ(state.lights[0].mode, kLightIdle);
    step_spawn(state, kBoss, table);  // cycle value 0 again
    EXPECT_EQ(state.lights[0], (LightSlot{kLightFadingIn, 1}));
}

TEST(BossSpawn, SettleFadesTheLightsOutAndStopsEverySlot) {
    const auto table = test::synthetic_sine_table();
    SpawnRun run = run_spawn(kBoss, table, 339);
    EXPECT_TRUE(run.state.running);
    EXPECT_FALSE(run.state.light_cycle_on);
    step_spawn(run.state, kBoss, table);
    for (const auto& slot : run.state.lights) EXPECT_EQ(slot.mode, kLightIdle);
    EXPECT_FALSE(run.state.running);
    EXPECT_TRUE(run.state.spawn_done);
}

TEST(BossWavePoint, FlightValues) {
    const auto table = test::synthetic_sine_table();
    const BossPosition boss{7, -8, 9, 0, 0, 0};
    struct Case {
        bool upward;
        std::uint8_t frame;
        std::int32_t h;
        std::int32_t height;
    };
    const Case cases[] = {
        {true, 0, 5836, 174},  // frame 0 counts as 1
        {true, 1, 5836, 174},    {true, 10, 5013, 174 + table[67] * 696 / 4096},
        {true, 18, 4280, 870},  // the phase at the top of the table
        {false, 1, 4280, 348},   {false, 10, 2838, 348 + table[67] * 3132 / 4096},
        {false, 18, 4280, 3480},
    };
    for (const auto& c : cases) {
        const WavePoint p = wave_point(c.upward, c.frame, boss, table);
        EXPECT_EQ(p.h, c.h) << c.upward << " " << int(c.frame);
        EXPECT_EQ(p.h2, c.h);
        EXPECT_EQ(p.height, c.height) << c.upward << " " << int(c.frame);
        EXPECT_EQ(p.flag, 1);
        EXPECT_EQ(p.x, 7);
        EXPECT_EQ(p.y, -8);
        EXPECT_EQ(p.z, 9);
        EXPECT_EQ(p.tail, 0x8000000);
    }
    // A table too short for the phase reads 0.
    EXPECT_EQ(wave_point(true, 18, boss, std::span(table).first(10)).height, 174);
}

}  // namespace
}  // namespace kq::boss
