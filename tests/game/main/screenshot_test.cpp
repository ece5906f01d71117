/*
 * Checks when a run asks for its screenshot, what it does with the image that comes back, and how
 * the run then ends. The trigger and the handler are first called by hand on one ScreenshotState:
 * the trigger counts settled frames and asks, the handler writes the image or lets the trigger ask
 * again. Then the trigger runs as a system in an app that answers requests with small made images,
 * and the exit code and frame count show the outcome. A last table checks the scale at which a
 * picture is shown.
 */
#include "game/main/screenshot.hpp"

#include <gtest/gtest.h>
#include <vector>

#include "engine/app.hpp"
#include "engine/input.hpp"
#include "support/png_reader.hpp"
#include "support/temp_dir.hpp"

namespace kq::main {
namespace {

using record::RgbaFrame;

// Runs the trigger for `frames` settled frames and returns the frame numbers
// (1-based) at which each action other than None came.
struct TriggerRun {
    std::vector<std::pair<std::uint32_t, TriggerAction>> actions;
    std::string out;
};

// Steps the trigger alone, without Escape. No image is handed back, so nothing re-arms a request:
// a state with a path asks once and then waits out its limit. An exit action breaks out of the
// loop instead of returning, so the stdout capture is closed; gtest allows only one at a time.
TriggerRun run_frames(ScreenshotState& state, std::uint32_t frames) {
    TriggerRun run;
    testing::internal::CaptureStdout();
    for (std::uint32_t f = 1; f <= frames; ++f) {
        const TriggerAction action = trigger_step(state, false, true);
        if (action != TriggerAction::None) run.actions.emplace_back(f, action);
        if (action == TriggerAction::ExitSuccess || action == TriggerAction::ExitFailure) break;
    }
    run.out = testing::internal::GetCapturedStdout();
    return run;
}

TEST(ScreenshotTrigger, WhenEachRunAsksForItsScreenshotOrEnds) {
    using A = TriggerAction;
    const struct {
        std::optional<std::filesystem::path> path;
        std::optional<std::uint32_t> smoke;
        std::vector<std::pair<std::uint32_t, A>> actions;
        std::string out;
    } cases[] = {
        // A smoke run ends on its last frame.
        {std::nullopt, 3, {{3, A::ExitSuccess}}, ""},
        {std::nullopt, 1, {{1, A::ExitSuccess}}, ""},
        // A screenshot run captures at the 30th settled frame, or at the smoke
        // count, and gives up 601 frames after that when nothing was accepted.
        {"a.png",
         std::nullopt,
         {{30, A::RequestScreenshot}, {631, A::ExitFailure}},
         "kq-game: no rendered screenshot after 600 frames\n"},
        {"a.png",
         5,
         {{5, A::RequestScreenshot}, {606, A::ExitFailure}},
         "kq-game: no rendered screenshot after 600 frames\n"},
        // Neither: the run goes on until the window closes.
        {std::nullopt, std::nullopt, {}, ""},
    };
    // Each case needs a fresh state because the frame counter lives in it. 2000 frames go well
    // past the latest expected exit, 631, so an empty action list shows a run that does not end by
    // itself in that span.
    for (const auto& c : cases) {
        ScreenshotState state{.path = c.path, .smoke = c.smoke};
        const TriggerRun run = run_frames(state, 2000);
        EXPECT_EQ(run.actions, c.actions) << c.path.value_or("-") << " " << c.smoke.value_or(0);
        EXPECT_EQ(run.out, c.out);
    }
}

TEST(ScreenshotTrigger, OnlySettledFramesCountAndEscapeEndsAnyRun) {
    ScreenshotState state{.smoke = 2};
    EXPECT_EQ(trigger_step(state, false, false), TriggerAction::None);
    EXPECT_EQ(trigger_step(state, false, false), TriggerAction::None);
    EXPECT_EQ(state.counter, 0u);
    // The two unsettled steps left the counter at 0, so this is settled frame 1 of 2 and nothing
    // happens yet.
    EXPECT_EQ(trigger_step(state, false, true), TriggerAction::None);
    EXPECT_EQ(trigger_step(state, true, true), TriggerAction::ExitSuccess);
    // No Escape here: the smoke count alone ends the run.
    EXPECT_EQ(trigger_step(state, false, true), TriggerAction::ExitSuccess);

    // Escape needs neither a settled frame nor a finished screenshot; the run still counts as a
    // success.
    ScreenshotState unsettled{.path = "a.png"};
    EXPECT_EQ(trigger_step(unsettled, true, false), TriggerAction::ExitSuccess);
}

TEST(ScreenshotHandler, ABlankImageIsRetriedOnALaterFrame) {
    ScreenshotState state{.path = "shot.png"};
    std::vector<std::filesystem::path> written;
    // Records the paths it is given, so the test can tell that a blank image never reaches the
    // writer. The empty Status means success.
    const PngWriter writer = [&](const std::filesystem::path& p, const RgbaFrame&) -> Status {
        written.push_back(p);
        return {};
    };
    // Trigger at frame 30; the first image is black, the next one has a picture.
    const TriggerRun first = run_frames(state, 30);
    ASSERT_EQ(first.actions.size(), 1u);
    EXPECT_EQ(first.actions[0], std::pair(30u, TriggerAction::RequestScreenshot));
    RgbaFrame black{2, 2, std::vector<std::uint8_t>(16, 0)};
    // Opaque alpha in all four pixels: the image is still blank, as only the colour values decide.
    for (int i = 0; i < 4; ++i) black.rgba[i * 4 + 3] = 255;
    EXPECT_EQ(handle_screenshot(state, black, writer), HandlerAction::Retry);
    EXPECT_EQ(handle_screenshot(state, RgbaFrame{0, 0, {}}, writer), HandlerAction::Retry);
    EXPECT_FALSE(state.taken);
    EXPECT_TRUE(written.empty());

    // Retry cleared `taken`, so the very next settled frame, 31, asks again without another wait
    // of 30.
    EXPECT_EQ(trigger_step(state, false, true), TriggerAction::RequestScreenshot);
    RgbaFrame picture = black;
    // At 4 bytes a pixel, byte 12 is the red of the fourth pixel, so a single non-zero colour
    // value in the last pixel is enough.
    picture.rgba[12] = 200;  // one red pixel
    testing::internal::CaptureStdout();
    EXPECT_EQ(handle_screenshot(state, picture, writer), HandlerAction::ExitSuccess);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Screenshot at frame 31 -> shot.png\n");
    EXPECT_EQ(written, std::vector<std::filesystem::path>{"shot.png"});
}

TEST(ScreenshotHandler, FailuresEndTheRun) {
    // The state as a request at frame 30 leaves it, so the handler can be called without stepping
    // the trigger.
    ScreenshotState state{.path = "shot.png", .counter = 30, .taken = true};
    const RgbaFrame picture{2, 1, {1, 2, 3, 255, 4, 5, 6, 255}};
    const PngWriter failing = [](const std::filesystem::path&, const RgbaFrame&) -> Status {
        return io_error("shot.png: Permission denied");
    };
    // For the case where an error arrives in place of an image: the handler must fail before it
    // gets to writing.
    const PngWriter unused = [](const std::filesystem::path&, const RgbaFrame&) -> Status {
        ADD_FAILURE() << "nothing to write";
        return {};
    };
    testing::internal::CaptureStdout();
    EXPECT_EQ(handle_screenshot(state, picture, failing), HandlerAction::ExitFailure);
    EXPECT_EQ(handle_screenshot(state, make_error(ErrorKind::InvalidData, "unsupported texture format"), unused),
              HandlerAction::ExitFailure);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "kq-game: screenshot: shot.png: Permission denied\n"
              "kq-game: screenshot: unsupported texture format\n");
}

// The systems in an app whose stand-in back end answers each screenshot
// request at the end of its frame: from frame `picture_from` on with a picture
// (before it, and without it, a blank frame).
struct TriggerApp {
    // The systems below capture `this`, so a TriggerApp must stay where it was constructed.
    engine::App app;
    // Compared with the app's frame count, which is 1 in the first frame, so 0 means that Escape
    // is never pressed.
    std::uint64_t escape_at = 0;
    std::uint64_t picture_from = 0;

