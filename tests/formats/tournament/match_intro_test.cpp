/*
 * Steps the intro before a match frame by frame and checks its state after known numbers of
 * frames. fighter_starts gives positions and headings for an arena, and new_intro turns an
 * IntroStart into a MatchIntro whose name and walk are stepped separately. step_name drives the
 * letters, bars and sound flag; step_walk drives the eye and reads a mover that the caller moves
 * between calls. Both change the state in place, so the expected numbers hold only for an unbroken
 * run of calls from a fresh intro.
 */
#include "formats/tournament/match_intro.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace kq::arena {
namespace {

TEST(MatchIntro, NameLettersAndTints) {
    // A letter takes two bytes: four ends at its zero pair after 4 letters, and long_name holds 15
    // pairs but counts as 10, the cap. In odd, the zero second byte ends the name after 1 letter.
    // Kinds 60 and 78 give 10 although the names passed with them are shorter.
    const std::vector<std::uint8_t> four = {0x82, 0x60, 0x82, 0x61, 0x82, 0x62, 0x82, 0x63, 0, 0};
    const std::vector<std::uint8_t> long_name(30, 0x82);
    const std::vector<std::uint8_t> odd = {0x82, 0x60, 0x82, 0, 0x82, 0x61};
    const struct {
        std::uint8_t kind;
        const std::vector<std::uint8_t>* name;
        std::uint8_t letters;
    } cases[] = {{5, &four, 4}, {60, &four, 10}, {78, &odd, 10}, {5, &long_name, 10}, {5, &odd, 1}};
    for (const auto& c : cases) EXPECT_EQ(name_letters(c.kind, *c.name), c.letters) << int{c.kind};
    const std::array<std::uint8_t, 9> tints = {3, 1, 6, 2, 4, 0, 5, 0, 0};
    const std::array<std::uint8_t, 9> classes = {0, 1, 2, 3, 4, 5, 6, 7, 255};
    for (std::size_t i = 0; i < classes.size(); ++i) EXPECT_EQ(class_tint(classes[i]), tints[i]) << int{classes[i]};
}

TEST(MatchIntro, StartPointsAndWalksByArena) {
    const struct {
        std::uint8_t arena;
        std::int32_t x;
    } cases[] = {{0, 2500}, {1, 1800}, {2, 2500}};
    for (const auto& c : cases) {
        const auto s = fighter_starts(c.arena);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->partner, (gte::Vec3{c.x, 0, 0}));
        EXPECT_EQ(s->opponent, (gte::Vec3{-c.x, 0, 0}));
        EXPECT_EQ(s->partner_heading, 1024);
        EXPECT_EQ(s->opponent_heading, 3072);
        for (std::uint8_t side = 0; side < 2; ++side) {
            IntroStart start{.side = side, .kind = 7, .letters = 6, .arena = c.arena};
            start.mover.position = side == 0 ? s->partner : s->opponent;
            const auto in = new_intro(start);
            ASSERT_TRUE(in);
            // Both fighters stop 500 off the centre.
            EXPECT_EQ(in->walk.target, (gte::Vec3{side == 0 ? 500 : -500, 0, 0})) << int{c.arena};
            EXPECT_EQ(in->walk_end, in->walk.target);
            EXPECT_EQ(in->name_x, -96);
            EXPECT_EQ(in->name_y, 36);
            EXPECT_EQ(in->frame, 4u);
            EXPECT_EQ(in->phase, 0u);
        }
    }
    EXPECT_FALSE(fighter_starts(3));
    EXPECT_FALSE(new_intro(IntroStart{.arena = 3}));
}

