#pragma once
// The window and the frame loop of the windowed back end.
//
// WindowPlugin opens the video back end chosen at start-up and makes it the
// app's runner:
//   - Sdl: an SDL2 window with an OpenGL 3.3 core context and the renderer.
//     Under SDL_VIDEODRIVER=offscreen this renders without any display
//     (Mesa's EGL), which is what tests and unattended runs use.
//   - Null: no window and no drawing; input never changes and screenshot
//     requests are never answered. Needs no display at all.
//   - Auto: Sdl, or Null with a trace line when SDL cannot open a window.
// With Sdl chosen, a window that cannot open is an error: add_window returns
// it ("cannot open a window: {SDL's reason}"); the plugin, which cannot
// fail, reports it and goes on without a window.
//
// One frame (run_frame): the back end turns its pending events into input
// (engine/input.hpp), the app runs one update, the back end draws every
// camera and presents, and screenshots taken by that drawing are handed to
// their handlers (engine/screenshot.hpp).
//
// The Window resource describes the window; systems may change its title.
// A WindowCloseRequested message ends the app with success unless
// exit_on_close is off.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "engine/world.hpp"

namespace kq::engine {

struct WindowSettings {
    std::string title = "kq";
    std::uint32_t width = 960;   // logical pixels
    std::uint32_t height = 720;  // logical pixels
    float scale_factor = 1.0f;   // physical pixels per logical pixel
    bool visible = true;
    bool vsync = true;  // only for visible windows
};

struct Window {
    std::string title;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float scale_factor = 1.0f;
    bool visible = true;
    // The size of the drawn frame (and of screenshots).
    std::uint32_t physical_width = 0;
    std::uint32_t physical_height = 0;
};

enum class BackendChoice { Auto, Sdl, Null };

struct RenderStats;

class VideoBackend {
public:
    virtual ~VideoBackend() = default;
    virtual std::string_view name() const = 0;
    // Turns pending window events into input and messages.
    virtual void pump_events(World& world) = 0;
    // Draws the world's cameras into their targets and presents the window
    // (not an offscreen one, which nothing shows).
    virtual void render(World& world) = 0;
    // The renderer's counters, when there is a renderer.
    virtual const RenderStats* render_stats() const { return nullptr; }
};

// The app's video back end, as a resource (WindowPlugin inserts it).
struct VideoOutput {
    std::unique_ptr<VideoBackend> backend;
};

Result<std::unique_ptr<VideoBackend>> open_sdl_video(const WindowSettings& settings);
std::unique_ptr<VideoBackend> make_null_video();

// One frame: events, update, drawing, screenshot delivery.
void run_frame(App& app);

// Runs frames until an exit is requested or a stop signal arrives
// (engine/signals.hpp), or, with a limit, for that many frames, then ends
// with success.
class FrameRunner final : public Runner {
public:
    FrameRunner() = default;
    explicit FrameRunner(std::uint64_t max_frames) : max_frames_(max_frames) {}
    AppExit run(App& app) override;

private:
    std::optional<std::uint64_t> max_frames_;
};

// Adds the window, its input and its frame runner to the app, on the back
// end `video`; with Sdl a window that cannot open is the returned error and
// nothing is added.
Status add_window(App& app, const WindowSettings& settings, BackendChoice video, bool exit_on_close = true);

struct WindowPlugin {
    WindowSettings settings;
    BackendChoice video = BackendChoice::Auto;
    bool exit_on_close = true;
    void build(App& app) const;
};

}  // namespace kq::engine
