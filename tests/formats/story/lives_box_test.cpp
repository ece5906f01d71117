/*
 * Steps the box shown when a life is lost through its whole life and checks each frame against a
 * fixed timetable. start_lives_box sets up a box, and each lives_box_frame call moves it on by one
 * step and reports what happened: the start, the fade, a warp, or the end. With a life left the
 * scene darkens and a warp follows; on the last life the box slides back and the death is reported
 * instead. The remaining tests cover the phases in which the box shows, the map a lost life leads
 * to, and take_routine, which decides between rebirth, old age and a lost life.
 */
#include "formats/story/lives_box.hpp"

#include <gtest/gtest.h>
#include <map>

namespace kq::scene_view {
namespace {

// Every frame of a lives box started for `lives`, with the partner on the
// screen at (100, 100) and no scroll; frames[a] is the a-th step's result.
struct BoxRun {
    std::vector<LivesBoxFrame> frames;
    std::vector<LivesBox> boxes;  // the box after each step
};

// Steps a box until its state becomes -1. The box is copied after the step, so boxes[a] and
// frames[a] describe the same moment. The limit of 400 lets a box that does not end fail on its
// frame count.
BoxRun run_box(std::uint8_t lives) {
    BoxRun run;
    LivesBox box = start_lives_box(218, lives);
    for (int a = 0; a < 400 && box.state != -1; ++a) {
        run.frames.push_back(lives_box_frame(box, std::array<std::int32_t, 2>{100, 100}, {0, 0}));
        run.boxes.push_back(box);
    }
    return run;
}

TEST(LivesBox, WithALifeLeftTheBoxDarkensWarpsOnceAndEndsAfter185Steps) {
    const BoxRun run = run_box(2);
    ASSERT_EQ(run.frames.size(), 185u);
    EXPECT_TRUE(run.frames.back().ended);

    // The step numbers are gathered in lists, so that a second start or warp would fail the
    // comparison as surely as a late one.
    std::vector<std::size_t> starts;
    std::vector<std::size_t> warps;
    std::uint8_t darkest = 0;
    for (std::size_t a = 0; a < run.frames.size(); ++a) {
        const LivesBoxFrame& f = run.frames[a];
        if (f.started) starts.push_back(a);
        if (f.warp) {
            warps.push_back(a);
            EXPECT_EQ((*f.warp)[0], 218);
            EXPECT_EQ((*f.warp)[1], 1);
            ASSERT_EQ(f.lines.size(), 1u);
            EXPECT_EQ(f.lines[0], "Lost a life: to map 218 exit 1");
        }
        EXPECT_LE(f.fade, 160) << "step " << a;
        EXPECT_FALSE(f.last_life);
        darkest = std::max(darkest, run.boxes[a].darkness);
    }
    EXPECT_EQ(starts, std::vector<std::size_t>{34});  // frame 35
    EXPECT_EQ(warps, std::vector<std::size_t>{136});  // frame 137
    // The box's own darkness runs up to 255 while the fade reported for the screen stops at 160.
    EXPECT_EQ(darkest, 255);

    // The fade by step: clear, then 4 a step from 95 up to 160 at 134, held,
    // and down from 156 at 145 to 0 at 184.
    const std::map<std::size_t, std::uint8_t> fades{{0, 0},     {94, 0},    {95, 4},    {96, 8},
                                                    {134, 160}, {135, 160}, {140, 160}, {144, 160},
                                                    {145, 156}, {183, 4},   {184, 0}};
    for (const auto& [a, fade] : fades) EXPECT_EQ(run.frames[a].fade, fade) << "step " << a;

    // The box covers the scene from its start until the warp.
    EXPECT_FALSE(run.frames[33].showing);
    EXPECT_TRUE(run.frames[34].showing);
    EXPECT_TRUE(run.frames[135].showing);
    // The warp step itself no longer shows the box, so the new map comes up without it.
    EXPECT_FALSE(run.frames[136].showing);
}

TEST(LivesBox, SlidesOutOfThePartnerAndBlinksAtRest) {
    const BoxRun run = run_box(2);
    // Placed at step 34 around the partner's point, 16 x 12.
    EXPECT_EQ(run.boxes[34].state, 1);
    EXPECT_EQ(run.boxes[34].visible, 0);
    using Rect = std::array<std::int32_t, 4>;
    // The slide takes five steps, 35 to 39, with 0 to 4 quarters of the way done. Its first step
    // therefore still has the starting rectangle.
    EXPECT_EQ(run.boxes[35].current, (Rect{92, 94, 108, 106}));
    // Halfway, the division drops the fraction toward zero: left is 92 + (-27 * 2 / 4) = 92 - 13 =
    // 79. The whole rectangle is 79, 82, 181, 110.
    EXPECT_EQ(run.boxes[37].current, (Rect{92 + (65 - 92) * 2 / 4, 94 + (70 - 94) * 2 / 4, 108 + (255 - 108) * 2 / 4,
                                           106 + (114 - 106) * 2 / 4}));
    EXPECT_EQ(run.boxes[39].current, (Rect{65, 70, 255, 114}));
    EXPECT_EQ(run.boxes[39].visible, 1);
    // At rest the idle count (the icons' blink timer) runs until the darkening stops the box.
    EXPECT_EQ(run.boxes[40].idle, 1);
    EXPECT_EQ(run.boxes[60].idle, 21);
    EXPECT_EQ(run.boxes[134].state, 2);
    // Once the state is 2 the box holds still: the idle count stops but the box remains visible.
    EXPECT_EQ(run.boxes[140].idle, run.boxes[134].idle);
    EXPECT_EQ(run.boxes[140].visible, 1);
}

TEST(LivesBox, TheLastLifeSlidesBackAt95AndTheDeathFollowsFiveStepsLater) {
    const BoxRun run = run_box(0);
    ASSERT_EQ(run.frames.size(), 100u);
    using Rect = std::array<std::int32_t, 4>;
    // The turn back is set at step 94. Step 95 still has the full rectangle, as the way back also
    // begins with its end point, and step 99 reaches the partner again.
    EXPECT_EQ(run.boxes[94].reverse, 1);
    EXPECT_EQ(run.boxes[95].current, (Rect{65, 70, 255, 114}));
    EXPECT_NE(run.boxes[96].current, run.boxes[95].current);
    EXPECT_EQ(run.boxes[99].current, (Rect{92, 94, 108, 106}));
    // On the last life nothing darkens and no warp is made; the sole outcome is the report on step
    // 99.
    for (std::size_t a = 0; a < 99; ++a) {
        EXPECT_FALSE(run.frames[a].last_life) << a;
        EXPECT_EQ(run.frames[a].fade, 0) << a;
        EXPECT_FALSE(run.frames[a].warp) << a;
    }
    EXPECT_TRUE(run.frames[99].last_life);
    EXPECT_TRUE(run.frames[99].ended);
    ASSERT_EQ(run.frames[99].lines.size(), 1u);
    EXPECT_EQ(run.frames[99].lines[0], "Lost the last life: YOVA follows");
}

TEST(LivesBox, StaysUnplacedWhenThePartnerIsOffTheScreen) {
    LivesBox box = start_lives_box(205, 1);
    for (int a = 0; a < 60; ++a) {
        const LivesBoxFrame f = lives_box_frame(box, std::nullopt, {0, 0});
        // The start is still reported on its usual step, but with no screen point there is nothing
        // to place the box around, so it stays in state 2 and invisible.
        EXPECT_EQ(f.started, a == 34);
    }
    EXPECT_EQ(box.state, 2);
    EXPECT_EQ(box.visible, 0);
}

TEST(LivesBox, ShowingPhases) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int phase = 0; phase < 256; ++phase) {
        LivesBox box;
        box.phase = static_cast<std::uint8_t>(phase);
        const bool expected = (phase >= 1 && phase <= 5) || phase == 100 || phase == 101;
        EXPECT_EQ(lives_box_showing(box), expected) << phase;
    }
}