// The name of ten letters, then the bars: a letter every 4 frames, the
// newest growing in three steps; the complete name rises off and turns into
// the bars, which count up to their targets with the sound meanwhile.
TEST(MatchIntro, LettersThenBars) {
    IntroStart start{.letters = 10, .arena = 0};
    start.targets = {450, 0, 55, 20, 9, 999};
    MatchIntro in = *new_intro(start);
    std::vector<int> letter_steps;
    int complete_at = 0;
    int holds = 0;
    int bars_at = 0;
    for (int step = 1; step <= 48; ++step) {
        // shown is read before the step, so a change dates the new letter to this very step.
        const std::uint8_t before = in.shown;
        const IntroFrame f = step_name(in);
        // The sound starts on the frame the bars appear.
        EXPECT_EQ(f.sound, step == 48) << step;
        if (in.shown != before) {
            letter_steps.push_back(step);
            EXPECT_EQ(in.grow, 0);
        } else {
            EXPECT_LE(in.grow, 3);
        }
        if (f.complete && complete_at == 0) complete_at = step;
        if (f.hold_started) ++holds;
        if (in.phase == 1 && bars_at == 0) bars_at = step;
    }
    EXPECT_EQ(letter_steps, (std::vector<int>{4, 8, 12, 16, 20, 24, 28, 32, 36, 40}));
    EXPECT_EQ(complete_at, 44);
    EXPECT_EQ(holds, 1);
    EXPECT_EQ(in.hold, 20 - 4);
    EXPECT_EQ(bars_at, 48);
    // Five rises of 28 take the name from 36 to -104 by the step on which the bars replace it.
    EXPECT_EQ(in.name_y, 36 - 5 * 28);
    EXPECT_EQ(in.bars, (std::array<std::int32_t, 6>{-100, -100, -10, -10, -10, -10}));

    int sounds = 0;
    std::vector<std::array<std::int32_t, 6>> seen;
    for (int step = 0; step < 100; ++step) {
        if (step_name(in).sound) ++sounds;
        seen.push_back(in.bars);
    }
    // The first two bars climb by 200 and the others by 20, cut at the target: -100 + 200 gives
    // 100, but 0 for target 0, and -10 + 20 gives 10, but 9 for target 9.
    EXPECT_EQ(seen[0], (std::array<std::int32_t, 6>{100, 0, 10, 10, 9, 10}));
    EXPECT_EQ(seen[1], (std::array<std::int32_t, 6>{300, 0, 30, 20, 9, 30}));
    EXPECT_EQ(in.bars, start.targets);
    // The slowest bar, 999 from -10 by 20, takes 51 frames; the sound stops with it.
    EXPECT_EQ(sounds, 50);
    EXPECT_EQ(in.hold, -1);
}

TEST(MatchIntro, AnEmptyNameCompletesOnceGrown) {
    // With no letters to wait for, completion comes on the 4th step, the same 4 frames that lie
    // between the last letter at 40 and completion at 44 above.
    MatchIntro in = *new_intro(IntroStart{.letters = 0});
    EXPECT_FALSE(step_name(in).complete);
    EXPECT_FALSE(step_name(in).complete);
    EXPECT_FALSE(step_name(in).complete);
    EXPECT_TRUE(step_name(in).complete);
}

WalkMover partner_at(std::int32_t x) {
    WalkMover m;
    m.position = {x, 0, 0};
    m.heading = 1024;
    m.size_a = 400;
    m.size_b = 500;
    m.height = 600;
    return m;
}

double ground(const gte::Vec3& a, const gte::Vec3& b) {
    const double dx = a[0] - b[0];
    const double dz = a[2] - b[2];
    return std::sqrt(dx * dx + dz * dz);
}

