/*
 * Checks the title screen's logic by feeding it hand-made input and comparing exact numbers: the
 * sprites placed from a page of packed records, the level a fade ramp gives at a step, and the
 * status a landing timer returns for a frame. The ramp and the timer are passed by reference and
 * carry their state from step to step, so a sequence has to run on one object from its first step.
 * Frames count from 1 while the recorded vectors count from 0, so frame f is found at index f - 1.
 */
#include "formats/menus/title.hpp"

#include <gtest/gtest.h>

namespace kq {
namespace {

using title::TitleSpriteEntry;

// Sprite k: CLUT row 100 + k, u 10 k, v k, 16 x 8 at (k, 2 k).
std::vector<std::uint8_t> page(std::size_t n, std::uint8_t u_step = 10) {
    std::vector<std::uint8_t> out;
    for (std::size_t k = 0; k < n; ++k) {
        const auto b = static_cast<std::uint8_t>(k);
        // A record is eight bytes: the CLUT row as a 16-bit word with its low byte first, then u,
        // v, width, height, x and y. Record 8 of nine gives 108, 0, 80, 8, 16, 8, 8, 16, so
        // nothing overflows a byte at the default step.
        out.insert(out.end(), {static_cast<std::uint8_t>(100 + k), 0, static_cast<std::uint8_t>(u_step * k), b, 16, 8,
                               b, static_cast<std::uint8_t>(2 * k)});
    }
    return out;
}

// The entry expected for a sprite the selection leaves alone: the record's own position is moved
// by (70, 50), so sprite 3 at (3, 6) lands at (73, 56), and the brightness is the full 128.
TitleSpriteEntry base(std::size_t k) {
    return {static_cast<std::int32_t>(70 + k),
            static_cast<std::int32_t>(50 + 2 * k),
            16,
            8,
            static_cast<std::int16_t>(100 + k),
            static_cast<std::uint8_t>(10 * k),
            static_cast<std::uint8_t>(k),
            128};
}

TEST(PlacePageSprites, SelectionLightsItsItems) {
    struct Change {
        std::size_t item;
        std::int16_t clut_row = -1;  // -1: unchanged
        int u = -1;
        // Unlike the other fields this one has no "unchanged" value: it is written for each listed
        // item, so a change that leaves it out still demands 128.
        std::uint8_t brightness = 128;
        std::int32_t x = -1;
    };
    struct Case {
        const char* what;
        // The selection counts from 0, while the case names count items from 1: "item 3" is
        // selection 2.
        std::uint8_t mode, submode, selection;
        std::vector<Change> changes;
    };
    // Sprite 7 starts at x 77 and moves 56 per selection step, so selection 2 puts it at 77 + 112
    // and selection 0 needs no entry. A changed u is the record's own plus 40 or 80: sprite 1 goes
    // from 10 to 50 or 90, sprite 3 from 30 to 70.
    const Case cases[] = {
        {"submode 1, item 2", 0, 1, 1, {{1, 499, 50}, {3, 499, 70}, {4, 492}, {6, 492}, {7, -1, -1, 128, 77 + 56}}},
        {"submode 0, mode 1, item 3",
         1,
         0,
         2,
         {{1, -1, -1, 64}, {2, -1, -1, 64}, {3, 495, 70}, {4, 501}, {5, 501}, {7, -1, -1, 128, 77 + 112}}},
        {"submode 0, mode 2, item 1", 2, 0, 0, {{1, -1, 90}, {2, -1, -1, 64}, {3, -1, -1, 64}, {5, 501}, {6, 501}}},
        {"submode 2, mode 1, item 1: only item 3 takes row 495",
         1,
         2,
         0,
         {{1, -1, 50}, {2, -1, -1, 64}, {3, -1, -1, 64}, {5, 501}, {6, 501}}},
    };
    for (const Case& c : cases) {
        std::vector<TitleSpriteEntry> out = {TitleSpriteEntry{}};  // entries are appended
        title::place_page_sprites(page(9), 0, c.mode, c.submode, c.selection, out);
        ASSERT_EQ(out.size(), 10u) << c.what;
        for (std::size_t k = 0; k < 9; ++k) {
            TitleSpriteEntry want = base(k);
            for (const Change& ch : c.changes) {
                if (ch.item != k) continue;
                if (ch.clut_row >= 0) want.clut_row = ch.clut_row;
                if (ch.u >= 0) want.u = static_cast<std::uint8_t>(ch.u);
                if (ch.x >= 0) want.x = ch.x;
                want.brightness = ch.brightness;
            }
            // The index is one ahead because the entry put in before the call must stay in front.
            EXPECT_EQ(out[k + 1], want) << c.what << ": item " << k;
        }
    }
}

TEST(PlacePageSprites, FirstIndexTailAndWrap) {
    std::vector<TitleSpriteEntry> out;
    std::vector<std::uint8_t> two = page(2, 125);     // u 0 and 125
    two.insert(two.end(), {1, 2, 3, 4});              // a short tail is ignored
    title::place_page_sprites(two, 2, 3, 0, 0, out);  // items 2 and 3, selection item 1
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].brightness, 64);
    EXPECT_EQ(out[1].brightness, 64);
    out.clear();
    title::place_page_sprites(page(2, 250), 1, 0, 1, 1, out);  // item 2 selected; item 1 takes u + 40
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].u, 40);
    EXPECT_EQ(out[0].clut_row, 499);
    EXPECT_EQ(out[1].u, 250);
    // The bytes fe ff, low byte first, make 0xFFFE, which is -2 in the signed row field.
    std::vector<std::uint8_t> negative = {0xfe, 0xff, 0, 0, 1, 1, 0, 0};
    out.clear();
    title::place_page_sprites(negative, 9, 0, 0, 0, out);
    EXPECT_EQ(out[0].clut_row, -2);
}

