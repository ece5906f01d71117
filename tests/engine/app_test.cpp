/*
 * Drives an App frame by frame or through a runner and checks fixed stepping, schedule order, exit
 * codes, error reports, message lifetime and plugins. Each test builds its own App, adds systems
 * that write to local logs or to the World, runs some frames and then compares what was collected.
 * Tests that depend on steps or frame numbers select deterministic time, so the speed of the
 * machine does not change their results. Systems capture locals by reference, so those locals have
 * to stay alive for as long as the App is being updated.
 */
#include "engine/app.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kq::engine {
namespace {

using namespace std::chrono_literals;

// Counts the fixed steps each frame runs and the delta the fixed schedule sees.
struct StepLog {
    // One entry a frame, also for frames that ran no step, where it is 0.
    std::vector<std::uint32_t> steps_per_frame;
    // One entry for each step over the whole run, with no mark of the frame it belonged to.
    std::vector<Duration> fixed_deltas;
};

// FixedUpdate counts into `steps`, and Last, which runs after the fixed steps of its frame, stores
// the count and resets it. Counting in one schedule and storing in the other is what makes a frame
// without steps show up as 0.
StepLog run_frames(double hz, const std::vector<Duration>& frames) {
    App app;
    app.set_time_mode(TimeMode::Deterministic).set_fixed_hz(hz);
    StepLog log;
    std::uint32_t steps = 0;
    app.add_system(FixedUpdate, [&](World& w) {
        ++steps;
        log.fixed_deltas.push_back(w.resource<Time>()->delta());
    });
    app.add_system(Last, [&](World&) {
        log.steps_per_frame.push_back(steps);
        steps = 0;
    });
    for (Duration d : frames) {
        // A negative length is only a marker and must not reach update_by; zero is a real frame
        // length with a case of its own.
        if (d.count() < 0)
            app.update();  // the deterministic clock's own frame
        else
            app.update_by(d);
    }
    return log;
}

constexpr Duration kOwnFrame{-1};

TEST(FixedStep, StepsPerFrame) {
    struct Case {
        const char* name;
        double hz;
        std::vector<Duration> frames;
        std::vector<std::uint32_t> steps;
    };
    // At 50 Hz a step is 20 ms. In the long-frame case 70 ms runs three steps and leaves 10 ms,
    // which the next 10 ms frame completes to a fourth. In the stall case 250 ms would hold twelve
    // steps, but five run and only the 10 ms remainder is kept, so two frames of 5 ms are needed
    // for the next step.
    const std::vector<Case> cases = {
        {"50 Hz, one step a frame", 50.0, std::vector<Duration>(4, kOwnFrame), {1, 1, 1, 1}},
        {"50/3 Hz, one step every third frame",
         50.0 / 3.0,
         std::vector<Duration>(9, kOwnFrame),
         {0, 0, 1, 0, 0, 1, 0, 0, 1}},
        {"a long frame runs several steps", 50.0, {20ms, 70ms, 10ms, 20ms}, {1, 3, 1, 1}},
        // 2 s is capped to 250 ms: 5 steps run, what lies beyond a step is dropped.
        {"a stall is capped, the rest dropped", 50.0, {2s, 5ms, 5ms}, {5, 0, 1}},
        {"a zero frame runs nothing", 50.0, {0ms, 19ms, 1ms}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        const StepLog log = run_frames(c.hz, c.frames);
        EXPECT_EQ(log.steps_per_frame, c.steps) << c.name;
        // A step sees its own fixed length as delta, however long the frame around it was.
        for (Duration d : log.fixed_deltas) EXPECT_EQ(d, step_for_hz(c.hz)) << c.name;
    }
    EXPECT_EQ(step_for_hz(50.0 / 3.0), 60ms);
    // 50/3 has no exact double, so the result has to be rounded to exactly 60 ms; a nanosecond
    // more would push a step past its third 20 ms frame. A rate of 0 gives a zero step instead of
    // a division by zero.
    EXPECT_EQ(step_for_hz(16.666666666666668), 60ms);
    EXPECT_EQ(step_for_hz(0.0), 0ns);
}

TEST(FixedStep, DeterministicRunsTheSameStepsOnEveryMachine) {
    // A smoke run of N frames advances exactly N 50 Hz frames, however long
    // the frames really take.
    App app;
    app.set_time_mode(TimeMode::Deterministic).set_fixed_hz(50.0 / 3.0);
    std::vector<std::uint64_t> step_frames;
    app.add_system(FixedUpdate, [&](World& w) { step_frames.push_back(w.resource<Time>()->frame); });
    // 30 frames of 20 ms make 600 ms, which is ten steps of 60 ms with nothing left over. That is
    // why the real, game and fixed clocks all agree at the end.
    app.set_runner(std::make_unique<HeadlessRunner>(30));
    EXPECT_EQ(app.run(), AppExit::success());
    EXPECT_EQ(app.frame_count(), 30u);
    ASSERT_EQ(step_frames.size(), 10u);
    // Frames are numbered from 1, so the steps fall in frames 3, 6, 9 and so on up to 30.
    for (std::size_t i = 0; i < step_frames.size(); ++i) EXPECT_EQ(step_frames[i], 3 * (i + 1));
    const Time& t = app.world().expect_resource<Time>();
    EXPECT_EQ(t.real.elapsed, 600ms);
    EXPECT_EQ(t.game.elapsed, 600ms);
    EXPECT_EQ(t.fixed.elapsed, 600ms);
    EXPECT_EQ(t.fixed.steps, 10u);
}

TEST(App, FrameOrderAndStartupOnce) {
    App app;
    app.set_time_mode(TimeMode::Deterministic);
    std::vector<std::string> log;
    // Registered in exactly the reverse of the expected order, so the log can only match if the
    // App orders the schedules itself.
    const ScheduleLabel labels[] = {Last,           PostUpdate, Update,    FixedLast, FixedPostUpdate, FixedUpdate,
                                    FixedPreUpdate, FixedFirst, PreUpdate, First,     Startup};
    for (ScheduleLabel label : labels)
        app.add_system(label, [&log, label](World& w) {
            // The star marks systems that saw in_fixed_step set, which shows that the flag is
            // raised for the five fixed schedules and lowered again before Update.
            const bool fixed = w.resource<Time>()->in_fixed_step;
            log.push_back(std::string(schedule_name(label)) + (fixed ? "*" : ""));
        });
    app.update();
    app.update();
    EXPECT_EQ(log, (std::vector<std::string>{"Startup",
                                             "First",
                                             "PreUpdate",
                                             "FixedFirst*",
                                             "FixedPreUpdate*",
                                             "FixedUpdate*",
                                             "FixedPostUpdate*",
                                             "FixedLast*",
                                             "Update",
                                             "PostUpdate",
                                             "Last",  //
                                             "First",
                                             "PreUpdate",
                                             "FixedFirst*",
                                             "FixedPreUpdate*",
                                             "FixedUpdate*",
                                             "FixedPostUpdate*",
                                             "FixedLast*",
                                             "Update",
                                             "PostUpdate",
                                             "Last"}));
}

TEST(App, ExitCodes) {
    struct Request {
        std::uint64_t frame;
        AppExit exit;
    };
    struct Case {
        const char* name;
        std::vector<Request> requests;
        // Rows without a limit keep the App's default runner and need a request in some frame to
        // end the run.
        std::optional<std::uint64_t> limit;
        AppExit result;
        std::uint64_t frames;
    };
    // The first error sticks: error() stands for code 1, and the later error(3) of the same frame
    // does not replace it. Code 0 is reserved for success, so error(0) turns into 1. A request for
    // frame 3 is never made when frame 2 has already ended the run.
    const std::vector<Case> cases = {
        {"success at frame 3", {{3, AppExit::success()}}, std::nullopt, AppExit::success(), 3},
        {"error code 2 at frame 4", {{4, AppExit::error(2)}}, std::nullopt, AppExit{2}, 4},
        {"the error wins in the same frame",
         {{2, AppExit::success()}, {2, AppExit::error()}, {2, AppExit::error(3)}},
         std::nullopt,
         AppExit{1},
         2},
        {"the first request ends the run",
         {{2, AppExit::success()}, {3, AppExit::error()}},
         std::nullopt,
         AppExit::success(),
         2},
        {"a frame limit ends with success", {}, 5, AppExit::success(), 5},
        {"error code 0 is no success", {{1, AppExit::error(0)}}, std::nullopt, AppExit{1}, 1},
    };
    for (const Case& c : cases) {
        App app;
        app.set_time_mode(TimeMode::Deterministic);
        if (c.limit) app.set_runner(std::make_unique<HeadlessRunner>(*c.limit));
        app.add_system(Update, [&c](World& w) {
            for (const Request& r : c.requests)
                if (w.resource<Time>()->frame == r.frame) request_exit(w, r.exit);
        });
        EXPECT_EQ(app.run(), c.result) << c.name;
        EXPECT_EQ(app.frame_count(), c.frames) << c.name;
    }
}

TEST(App, SystemErrorIsReportedAndTheAppGoesOn) {
    App app;
    app.set_time_mode(TimeMode::Deterministic);
    int later = 0;
    // A system may return a Status. The error of frame 2 goes to standard error, and the run still
    // ends with success.
    app.add_system(Update, [](World& w) -> Status {
        if (w.resource<Time>()->frame == 2) return invalid_data("the warp has no target");
        return {};
    });
    app.add_system(Update, [&](World&) { ++later; });
    app.set_runner(std::make_unique<HeadlessRunner>(3));
    testing::internal::CaptureStderr();
    const AppExit exit = app.run();
    const std::string err = testing::internal::GetCapturedStderr();
    // The exact comparison also proves that the error is printed once and that nothing else is
    // written during the run.
    EXPECT_EQ(err, "kq-game: the warp has no target\n");
    EXPECT_EQ(exit, AppExit::success());
    // Three, not two: the failing system does not keep later systems of the same frame from
    // running.
    EXPECT_EQ(later, 3);
}

// Message 7 is written in frame 1 after First has run, so the early reader gets it in frame 2. By
// frame 3 it has been dropped and the late reader finds only 8, so a message lasts until the end
// of the frame after its own. Each reader lives in its mutable lambda and remembers its position,
// which is why nothing is read twice.
TEST(App, MessagesReachEarlierSystemsOnTheNextFrameThenDrop) {
    App app;
    app.set_time_mode(TimeMode::Deterministic);
    std::vector<std::string> log;
    // Readers added before the writer, in an earlier schedule; the second
    // one reads only from frame 3 on.
    app.add_system(First, [&, reader = MessageReader<int>()](World& w) mutable {
        for (int m : reader.read(w)) log.push_back(fmt::format("early {} in {}", m, w.resource<Time>()->frame));
    });
    app.add_system(First, [&, reader = MessageReader<int>()](World& w) mutable {
        if (w.resource<Time>()->frame < 3) return;
        for (int m : reader.read(w)) log.push_back(fmt::format("late {} in {}", m, w.resource<Time>()->frame));
    });
    app.add_system(Update, [](World& w) {
        if (w.resource<Time>()->frame == 1) w.write_message(7);
        if (w.resource<Time>()->frame == 2) w.write_message(8);
    });
    for (int i = 0; i < 5; ++i) app.update();
    EXPECT_EQ(log, (std::vector<std::string>{"early 7 in 2", "early 8 in 3", "late 8 in 3"}));
}

// The counter is a World resource of type int, so the systems of other plugins reach it by type
// alone.
struct CounterPlugin {
    int start = 0;
    void build(App& app) const {
        app.insert_resource(start);
        app.add_system(Update, [](World& w) { ++*w.resource_mut<int>(); });
    }
};

TEST(App, PluginsAndSetUpFunctions) {
    App app;
    app.add_plugin(CounterPlugin{10}).add_plugin([](App& a) {
        // Added to the same schedule after the plugin's system, so it doubles the value already
        // raised: (10 + 1) * 2 = 22, then (22 + 1) * 2 = 46. The other order would end at 43.
        a.add_system(Update, [](World& w) { *w.resource_mut<int>() *= 2; });
    });
    app.update();
    app.update();
    EXPECT_EQ(*app.world().resource<int>(), 46);
}

}  // namespace
}  // namespace kq::engine
