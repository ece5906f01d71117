#include "engine/window.hpp"

#include <SDL2/SDL.h>
#include <cmath>
#include <cstdio>
#include <fmt/format.h>
#include <map>
#include <string_view>

#include "engine/gl_renderer.hpp"
#include "engine/input.hpp"
#include "engine/screenshot.hpp"
#include "engine/signals.hpp"

namespace kq::engine {

namespace {

class NullVideo final : public VideoBackend {
public:
    std::string_view name() const override { return "null"; }
    void pump_events(World& world) override { begin_input_frame(world); }
    void render(World&) override {}
};

class SdlVideo final : public VideoBackend {
public:
    SdlVideo(SDL_Window* window, SDL_GLContext context, std::unique_ptr<Renderer> renderer)
        : window_(window), context_(context), renderer_(std::move(renderer)) {
        // Without the game-controller subsystem the run simply has no gamepads.
        gamepads_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        const char* driver = SDL_GetCurrentVideoDriver();
        shown_ = driver == nullptr || std::string_view(driver) != "offscreen";
    }
    ~SdlVideo() override {
        for (const auto& [id, controller] : controllers_) SDL_GameControllerClose(controller);
        if (gamepads_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        SDL_GL_MakeCurrent(window_, context_);
        renderer_.reset();
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    std::string_view name() const override { return "sdl"; }

    void pump_events(World& world) override {
        begin_input_frame(world);
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_CONTROLLERDEVICEADDED) open_gamepad(world, event.cdevice.which);
            if (event.type == SDL_CONTROLLERDEVICEREMOVED) close_gamepad(world, event.cdevice.which);
            handle_sdl_event(world, event);
        }
    }

    void render(World& world) override {
        SDL_GL_MakeCurrent(window_, context_);
        if (auto window = world.resource_mut<Window>()) {
            if (window.get().title != title_) {
                title_ = window.get().title;
                SDL_SetWindowTitle(window_, title_.c_str());
            }
            int w = 0, h = 0;
            SDL_GL_GetDrawableSize(window_, &w, &h);
            const auto pw = static_cast<std::uint32_t>(std::max(w, 1));
            const auto ph = static_cast<std::uint32_t>(std::max(h, 1));
            if (window.get().physical_width != pw || window.get().physical_height != ph) {
                // The system resized the window: the logical size follows.
                const float scale = window.get().scale_factor > 0 ? window.get().scale_factor : 1.0f;
                window->physical_width = pw;
                window->physical_height = ph;
                window->width = static_cast<std::uint32_t>(std::lround(static_cast<float>(pw) / scale));
                window->height = static_cast<std::uint32_t>(std::lround(static_cast<float>(ph) / scale));
            }
            size_ = glm::uvec2(pw, ph);
        }
        renderer_->render(world, size_);
        // Nothing ever shows an offscreen surface (SDL's offscreen driver of
        // the unattended runs), so its copy to the screen is skipped: on
        // Mesa's software rasteriser that copy of the whole window was most
        // of a frame's time. Screenshots and recordings read the window
        // frame, which render() draws whenever they ask for it.
        if (shown_) {
            renderer_->present(size_);
        } else {
            renderer_->finish();
        }
        SDL_GL_SwapWindow(window_);
    }

    const RenderStats* render_stats() const override { return &renderer_->stats(); }

    void set_title(std::string title) { title_ = std::move(title); }

private:
    // SDL names an added device by its index and a removed one by its id.
    void open_gamepad(World& world, int device) {
        SDL_GameController* controller = SDL_GameControllerOpen(device);
        if (!controller) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        if (controllers_.contains(id)) {
            SDL_GameControllerClose(controller);  // SDL counts the opens of one device
            return;
        }
        controllers_[id] = controller;
        const char* name = SDL_GameControllerName(controller);
        connect_gamepad(world, id, name ? name : "");
    }
    void close_gamepad(World& world, SDL_JoystickID id) {
        const auto found = controllers_.find(id);
        if (found == controllers_.end()) return;
        SDL_GameControllerClose(found->second);
        controllers_.erase(found);
        disconnect_gamepad(world, id);
    }

