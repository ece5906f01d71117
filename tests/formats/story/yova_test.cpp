/*
 * Plays the death and hatch scenes frame by frame from fixed seeds and compares the cues they give
 * with tables of frames and values. death_step and hatch_step each advance a run in place and
 * return one YovaCue; run_death and run_hatch repeat the call until a cue says the scene is over,
 * and log what changed. The run's frame counter is read before or after the call depending on the
 * table, so the same event can appear as c in one and c + 1 in another. The camera move of
 * draw_rising is checked apart from the scenes.
 */
#include "formats/story/yova.hpp"

#include <gtest/gtest.h>
#include <map>

#include "formats/script/overworld.hpp"

namespace kq::yova {
namespace {

// Entries marked as counters hold run.frame from before the step, those marked as frames hold it
// from after. The first wave is therefore logged at counter 104 and its sound at frame 105.
struct DeathTable {
    std::map<std::uint32_t, std::int32_t> iris;                  // frame -> iris value
    std::vector<std::uint32_t> warps;                            // frames
    std::vector<std::pair<std::uint32_t, std::uint32_t>> waves;  // (counter before the frame, wave)
    std::map<std::uint32_t, std::uint16_t> phases;               // frame -> the phase it changed to
    std::vector<std::pair<std::uint32_t, std::uint8_t>> fades;   // (counter, fade)
    std::vector<std::pair<std::uint32_t, std::uint8_t>> sounds;  // (frame, sound)
    std::vector<YovaCue> cues;
    // 0 means the scene is still running, and the loop in run_death stops as soon as this is set.
    std::uint32_t over = 0;
};

DeathTable run_death(bool old_age) {
    DeathRun run;
    run.old_age = old_age;
    // A run that is not old age enters at counter 35, past the iris frames, so its first step is
    // frame 36.
    run.frame = old_age ? 0 : 35;
    run.height = 100;
    run.place = run.start_place = {50, -20, 60, 0};
    // A flat table gives the same sine for each angle, so the results cannot depend on which entry
    // is looked up.
    std::vector<std::int16_t> sine(4096, 2048);
    std::uint32_t rng = 5;
    DeathTable t;
    // The bound of 700 ends the loop if the scene never finishes; over then stays 0 and the test
    // fails on it.
    for (int i = 0; i < 700 && t.over == 0; ++i) {
        const std::uint16_t before = run.phase;
        const std::uint32_t c = run.frame;
        const YovaCue cue = death_step(run, Pose{}, {0, 0, -300}, rng, sine);
        const std::uint32_t n = run.frame;
        t.cues.push_back(cue);
        if (cue.iris_on) t.iris[n] = cue.iris;
        if (cue.warp) t.warps.push_back(n);
        // The command sits in the low byte of shard_command and the wave number in the bits from
        // 32 up.
        if ((cue.shard_command & 0xFF) == kShardWave)
            t.waves.emplace_back(c, static_cast<std::uint32_t>(cue.shard_command >> 32));
        if (run.phase != before) t.phases[n] = run.phase;
        if (cue.fade_on) t.fades.emplace_back(c, cue.fade);
        if (cue.sound_on) t.sounds.emplace_back(n, cue.sound);
        if (cue.over) t.over = n;
    }
    return t;
}

TEST(DeathStep, OldAgeClosesTheIrisWarpsAt35AndBreaksSixteenWaves) {
    const DeathTable t = run_death(true);
    ASSERT_EQ(t.iris.size(), 35u);
    for (std::uint32_t n = 1; n <= 35; ++n) EXPECT_EQ(t.iris.at(n), static_cast<std::int32_t>(n));
    EXPECT_EQ(t.warps, std::vector<std::uint32_t>{35});

    const std::vector<std::pair<std::uint32_t, std::uint32_t>> waves{
        {104, 15}, {109, 14}, {113, 13}, {116, 12}, {119, 11}, {122, 10}, {125, 9}, {127, 8},
        {129, 7},  {131, 6},  {133, 5},  {135, 4},  {136, 3},  {137, 2},  {138, 1}, {139, 0}};
    // The gaps between waves shrink from 5 frames (104 to 109) to 1 (135 to 136), so the breaking
    // speeds up.
    EXPECT_EQ(t.waves, waves);

    const std::map<std::uint32_t, std::uint16_t> phases{{35, 1},  {86, 2},    {191, 100}, {209, 101},
                                                        {309, 3}, {379, 102}, {439, 4}};
    EXPECT_EQ(t.phases, phases);
    EXPECT_EQ(t.over, 440u);

    // The colours fade over 50 frames from 255 down to 6.
    ASSERT_EQ(t.fades.size(), 50u);
    // Counters 388 to 437 make 50 entries, with 249 taken off the value over the 49 steps between
    // them.
    EXPECT_EQ(t.fades.front(), (std::pair<std::uint32_t, std::uint8_t>{388, 255}));
    EXPECT_EQ(t.fades.back(), (std::pair<std::uint32_t, std::uint8_t>{437, 6}));
    for (std::size_t i = 1; i < t.fades.size(); ++i) EXPECT_LE(t.fades[i].second, t.fades[i - 1].second);

    // The sounds: the first wave, the bounce, the sparks, the flicker.
    const std::vector<std::pair<std::uint32_t, std::uint8_t>> sounds{{105, 0}, {191, 1}, {209, 2}, {309, 3}};
    EXPECT_EQ(t.sounds, sounds);

    // Black from the warp on; the scene is held from phase 1 to the bounce.
    for (std::size_t i = 0; i < t.cues.size(); ++i) {
        const std::uint32_t n = static_cast<std::uint32_t>(i) + 1;
        EXPECT_EQ(t.cues[i].darkness, n >= 35 ? 255 : 0) << n;
        // The hold begins one frame after the warp at 35. Frame 209 is both the last held frame
        // and the first with a free camera, so the two ranges overlap by one.
        EXPECT_EQ(t.cues[i].scene_hold, n > 35 && n <= 209) << n;
        EXPECT_EQ(t.cues[i].free_camera, n >= 209) << n;
    }
    // Sparks rise from frame 210 to 309, one a frame.
    std::size_t sparks = 0;
    for (const YovaCue& cue : t.cues) sparks += cue.spark_on ? 1 : 0;
    EXPECT_EQ(sparks, 100u);
    // The bounce scales the partner and ends at 4096.
    EXPECT_NE(t.cues[192].scale, (std::array<std::int32_t, 3>{4096, 4096, 4096}));
    // Index 208 is frame 209, where phase 101 begins; index 192 is frame 193, still inside the
    // bounce.
    EXPECT_EQ(t.cues[208].scale, (std::array<std::int32_t, 3>{4096, 4096, 4096}));
}

TEST(DeathStep, TheLastLifeHasNoIrisAndWarpsOnTheFirstStep) {
    const DeathTable t = run_death(false);
    EXPECT_TRUE(t.iris.empty());
    EXPECT_EQ(t.warps, std::vector<std::uint32_t>{36});
    EXPECT_TRUE(t.cues.front().free_camera);
    EXPECT_TRUE(t.cues.front().animation_start);
    EXPECT_EQ(t.cues.front().animation, 44);
    EXPECT_EQ(t.waves.size(), 16u);
    // The counter began at 35 instead of 0, so the end still falls on frame 440 although fewer
    // steps were taken.
    EXPECT_EQ(t.over, 440u);
}

TEST(DeathStep, FacesTheTamerFromTheOriginWhenTheShardsBegin) {
    DeathRun run;
    run.old_age = true;
    // One step from here reaches frame 86, where phase 1 turns into phase 2.
    run.frame = 85;
    run.phase = 1;
    run.place = {100, 0, 100, 7};
    std::uint32_t rng = 0;
    death_step(run, Pose{}, {0, 0, 400}, rng, {});
    EXPECT_EQ(run.phase, 2);
    EXPECT_EQ(run.place.x, 0);
    EXPECT_EQ(run.place.z, 0);
    // The heading must be taken after the move to the origin. From there the offsets are 400 and
    // 0; from the old place they would be 300 and -100.
    EXPECT_EQ(run.place.heading, static_cast<std::int16_t>(overworld::heading_to(400, 0)));
}

TEST(DrawRising, FramesThePartnerInTwoHalvesOfItsWindow) {
    DeathRun run;
    run.height = 100;
    run.place = {1000, 500, 2000, -1592};  // faces so that "behind" is +z
    const CameraBlock start{{10, 20, 30}, {0, 0, 0}, 300, 40, 200};
    run.camera_path = start;

    // Counters 34 and 86 lie just outside the window of 35 to 85, so neither call may touch the
    // path.
    draw_rising(run, start, 35, 85, 34);
    draw_rising(run, start, 35, 85, 86);
    EXPECT_EQ(run.camera_path, start);

    // First half: the target rises to the partner's middle, the screen point
    // goes to the centre; the eye and the projection stay.
    draw_rising(run, start, 35, 85, 60);
    // Up is negative, so the middle of a partner 100 high standing at 500 is 500 - 100 / 2 = 450.
    EXPECT_EQ(run.camera_path.target, (std::array<std::int32_t, 3>{1000, 450, 2000}));
    EXPECT_EQ(run.camera_path.screen_x, 160);
    EXPECT_EQ(run.camera_path.screen_y, 120);
    EXPECT_EQ(run.camera_path.eye, start.eye);
    EXPECT_EQ(run.camera_path.focal, 300);

    // Second half's end: the eye 5 * 100 + 1200 behind, 2 * 100 + 400 above.
    draw_rising(run, start, 35, 85, 85);
    EXPECT_EQ(run.camera_path.target, (std::array<std::int32_t, 3>{1000, 450, 2000}));
    // The eye is offset from the target: z is 2000 + 1700 = 3700 and y is 450 - 600 = -150.
    EXPECT_EQ(run.camera_path.eye, (std::array<std::int32_t, 3>{1000, -150, 3700}));
    EXPECT_EQ(run.camera_path.focal, 1000);
    EXPECT_EQ(run.camera_path.screen_y, 130);
}

struct HatchTable {
    std::vector<YovaCue> cues;  // cues[c]: the frame after counter c
    std::vector<std::int32_t> cracks;
    std::vector<std::uint32_t> breaks;  // frames a piece broke off
    HatchRun run;
    std::uint32_t over = 0;
};

// A one-triangle egg piece per model, with its own object number.
EggModels egg_models() {
    EggModels models;
    for (std::uint16_t m = 0; m < 24; ++m) {
        Polygon p;
        // The object number records which model a piece came from: the next tests expect egg 2 to
        // start at 12, six models to an egg.
        p.object = m;
        p.vertices = {{{0, 0, 0}, {6, 0, 0}, {0, -6, 0}}};
        models.push_back({p});
    }
    return models;
}

HatchTable run_hatch(const EggModels* models) {
    HatchTable t;
    t.run = rebirth_start(5);
    std::uint32_t rng = 3;
    std::uint32_t pair = 4;
    for (int i = 0; i < 400 && t.over == 0; ++i) {
        // The partner plays its last animation to its end from frame 300.
        Pose pose;
        pose.place.heading = 1024;
        // The pose answers the run as a partner would: it switches to animation 11 only once the
        // run has set finale.
        pose.animation = t.run.finale ? 11 : 28;
        pose.finished = t.run.frame >= 300;
        // Copied before the step, because hatch_step changes run.broken in place and the
        // difference marks the frame of a break.
        const std::array<bool, kEggPieces> before = t.run.broken;
        const YovaCue cue = hatch_step(t.run, pose, rng, pair, models);
        t.cues.push_back(cue);
        t.cracks.push_back(t.run.crack_level);
        if (t.run.broken != before) t.breaks.push_back(t.run.frame);
        if (cue.over) t.over = t.run.frame;
    }
    return t;
}

TEST(HatchStep, DarknessCrackRebirthAndTheEggPieces) {
    const EggModels models = egg_models();
    const HatchTable t = run_hatch(&models);
    EXPECT_EQ(t.run.egg, 1);
    for (std::size_t c = 0; c < t.cues.size(); ++c) {
        if (c <= 151) {
            EXPECT_EQ(t.cues[c].darkness, 255) << c;
        }
        if (c >= 201) {
            EXPECT_EQ(t.cues[c].darkness, 0) << c;
        }
        EXPECT_EQ(t.cues[c].rebirth, c == 151) << c;
        EXPECT_EQ(t.cues[c].scene_hold, c < 151) << c;
    }
    EXPECT_GT(t.cues[170].darkness, 0);
    EXPECT_LT(t.cues[170].darkness, 255);
    EXPECT_TRUE(t.cues[151].place_on);
    // On the rebirth frame the partner is put at the origin but keeps the heading 1024 that the
    // pose supplied.
    EXPECT_EQ(t.cues[151].place, (Placement{0, 0, 0, 1024}));

    // The crack rises 1..15 over counters 100..130 and is 16 from 131.
    EXPECT_EQ(t.cracks[99], 0);
    EXPECT_EQ(t.cracks[100], 1);
    EXPECT_EQ(t.cracks[130], 15);
    EXPECT_EQ(t.cracks[131], 16);
    EXPECT_EQ(t.cracks.back(), 16);
    for (std::size_t c = 101; c <= 130; ++c) EXPECT_GE(t.cracks[c], t.cracks[c - 1]);

    // The shards swirl up, gather, and clear.
    EXPECT_EQ(t.cues[9].shard_command, kShardMode | 1u << 8);
    EXPECT_EQ(t.cues[99].shard_command, kShardMode | 3u << 8);
    EXPECT_EQ(t.cues[131].shard_command, kShardClear);

    // Pieces break off at steps 4, 14, 24, 34, 44 and 45 of the sequence that starts at frame 203.
    EXPECT_EQ(t.breaks, (std::vector<std::uint32_t>{207, 217, 227, 237, 247, 248}));
    // A break is logged by the frame after the step, so its cue is one index lower: frame 207 is
    // cues[206].
    for (const std::uint32_t f : t.breaks) {
        EXPECT_TRUE(t.cues[f - 1].sound_on);
        EXPECT_EQ(t.cues[f - 1].sound, 7);
    }
    EXPECT_EQ(t.cues[201].animation, 28);
    EXPECT_EQ(t.cues[261].animation, 11);
    EXPECT_EQ(t.over, 301u);  // the frame after the last animation finished
    for (const auto& f : t.run.flicker) EXPECT_EQ(f[0], 0);
}

TEST(HatchStep, ThePiecesOfTheChosenEggFlyOffOrAreMarkedBrokenWithoutModels) {
    const EggModels models = egg_models();
    HatchRun run = rebirth_start(2);
    std::uint32_t rng = 1;
    std::uint32_t pair = 1;
    // Guards the check inside the loop, which would pass without testing anything if no piece ever
    // flew.
    bool seen = false;
    // 210 steps go past the first break at frame 207 but stop short of the second at 217, so just
    // piece 0 is off.
    for (int i = 0; i < 210; ++i) {
        hatch_step(run, Pose{}, rng, pair, &models);
        if (!run.pieces.empty()) {
            seen = true;
            // Egg 2's first piece is model 12.
            EXPECT_EQ(run.pieces.front().polygons.front().object, 12);
        }
    }
    EXPECT_TRUE(seen);
    // Unbroken pieces flicker between 55 and 254.
    for (std::size_t p = 1; p < kEggPieces; ++p) {
        EXPECT_EQ(run.flicker[p][0], 1);
        EXPECT_GE(run.flicker[p][1], 55);
    }

    const HatchTable bare = run_hatch(nullptr);
    // Without models the six breaks still happen, but there is no geometry to turn into flying
    // pieces.
    EXPECT_EQ(bare.breaks.size(), 6u);
    EXPECT_TRUE(bare.run.pieces.empty());
    for (const bool b : bare.run.broken) EXPECT_TRUE(b);
}

TEST(HatchStep, TheBurstSendsFiveDownToTwoSparksAFrame) {
    HatchRun run = rebirth_start(0);
    std::uint32_t rng = 1;
    std::uint32_t pair = 1;
    std::vector<std::uint32_t> counts;
    std::vector<std::int16_t> strengths;
    for (std::uint32_t c = 0; c < 160; ++c) {
        const YovaCue cue = hatch_step(run, Pose{}, rng, pair, nullptr);
        if (c >= 132 && c <= 145) counts.push_back(run.spark_count);
        if (cue.spark_on) strengths.push_back(cue.spark.strength);
        if (c < 132 || c > 145) {
            EXPECT_EQ(run.spark_count, 0u) << c;
        }
    }
    EXPECT_EQ(counts.front(), 5u);
    EXPECT_EQ(counts.back(), 2u);
    // These single sparks are apart from the burst: they fill 20 frames, while the burst lasts the
    // 14 counters from 132 to 145.
    ASSERT_EQ(strengths.size(), 20u);
    EXPECT_EQ(strengths.front(), 2048);
    EXPECT_EQ(strengths.back(), 1024);
    for (const BurstSpark& s : run.sparks) {
        EXPECT_GE(s.life, 1);
        EXPECT_LE(s.life, 137);
    }
}

}  // namespace
}  // namespace kq::yova