// ---------------------------------------------------------------------------
// Fade ramp

TEST(StepFade, DarkeningAndBrighteningSequences) {
    using title::FadeRamp;
    struct Level {
        int frame;  // 1 = the first step
        int level;
    };
    struct Case {
        const char* what;
        FadeRamp ramp;
        // The ramp itself is stepped through the loop's non-const reference, so a case can be run
        // once.
        int idle_from;  // the first frame reported idle; 0 = active throughout
        // Steps are 3 apart and stop at 160: step 53 from 0 gives 159 and step 54 gives 160, not
        // 162. Brightening gives 160 - 3 * 40 = 40 on step 40 and is idle on step 41.
        std::vector<Level> levels;
    } cases[] = {
        {"darkening from 0",
         FadeRamp::darkening(0),
         0,
         {{1, 3}, {2, 6}, {3, 9}, {40, 120}, {53, 159}, {54, 160}, {300, 160}}},
        {"darkening from 150 stops at black", FadeRamp::darkening(150), 0, {{1, 153}, {3, 159}, {4, 160}}},
        {"brightening from 160", FadeRamp::brightening(160), 41, {{1, 157}, {2, 154}, {40, 40}, {41, 77}, {42, 77}}},
        {"brightening from 100 starts from black all the same",
         FadeRamp::brightening(100),
         41,
         {{1, 157}, {40, 40}, {41, 77}}},
        {"idle ramp", FadeRamp{}, 1, {{1, 77}, {2, 77}}},
    };
    for (Case& c : cases) {
        std::size_t next = 0;
        // Levels must be listed by rising frame, starting at 1 or later: the loop ends when the
        // last one has matched, and the frames between are checked for `active` alone.
        for (int frame = 1; next < c.levels.size(); ++frame) {
            // 77 is the level handed in for an idle ramp; getting it back shows that the ramp no
            // longer sets the level.
            const title::FadeStep r = title::step_fade(c.ramp, 77);
            EXPECT_EQ(r.active, c.idle_from == 0 || frame < c.idle_from) << c.what << ", frame " << frame;
            if (frame == c.levels[next].frame) {
                EXPECT_EQ(r.level, c.levels[next].level) << c.what << ", frame " << frame;
                ++next;
            }
        }
    }
}

TEST(StepFade, ALongDarkeningNeverTurnsOff) {
    title::FadeRamp ramp = title::FadeRamp::darkening();
    // 70000 steps go past 65535, so a 16-bit step count would have wrapped on the way.
    for (int i = 0; i < 70000; ++i) ASSERT_TRUE(title::step_fade(ramp, 0).active) << "frame " << i + 1;
    EXPECT_EQ(ramp.level, 160);
}

// ---------------------------------------------------------------------------
// Landing timer

struct LandingRun {
    std::vector<std::uint8_t> statuses;  // one per frame
    std::vector<bool> prompt;
    title::LandingTimer timer;
};

// Runs `frames` frames; `pads(frame)` gives the pad word of frame 1, 2, ...
template <typename Pads>
LandingRun run_landing(title::LandingTimer timer, int frames, Pads pads) {
    LandingRun run{{}, {}, std::move(timer)};
    for (int f = 1; f <= frames; ++f) {
        run.statuses.push_back(title::step_landing_timer(run.timer, pads(f)));
        // Read after the step, so it is the prompt as that same frame shows it.
        run.prompt.push_back(run.timer.prompt_visible);
    }
    return run;
}