    SDL_Window* window_;
    SDL_GLContext context_;
    std::unique_ptr<Renderer> renderer_;
    std::string title_;
    glm::uvec2 size_{1, 1};
    bool shown_ = true;  // false on an offscreen surface
    bool gamepads_ = false;
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
};

// Loads the OpenGL driver once for the whole run and never unloads it: later
// windows open without loading it again, and the driver's own allocations
// stay attributable to it until the process ends (the leak checker of the
// sanitizer builds then matches them to the driver's suppressions instead
// of reporting them from an unloaded module).
void keep_gl_driver_loaded() {
    static bool loaded = false;
    if (loaded) return;
    // The video subsystem and the driver stay up until the process ends
    // (SDL counts both, so the windows' own loads and unloads still pair).
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);  // no OpenGL here: the window will say so
        return;
    }
    loaded = true;
}

}  // namespace

Result<std::unique_ptr<VideoBackend>> open_sdl_video(const WindowSettings& settings) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return io_error("cannot open a window: {}", SDL_GetError());
    keep_gl_driver_loaded();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    const float scale = settings.scale_factor > 0 ? settings.scale_factor : 1.0f;
    const int w = static_cast<int>(static_cast<float>(settings.width) * scale);
    const int h = static_cast<int>(static_cast<float>(settings.height) * scale);
    Uint32 flags = SDL_WINDOW_OPENGL;
    flags |= settings.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    SDL_Window* window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          std::max(w, 1), std::max(h, 1), flags);
    if (!window) {
        auto err = io_error("cannot open a window: {}", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return err;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        auto err = io_error("cannot make an OpenGL 3.3 context: {}", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return err;
    }
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(settings.visible && settings.vsync ? 1 : 0);
    auto renderer = Renderer::create();
    if (!renderer) {
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return std::unexpected(renderer.error());
    }
    auto video = std::make_unique<SdlVideo>(window, context, std::move(*renderer));
    video->set_title(settings.title);
    return video;
}

std::unique_ptr<VideoBackend> make_null_video() { return std::make_unique<NullVideo>(); }

void run_frame(App& app) {
    World& world = app.world();
    VideoBackend* video = nullptr;
    if (auto out = world.resource_mut<VideoOutput>()) video = out.bypass_change_detection().backend.get();
    if (video)
        video->pump_events(world);
    else
        begin_input_frame(world);
    app.update();
    if (video) video->render(world);
    deliver_screenshots(world);
}

AppExit FrameRunner::run(App& app) {
    for (std::uint64_t frame = 0; !max_frames_ || frame < *max_frames_; ++frame) {
        if (auto stopped = stop_exit()) return *stopped;
        run_frame(app);
        if (auto exit = app.exit_requested()) return *exit;
    }
    return AppExit::success();
}

Status add_window(App& app, const WindowSettings& settings, BackendChoice video, bool exit_on_close) {
    World& world = app.world();
    std::unique_ptr<VideoBackend> backend;
    if (video != BackendChoice::Null) {
        auto opened = open_sdl_video(settings);
        if (opened) {
            backend = std::move(*opened);
        } else if (video == BackendChoice::Sdl) {
            return std::unexpected(opened.error());
        } else {
            fmt::print(stderr, "kq-engine: {}; running without a window\n", opened.error().message);
        }
    }
    if (!backend) backend = make_null_video();
    app.add_plugin(InputPlugin{});
    Window window;
    window.title = settings.title;
    window.width = settings.width;
    window.height = settings.height;
    window.scale_factor = settings.scale_factor > 0 ? settings.scale_factor : 1.0f;
    window.visible = settings.visible;
    window.physical_width = static_cast<std::uint32_t>(static_cast<float>(settings.width) * window.scale_factor);
    window.physical_height = static_cast<std::uint32_t>(static_cast<float>(settings.height) * window.scale_factor);
    world.insert_resource(std::move(window));
    world.insert_resource(VideoOutput{std::move(backend)});
    if (!world.has_resource<ScreenshotRequests>()) world.insert_resource(ScreenshotRequests{});
    if (exit_on_close) {
        app.add_system(First, [reader = MessageReader<WindowCloseRequested>()](World& w) mutable {
            if (!reader.read(w).empty()) request_exit(w);
        });
    }
    app.set_runner(std::make_unique<FrameRunner>());
    return {};
}

void WindowPlugin::build(App& app) const {
    if (auto added = add_window(app, settings, video, exit_on_close); !added) {
        app.report_error(added.error());
        (void)add_window(app, settings, BackendChoice::Null, exit_on_close);
    }
}

}  // namespace kq::engine
