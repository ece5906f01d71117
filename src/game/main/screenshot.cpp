/*
 * Ends unattended runs and takes their one screenshot. Each frame the trigger system turns the
 * keyboard and the settled check into one trigger_step call, which counts settled frames and may
 * ask the engine for a capture. The engine later hands the image to screenshot_handler, which
 * writes it or clears `taken` so that trigger_step asks again. Both sides share the
 * ScreenshotState resource and do nothing without it.
 */
#include "game/main/screenshot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/app.hpp"
#include "engine/input.hpp"
#include "engine/png.hpp"
#include "game/mouse/mouse.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/trace.hpp"
#include "game/story/title_view.hpp"

namespace kq::main {

TriggerAction trigger_step(ScreenshotState& state, bool escape_pressed, bool settled) {
    // Tested before the settled check, so Escape also ends a run whose scripted input is still
    // playing.
    if (escape_pressed) return TriggerAction::ExitSuccess;
    if (!settled) return TriggerAction::None;
    ++state.counter;
    if (state.path) {
        const std::uint32_t wait = state.smoke.value_or(kScreenshotWait);
        // The sum is made in 64 bits because a smoke count near the 32-bit maximum would wrap and
        // end the run early. With the default wait of 30, settled frames 30 to 630 may ask for the
        // image and frame 631 fails.
        if (std::uint64_t{state.counter} > std::uint64_t{wait} + kScreenshotGrace) {
            scene_view::print_out(fmt::format("kq-game: no rendered screenshot after {} frames\n", kScreenshotGrace));
            return TriggerAction::ExitFailure;
        }
        // `>=` rather than `==` lets a later frame ask again once a blank image has cleared
        // `taken`, while `taken` holds back a second request until then.
        if (state.counter >= wait && !state.taken) {
            state.taken = true;
            return TriggerAction::RequestScreenshot;
        }
        return TriggerAction::None;
    }
    if (state.smoke && state.counter == *state.smoke) return TriggerAction::ExitSuccess;
    return TriggerAction::None;
}

bool is_blank(const record::RgbaFrame& image) {
    if (image.width == 0 || image.height == 0 || image.rgba.size() < 4) return true;
    const std::uint8_t* first = image.rgba.data();
    // Starts at the second pixel; a tail shorter than 4 bytes is not compared.
    for (std::size_t at = 4; at + 4 <= image.rgba.size(); at += 4) {
        if (std::memcmp(first, image.rgba.data() + at, 4) != 0) return false;
    }
    return true;
}

HandlerAction handle_screenshot(ScreenshotState& state, const Result<record::RgbaFrame>& image,
                                const PngWriter& write_png) {
    if (!image) {
        scene_view::print_out(fmt::format("kq-game: screenshot: {}\n", image.error().message));
        return HandlerAction::ExitFailure;
    }
    if (is_blank(*image)) {
        state.taken = false;
        return HandlerAction::Retry;
    }
    const std::filesystem::path path = state.path.value_or("screenshot.png");
    if (const Status written = write_png(path, *image); !written) {
        scene_view::print_out(fmt::format("kq-game: screenshot: {}\n", written.error().message));
        return HandlerAction::ExitFailure;
    }
    // The counter is the count at delivery, which can be past the frame that asked.
    scene_view::print_out(fmt::format("Screenshot at frame {} -> {}\n", state.counter, path.string()));
    return HandlerAction::ExitSuccess;
}

bool run_settled(const engine::World& world) {
    // A missing mouse or scene resource counts as settled.
    if (const auto mouse = world.resource<mouse::MouseState>(); mouse && !mouse->idle()) return false;
    const auto scene = world.resource<scene_view::Overworld>();
    return (!scene || scene->ready()) && title_view::title_settled(world);
}

namespace {

Status write_png(const std::filesystem::path& path, const record::RgbaFrame& image) {
    return engine::write_png_rgba(path.string(), image.width, image.height, image.rgba);
}

}  // namespace

void screenshot_handler(engine::World& world, const engine::ScreenshotImage& shot) {
    auto state = world.resource_mut<ScreenshotState>();
    if (!state) return;
    const record::RgbaFrame image{shot.width, shot.height, shot.rgba};
    switch (handle_screenshot(*state, image, write_png)) {
        case HandlerAction::Retry: break;
        case HandlerAction::ExitSuccess: engine::request_exit(world); break;
        case HandlerAction::ExitFailure: engine::request_exit(world, engine::AppExit::error(1)); break;
    }
}

void screenshot_trigger_system(engine::World& world) {
    const auto keys = world.resource<engine::ButtonInput<engine::KeyCode>>();
    const bool escape = keys && keys->just_pressed(engine::KeyCode::Escape);
    const bool settled = run_settled(world);
    auto state = world.resource_mut<ScreenshotState>();
    // Without the state resource Escape has no effect here either.
    if (!state) return;
    switch (trigger_step(*state, escape, settled)) {
        case TriggerAction::None: break;
        case TriggerAction::RequestScreenshot: engine::request_screenshot(world, screenshot_handler); break;
        case TriggerAction::ExitSuccess: engine::request_exit(world); break;
        case TriggerAction::ExitFailure: engine::request_exit(world, engine::AppExit::error(1)); break;
    }
}

float image_view_scale(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return 1.0f;
    // A 400 x 300 picture gives min(2.25, 2.17) and is shown at 2; an 1800 x 650 one gives 0.5 and
    // keeps it.
    const double s = std::min(900.0 / width, 650.0 / height);
    return static_cast<float>(s >= 1.0 ? std::floor(s) : s);
}

}  // namespace kq::main