    explicit TriggerApp(ScreenshotState state) {
        app.insert_resource(std::move(state));
        app.insert_resource(engine::ButtonInput<engine::KeyCode>{});
        // Runs before the trigger's PostUpdate, so the trigger sees Escape in the frame in which
        // it is pressed.
        app.add_system(engine::PreUpdate, [this](engine::World& world) {
            auto keys = world.resource_mut<engine::ButtonInput<engine::KeyCode>>();
            keys->clear();
            if (app.frame_count() == escape_at) keys->press(engine::KeyCode::Escape);
        });
        app.add_system(engine::PostUpdate, screenshot_trigger_system);
        app.add_system(engine::Last, [this](engine::World& world) {
            auto requests = world.resource_mut<engine::ScreenshotRequests>();
            if (!requests || requests->pending.empty()) return;
            const bool drawn = picture_from != 0 && app.frame_count() >= picture_from;
            requests->image =
                engine::ScreenshotImage{2, 1, {0, 0, 0, 255, drawn ? std::uint8_t{90} : std::uint8_t{0}, 0, 0, 255}};
            // The request moves from pending to captured before delivery. The clear() is needed
            // because a moved-from container is not guaranteed to be empty, and a leftover entry
            // would be answered again.
            requests->captured = std::move(requests->pending);
            requests->pending.clear();
            engine::deliver_screenshots(world);
        });
        app.set_runner(std::make_unique<engine::HeadlessRunner>(5000));
    }
};

TEST(ScreenshotSystems, EscapeEndsTheRunWithSuccess) {
    TriggerApp run(ScreenshotState{.path = "never.png"});
    run.escape_at = 7;
    EXPECT_EQ(run.app.run(), engine::AppExit::success());
    EXPECT_EQ(run.app.frame_count(), 7u);
}

TEST(ScreenshotSystems, TheFirstDrawnFrameIsWrittenAndEndsTheRun) {
    test::TempDir dir("shot");
    const std::filesystem::path path = dir / "shot.png";
    TriggerApp run(ScreenshotState{.path = path});
    run.picture_from = 33;  // frames 30 to 32 come back blank
    testing::internal::CaptureStdout();
    EXPECT_EQ(run.app.run(), engine::AppExit::success());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Screenshot at frame 33 -> " + path.string() + "\n");
    // Each blank answer at frames 30, 31 and 32 led to a new request one frame later, so the run
    // ends on the first drawn frame.
    EXPECT_EQ(run.app.frame_count(), 33u);
    const auto png = test::read_png_rgba(path.string());
    ASSERT_TRUE(png) << png.error().message;
    EXPECT_EQ(png->width, 2u);
    EXPECT_EQ(png->rgba, (test::Bytes{0, 0, 0, 255, 90, 0, 0, 255}));

    // A file that cannot be written ends the run with code 1.
    TriggerApp failing(ScreenshotState{.path = dir / "missing" / "shot.png"});
    // Drawn from the start, so the first answer, at frame 30, already goes to the writer and the
    // failure comes from the missing folder, not from a blank image.
    failing.picture_from = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(failing.app.run(), engine::AppExit::error(1));
    EXPECT_TRUE(testing::internal::GetCapturedStdout().starts_with("kq-game: screenshot: "));
}

TEST(ScreenshotSystems, NothingEverDrawnGivesUpWithCodeOne) {
    // Every answer is blank and every retry asks again, yet the limit still counts from the first
    // request at frame 2: 2 + 601 = 603.
    TriggerApp run(ScreenshotState{.path = "never.png", .smoke = 2});
    testing::internal::CaptureStdout();
    EXPECT_EQ(run.app.run(), engine::AppExit::error(1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "kq-game: no rendered screenshot after 600 frames\n");
    EXPECT_EQ(run.app.frame_count(), 603u);
}

// The expected values fit an area of 900 x 650: the scale is the smaller of 900 / w and 650 / h,
// rounded down to a whole number when above 1. For 320 x 240 that is min(900 / 320, 650 / 240) =
// 2.71, so 2; for 1000 x 1300 it is min(0.9, 0.5) = 0.5, kept as it is.
TEST(ImageView, ScaleFitsThePictureAndKeepsWholeFactorsWhenEnlarging) {
    const struct {
        std::uint32_t w, h;
        float scale;
    } cases[] = {
        {320, 240, 2.0f},                       // min(2.81, 2.71) rounded down
        {256, 256, 2.0f},                       // min(3.52, 2.54)
        {64, 32, 14.0f},                        // min(14.06, 20.3)
        {900, 650, 1.0f},   {1800, 650, 0.5f},  // shrinking keeps the exact factor
        {1000, 1300, 0.5f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(image_view_scale(c.w, c.h), c.scale) << c.w << "x" << c.h;
}

}  // namespace
}  // namespace kq::main