TEST(MatchIntro, TheWalkWaitsSwingsTheEyeAndArrives) {
    IntroStart start{.side = 0, .arena = 1};
    start.mover = partner_at(1800);
    MatchIntro in = *new_intro(start);
    const gte::Vec3 first_eye = in.walk.pos;
    // The first leg stands (400 + 500) / 2 x 1450 / 450 off the mover, 7/10 of its height up.
    EXPECT_NEAR(ground(first_eye, start.mover.position), 1450.0, 2.0);
    EXPECT_EQ(first_eye[1], -420);
    // The first 20 calls only wait: no pose is reported and the eye stays put, so the mover is set
    // going only afterwards.
    for (int i = 0; i < 20; ++i) {
        const WalkFrame f = step_walk(in.walk, start.mover);
        EXPECT_FALSE(f.animation) << i;
        EXPECT_EQ(in.walk.pos, first_eye);
    }
    WalkMover m = start.mover;
    m.arrival = {255, 41, 40, 255};
    int frames = 0;
    int second_leg_at = 0;
    std::optional<std::uint8_t> last;
    while (frames < 200) {
        // The walk is stepped before the mover advances, so frame n sees x = 1800 - 25 (n - 1):
        // 1325 on frame 20 and 550 on frame 51.
        const WalkFrame f = step_walk(in.walk, m);
        ++frames;
        if (f.arrived) {
            last = f.animation;
            break;
        }
        EXPECT_EQ(f.animation, std::optional<std::uint8_t>{35});
        if (in.walk.second_leg && second_leg_at == 0) {
            second_leg_at = frames;
            // The second leg is measured from where the mover stands at the change, so start is
            // taken anew.
            EXPECT_EQ(in.walk.start, m.position);
            EXPECT_EQ(in.walk.follow, 0);
            EXPECT_EQ(walk_look(in.walk, m), (gte::Vec3{m.position[0], -400, 0}));
        }
        if (in.walk.follow) {
            EXPECT_EQ(walk_look(in.walk, m), (gte::Vec3{m.position[0], -400, 0}));
        }
        EXPECT_LE(in.walk.pos[1], -180);
        m.position[0] -= 25;
    }
    // 1300 to walk at 25 a frame: 35 % (455) is first passed on the 20th
    // walking frame (475 in), and the mover is within 50 of 500 on the 51st.
    EXPECT_EQ(second_leg_at, 20);
    EXPECT_EQ(frames, 51);
    // 255 in arrival means no pose, so 41, the first real entry, is reported in place of the
    // walking pose 35.
    EXPECT_EQ(last, std::optional<std::uint8_t>{41});
    EXPECT_EQ(in.walk.steps, -1);
    // Arrived, the walk reports nothing more.
    EXPECT_FALSE(step_walk(in.walk, m).animation);

    // Without arrival poses the walk itself is reported.
    MatchIntro again = *new_intro(start);
    WalkMover there = partner_at(540);
    // Setting steps to 20 skips the wait, and 540 is within 50 of the target 500, so the first
    // call already arrives.
    again.walk.steps = 20;
    const WalkFrame f = step_walk(again.walk, there);
    EXPECT_TRUE(f.arrived);
    EXPECT_EQ(f.animation, std::optional<std::uint8_t>{35});
}

TEST(MatchIntro, TheEyeSwingsSmoothlyAndStaysUp) {
    for (std::uint8_t side = 0; side < 2; ++side) {
        IntroStart start{.side = side, .arena = 0};
        start.mover = partner_at(side == 0 ? 2500 : -2500);
        start.mover.heading = side == 0 ? 1024 : 3072;
        start.mover.height = 100;  // 7/10 of it would be below -180
        MatchIntro in = *new_intro(start);
        in.walk.steps = 20;
        WalkMover m = start.mover;
        gte::Vec3 last = in.walk.pos;
        // From 2500 to 540 takes 98 moves of 20, so arrival falls on the 99th call, and the limit
        // of 100 only stops a walk that never ends.
        for (int i = 0; i < 100 && in.walk.steps >= 0; ++i) {
            step_walk(in.walk, m);
            EXPECT_EQ(in.walk.pos[1], -180) << int{side} << " frame " << i;
            // No jump between two frames, the leg change included.
            EXPECT_LT(ground(in.walk.pos, last), 200.0) << int{side} << " frame " << i;
            last = in.walk.pos;
            m.position[0] += side == 0 ? -20 : 20;
        }
        EXPECT_EQ(in.walk.steps, -1) << int{side};
    }
}

}  // namespace
}  // namespace kq::arena