// The frame (1-based) of the first status other than 2; 0 when none came.
int first_end(const LandingRun& run) {
    for (std::size_t i = 0; i < run.statuses.size(); ++i) {
        if (run.statuses[i] != title::kLandingRunning) return static_cast<int>(i + 1);
    }
    return 0;
}

TEST(LandingTimer, ACountdownOfOneStartsTheDarkeningAtOnce) {
    LandingRun run = run_landing(title::new_landing_timer(1), 41, [](int) { return std::uint16_t{0}; });
    EXPECT_EQ(first_end(run), 40);
    EXPECT_EQ(run.statuses[39], title::kLandingTimeout);
    EXPECT_EQ(run.statuses[40], title::kLandingTimeout);
    EXPECT_TRUE(run.timer.cues.empty());
    title::LandingTimer one = title::new_landing_timer(1);
    title::step_landing_timer(one, 0);
    EXPECT_TRUE(one.ending);
    EXPECT_TRUE(one.fade_active);
    // A new timer is still brightening, whose first step would give 157; the 3 shows that the
    // darkening has replaced it and taken its first step within the same frame.
    EXPECT_EQ(one.fade_level, 3);
}

TEST(LandingTimer, StartWhileTheRampStillRunsIsIgnored) {
    // The new timer brightens for 40 frames and turns idle on the 41st.
    const auto start_on = [](int frame) {
        // The run stops on the frame of the press, so the timer is seen just after it took or
        // ignored Start.
        return run_landing(title::new_landing_timer(600), frame,
                           [frame](int f) { return static_cast<std::uint16_t>(f == frame ? 0x800 : 0); });
    };
    for (int frame : {1, 20, 41}) {
        const LandingRun run = start_on(frame);
        EXPECT_FALSE(run.timer.start_pressed) << "Start on frame " << frame;
        EXPECT_TRUE(run.timer.cues.empty()) << "Start on frame " << frame;
    }
    const LandingRun taken = start_on(42);
    EXPECT_TRUE(taken.timer.start_pressed);
    EXPECT_EQ(taken.timer.cues, std::vector<std::uint8_t>{3});
}

TEST(LandingTimer, StartEndsTheScreenOnTheFortiethFrame) {
    title::LandingTimer idle = title::new_landing_timer(600);
    // An empty ramp is idle, so Start counts without waiting for the brightening to end.
    idle.fade = {};
    const int k = 70;  // Start held from frame 70 on: only its first frame counts
    LandingRun run = run_landing(idle, k + 45, [](int f) { return static_cast<std::uint16_t>(f >= k ? 0x800 : 0); });
    // Frame 70 is the first of the forty, which makes frame 109 the last, at index 108.
    EXPECT_EQ(first_end(run), k + 39);
    EXPECT_EQ(run.statuses[k + 38], title::kLandingStart);
    // Start stays down for 46 frames, yet one cue is queued: holding it is not a new press.
    EXPECT_EQ(run.timer.cues, std::vector<std::uint8_t>{3});
    // Before Start the prompt is on for 30 frames and off for 30; from the
    // Start frame on it flips every frame.
    for (int f = 1; f < k; ++f) EXPECT_EQ(run.prompt[f - 1], f <= 29 || f >= 60) << "frame " << f;
    for (int f = k; f < k + 6; ++f) EXPECT_NE(run.prompt[f - 1], run.prompt[f]) << "frame " << f;
}

TEST(LandingTimer, ATimeoutEndsTheScreenFortyFramesLater) {
    title::LandingTimer idle = title::new_landing_timer(5);
    idle.fade = {};
    LandingRun run = run_landing(idle, 60, [](int) { return std::uint16_t{0}; });
    // The countdown runs out on frame 5, which starts the darkening.
    EXPECT_EQ(first_end(run), 5 + 39);
    EXPECT_EQ(run.statuses[5 + 38], title::kLandingTimeout);
    EXPECT_FALSE(run.timer.start_pressed);
    // Start during the darkening changes nothing.
    title::LandingTimer late = title::new_landing_timer(2);
    late.fade = {};
    LandingRun pressed = run_landing(late, 50, [](int f) { return static_cast<std::uint16_t>(f == 3 ? 0x800 : 0); });
    // The countdown runs out on frame 2, one frame before Start, so the end still comes on frame
    // 41 and still reports a timeout.
    EXPECT_EQ(first_end(pressed), 2 + 39);
    EXPECT_EQ(pressed.statuses[2 + 38], title::kLandingTimeout);
}

}  // namespace
}  // namespace kq
