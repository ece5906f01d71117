/*
 * Runs an App with WindowPlugin on the SDL and null back ends and checks close requests, frame
 * sizes and running without a display. Frames are stepped with run_frame or by a FrameRunner, and
 * results come from world resources, message readers and screenshot callbacks.
 */
#include "engine/window.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <optional>
#include <utility>

#include "engine/input.hpp"
#include "engine/screenshot.hpp"

namespace kq::engine {
namespace {

// The close request travels from SDL's queue through the window back end to
// an app exit; with exit_on_close off it only arrives as a message.
TEST(Window, CloseRequestEndsTheAppThroughTheSdlBackEnd) {
    for (const bool exit_on_close : {true, false}) {
        App app;
        app.set_time_mode(TimeMode::Deterministic);
        app.add_plugin(WindowPlugin{WindowSettings{.title = "close", .width = 64, .height = 48, .visible = false},
                                    BackendChoice::Sdl, exit_on_close});
        // Asserted because the rest of the test feeds SDL's own event queue, which would prove
        // nothing with another back end.
        ASSERT_EQ(app.world().resource<VideoOutput>()->backend->name(), "sdl");
        std::size_t seen = 0;
        // The reader is kept in the lambda, so its position lasts across frames and the request is
        // counted once although two frames follow it.
        app.add_system(Update, [&, reader = MessageReader<WindowCloseRequested>()](World& w) mutable {
            seen += reader.read(w).size();
        });
        run_frame(app);
        EXPECT_FALSE(app.exit_requested());
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a
        // negative value on failure.
        ASSERT_EQ(SDL_PushEvent(&quit), 1);
        run_frame(app);
        run_frame(app);
        EXPECT_EQ(seen, 1u);
        EXPECT_EQ(app.exit_requested().has_value(), exit_on_close);
    }
}

// The drawn frame, and so each screenshot, has the window's size times its
// scale factor.
TEST(Window, FrameSizeFollowsTheScaleFactor) {
    App app;
    app.add_plugin(WindowPlugin{
        WindowSettings{.title = "scaled", .width = 200, .height = 100, .scale_factor = 0.5f, .visible = false},
        BackendChoice::Sdl});
    std::optional<std::pair<std::uint32_t, std::uint32_t>> shot;
    request_screenshot(app.world(), [&](World&, const ScreenshotImage& image) {
        shot = std::pair{image.width, image.height};
        // Four elements per pixel, so 100 by 50 gives 20000. Starting with size_t keeps the
        // product out of 32-bit arithmetic.
        EXPECT_EQ(image.rgba.size(), std::size_t{image.width} * image.height * 4);
    });
    run_frame(app);
    // Stops here if the callback did not run within the one frame, since the next line
    // dereferences shot.
    ASSERT_TRUE(shot);
    EXPECT_EQ(*shot, (std::pair<std::uint32_t, std::uint32_t>{100, 50}));
    const Window& window = app.world().expect_resource<Window>();
    // The logical size stays as requested, while the physical one is 200 * 0.5 = 100 by 100 * 0.5
    // = 50.
    EXPECT_EQ(window.width, 200u);
    EXPECT_EQ(window.physical_width, 100u);
    EXPECT_EQ(window.physical_height, 50u);
}

TEST(Window, NullBackEndRunsFramesWithoutAnyDisplay) {
    App app;
    app.add_plugin(WindowPlugin{WindowSettings{.title = "null"}, BackendChoice::Null});
    EXPECT_EQ(app.world().resource<VideoOutput>()->backend->name(), "null");
    const Window& window = app.world().expect_resource<Window>();
    // The settings name neither size nor scale, so these are the defaults, with equal logical and
    // physical widths.
    EXPECT_EQ(window.width, 960u);
    EXPECT_EQ(window.height, 720u);
    EXPECT_EQ(window.physical_width, 960u);
    app.set_runner(std::make_unique<FrameRunner>(5));
    EXPECT_EQ(app.run(), AppExit::success());
    EXPECT_EQ(app.frame_count(), 5u);
    EXPECT_FALSE(app.world().expect_resource<ButtonInput<KeyCode>>().any_pressed());
    // Nothing draws, so a screenshot request is never answered.
    bool answered = false;
    request_screenshot(app.world(), [&](World&, const ScreenshotImage&) { answered = true; });
    run_frame(app);
    EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace kq::engine
