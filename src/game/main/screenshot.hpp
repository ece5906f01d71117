#pragma once
// Unattended runs: the smoke run that ends itself after a number of settled
// frames, the one-shot screenshot (--screenshot FILE.png) and Escape, which
// ends any run.
//
// The logic is kept apart from the engine: the trigger says what the frame
// asks for and the handler judges a delivered image; the systems that feed
// them from the engine's keyboard and screenshots sit beside them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "base/error.hpp"
#include "engine/screenshot.hpp"
#include "engine/world.hpp"
#include "game/record/record.hpp"

namespace kq::main {

// Settled frames a screenshot run waits for when no smoke count is given,
// and the grace period after which a run that never rendered gives up.
inline constexpr std::uint32_t kScreenshotWait = 30;
inline constexpr std::uint32_t kScreenshotGrace = 600;

// The run resource of unattended runs.
struct ScreenshotState {
    std::optional<std::filesystem::path> path;
    std::optional<std::uint32_t> smoke;
    std::uint32_t counter = 0;  // settled frames so far
    bool taken = false;         // a screenshot was asked for and not refused
};

enum class TriggerAction {
    None,
    ExitSuccess,
    ExitFailure,        // exit code 1
    RequestScreenshot,  // capture the primary window for handle_screenshot
};

// One frame of the trigger: Escape ends the run; otherwise a settled frame
// counts and may ask for the screenshot, end the smoke run, or give up after
// the grace period ("kq-game: no rendered screenshot after 600 frames").
TriggerAction trigger_step(ScreenshotState& state, bool escape_pressed, bool settled);

enum class HandlerAction {
    Retry,        // a blank image: a later frame is captured again
    ExitSuccess,  // the PNG is written
    ExitFailure,  // exit code 1
};

using PngWriter = std::function<Status(const std::filesystem::path&, const record::RgbaFrame&)>;

// The screenshot handler: a blank image (no pixels, or every pixel equal to
// the first) clears `taken`; any other is written as a PNG at the path, and
// "Screenshot at frame {} -> {}" is printed. A conversion or write failure
// prints "kq-game: screenshot: {}" and fails the run.
HandlerAction handle_screenshot(ScreenshotState& state, const Result<record::RgbaFrame>& image,
                                const PngWriter& write_png);

// Whether the run has settled: the mouse has no scripted step, queued pad
// word or walk left, the scene, when there is one, has no scripted pad input
// left and no map change under way (Overworld::ready), and the title chain's
// scripted input is used up. The viewers have none of these, so they are
// settled from their first frame.
bool run_settled(const engine::World& world);

// The screenshot trigger system (every frame): Escape from the keyboard, the
// settled state, and the ScreenshotState resource; it asks the engine for the
// screenshot (answered by screenshot_handler) and ends the run.
void screenshot_trigger_system(engine::World& world);
// The screenshot handler: handle_screenshot on the delivered image with the
// engine's PNG writer, and the end of the run it asks for.
void screenshot_handler(engine::World& world, const engine::ScreenshotImage& shot);

// Whether an image holds nothing drawn: no pixels, or one colour throughout.
bool is_blank(const record::RgbaFrame& image);

// The image viewer's scale for a picture in the 960 x 720 window:
// min(900 / width, 650 / height), rounded down when at least 1.
float image_view_scale(std::uint32_t width, std::uint32_t height);

}  // namespace kq::main