TEST(LivesBox, LostLifeMap) {
    EXPECT_EQ(lost_life_map(false, false, 0), 218);
    EXPECT_EQ(lost_life_map(false, false, 49), 218);
    // The number switches the map at exactly 50. Either flag gives 205 by itself, even where the
    // number alone would give 218.
    EXPECT_EQ(lost_life_map(false, false, 50), 205);
    EXPECT_EQ(lost_life_map(true, false, 0), 205);
    EXPECT_EQ(lost_life_map(false, true, 10), 205);
}

TEST(StoryRoutines, RebirthEggAndLostLives) {
    struct Case {
        const char* name;
        std::uint8_t routine;
        bool story_running;
        std::uint8_t lives;
        std::optional<std::uint32_t> pending;
        std::optional<std::uint8_t> egg;  // expected rebirth egg
        bool box;
        bool kept;
        bool old_age;
    };
    const Case cases[] = {
        {"rebirth with lives left takes the chosen egg", 4, false, 2, 2u, 2, false, false, false},
        {"rebirth with lives left and no choice is egg 0", 4, false, 2, std::nullopt, 0, false, false, false},
        {"rebirth on the last life draws the egg", 4, false, 0, 1u, 2, false, false, false},
        {"old age", 3, false, 1, std::nullopt, std::nullopt, false, false, true},
        {"old age during a sequence", 3, true, 1, std::nullopt, std::nullopt, false, false, true},
        {"lost life", 7, false, 1, std::nullopt, std::nullopt, true, false, false},
        {"lost life during a sequence waits", 7, true, 1, std::nullopt, std::nullopt, false, true, false},
    };
    // Each row gets its own copy of the pending choice and a fresh seed, since take_routine may
    // change both.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::uint32_t> pending = c.pending;
        std::uint32_t rng = 1;  // first draw: 1103527590 >> 16 & 3 = 2
        const RoutineOutcome out = take_routine(c.routine, c.story_running, c.lives, pending, rng, 218);
        EXPECT_EQ(out.rebirth, c.egg);
        EXPECT_EQ(out.box.has_value(), c.box);
        EXPECT_EQ(out.kept, c.kept);
        EXPECT_EQ(out.old_age, c.old_age);
        // A rebirth with lives left uses up the pending choice, so that it cannot serve a later
        // rebirth. On the last life the egg is drawn at random and the choice stays as it was.
        if (c.routine == 4 && c.lives > 0) {
            EXPECT_FALSE(pending);
        }
        if (c.routine == 4 && c.lives == 0) {
            EXPECT_EQ(pending, c.pending);
        }
    }

    std::optional<std::uint32_t> pending;
    std::uint32_t rng = 0;
    // Routine 9 counts as a lost life just as routine 7 does.
    const RoutineOutcome lost = take_routine(9, false, 1, pending, rng, 205);
    ASSERT_EQ(lost.lines.size(), 1u);
    EXPECT_EQ(lost.lines[0], "Lost a life (routine 9): 1 left, Tobrel's house is map 205");
    ASSERT_TRUE(lost.box);
    EXPECT_EQ(lost.box->map, 205);
    EXPECT_EQ(lost.box->exit, 1);
    // A new box has not been placed yet and waits in state 2; placing it moves it to state 1.
    EXPECT_EQ(lost.box->state, 2);
    // Losing a life draws no random number, so the seed is unchanged.
    EXPECT_EQ(rng, 0u);
    EXPECT_EQ(take_routine(3, false, 1, pending, rng, 205).lines,
              std::vector<std::string>{"Died of old age (routine 3)"});
    EXPECT_EQ(take_routine(4, false, 1, pending, rng, 205).lines,
              std::vector<std::string>{"Rebirth: YOVA's sequence (routine 4)"});
}

}  // namespace
}  // namespace kq::scene_view
